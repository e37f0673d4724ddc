// The plan both accuracy solvers read: the run's settings, material map, disc and
// microphones checked and laid out once, the disc's faces on the staggered grid, each
// frequency's time step and field, and the readings of a row from its complex pressures.
#include "accuracy/accurate_plan.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <string>

#include "accuracy/disc_air_load.h"
#include "geometry/material_map.h"
#include "support/number_text.h"
#include "sweep/frequency_plan.h"
#include "sweep/run_checks.h"

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSideMean = 0.2;          // channel 8: mean power of the five side channels
constexpr double kFinestCellsPerWave = 6;  // refuse frequencies the grid cannot carry
constexpr int kSideFirst = 3, kSideLast = 7;
constexpr double kArrivalMargin = 1.5;  // blocks count once sound has crossed 1.5 x the way
// The windows a frequency of the time-domain run takes from settleEligibleSeconds to its
// steady state, as the long-run gate expects it: on the bundled closed and ported boxes (40
// frequencies, 10 Hz to 1 kHz) most settle after 2.5 to 6 windows, a few near the room's and
// the port's modes take up to 90; five windows each come to 1.19 and 1.04 times the steps the
// two took in all, where the give-up cap comes to 7.7 and 6.7 times (bench/gate_calibration).
constexpr double kExpectedSettleWindows = 5.0;
constexpr int kGramDecimals = 2;
// A given Mms that the air's load it holds would use up.
constexpr const char* kMassBelowLoadHead = "The driver's Mms ";
constexpr const char* kMassBelowLoadMiddle = " is less than the drawn disc's ";
constexpr const char* kFreeAirLoadText = "free-air load ";
constexpr const char* kBaffledLoadText = "load in an infinite baffle ";
constexpr const char* kMassBelowLoadTail =
    ", which it would include: the diaphragm would have no mass of its own. Give the Mms the "
    "datasheet states, or take it as the diaphragm's alone.";

// The diaphragm's own mass: the given Mms less the load its convention says it holds, or why
// there is none.
std::optional<Refusal> setMovingMass(const AccurateRunOptions& o, AccurateRunPlan& p) {
  const double given = p.settings.mms;
  const std::optional<double> load = discAirMass(p.settings, p.radius, o.movingMass);
  if (!load) return noGridMemory();
  p.airLoadTakenOff = *load;
  p.movingMass = given - *load;
  if (o.movingMass == MovingMassConvention::kBare || p.movingMass > 0.0) return std::nullopt;
  return makeRefusal(
      std::string(kMassBelowLoadHead) + formatGrams(given, kGramDecimals) + kMassBelowLoadMiddle +
          (o.movingMass == MovingMassConvention::kBaffled ? kBaffledLoadText : kFreeAirLoadText) +
          formatGrams(*load, kGramDecimals) + kMassBelowLoadTail,
      Remedy{RequestField::kMovingMass, std::string(movingMassName(MovingMassConvention::kBare))});
}

// Axial face area of cell j, in units of h^2 (2 pi j, the axis cell pi / 4).
double faceArea(int j) {
  return j == 0 ? kPi / 4.0 : 2.0 * kPi * j;
}

}  // namespace

std::optional<Refusal> planAccurateRun(const ModelSettings& settings, const ImportedImage& image,
                                       const AccurateRunOptions& o, AccurateRunPlan& p) {
  p.settings = settings;
  ModelSettings& s = p.settings;
  RunGeometry g = captureRunGeometry(s);
  if (std::optional<Refusal> r = checkSpeakerInRoom(g)) return r;
  if (std::optional<Refusal> r = checkRunSettings(s, g, false, kResponseCapacity)) return r;
  p.map.radialCount = g.radialCells;
  p.map.axialCount = g.axialCells;
  try {
    p.map.cells.assign(static_cast<std::size_t>(g.radialCells) * g.axialCells, kAir);
  } catch (const std::bad_alloc&) {
    return noGridMemory();
  }
  if (std::optional<Refusal> notFound = buildMaterialMap(p.map, image, s, g)) return notFound;
  p.driverRow = g.driverAxialIndex - 1;
  if (o.raisedFloorRows >= g.axialCells) return makeRefusal("The raised floor fills the room.");
  // The raised floor reaches up to the drawing's outer surface: in each of its rows, the air
  // beyond the outermost solid cell becomes floor (so no gap is left beside the box).
  for (int k = 0; k < o.raisedFloorRows; ++k) {
    int outermost = -1;
    for (int j = 0; j < g.radialCells; ++j) {
      if (p.map.at(j, k) != kAir) outermost = j;
    }
    for (int j = outermost + 1; j < g.radialCells; ++j) p.map.at(j, k) = kWall;
  }

  // The drawn disc: the driver cells along the driver row from the axis through column 1.
  int radius = o.driverRadiusCells;
  if (radius <= 0) radius = drawnDriverRadius(p.map, p.driverRow);
  if (radius >= g.radialCells - 1) {
    return makeRefusal("The driver radius must be at least one cell and smaller than the room.");
  }
  p.radius = radius;
  if (std::optional<Refusal> r = setMovingMass(o, p)) return r;

  const MicrophonePositions standard =
      microphonePositions(g.imageWidth, g.imageHeight, g.imageAxialOffset);
  p.microphones.assign(standard.begin(), standard.end());
  for (const MicrophonePosition& m : o.extraMicrophones) {
    const std::string at = std::to_string(m.radial) + "," + std::to_string(m.axial);
    const Remedy moveIt{RequestField::kMicrophones, at};
    if (m.radial < 0 || m.radial >= g.radialCells || m.axial < 0 || m.axial >= g.axialCells) {
      return makeRefusal("The microphone at " + at + " lies outside the room of " +
                             std::to_string(g.radialCells) + " x " + std::to_string(g.axialCells) +
                             " cells.",
                         moveIt);
    }
    // A microphone measures the air's pressure: in a wall, the floor or the diaphragm it would
    // read a pressure no cell holds.
    if (const std::uint8_t cell = p.map.at(m.radial, m.axial); cell != kAir) {
      return makeRefusal(
          "The microphone at " + at + " lies " +
              (cell == kDriver ? std::string("on the diaphragm")
                               : std::string("in a wall (the drawing or the floor)")) +
              ": a microphone needs a cell of air.",
          moveIt);
    }
    p.microphones.push_back(m);
  }
  const double h = s.cellSize;
  for (const MicrophonePosition& m : p.microphones) {
    const double dz = m.axial - (p.driverRow + 0.5);
    p.farthestMicrophone = std::max(p.farthestMicrophone, h * std::hypot(m.radial, dz));
  }

  p.frequencies = accurateFrequencies(s, o);
  if (p.frequencies.empty()) return makeRefusal("The sweep has no frequencies.");
  const double highest = s.soundSpeed / (kFinestCellsPerWave * h);
  const double dt0 = std::sqrt(0.3) * h / s.soundSpeed;
  for (double f : p.frequencies) {
    if (!(f > 0.0) || !std::isfinite(f) || f > highest) {
      return makeRefusal("Frequencies must lie above 0 Hz and at most " +
                         std::to_string(static_cast<int>(highest)) +
                         " Hz, where a wave still spans six cells.");
    }
    if (1.0 / (f * dt0) * 2.0 > static_cast<double>(kMaxStepsPerFrequency) ||
        o.maximumSettleSeconds / dt0 > static_cast<double>(kMaxStepsPerFrequency)) {
      return makeRefusal("A frequency would need more than " +
                         std::to_string(kMaxStepsPerFrequency) + " time steps.");
    }
  }
  return std::nullopt;
}

DiscCoupling buildDiscCoupling(const AccurateRunPlan& p, const AccurateField& f) {
  DiscCoupling d;
  const double h2 = f.cellSize * f.cellSize;
  const int row = p.driverRow;
  for (int j = 0; j <= p.radius; ++j) {
    if (p.map.at(j, row) == kAir) continue;  // no diaphragm where the row is air
    const int gRow = row + f.roomAxialOffset;
    if (row + 1 < p.map.axialCount && p.map.at(j, row + 1) == kAir) {
      d.upperFaces.push_back({j, gRow});
      d.upperCells.push_back(f.at(j, gRow + 1));
      d.upperWeights.push_back(faceArea(j));
      d.upperArea += faceArea(j) * h2;
    }
    if (row - 1 >= 0 && p.map.at(j, row - 1) == kAir) {
      d.lowerFaces.push_back({j, gRow - 1});
      d.lowerCells.push_back(f.at(j, gRow - 1));
      d.lowerWeights.push_back(faceArea(j));
      d.lowerArea += faceArea(j) * h2;
    }
  }
  for (double& w : d.upperWeights) w = w * h2 / d.upperArea;
  for (double& w : d.lowerWeights) w = w * h2 / d.lowerArea;
  const double sd = p.settings.sd;
  const double halfCellAir = p.settings.airDensity * 0.5 * f.cellSize * sd * sd;
  if (d.upperArea > 0.0) d.faceAirMass += halfCellAir / d.upperArea;
  if (d.lowerArea > 0.0) d.faceAirMass += halfCellAir / d.lowerArea;
  return d;
}

std::complex<double> relativeTo(const std::complex<double>& x, const std::complex<double>& ref) {
  return x * std::conj(ref) / std::abs(ref);
}

void setChannelReadings(SweepRow& row) {
  row.levelDb = channelLevels(row.pressure);
  row.phaseDeg.clear();
  for (std::size_t i = 0; i < row.pressure.size(); ++i) {
    row.phaseDeg.push_back(degrees(row.pressure[i]));
    if (i + 1 == kMicrophoneCount) row.phaseDeg.push_back(0.0);  // channel 8
  }
  row.hasPhases = true;
}

double degrees(const std::complex<double>& z) {
  return std::arg(z) * 180.0 / kPi;
}

FrequencyTiming frequencyTiming(const ModelSettings& s, const AccurateRunOptions& o,
                                double frequency) {
  const double period = 1.0 / frequency;
  const double dt0 = std::sqrt(0.3) * s.cellSize / s.soundSpeed;  // the default mode's step
  FrequencyTiming t;
  t.perPeriod = static_cast<long long>(std::ceil(period / dt0 - 1e-9));
  t.dt = period / static_cast<double>(t.perPeriod);
  const long long periodsPerBlock =
      std::max(1LL, static_cast<long long>(std::ceil(o.minimumBlockSeconds / period - 1e-9)));
  t.blockSteps = t.perPeriod * periodsPerBlock;
  t.maxSteps =
      std::max(3 * t.blockSteps, static_cast<long long>(std::ceil(o.maximumSettleSeconds / t.dt)));
  return t;
}

HarmonicRates harmonicRates(double frequency, double timeStep) {
  HarmonicRates r;
  r.omega = 2.0 * kPi * frequency;
  if (timeStep > 0.0) {
    const double half = 0.5 * r.omega * timeStep;
    r.rate = 2.0 / timeStep * std::sin(half);
    r.average = std::cos(half);
  } else {
    r.rate = r.omega;
    r.average = 1.0;
  }
  return r;
}

AccurateField frequencyField(const AccurateRunPlan& p, const AccurateRunOptions& o, double dt,
                             std::vector<std::size_t>& micCells, FieldArrays arrays) {
  const ModelSettings& s = p.settings;
  AccurateFieldSetup setup;
  setup.cellSize = s.cellSize;
  setup.soundSpeed = s.soundSpeed;
  setup.airDensity = s.airDensity;
  setup.timeStep = dt;
  setup.absorbingCells = o.absorbingCells;
  setup.floor = s.speakerOnFloor == 1;
  setup.arrays = arrays;
  AccurateField field = buildAccurateField(p.map, setup);
  micCells.clear();
  for (const MicrophonePosition& m : p.microphones) {
    micCells.push_back(field.at(m.radial, m.axial + field.roomAxialOffset));
  }
  return field;
}

std::vector<double> accurateFrequencies(const ModelSettings& s, const AccurateRunOptions& o) {
  return planFrequencies(FrequencyRequest{o.frequencies, o.pointsPerOctave, o.fromHz, o.toHz},
                         s.sweepStepRatio);
}

double settleEligibleSeconds(const AccurateRunPlan& p, const AccurateRunOptions& o) {
  return std::max(kArrivalMargin * p.farthestMicrophone / p.settings.soundSpeed,
                  o.softStartSeconds);
}

long long expectedSettleSteps(const AccurateRunPlan& p, const AccurateRunOptions& o,
                              double frequency) {
  const FrequencyTiming t = frequencyTiming(p.settings, o, frequency);
  const double steps = std::ceil(settleEligibleSeconds(p, o) / t.dt) +
                       kExpectedSettleWindows * static_cast<double>(t.blockSteps);
  return std::min(t.maxSteps, static_cast<long long>(steps));
}

double expectedSweepCellUpdates(const AccurateRunPlan& p, const AccurateRunOptions& o) {
  const ModelSettings& s = p.settings;
  const double cells = (static_cast<double>(s.radialCells) + o.absorbingCells) *
                       (static_cast<double>(s.axialCells) + 2.0 * o.absorbingCells);
  double updates = 0.0;
  for (double f : p.frequencies) {
    updates += cells * static_cast<double>(expectedSettleSteps(p, o, f));
  }
  return updates;
}

std::vector<double> channelLevels(const std::vector<std::complex<double>>& pressure) {
  auto spl = [](double meanSquare) {
    return 10.0 * std::log10(meanSquare / (kSplReference * kSplReference));
  };
  std::vector<double> levels;
  double side = 0.0;
  for (std::size_t i = 0; i < pressure.size(); ++i) {
    const double meanSquare = 0.5 * std::norm(pressure[i]);  // rms^2 of a sine
    levels.push_back(spl(meanSquare));
    if (i >= kSideFirst && i <= kSideLast) side += meanSquare;
    if (i + 1 == kMicrophoneCount) levels.push_back(spl(kSideMean * side));
  }
  return levels;
}

}  // namespace zozava
