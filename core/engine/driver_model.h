// The lumped moving-coil driver fed by an amplifier with an output resistance: the face
// pressures load it, a predictor-corrector step moves it, and its acceleration becomes the
// pressure jump on the diaphragm's faces. Also accumulates the impedance sums.
#pragma once

#include "geometry/simulation_grids.h"
#include "settings/model_settings.h"

namespace zozava {

inline constexpr double kTwoPi = 6.283185;  // as the run computes angularFrequency

struct DriverState {
  float displacement = 0.0f;          // m, positive upward (rising axial index)
  float previousDisplacement = 0.0f;  // m, one step earlier
  float coilCurrent = 0.0f;           // A, of the latest force evaluation
  float sumVoltageSquared = 0.0f;     // V^2 over every evaluation of the frequency
  float sumCurrentSquared = 0.0f;     // A^2 over the same evaluations
};

void resetDriver(DriverState& d);

// Net force on the diaphragm (N); writes the coil current into d.coilCurrent.
float DriverForceFunction(DriverState& d, float bl, float sd, float pressureAbove,
                          float pressureBelow, float rms, float displacement, float velocity,
                          float cms, float sourceVoltage, float re, float sourceResistance);

// Where the driver couples to the field, fixed for a run.
struct DriverCoupling {
  int driverAxialIndex = 0;   // K; the faces are rows K and K - 2
  int driverRadiusCells = 0;  // R; the disc j = 0 .. R
};

// One time step; returns the pressure jump for the field update.
float stepDriver(DriverState& d, const ModelSettings& s, const PressureGrid& current,
                 const DriverCoupling& coupling, float angularFrequency, float simTime);

}  // namespace zozava
