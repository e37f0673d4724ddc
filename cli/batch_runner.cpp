// Order of effects of one sweep: built-in defaults and deriveRecordingTimes; the drawing read
// as the import dialog reads it and the room laid out (on the floor unless --no-floor); the
// driver file; --driver-ts; every --set as a direct assignment; deriveRecordingTimes and
// deriveTimeStep; the range checks; then the run as the desktop worker does it.
#include "batch_runner.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "chart_picture.h"
#include "driver_ts.h"
#include "engine/run_host.h"
#include "engine/simulation_run.h"
#include "geometry/enclosure_bitmap.h"
#include "number_text.h"
#include "parallel_sweep.h"
#include "png_file.h"
#include "response_output.h"
#include "settings/driver_file.h"
#include "settings_fields.h"

namespace zozava::batch {
namespace {

constexpr const char* kProgram = "zozava-batch: ";

// The batch runner's window: every message box becomes "CAPTION: TEXT" on the error stream
// (the text alone when the box has no caption); nothing is drawn.
class BatchHost : public RunHost {
 public:
  explicit BatchHost(std::ostream& err) : err_(err) {}
  void showMessage(const Refusal& m, bool /*owned*/) override { print(m); }
  void print(const Refusal& m) {
    if (m.caption.empty()) {
      err_ << m.text << '\n';
    } else {
      err_ << m.caption << ": " << m.text << '\n';
    }
  }

 private:
  std::ostream& err_;
};

// "12/40 frequencies done, 3.4 s elapsed, about 8.0 s left", rewritten in place.
class ProgressLine {
 public:
  ProgressLine(std::ostream& err, bool enabled)
      : err_(err), enabled_(enabled), start_(std::chrono::steady_clock::now()) {}
  void update(int done, int total) {
    if (!enabled_) return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double left = done > 0 ? elapsed / done * (total - done) : 0.0;
    err_ << '\r' << kProgram << done << '/' << total << " frequencies done, "
         << formatFixed(elapsed, 1) << " s elapsed, about " << formatFixed(left, 1) << " s left   "
         << std::flush;
    shown_ = true;
  }
  void finish() {
    if (shown_) err_ << '\n';
  }

 private:
  std::ostream& err_;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
};

int badArgument(std::ostream& err, const std::string& message) {
  err << kProgram << message << '\n';
  return kExitBadArguments;
}

bool readable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in);
}

// An output goes into a folder that must exist; the file itself is written after the run.
std::optional<std::string> outputFolderProblem(const std::string& option, const std::string& path) {
  if (path.empty()) return std::nullopt;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (folder.empty() || std::filesystem::is_directory(folder, ec)) {
    if (std::filesystem::is_directory(path, ec)) return option + " " + path + ": is a folder";
    return std::nullopt;
  }
  return option + " " + path + ": the folder " + folder.string() + " does not exist";
}

// The names and values of every --set are checked before anything is read, so that a typo
// costs no time.
std::optional<std::string> assignmentProblem(const std::vector<std::string>& assignments) {
  ModelSettings scratch;
  std::set<std::string> names;
  for (const std::string& a : assignments) {
    if (auto error = applyAssignment(a, scratch, names)) return error;
  }
  return std::nullopt;
}

void applyAssignments(const std::vector<std::string>& assignments, ModelSettings& s,
                      std::set<std::string>& names) {
  for (const std::string& a : assignments) applyAssignment(a, s, names);  // checked before
}

std::optional<std::string> unusableDriver(const ModelSettings& s) {
  const bool usable = std::isfinite(s.mms) && std::isfinite(s.cms) && std::isfinite(s.rms) &&
                      std::isfinite(s.bl) && s.mms > 0.0f && s.cms > 0.0f;
  if (usable) return std::nullopt;
  return "--driver-ts with sd=" + formatG9(s.sd) + " and re=" + formatG9(s.re) +
         " gives mms=" + formatG9(s.mms) + ", cms=" + formatG9(s.cms) + ", rms=" + formatG9(s.rms) +
         ", bl=" + formatG9(s.bl) + ": sd and re must be greater than 0 for a usable driver";
}

}  // namespace

ParsedArguments parseBatchArguments(const std::vector<std::string>& args, std::ostream& out,
                                    std::ostream& err) {
  BatchOptions o;
  CLI::App app{
      "zozava-batch: runs the loudspeaker enclosure simulation without a window and prints "
      "the response table (SPL at the microphones and the driver's impedance per frequency)."};
  app.name("zozava-batch");
  app.require_subcommand(1);
  CLI::App* sweep = app.add_subcommand(
      "sweep", "A sweep run: 40 frequencies from 10 Hz upward in sixth-octave steps.");
  sweep
      ->add_option("--enclosure", o.enclosure,
                   "The enclosure drawing: a 24-bit uncompressed BMP, one pixel per cell")
      ->required()
      ->type_name("FILE.bmp");
  bool floorFlag = false;
  bool noFloorFlag = false;
  CLI::Option* floor =
      sweep->add_flag("--floor", floorFlag, "Stand the drawing on a rigid floor (the default)");
  CLI::Option* noFloor = sweep->add_flag("--no-floor", noFloorFlag,
                                         "Let the drawing float with 100 cells of air below it");
  floor->excludes(noFloor);
  sweep->add_option("--driver", o.driverFile, "A driver data file (28 bytes) to load")
      ->type_name("FILE");
  sweep
      ->add_option("--driver-ts", o.driverTs,
                   "The driver from its datasheet: Mms, Cms, Rms and BL are computed as the "
                   "driver dialog's Calculate does, with Sd and Re from the settings or --set")
      ->type_name("fs=F,qms=Q,qes=Q,vas=L");
  sweep
      ->add_option("--set", o.assignments,
                   "Assign a settings field by its name in the code (repeatable), e.g. "
                   "cellSize=0.02; applied after the drawing and the driver")
      ->type_name("NAME=VALUE")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  sweep->add_option("--csv", o.csvPath, "Write the response table as CSV")->type_name("OUT.csv");
  sweep->add_option("--threads", o.threads, "Worker threads (default: every core)")
      ->type_name("N")
      ->check(CLI::Range(1, 1024));
  CLI::Option* chart = sweep->add_option("--chart", o.chartPath, "Write the response chart as PNG")
                           ->type_name("OUT.png");
  sweep->add_flag("--labels", o.labels, "Draw the chart's axis labels around it, as the window")
      ->needs(chart);
  sweep
      ->add_option("--field", o.fieldPath,
                   "Write the last field picture with the microphone markers as PNG")
      ->type_name("OUT.png");

  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 pops from the back
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    if (!sweep->parsed()) {
      out << app.help();
    } else {
      // CLI11 names only the subcommand in its usage line; a reader wants the whole command.
      std::string help = sweep->help();
      const std::string usage = "Usage: sweep";
      if (const auto at = help.find(usage); at != std::string::npos) {
        help.replace(at, usage.size(), "Usage: zozava-batch sweep");
      }
      out << help;
    }
    return {std::nullopt, kExitOk};
  } catch (const CLI::ParseError& e) {
    err << kProgram << e.what() << "\n" << kProgram << "see zozava-batch sweep --help\n";
    return {std::nullopt, kExitBadArguments};
  }
  o.onFloor = !noFloorFlag;
  return {o, kExitOk};
}

std::variant<PreparedSweep, int> prepareSweep(const BatchOptions& o, std::ostream& err) {
  // Everything that can be judged without reading a file or running.
  std::optional<SmallSignalDriver> smallSignal;
  if (!o.driverTs.empty()) {
    auto parsed = parseDriverTs(o.driverTs);
    if (auto* message = std::get_if<std::string>(&parsed)) return badArgument(err, *message);
    smallSignal = std::get<SmallSignalDriver>(parsed);
  }
  if (auto problem = assignmentProblem(o.assignments)) return badArgument(err, *problem);
  for (const auto& [option, path] : {std::pair<std::string, std::string>{"--csv", o.csvPath},
                                     {"--chart", o.chartPath},
                                     {"--field", o.fieldPath}}) {
    if (auto problem = outputFolderProblem(option, path)) return badArgument(err, *problem);
  }
  if (!readable(o.enclosure)) {
    return badArgument(err, "--enclosure " + o.enclosure + ": cannot open the file");
  }
  if (!o.driverFile.empty() && !readable(o.driverFile)) {
    return badArgument(err, "--driver " + o.driverFile + ": cannot open the file");
  }

  BatchHost host(err);
  PreparedSweep prepared{startupSettings(), {}};
  ModelSettings& settings = prepared.settings;
  ImportedImage& image = prepared.image;
  const BitmapReadResult read = readEnclosureBitmap(o.enclosure, settings, image);
  if (read.status == BitmapReadStatus::kNotOpened) {
    return badArgument(err, "--enclosure " + o.enclosure + ": cannot read the file");
  }
  for (const Refusal& m : read.messages) host.print(m);
  if (read.status != BitmapReadStatus::kImported) {
    if (read.status == BitmapReadStatus::kNotRgb24) err << kRgb24Hint << '\n';
    return kExitRefused;
  }
  layOutRoom(settings, o.onFloor);
  if (!o.driverFile.empty() && !loadDriverFile(o.driverFile, settings)) {
    return badArgument(err, "--driver " + o.driverFile + ": cannot read the file");
  }
  std::set<std::string> setNames;
  if (smallSignal) {
    // Sd and Re as --set leaves them feed the calculation; --set still has the last word.
    ModelSettings withSets = settings;
    applyAssignments(o.assignments, withSets, setNames);
    settings.sd = withSets.sd.load();
    settings.re = withSets.re.load();
    applySmallSignalDriver(*smallSignal, settings);
    if (auto problem = unusableDriver(settings)) return badArgument(err, *problem);
  }
  applyAssignments(o.assignments, settings, setNames);
  deriveRecordingTimes(settings);
  deriveTimeStep(settings);
  const std::vector<std::string> problems = checkSetValues(settings, image, setNames);
  for (const std::string& p : problems) err << kProgram << p << '\n';
  if (!problems.empty()) return kExitBadArguments;
  return prepared;
}

int runPreparedSweep(PreparedSweep& prepared, int threads, bool renderField, RunHost& host,
                     const SweepProgress& progress, SweepRun& run) {
  // What "Start Simulation" does before the worker exists, then the worker's start.
  ModelSettings& settings = prepared.settings;
  SimulationContext ctx(settings, run.state, run.grids, prepared.image, run.table, host);
  run.state.sweepMode = 1;
  run.state.stopRequested = 0;
  allocateGrids(run.grids, settings.radialCells, settings.axialCells, settings.chartWidth,
                settings.chartHeight);  // a failure is refused by prepareRun
  run.state.running = 1;
  if (!prepareRun(ctx)) {
    endRun(ctx);
    return kExitRefused;
  }
  const int frequencies = static_cast<int>(sweepFrequencies(settings.sweepStepRatio).size());
  const int jobs = sweepThreadCount(threads, frequencies,
                                    jobGridBytes(run.grids.radialCount(), run.grids.axialCount()),
                                    kThreadMemoryBudget);
  SweepResult result = runParallelSweep(ctx, jobs, renderField, progress);
  endRun(ctx);
  run.entries = std::move(result.entries);
  return result.completed ? kExitOk : kExitRefused;
}

int runBatch(const BatchOptions& o, std::ostream& out, std::ostream& err) {
  auto preparedOrStatus = prepareSweep(o, err);
  if (const int* status = std::get_if<int>(&preparedOrStatus)) return *status;
  PreparedSweep& prepared = std::get<PreparedSweep>(preparedOrStatus);
  BatchHost host(err);
  SweepRun run;
  ProgressLine progress(err, o.progress);
  const int runStatus = runPreparedSweep(
      prepared, o.threads, !o.fieldPath.empty(), host,
      [&](int done, int total) { progress.update(done, total); }, run);
  progress.finish();
  if (runStatus != kExitOk) return runStatus;

  writeResponseTable(out, run.entries);
  int status = kExitOk;
  if (!o.csvPath.empty()) {
    std::ofstream csv(o.csvPath, std::ios::binary | std::ios::trunc);
    writeResponseCsv(csv, run.entries);
    csv.close();
    if (!csv) status = badArgument(err, "--csv " + o.csvPath + ": cannot write the file");
  }
  if (!o.chartPath.empty()) {
    const Image24 picture =
        o.labels ? labelledChart(run.grids.chartImage, prepared.settings, run.grids.fieldImageWidth)
                 : run.grids.chartImage;
    if (auto error = writePng(o.chartPath, picture)) status = badArgument(err, "--chart " + *error);
  }
  if (!o.fieldPath.empty()) {
    if (auto error = writePng(o.fieldPath, run.grids.fieldImage)) {
      status = badArgument(err, "--field " + *error);
    }
  }
  return status;
}

int batchMain(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParsedArguments parsed = parseBatchArguments(args, std::cout, std::cerr);
  if (!parsed.options) return parsed.exitStatus;
  parsed.options->progress = isatty(STDERR_FILENO) == 1;
  return runBatch(*parsed.options, std::cout, std::cerr);
}

}  // namespace zozava::batch
