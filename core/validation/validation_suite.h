// The validation's table of cases: closed boxes of three volumes with two drivers, flush in a
// large floor and standing on it, a vented box and a driven pipe, each drawn from measures in
// metres and run in the accuracy mode against a reference written apart from the solver (the
// exact cylinder, the vented box's circuit, the transmission line); or a drawing of one's own.
// Used by the validation command and its tests.
#pragma once

#include <complex>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/refusal.h"
#include "sweep/moving_mass.h"
#include "validation/far_field_cases.h"
#include "validation/validation.h"

namespace zozava {

// The targets of the table.
inline constexpr double kFcTolerance = 0.005;             // closed box, flush: |Z| peak frequency
inline constexpr double kFcPeakTolerance = 0.03;          // |Z| at that peak
inline constexpr double kShapeMagnitudeTolerance = 0.03;  // |Z| over 10 - 400 Hz
inline constexpr double kShapePhaseToleranceDeg = 3.0;
inline constexpr double kShapeZone = 0.2;                   // within +-20 % of fc: on f / fc
inline constexpr double kFcRefinementTolerance = 0.003;     // standing: fc from 1 cm to 0.5 cm
inline constexpr double kVentTuningTolerance = 0.02;        // |Z| minimum between the peaks
inline constexpr double kVentPeakTolerance = 0.015;         // both |Z| peaks
inline constexpr double kPipeMinimumTolerance = 0.01;       // the first four |Z| minima
inline constexpr double kSolverMagnitudeTolerance = 0.005;  // time against frequency solver
inline constexpr double kSolverPhaseToleranceDeg = 0.5;
// The moving mass's cases: the grid's air load on a disc alone against the thin disc's (the
// staircase edge's first-order error, largest on the smallest disc, 4 cells); a datasheet
// driver's closed box flush, fc against the exact cylinder with the exact load taken off; the
// driver drawn alone in free air, its fs and Qts.
inline constexpr double kDiscLoadTolerance = 0.04;
inline constexpr double kDatasheetFcTolerance = 0.001;
inline constexpr double kFreeAirFsTolerance = 0.002;
inline constexpr double kFreeAirQtsTolerance = 0.01;

// A driver as the run takes it (the driver file's fields).
struct DriverValues {
  std::string name;
  double mms = 0, cms = 0, rms = 0, sd = 0, re = 0, bl = 0;
};
DriverValues bundledWoofer();      // examples/woofer.driver
DriverValues midwoofer();          // a 6.5" midwoofer from its datasheet values
DriverValues builtInDriver();      // examples/default.driver, the built-in settings' driver
DriverValues fourInchDriver();     // a 4" full-range driver from its datasheet values
DriverValues fifteenInchDriver();  // a 15" woofer from its datasheet values

// A vented box on the axis: a cylinder, the port a tube through the middle of its bottom whose
// outer end is flush with the bottom face and whose inner end stands free in the box.
struct VentedBoxMeasures {
  double innerRadius = 0.145;
  double innerHeight = 0.32;
  double wall = 0.02;
  double diaphragmRadius = 0.065;
  double portRadius = 0.035;
  double portWall = 0.01;
  double portLength = 0.15;  // from the bottom face up
};
std::vector<unsigned char> ventedBoxBitmap(const VentedBoxMeasures& m, double cellSize);

// A pipe: the disc fills its top end, the bottom end is open; walls of `wall`.
struct PipeMeasures {
  double innerRadius = 0.055;
  double length = 1.0;
  double wall = 0.01;
};
std::vector<unsigned char> pipeBitmap(const PipeMeasures& m, double cellSize);

// A drawing at half its cells, each pixel two by two: a cell j spans (j - 1/2) h .. (j + 1/2) h
// from the axis, so the halves cannot keep the drawn radii. `outward`: every radius a quarter of
// the old cell larger (new columns 2j, 2j + 1 from old j), else as much smaller (2j - 1, 2j).
// The red line stays one row: the lower of its two, the upper taking the colour above (the disc
// half a fine cell deeper in its baffle); or, `liftDisc`, the upper, the whole lower row taking
// the colour below (the air behind it half a fine cell deeper, a plain cylinder kept plain).
// Nothing when the bytes are not a drawing.
std::optional<std::vector<unsigned char>> drawingAtHalfCells(const std::vector<unsigned char>& bmp,
                                                             bool outward, bool liftDisc);

// The far-field cases (far_field_cases.h): the piston flush in a floor, the rigid sphere with
// its cap, the closed box built into the floor and standing on it.
// The moving mass's cases: the grid's air load on discs alone (kDiscAirLoad), a closed box
// flush with the driver's Mms taken as the suite's meaning says (kDatasheetBox), the driver's
// red line alone in free air (kFreeAirDriver).
enum class CaseKind {
  kClosedBox,
  kVentedBox,
  kPipe,
  kFlushPistonFarField,
  kSphereFarField,
  kFlushBoxFarField,
  kStandingBoxFarField,
  kDiscAirLoad,
  kDatasheetBox,
  kFreeAirDriver
};

struct ValidationCase {
  std::string name;
  CaseKind kind = CaseKind::kClosedBox;
  ClosedBoxMeasures closed;
  VentedBoxMeasures vented;
  PipeMeasures pipe;
  int pistonCells = 21;  // the flush piston's disc
  SphereMeasures sphere;
  DriverValues driver;
};

// The bundled table.
std::vector<ValidationCase> bundledValidationCases();

// One row of the printed table. `judged` false: shown without a target.
struct CaseCheck {
  std::string caseName;
  std::string quantity;
  double simulated = 0;
  double reference = 0;
  double error = 0;  // relative, or degrees for a phase
  bool degrees = false;
  bool decibels = false;  // the error is in dB (simulated and reference levels, or "-")
  bool judged = true;
  double target = 0;
  bool passed = true;
  std::string unit;
};

// One frequency of the time-domain solver's cross-check: its |Z| and phase, the frequency-domain
// solver's with the time step's dispersion put in, and the reference's complex Z (none: no
// reference). `nearFc`: within +-20 % of fc, where the reference is taken on f/fc.
struct SolverComparison {
  double frequency = 0;
  double timeMagnitude = 0, timePhaseDeg = 0;
  double frequencyMagnitude = 0, frequencyPhaseDeg = 0;
  bool settled = true;
  std::optional<std::complex<double>> reference;
  bool nearFc = false;
};

// The cross-check's rows: the two solvers against each other (judged), the time solver against
// the reference, named `referenceName`, away from and within +-20 % of fc (judged when
// `judgeReference`, else shown), and how many frequencies settled (shown; a note for each that
// did not, its values those of its last periods, kept in the worst figures).
void addSolverComparisonRows(const std::string& caseName,
                             const std::vector<SolverComparison>& points,
                             const std::string& referenceName, bool judgeReference,
                             std::vector<CaseCheck>& rows, std::vector<std::string>& notes);

// Where the suite is, said as each case starts: its name, its place (from 0) and how many
// cases the run has.
struct SuiteStage {
  std::string name;
  int index = 0;
  int total = 1;
};

struct SuiteOptions {
  double cellSize = 0.01;  // the cases' cells; the finer runs take half of it
  bool finerCells = true;  // also the 0.5 cm runs
  bool timeSolver = true;  // the time-domain cross-check
  int threads = 1;
  // The memory the frequencies running at once may hold together (bytes); 0: the sweep
  // runner's default. A drawing too large for it is refused before it runs.
  std::size_t memoryBudget = 0;
  std::vector<ValidationCase> cases;  // empty: the bundled table
  // A drawing of one's own (24-bit BMP) with its driver, instead of the table.
  std::optional<std::vector<unsigned char>> drawing;
  std::optional<DriverValues> drawingDriver;
  // What the drivers' Mms holds in the moving mass's cases and in the drawing of one's own; the
  // other cases' drivers are given by their bare mass, which their references take.
  MovingMassConvention movingMass = MovingMassConvention::kDatasheet;
  std::function<void(const SuiteStage&)> progress;
};

struct SuiteReport {
  std::optional<Refusal> refusal;
  std::vector<CaseCheck> checks;
  std::vector<std::string> notes;
  long long frequenciesSolved = 0;
  int judged = 0;  // rows with a target; none: nothing was validated, whatever was shown
  bool passed = false;
};

SuiteReport runValidationSuite(const SuiteOptions& options);

// The table and the notes, "All targets met." only when at least one row was judged and every
// judged row passed; "No target was judged." when none was.
std::string formatSuiteReport(const SuiteReport& report);

}  // namespace zozava
