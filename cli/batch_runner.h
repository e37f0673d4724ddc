// The batch runner `zozava-batch`: its command line and the whole of one invocation, as
// plain functions over streams so that tests run them without a process. main() only hands
// over argv and the streams.
#pragma once

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <functional>

#include "engine/run_state.h"
#include "geometry/imported_image.h"
#include "geometry/simulation_grids.h"
#include "settings/model_settings.h"
#include "study/accurate_request.h"
#include "sweep/response_table.h"
#include "sweep/run_host.h"
#include "sweep/sweep_row.h"
#include "sweep/sweep_runner.h"

namespace zozava::batch {

inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;        // the system refused the drawing or the run
inline constexpr int kExitBadArguments = 2;   // unknown option or field, bad value, missing file
inline constexpr int kExitCannotWrite = 3;    // an output could not be written (before or after)
inline constexpr int kExitTargetMissed = 4;   // `validate` ran and missed a target
inline constexpr int kExitNothingJudged = 5;  // `validate` ran but no row had a target

// One line after "Image is not RGB24": most paint programs save 32-bit BMPs.
inline constexpr const char* kRgb24Hint =
    "zozava-batch: the drawing must be a 24-bit uncompressed BMP; ImageMagick saves one with "
    "`convert in.png -type TrueColor BMP3:out.bmp`";

// A sweep estimated at more than about an hour runs only with --allow-long-run: a typo in a
// --set must not cost an afternoon. The time-stepping runs count their cell updates, each at
// its own cost on one thread, measured (bench/gate_calibration): the built-in sweep's fast
// kernel, and the accuracy mode's double-precision grid as it streams from memory, as every
// room that could take an hour does (2.1 to 2.3 ns in rooms of 4 and 16 million cells; 1.1 ns
// in the bundled box's, which fits the cache). The time solver counts each frequency to its
// expected settling, not to its give-up time.
inline constexpr double kMaxCellUpdatesUnasked = 6e12;   // an hour at kSecondsPerCellUpdate
inline constexpr double kSecondsPerCellUpdate = 0.6e-9;  // the fast kernel, measured
inline constexpr double kMaxAccurateCellUpdatesUnasked = 1.6e12;  // the time solver's hour
inline constexpr double kSecondsPerAccurateCellUpdate = 2.2e-9;
// The frequency solver's sweep: its factorisations, estimated from its unknowns, on the jobs
// it runs at once.
inline constexpr double kMaxFrequencySolverSecondsUnasked = 3600.0;

// How much the batch runner says on stderr besides errors: --quiet nothing (no progress line,
// no notices), --verbose also the drawing's import lines.
enum class Verbosity { kQuiet, kNormal, kVerbose };

// Called on the calling thread after each stored frequency.
using SweepProgress = std::function<void(int done, int total)>;

struct BatchOptions {
  std::string enclosure;
  bool onFloor = true;
  std::string driverFile;                // empty: the built-in driver
  std::string driverTs;                  // empty: not given
  std::vector<std::string> assignments;  // NAME=VALUE, in the order given
  std::string csvPath;
  std::string chartPath;
  bool labels = false;
  std::string fieldPath;
  int threads = 0;                 // 0: every core
  std::size_t memoryBudgetMb = 0;  // the jobs' memory together; 0: half of the machine's
  bool allowLongRun = false;       // run even past the long-run gate's limits
  bool progress = false;           // the progress line on the error stream
  Verbosity verbosity = Verbosity::kNormal;
  // The accuracy mode (--accurate): its request as the options give it, read by the core's
  // one reader; and the far field's files.
  bool accurate = false;
  AccurateRequestText request;
  std::string polarCsvPath;
  std::string polarMapPath;
  std::string farFieldPlotPath;  // --plot of a sweep: on-axis, power and DI curves
  // The standard exports (both modes).
  std::string frdFolder;
  std::string zmaPath;
};

// Whether a sweep of these options forms the far field: --far-field, or --normalize.
inline bool formsFarField(const BatchOptions& o) {
  return o.accurate && (o.request.farField || o.request.normalize);
}

// `zozava-batch validate`: the accuracy mode against the lumped closed-box model.
struct ValidateOptions {
  // The lumped closed-box check on one closed box (--lumped), with --plot, --cell-size and the
  // far field; otherwise the table of cases, or --enclosure with --driver.
  bool lumped = false;
  std::string enclosure;   // empty: the bundled table (with --lumped: closed_box.bmp)
  std::string driverFile;  // with --enclosure: its driver (default: examples/woofer.driver's)
  bool finerCells = true;  // the 0.5 cm runs
  bool timeSolver = true;  // the time-domain cross-check
  std::string plotPath;
  std::string cellSize;  // as given; empty: 1 cm, the drawing's own scale
  bool farField = true;
  // What the drivers' Mms holds in the datasheet cases and in --enclosure's run: a name of
  // movingMassName, empty for datasheet.
  std::string movingMass;
  int threads = 0;                 // 0: every core
  std::size_t memoryBudgetMb = 0;  // the table's sweeps at once; 0: half of the machine's
  bool progress = false;
  Verbosity verbosity = Verbosity::kNormal;
};

struct ParsedArguments {
  std::optional<BatchOptions> options;      // a sweep
  std::optional<ValidateOptions> validate;  // or the validation
  int exitStatus = kExitOk;                 // when neither: exit with it (help, or an error)
};

// `args` without the program name, e.g. {"sweep", "--enclosure", "box.bmp"}. The help, the
// version and the `fields` listing go to `out`, wrapped to `width` columns; each ends the
// parse with kExitOk and no options.
ParsedArguments parseBatchArguments(const std::vector<std::string>& args, std::ostream& out,
                                    std::ostream& err, int width = 80);

// The settings and the drawing as the run will take them.
struct PreparedSweep {
  ModelSettings settings;
  ImportedImage image;
  std::set<std::string> setFields;  // the fields a --set gave
};

// Everything before the run: checks the arguments, reads the drawing and lays out the room,
// applies the driver file, --driver-ts and every --set, derives the recording window and the
// time step and range-checks the values set. Messages go to `err`; on failure returns the
// exit status.
std::variant<PreparedSweep, int> prepareSweep(const BatchOptions& options, std::ostream& err);

// What a sweep leaves: the run's flags, grids, chart and ResponseTable as the desktop would
// hold them, and each frequency's row as storeResponse stored it.
struct SweepRun {
  RunState state;
  SimulationGrids grids;
  ResponseTable table;
  std::vector<SweepRow> rows;
};

// The run of a prepared sweep, as the desktop's start command and worker do it, on
// `threads` threads (0: every core) within `memoryBudget` bytes (0: the default). Message
// boxes go to `host`; the chart is drawn after each frequency, the last field picture at the
// end when `renderField`. Returns kExitOk, or kExitRefused when the run was refused.
int runPreparedSweep(PreparedSweep& prepared, int threads, bool renderField, RunHost& host,
                     const SweepProgress& progress, SweepRun& run, std::size_t memoryBudget = 0);

// One sweep: reads the drawing, lays out the room, applies the driver file, --driver-ts and
// every --set, checks them, runs, prints the table and writes the requested files. Returns
// the exit status.
int runBatch(const BatchOptions& options, std::ostream& out, std::ostream& err);

// The validation: runs it, prints its table and writes the plot. Returns kExitOk when every
// target is met, kExitTargetMissed when one is missed, kExitRefused when the run was refused.
int runValidate(const ValidateOptions& options, std::ostream& out, std::ostream& err);

// The notice of a sweep that runs fewer jobs than its threads because the memory budget holds
// no more: the jobs it runs, the budget and what it holds.
std::string loweredJobsText(const JobPlan& plan);

int batchMain(int argc, char** argv);

}  // namespace zozava::batch
