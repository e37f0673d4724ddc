// The accuracy mode's request and entry point: each frequency's steady state on the
// double-precision staggered grid with a matched absorbing layer, solved directly or stepped
// in time until it settles: levels in dB SPL re 20 uPa, the impedance with its phase, the
// diaphragm's peak excursion. Opt-in; the built-in run is untouched. Used by both programs
// (the batch runner's sweep --accurate, the desktop's "Accurate sweep…") and the validation.
#pragma once

#include <complex>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "geometry/imported_image.h"
#include "geometry/microphone_layout.h"
#include "settings/model_settings.h"
#include "support/refusal.h"
#include "sweep/moving_mass.h"
#include "sweep/response_table.h"
#include "sweep/solver_kind.h"
#include "sweep/sweep_row.h"
#include "sweep/sweep_runner.h"

namespace zozava {

inline constexpr double kSteadyTolerance = 5e-4;       // change of the fundamental per block
inline constexpr double kQuietChannelFraction = 1e-3;  // floor of the tolerance, of the loudest
inline constexpr double kMinimumBlockSeconds = 0.010;  // a block is whole periods, >= this
inline constexpr double kMaximumSettleSeconds = 1.0;   // give up (and say so) after this
inline constexpr double kSoftStartSeconds = 0.02;      // the drive fades in over this time
inline constexpr double kSplReference = 20e-6;         // Pa
inline constexpr double kNormalVoltage = 2.83;         // V rms, for normalised levels
inline constexpr double kNormalDistance = 1.0;         // m
inline constexpr const char* kAccurateStoppedText = "The accurate sweep was stopped.";

// The solver's name as both programs offer it ("frequency", "time"), and back; nullopt for a
// name no solver has.
std::string_view solverName(AccurateSolverKind kind);
std::optional<AccurateSolverKind> solverKindFromName(std::string_view name);

struct AccurateRunOptions {
  // The programs' default; the time solver is asked for by name.
  AccurateSolverKind solver = AccurateSolverKind::kFrequency;
  // Frequency solver only: the time-domain run's dispersion put in (i w becomes
  // i (2/dt) sin(w dt/2), with the time step that run takes at each frequency), so that the
  // two solvers can be compared exactly.
  bool matchTimeStep = false;
  // Frequencies: explicit list, or fromHz * 2^(n / pointsPerOctave) up to toHz. With
  // pointsPerOctave 0 the default sweep's own frequencies between fromHz and toHz.
  std::vector<double> frequencies;
  int pointsPerOctave = 0;
  double fromHz = 10.0;
  double toHz = 1000.0;
  // Microphones beyond the eight of the default layout: (radial, axial) cells of the room.
  std::vector<MicrophonePosition> extraMicrophones;
  // Diaphragm disc j = 0 .. R; 0: the drawn red cells from the axis along the driver row.
  int driverRadiusCells = 0;
  // What the settings' Mms holds. The core's own runs (the validation's references, the tests)
  // take it as given; the study request's default is the datasheet's meaning.
  MovingMassConvention movingMass = MovingMassConvention::kBare;
  int absorbingCells = 24;
  // A diaphragm with air on one face only is refused (as a designer's drawing needs it); the
  // validation's piston in a rigid baffle leaves it off.
  bool refuseFaceWithoutAir = false;
  // > 0: in the room's rows 0 .. raisedFloorRows - 1 the air beyond the drawing's outermost
  // solid cell is solid too: a floor raised to that height with the drawing built into it (a
  // box flush with the floor's surface, no gap around it).
  int raisedFloorRows = 0;
  // > 0: each row also carries, in its extras, the field on a closed surface this many cells
  // clear of the drawing (a RadiationSurface), for the far-field stage.
  int radiationSurfaceMargin = 0;
  double steadyTolerance = kSteadyTolerance;
  double minimumBlockSeconds = kMinimumBlockSeconds;
  double maximumSettleSeconds = kMaximumSettleSeconds;
  double softStartSeconds = kSoftStartSeconds;
  // Also accept the steady state that the last windows extrapolate to (see
  // time_stepping_solver.cpp).
  bool extrapolate = true;
  int threads = 1;               // frequencies run in parallel (0: every core)
  std::size_t memoryBudget = 0;  // of the jobs together; 0: the sweep runner's default
  bool fastPath = true;          // false: the plain reference loops (same bits)
  // Called after each finished frequency, in frequency order, on the caller's thread.
  std::function<void(int done, int total)> progress;
  // Polled on the caller's thread while the sweep runs: true stops the frequencies in
  // progress and ends the sweep with no rows and the refusal kAccurateStoppedText.
  std::function<bool()> stopRequested;
  // Told, on the caller's thread before the first frequency, how many jobs the sweep runs
  // (fewer than the threads when the memory budget holds no more).
  std::function<void(const JobPlan&)> jobsDecided;
};

// The frequencies the options ask for (strictly rising).
std::vector<double> accurateFrequencies(const ModelSettings& s, const AccurateRunOptions& o);

// Runs the sweep. The settings are the run's (a copy is taken); the image is the drawing.
SweepResult runAccurateSweep(const ModelSettings& settings, const ImportedImage& image,
                             const AccurateRunOptions& options);

// The nine channel levels plus the extra microphones from the complex pressures.
std::vector<double> channelLevels(const std::vector<std::complex<double>>& pressure);

}  // namespace zozava
