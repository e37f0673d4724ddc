// The batch runner's run kinds: the built-in sweep (as the desktop's start command and
// worker run it, through the sweep runner), the accuracy mode and the validation; each checks
// its inputs, runs and writes its outputs. The options are declared in batch_arguments.cpp.
#include "batch_runner.h"

#include <unistd.h>

#include <iostream>

#include "accuracy/accurate_run.h"
#include "accuracy/far_field.h"
#include "accuracy/frequency_domain_solver.h"
#include "accuracy/level_scaling.h"
#include "batch_console.h"
#include "batch_inputs.h"
#include "batch_outputs.h"
#include "display/run_pictures.h"
#include "engine/simulation_run.h"
#include "geometry/closed_box_drawing.h"
#include "geometry/enclosure_bitmap.h"
#include "geometry/material_map.h"
#include "io/output_file.h"
#include "io/response_files.h"
#include "settings/driver_file.h"
#include "support/input_file.h"
#include "support/number_text.h"
#include "sweep/result_guard.h"
#include "sweep/run_checks.h"
#include "validation/validation.h"
#include "validation/validation_suite.h"

namespace zozava::batch {
namespace {

constexpr std::size_t kBytesPerMegabyte = std::size_t{1} << 20;

// The last column of the drawn red line from the axis, as the run finds it; nullopt when the
// drawing has none or the run would refuse it anyway.
std::optional<int> drawnDriverRadius(const PreparedSweep& prepared) {
  ModelSettings s = prepared.settings;
  RunGeometry g = captureRunGeometry(s);
  if (checkSpeakerInRoom(g) || g.radialCells < 2 || g.axialCells < 1) return std::nullopt;
  MaterialMap map;
  if (!makeAirMap(map, g)) return std::nullopt;                          // the run says so itself
  if (buildMaterialMap(map, prepared.image, s, g)) return std::nullopt;  // its own notice
  const int row = g.driverAxialIndex - 1;
  if (row < 0 || row >= map.axialCount) return std::nullopt;
  return drawnDriverRadius(map, row);
}

// The first frequency of `rows` whose numbers broke down, said as the run's refusal.
std::optional<Refusal> brokenRunRefusal(const std::vector<SweepRow>& rows,
                                        const PreparedSweep& prepared) {
  for (const SweepRow& row : rows) {
    if (const std::optional<BrokenResult> broken = brokenResult(row)) {
      return brokenResultRefusal(*broken, prepared.settings, drawnDriverRadius(prepared));
    }
  }
  return std::nullopt;
}

// The accuracy mode's sweep: the run, the far field when asked for, then the outputs.
int runAccurateBatch(const BatchOptions& o, AccurateRunOptions a,
                     std::optional<FarFieldOptions> far, PreparedSweep& prepared, std::ostream& out,
                     std::ostream& err) {
  const ModelSettings& s = prepared.settings;
  if (a.driverRadiusCells < 0) a.driverRadiusCells = s.driverRadiusCells;
  a.threads = o.threads;
  a.memoryBudget = o.memoryBudgetMb * kBytesPerMegabyte;
  ProgressLine progress(err, o.progress);
  a.progress = [&](int done, int total) { progress.update(done, total); };
  if (far) {
    // A surface that does not fit, or a distance inside it, is said before the sweep runs.
    if (const std::optional<Refusal> problem = farFieldPreflight(s, prepared.image, a, *far)) {
      BatchHost(err).print(*problem);
      return kExitRefused;
    }
  }
  SweepResult result = runAccurateSweep(s, prepared.image, a);
  progress.finish();
  if (result.refusal) {
    BatchHost(err).print(*result.refusal);
    return kExitRefused;
  }
  if (const std::optional<Refusal> broken = brokenRunRefusal(result.rows, prepared)) {
    BatchHost(err).print(*broken);
    return kExitRefused;
  }
  std::optional<FarFieldResponse> farField;
  if (far) {
    far->sourceRmsVoltage = s.sourceRmsVoltage;
    // 2.83 V, the level a designer compares, unless the voltage was set on purpose.
    far->voltage = kNormalVoltage;
    for (const std::string& assignment : o.assignments) {
      if (assignment.rfind("sourceRmsVoltage=", 0) == 0) far->voltage = s.sourceRmsVoltage;
    }
    farField = farFieldResponse(result, *far);
    if (farField->refusal) {
      BatchHost(err).print(*farField->refusal);
      return kExitRefused;
    }
  }
  const MicrophoneScaling levels = o.scaleMicsToOneMetre
                                       ? MicrophoneScaling::kAtNormalVoltageAndOneMetre
                                   : o.normalize ? MicrophoneScaling::kAtNormalVoltage
                                                 : MicrophoneScaling::kAsSolved;
  scaleLevels(result, levels, s.sourceRmsVoltage, s.cellSize);
  return writeAccurateOutputs(o, s, result, levels, farField ? &*farField : nullptr,
                              a.maximumSettleSeconds, out, err);
}

}  // namespace

namespace {

// The host of a batch sweep: messages and texts go to the caller's host, the pictures are
// the batch runner's own (the chart after each frequency, the last field at the end).
class PicturesHost final : public RunHost {
 public:
  PicturesHost(RunHost& inner, bool renderField) : inner_(inner), pictures_(renderField) {}
  void acquireDrawingContext() override { inner_.acquireDrawingContext(); }
  void releaseDrawingContext() override { inner_.releaseDrawingContext(); }
  void eraseAndUpdate() override { inner_.eraseAndUpdate(); }
  void sendRepaint() override { inner_.sendRepaint(); }
  void drawStatusText(int x, int y, std::string_view text) override {
    inner_.drawStatusText(x, y, text);
  }
  void showMessage(const Refusal& message, bool owned) override {
    inner_.showMessage(message, owned);
  }
  RunObserver* observer() override { return &pictures_; }

 private:
  RunHost& inner_;
  ResultPictures pictures_;
};

}  // namespace

int runPreparedSweep(PreparedSweep& prepared, int threads, bool renderField, RunHost& host,
                     const SweepProgress& progress, SweepRun& run, std::size_t memoryBudget) {
  // What "Start Simulation" does before the worker exists, then the worker's run.
  ModelSettings& settings = prepared.settings;
  PicturesHost pictures(host, renderField);
  SimulationContext ctx(settings, run.state, run.grids, prepared.image, run.table, pictures);
  beginRun(run.state, run.grids, settings, true);  // a failed allocation is refused by prepareRun
  RunLimits limits;
  limits.threads = threads;
  limits.memoryBudget = memoryBudget;
  limits.progress = progress;
  // The last guard: a frequency whose numbers broke down ends the sweep and refuses it.
  std::vector<SweepRow> lastRow;
  limits.keepGoing = [&](const ResponseEntry& entry) {
    lastRow.assign(1, rowFromEntry(entry));
    return !brokenResult(lastRow.front());
  };
  RunResult result = runSimulation(ctx, limits);
  run.entries = std::move(result.entries);
  if (const std::optional<Refusal> broken = brokenRunRefusal(lastRow, prepared)) {
    host.showMessage(*broken, true);
    return kExitRefused;
  }
  return result.completed ? kExitOk : kExitRefused;
}

int runBatch(const BatchOptions& o, std::ostream& out, std::ostream& err) {
  // Before any BLAS call: the frequency-domain solver runs one frequency per thread.
  useOneBlasThread();
  std::optional<AccurateRunOptions> accurate;
  if (o.accurate) {
    auto optionsOrStatus = accurateOptions(o, err);
    if (const int* status = std::get_if<int>(&optionsOrStatus)) return *status;
    accurate = std::get<AccurateRunOptions>(optionsOrStatus);
  }
  std::optional<FarFieldOptions> far;
  if (accurate && formsFarField(o)) {
    auto farOrStatus = farFieldOptions(o, err);
    if (const int* status = std::get_if<int>(&farOrStatus)) return *status;
    far = std::get<FarFieldOptions>(farOrStatus);
    accurate->radiationSurfaceMargin = kDefaultSurfaceMargin;
  }
  // Before anything is read: an output must not destroy an input or another output, and a
  // run is not wasted on an output that cannot be written.
  if (const int status = checkSweepOutputs(o, err); status != kExitOk) return status;
  auto preparedOrStatus = prepareSweep(o, err);
  if (const int* status = std::get_if<int>(&preparedOrStatus)) return *status;
  PreparedSweep& prepared = std::get<PreparedSweep>(preparedOrStatus);
  // The frequency-domain solver takes no time steps: the long-run check is the time-domain's.
  const bool frequencyDomain = accurate && accurate->solver == AccurateSolverKind::kFrequency;
  const double updates = frequencyDomain ? 0.0
                         : accurate      ? accurateSweepCellUpdates(prepared.settings, *accurate)
                                         : builtInSweepCellUpdates(prepared.settings);
  if (updates > kMaxCellUpdatesUnasked && !o.allowLongRun) {
    const int threads = o.threads > 0 ? o.threads : machineThreads();
    const double minutes = updates * kSecondsPerCellUpdate / threads / 60.0;
    return badArgument(err, "the sweep would compute " + formatG9(updates) +
                                " cell updates, about " + formatFixed(minutes, 0) + " minutes on " +
                                std::to_string(threads) + " threads; more than " +
                                formatG9(kMaxCellUpdatesUnasked) +
                                " run only with --allow-long-run");
  }
  if (accurate) return runAccurateBatch(o, *accurate, far, prepared, out, err);
  // The built-in run drives a disc of driverRadiusCells whatever is drawn: it runs as always,
  // but a designer should know when the disc is wider than the drawn diaphragm.
  const int disc = prepared.settings.driverRadiusCells;
  if (const std::optional<int> drawn = drawnDriverRadius(prepared); drawn && *drawn < disc) {
    err << kProgram << "notice: the drawn driver is " << *drawn + 1 << " cells wide (columns 0 to "
        << *drawn << "), narrower than the disc of driverRadiusCells = " << disc
        << " cells that the run drives\n";
  }
  BatchHost host(err);
  SweepRun run;
  ProgressLine progress(err, o.progress);
  const int runStatus = runPreparedSweep(
      prepared, o.threads, !o.fieldPath.empty(), host,
      [&](int done, int total) { progress.update(done, total); }, run,
      o.memoryBudgetMb * kBytesPerMegabyte);
  progress.finish();
  if (runStatus != kExitOk) return runStatus;

  const int status = writeBuiltInOutputs(o, prepared, run, out, err);
  // A notice shown at the start is easily scrolled away by a long run: said again last.
  for (const Refusal& notice : host.notices) {
    err << kProgram << "notice: " << notice.caption << ": " << notice.text << '\n';
  }
  return status;
}

namespace {

// The drawing of `validate --enclosure`: a file that is not there or cannot be a drawing is
// a bad argument, one that cannot be read whole is a refused input.
int readValidateDrawing(const std::string& path, std::vector<unsigned char>& bytes,
                        std::ostream& err) {
  if (auto problem = inputFileProblem(path)) {
    return badArgument(err, "--enclosure " + path + ": " + problem->text);
  }
  InputFileBytes read = readInputFile(path, kMaxBitmapFileBytes);
  if (read.problem && read.problem->unopened) {
    return badArgument(err, "--enclosure " + path + ": cannot read the file");
  }
  if (read.problem) {
    BatchHost(err).print(makeRefusal(path + ": " + read.problem->text));
    return kExitRefused;
  }
  bytes = std::move(read.bytes);
  return kExitOk;
}

// The table of cases, or a drawing of one's own with its driver.
int runValidationTable(const ValidateOptions& v, std::ostream& out, std::ostream& err) {
  if (const int status = checkValidateOutputs(v, err); status != kExitOk) return status;
  SuiteOptions options;
  options.finerCells = v.finerCells;
  options.timeSolver = v.timeSolver;
  options.threads = v.threads;
  if (!v.driverFile.empty() && v.enclosure.empty()) {
    return badArgument(err, "--driver " + v.driverFile + ": only with --enclosure");
  }
  if (!v.enclosure.empty()) {
    std::vector<unsigned char> bytes;
    if (const int status = readValidateDrawing(v.enclosure, bytes, err); status != kExitOk) {
      return status;
    }
    options.drawing = std::move(bytes);
    if (!v.driverFile.empty()) {
      if (auto problem = inputFileProblem(v.driverFile)) {
        return badArgument(err, "--driver " + v.driverFile + ": " + problem->text);
      }
      ModelSettings s = startupSettings();
      const DriverFileLoad load = loadDriverFile(v.driverFile, s);
      if (!load) {
        BatchHost(err).print(makeRefusal(load.refusal));
        return kExitRefused;
      }
      options.drawingDriver = DriverValues{v.driverFile, s.mms, s.cms, s.rms, s.sd, s.re, s.bl};
    }
  }
  if (v.progress) {
    options.progress = [&err](const std::string& line) { err << kProgram << line << '\n'; };
  }
  const SuiteReport report = runValidationSuite(options);
  if (report.refusal) {
    BatchHost(err).print(*report.refusal);
    return kExitRefused;
  }
  out << formatSuiteReport(report);
  return report.passed ? kExitOk : kExitTargetMissed;
}

}  // namespace

int runValidate(const ValidateOptions& v, std::ostream& out, std::ostream& err) {
  useOneBlasThread();
  if (!v.lumped) return runValidationTable(v, out, err);
  ValidationOptions options;
  if (!v.cellSize.empty()) {
    const std::optional<double> size = parseDouble(v.cellSize);
    if (!size || !std::isfinite(*size) || !(*size > 0.0) || *size > 1.0) {
      return badArgument(err, "--cell-size " + v.cellSize + ": not a cell size in metres");
    }
    options.cellSize = *size;
  }
  if (const int status = checkValidateOutputs(v, err); status != kExitOk) return status;
  if (v.enclosure.empty()) {
    options.drawing = closedBoxBmp(kBundledClosedBox);
  } else {
    std::vector<unsigned char> bytes;
    if (const int status = readValidateDrawing(v.enclosure, bytes, err); status != kExitOk) {
      return status;
    }
    options.drawing = std::move(bytes);
  }
  options.farField = v.farField;
  options.threads = v.threads;
  if (v.progress) {
    options.progress = [&err](const std::string& line) { err << kProgram << line << '\n'; };
  }
  const ValidationReport report = runValidation(options);
  if (report.refusal) {
    BatchHost(err).print(*report.refusal);
    return kExitRefused;
  }
  if (v.plotPath != kStandardOutputName) out << formatValidationReport(report);
  if (!v.plotPath.empty()) {
    if (auto error = writeValidationPlot(report, v.plotPath, &out)) {
      return cannotWrite(err, "--plot " + *error);
    }
  }
  return report.passed ? kExitOk : kExitTargetMissed;
}

int batchMain(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParsedArguments parsed = parseBatchArguments(args, std::cout, std::cerr);
  if (parsed.validate) {
    parsed.validate->progress = isatty(STDERR_FILENO) == 1;
    return runValidate(*parsed.validate, std::cout, std::cerr);
  }
  if (!parsed.options) return parsed.exitStatus;
  parsed.options->progress = isatty(STDERR_FILENO) == 1;
  return runBatch(*parsed.options, std::cout, std::cerr);
}

}  // namespace zozava::batch
