// One result row of a sweep, whatever solver made it, and a sweep's rows with what the
// solver tells of its layout. The front ends' tables and files, the validation and the
// later stages read these; the solvers write them.
#pragma once

#include <any>
#include <cmath>
#include <complex>
#include <optional>
#include <vector>

#include "geometry/microphone_layout.h"
#include "support/refusal.h"

namespace zozava {

struct SweepRow {
  double frequency = 0.0;  // Hz
  // Levels in dB per channel: the eight microphones, 8 (side-line power mean), then the
  // extra microphones. The built-in run's are its own float levels, exactly.
  std::vector<double> levelDb;
  double impedance = 0.0;  // |Z|, Ohm
  // Phases, when the solver measures them (a steady-state solver does, the built-in run
  // does not): per channel (channel 8 has none: 0), and of the impedance.
  bool hasPhases = false;
  std::vector<double> phaseDeg;
  double impedancePhaseDeg = 0.0;
  // The fundamental's complex pressure per microphone (peak Pa, phase relative to the
  // amplifier's open-circuit voltage) and the diaphragm's velocity (m/s peak), when known.
  std::vector<std::complex<double>> pressure;
  std::complex<double> velocity;
  bool hasExcursion = false;
  double excursionMm = 0.0;  // peak displacement of the diaphragm
  // Steady state: false when the solver gave up waiting for it (its values are those of the
  // last whole periods); extrapolated when the settled value was extrapolated.
  bool settled = true;
  bool extrapolated = false;
  long long steps = 0;    // time steps the frequency took (0: not a time-stepping solver)
  double timeStep = 0.0;  // s
  std::any extras;        // whatever a solver hands to a later stage (surface data, ...)
};

// What the accuracy mode's microphone levels stand for: as solved, scaled to 2.83 V, or scaled
// to 2.83 V and to 1 m as 1/r.
enum class MicrophoneScaling { kAsSolved, kAtNormalVoltage, kAtNormalVoltageAndOneMetre };

// A sweep's rows in frequency order, and the layout the solver used for them.
struct SweepResult {
  std::optional<Refusal> refusal;  // the run did not start, or could not go on
  std::vector<SweepRow> rows;
  std::vector<MicrophonePosition> microphones;  // eight, then the extra ones (room cells)
  int driverRow = 0;                            // axial index of the diaphragm's row
  int driverRadiusCells = 0;                    // disc j = 0 .. R used
  double upperArea = 0.0;                       // m^2 of the air faces that the disc drives
  double lowerArea = 0.0;
  // kg: the diaphragm's own mass the solvers took, and the air load taken off the given Mms
  // for it (0 when the mass was taken as the diaphragm's alone).
  double movingMass = 0.0;
  double airLoadTakenOff = 0.0;
  long long totalSteps = 0;
  long long defaultModeSteps = 0;  // a built-in run's steps for the same frequencies
};

// Where a microphone cell stands against the diaphragm's front-face centre (on the axis, half
// a cell above the diaphragm's row), in metres: from the axis, above that centre (below it:
// negative) and the distance between them. The scaling to 1 m and the files' comments share it.
struct MicrophonePlace {
  double radial = 0.0;
  double height = 0.0;
  double distance = 0.0;
};

// Distance (m) from the diaphragm's front-face centre to a microphone cell.
inline double microphoneDistance(const SweepResult& r, const MicrophonePosition& m,
                                 double cellSize) {
  return cellSize * std::hypot(m.radial, m.axial - (r.driverRow + 0.5));
}

inline MicrophonePlace microphonePlace(const SweepResult& r, const MicrophonePosition& m,
                                       double cellSize) {
  return {cellSize * m.radial, cellSize * (m.axial - (r.driverRow + 0.5)),
          microphoneDistance(r, m, cellSize)};
}

}  // namespace zozava
