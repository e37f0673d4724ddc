// The validation of the accuracy mode: a closed box on the floor with the default driver,
// built from a drawing, run in the accuracy mode and set against the lumped closed-box model
// (impedance with the baffled-piston front load; far-field level of the volume velocity in
// half space). Used by validate --lumped and the accuracy tests (on a coarse grid).
#pragma once

#include <complex>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/simulation_grids.h"
#include "references/lumped_model.h"
#include "support/refusal.h"

namespace zozava {

// The targets the report checks.
inline constexpr double kResonanceTolerance = 0.015;  // relative
inline constexpr double kPeakTolerance = 0.05;        // relative
inline constexpr double kMagnitudeTolerance = 0.02;   // relative, away from the resonance
inline constexpr double kPhaseToleranceDeg = 3.0;     // away from the resonance
inline constexpr double kResonanceZone = 0.2;         // "away": more than 20 % from it
inline constexpr double kFarFieldToleranceDb = 0.5;

// The validation's own closed box: a cylinder on the floor, walls around it, the driver's
// red line from the axis in its top wall. Sizes in metres, turned into whole cells of
// `cellSize`, so that the same box can be run on coarser grids.
struct ClosedBoxMeasures {
  double innerRadius = 0.245;  // to the outer face of the last air cell
  double innerHeight = 0.24;
  double wall = 0.02;
  double diaphragmRadius = 0.105;  // red cells from the axis: radius (N - 1/2) cells
};

// A 24-bit BMP of the box (file bytes), one pixel per cell, drawn by closedBoxBmp.
std::vector<unsigned char> closedBoxBitmap(const ClosedBoxMeasures& d, double cellSize);

struct ValidationOptions {
  double cellSize = 0.01;
  int pointsPerOctave = 12;  // the impedance sweep
  double fromHz = 10.0;
  double toHz = 400.0;
  int finePointsPerOctave = 96;  // around the resonance
  double fineSpan = 0.08;        // +- this fraction of the coarse peak
  bool farField = true;
  double farDistance = 3.5;  // m above the diaphragm, on the axis
  double farMargin = 0.4;    // m of air beyond the far microphones, up to the layer
  double farFromHz = 30.0;
  double farToHz = 100.0;
  int farPointsPerOctave = 12;
  int threads = 1;
  ClosedBoxMeasures box;
  std::optional<std::vector<unsigned char>> drawing;  // a drawing of one's own instead
  std::function<void(const std::string&)> progress;   // one line per stage
};

struct ImpedanceCheck {
  double frequency = 0;
  std::complex<double> model;
  double magnitude = 0;  // simulated
  double phaseDeg = 0;
  double magnitudeError = 0;  // relative
  double phaseErrorDeg = 0;
  bool nearResonance = false;
  bool fine = false;  // one of the points of the fine sweep around the peak
};

struct FarFieldCheck {
  double frequency = 0;
  double modelDb = 0;
  double simulatedDb = 0;
  double errorDb = 0;
  // The same at a microphone on the floor as far out (no target: the source and its image are
  // equally far from it, so the box's own height and diffraction matter least there).
  double floorModelDb = 0;
  double floorSimulatedDb = 0;
  double floorErrorDb = 0;
};

// One far-field run: the on-axis microphone and the floor microphone at every frequency.
struct FarFieldCase {
  std::vector<FarFieldCheck> checks;
  double distance = 0;      // m, source to the on-axis microphone
  double sourceHeight = 0;  // m above the floor's surface (0: built into the floor)
  double worstErrorDb = 0;  // on the axis
};

struct ValidationReport {
  std::optional<Refusal> refusal;
  double cellSize = 0;
  double boxVolume = 0;  // m^3, as the grid holds it
  ClosedBox model;       // the lumped box of that volume
  int driverRadiusCells = 0;
  double discArea = 0;  // m^2 driven above
  std::vector<ImpedanceCheck> impedance;
  double modelResonance = 0, modelPeak = 0;
  double simulatedResonance = 0, simulatedPeak = 0;
  double resonanceError = 0, peakError = 0;                // relative
  double worstMagnitudeError = 0, worstPhaseErrorDeg = 0;  // away from the resonance
  // The target: the box built into a floor raised to its front face, which then radiates into
  // the half space the monopole reference assumes.
  FarFieldCase builtIn;
  // No target: the box standing on the floor; its own body diffracts (see docs/accuracy.md).
  FarFieldCase standing;
  std::vector<FarFieldCheck> farField;  // builtIn's
  double farDistance = 0;               // m, builtIn's
  double worstFarFieldErrorDb = 0;      // builtIn's
  bool allSettled = true;
  long long steps = 0, defaultModeSteps = 0;  // of the impedance sweep
  bool passed = false;
};

ValidationReport runValidation(const ValidationOptions& options);

// The table and the summary as the validation command prints them.
std::string formatValidationReport(const ValidationReport& report);

// Why a validation has no plot.
inline constexpr const char* kNoImpedanceToPlot = "the validation has no impedance to plot";

// |Z| and its phase against log frequency, model and simulation; no picture when the report
// has no impedance.
Image24 validationPlotImage(const ValidationReport& report);

// The same picture written as any output is
// ("-": `standardOutput`); returns the error text, or nullopt when the file has been written.
std::optional<std::string> writeValidationPlot(const ValidationReport& report,
                                               const std::string& path,
                                               std::ostream* standardOutput = nullptr);

}  // namespace zozava
