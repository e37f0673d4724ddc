// The driver step. Every formula is evaluated in double from the stored 32-bit values and
// rounded to a float where the value is kept; the order of terms is the one written here,
// because results must reproduce bit for bit.
#include "engine/driver_model.h"

#include <cmath>

namespace zozava {

void resetDriver(DriverState& d) {
  d.displacement = 0.0f;
  d.previousDisplacement = 0.0f;
  d.sumVoltageSquared = 0.0f;
  d.sumCurrentSquared = 0.0f;
}

float DriverForceFunction(DriverState& d, float bl, float sd, float pressureAbove,
                          float pressureBelow, float rms, float displacement, float velocity,
                          float cms, float sourceVoltage, float re, float sourceResistance) {
  // The coil current enters the force unrounded; only its stored copy is a float.
  const double current = (static_cast<double>(sourceVoltage) - static_cast<double>(bl) * velocity) /
                         (static_cast<double>(re) + sourceResistance);
  d.coilCurrent = static_cast<float>(current);
  const double force =
      static_cast<double>(bl) * current - static_cast<double>(displacement) / cms -
      static_cast<double>(rms) * velocity -
      static_cast<double>(sd) * (static_cast<double>(pressureAbove) - pressureBelow);
  return static_cast<float>(force);
}

namespace {

// Area-weighted mean of one face row over the disc j = 0 .. R (weight j, the ring's area).
float facePressure(const PressureGrid& level, int row, int radius) {
  if (row < 0 || row >= level.axialCount()) return 0.0f;  // no air on that side
  double sum = 0.0;
  for (int j = 0; j <= radius; ++j) sum += static_cast<double>(j) * level.at(j, row);
  const double weight = static_cast<double>(radius) * (radius + 1) / 2;
  return static_cast<float>(sum / weight);
}

// Adds one evaluation's squared terminal voltage and squared current.
void addImpedanceTerms(DriverState& d, float sourceVoltage, float sourceResistance) {
  const double terminal =
      static_cast<double>(sourceVoltage) - static_cast<double>(sourceResistance) * d.coilCurrent;
  d.sumVoltageSquared =
      static_cast<float>(static_cast<double>(d.sumVoltageSquared) + terminal * terminal);
  d.sumCurrentSquared = static_cast<float>(static_cast<double>(d.sumCurrentSquared) +
                                           static_cast<double>(d.coilCurrent) * d.coilCurrent);
}

}  // namespace

float stepDriver(DriverState& d, const ModelSettings& s, const PressureGrid& current,
                 const DriverCoupling& coupling, float angularFrequency, float simTime) {
  const float mms = s.mms, cms = s.cms, rms = s.rms, sd = s.sd, re = s.re, bl = s.bl;
  const float rg = s.sourceResistance;
  const double rho = s.airDensity;
  const double dx = s.cellSize;
  const double timeStepMs = s.timeStepMs;
  const double dt = timeStepMs * 0.001;
  const double twoDt = timeStepMs * 0.002;
  const int k = coupling.driverAxialIndex;
  const int radius = coupling.driverRadiusCells;

  // 1. Source voltage; the sine starts at 0 and first goes negative.
  const float u = static_cast<float>(std::sin(static_cast<double>(angularFrequency) * simTime) *
                                     s.sourceRmsVoltage * kDriveAmplitude);
  // 2. Face pressures from the present level.
  const float pressureAbove = facePressure(current, k, radius);
  const float pressureBelow = facePressure(current, k - 2, radius);
  // 3. The real piston area over the area of the disc that stands for it.
  const float areaRatio =
      static_cast<float>(sd / (static_cast<double>(radius) * radius * kStoredPi * dx * dx));

  const float x = d.displacement;
  const float xPrev = d.previousDisplacement;
  // 4-6. Backward-difference velocity, first force, impedance terms.
  const float vBack = static_cast<float>((static_cast<double>(x) - xPrev) / dt);
  const float f1 =
      DriverForceFunction(d, bl, sd, pressureAbove, pressureBelow, rms, x, vBack, cms, u, re, rg);
  addImpedanceTerms(d, u, rg);
  // 7. Predictor and central-difference velocity.
  const float xPred = static_cast<float>(2.0 * x - xPrev + dt / mms * dt * f1);
  const float vMid = static_cast<float>((static_cast<double>(xPred) - xPrev) / twoDt);
  // 8-9. Second force, impedance terms.
  const float f2 =
      DriverForceFunction(d, bl, sd, pressureAbove, pressureBelow, rms, x, vMid, cms, u, re, rg);
  addImpedanceTerms(d, u, rg);
  // 10. Corrector.
  const float xNew = static_cast<float>(2.0 * x - xPrev + dt * dt / mms * f2);
  d.previousDisplacement = x;
  d.displacement = xNew;
  // 11. The pressure difference across one cell that gives the air the diaphragm's
  // acceleration (dp/dz = -rho a), scaled to the disc.
  return static_cast<float>(-(static_cast<double>(f2) / mms) * rho * areaRatio * dx);
}

}  // namespace zozava
