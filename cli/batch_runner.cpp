// The batch runner's run kinds: the built-in sweep (as the desktop's start command and
// worker run it, through the sweep runner), the accuracy mode and the validation; each checks
// its inputs, runs and writes its outputs. The options are declared in batch_arguments.cpp.
#include "batch_runner.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <chrono>
#include <iostream>

#include "batch_console.h"
#include "batch_help.h"
#include "batch_outputs.h"
#include "batch_request.h"
#include "display/run_pictures.h"
#include "engine/simulation_run.h"
#include "geometry/closed_box_drawing.h"
#include "geometry/enclosure_bitmap.h"
#include "geometry/material_map.h"
#include "io/output_file.h"
#include "io/output_set.h"
#include "io/png_file.h"
#include "io/response_files.h"
#include "settings/driver_file.h"
#include "study/accurate_study.h"
#include "support/input_file.h"
#include "support/number_text.h"
#include "sweep/result_guard.h"
#include "sweep/run_checks.h"
#include "validation/validation.h"
#include "validation/validation_suite.h"

namespace zozava::batch {
namespace {

constexpr std::size_t kBytesPerMegabyte = std::size_t{1} << 20;

// The drawing as the built-in sweep takes it: without a diaphragm, or with a face of it
// covered, every level would be silence, so the run is refused; a line the accuracy mode
// would refuse (two lines, two rows thick, a gap) runs as the built-in sweep reads it, said.
int checkBuiltInDrawing(const PreparedSweep& prepared, Verbosity verbosity, std::ostream& err) {
  // A drawing that does not fit the room is the run's own refusal, in its own words.
  if (checkSpeakerInRoom(captureRunGeometry(prepared.settings))) return kExitOk;
  const DrawingMap drawn = mapOfDrawing(prepared.settings, prepared.image);
  if (drawn.refusal) {
    // Red drawn off the axis is a line in the wrong place, not a missing driver: said so, in
    // the accuracy mode's words.
    const std::optional<Refusal> offAxis = offAxisLineProblem(prepared.image, prepared.settings);
    BatchHost(err, verbosity).print(offAxis ? *offAxis : *drawn.refusal);
    return kExitRefused;
  }
  if (const std::optional<Refusal> face = diaphragmFaceProblem(drawn.map, drawn.driverRow)) {
    BatchHost(err, verbosity).print(*face);
    return kExitRefused;
  }
  if (verbosity == Verbosity::kQuiet) return kExitOk;
  if (const std::optional<Refusal> line = diaphragmLineProblem(prepared.image, prepared.settings)) {
    err << kProgram << "notice: " << line->text
        << " The built-in sweep goes on with the top red line; the other red pixels are wall.\n";
  }
  // The built-in run drives a disc of driverRadiusCells whatever is drawn: it runs as always,
  // but a designer should know when the disc is wider than the drawn diaphragm.
  const int disc = prepared.settings.driverRadiusCells;
  if (const int drawnLast = drawnDriverRadius(drawn.map, drawn.driverRow); drawnLast < disc) {
    err << kProgram << "notice: the drawn driver is " << drawnLast + 1
        << " cells wide (columns 0 to " << drawnLast
        << "), narrower than the disc of driverRadiusCells = " << disc
        << " cells that the run drives\n";
  }
  return kExitOk;
}

std::string megabytesText(std::size_t bytes) {
  return formatFixed(static_cast<double>(bytes) / static_cast<double>(kBytesPerMegabyte), 1) +
         " MB";
}

}  // namespace

std::string loweredJobsText(const JobPlan& plan) {
  return "the sweep runs " + std::to_string(plan.jobs) + (plan.jobs == 1 ? " job" : " jobs") +
         " at a time, not " + std::to_string(plan.withoutBudget) + ": the memory budget of " +
         megabytesText(plan.budget) + " holds " + megabytesText(plan.heldBytes) +
         " for the program and what its jobs share, and about " + megabytesText(plan.bytesPerJob) +
         " for each job";
}

namespace {

// The accuracy mode's sweep: the core's study pipeline, then its outputs.
int runAccurateBatch(const BatchOptions& o, AccurateRequest request, PreparedSweep& prepared,
                     std::ostream& out, std::ostream& err) {
  StudyInput in;
  in.settings = prepared.settings;
  in.image = prepared.image;
  // The disc follows the drawn diaphragm unless --set driverRadiusCells says otherwise.
  if (prepared.setFields.count("driverRadiusCells") != 0) {
    request.driverRadiusCells = prepared.settings.driverRadiusCells;
  }
  in.request = std::move(request);
  in.header = namedExportHeader(o.enclosure, o.driverFile, prepared.settings);
  in.threads = o.threads;
  in.memoryBudget = o.memoryBudgetMb * kBytesPerMegabyte;
  ProgressLine progress(err, o.progress);
  in.progress = [&](int done, int total) { progress.update(done, total); };
  if (o.verbosity != Verbosity::kQuiet) {
    in.jobsDecided = [&err](const JobPlan& plan) {
      if (plan.lowered()) err << kProgram << "notice: " << loweredJobsText(plan) << '\n';
    };
  }
  const StudyResult result = runAccurateStudy(in);
  progress.finish();
  if (result.refusal) {
    BatchHost(err).print(*result.refusal);
    // A --mic where no air is (or outside the room) is a wrong argument, as a --set out of
    // its range is; the rest is a refused run.
    return result.refusal->remedy.field == RequestField::kMicrophones ? kExitBadArguments
                                                                      : kExitRefused;
  }
  return writeStudyOutputs(o, result, out, err);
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
  limits.keepGoing = [&](const SweepRow& row) {
    lastRow.assign(1, row);
    return !brokenResult(row);
  };
  RunResult result = runSimulation(ctx, limits);
  run.rows = std::move(result.rows);
  if (const std::optional<Refusal> broken =
          brokenRowsRefusal(lastRow, prepared.settings, prepared.image)) {
    host.showMessage(*broken, true);
    return kExitRefused;
  }
  return result.completed ? kExitOk : kExitRefused;
}

namespace {

std::string threadsText(int threads) {
  return std::to_string(threads) + (threads == 1 ? " thread" : " threads");
}

// Why a sweep would run too long to start unasked (--allow-long-run lifts it): the built-in
// sweep and the time solver by their cell updates, the frequency solver by its estimated time.
std::optional<std::string> longRunProblem(const BatchOptions& o, const PreparedSweep& prepared,
                                          const std::optional<AccurateRequest>& accurate) {
  const int threads = o.threads > 0 ? o.threads : machineThreads();
  const std::string asked = " run only with --allow-long-run";
  if (accurate && accurate->solver == AccurateSolverKind::kFrequency) {
    const FrequencySolverCost cost =
        studyFrequencySolverCost(prepared.settings, prepared.image, *accurate, threads,
                                 o.memoryBudgetMb * kBytesPerMegabyte);
    if (cost.seconds() <= kMaxFrequencySolverSecondsUnasked) return std::nullopt;
    return "the frequency solver would solve " + std::to_string(cost.frequencies) +
           " frequencies of " + std::to_string(cost.unknowns) + " air cells, about " +
           formatFixed(cost.seconds() / 60.0, 0) + " minutes on " + threadsText(cost.jobs) +
           "; more than " + formatFixed(kMaxFrequencySolverSecondsUnasked / 60.0, 0) + " minutes" +
           asked;
  }
  const double updates = accurate ? studyCellUpdates(prepared.settings, prepared.image, *accurate)
                                  : builtInSweepCellUpdates(prepared.settings);
  const double limit = accurate ? kMaxAccurateCellUpdatesUnasked : kMaxCellUpdatesUnasked;
  if (updates <= limit) return std::nullopt;
  const double perUpdate = accurate ? kSecondsPerAccurateCellUpdate : kSecondsPerCellUpdate;
  const double minutes = updates * perUpdate / threads / 60.0;
  return "the sweep would compute " + formatG9(updates) + " cell updates, about " +
         formatFixed(minutes, 0) + " minutes on " + std::to_string(threads) +
         " threads; more than " + formatG9(limit) + asked;
}

}  // namespace

int runBatch(const BatchOptions& o, std::ostream& out, std::ostream& err) {
  // Before any BLAS call: the frequency-domain solver runs one frequency per thread.
  prepareStudies();
  std::optional<AccurateRequest> accurate;
  if (o.accurate) {
    auto requestOrStatus = readRequest(o, err);
    if (const int* status = std::get_if<int>(&requestOrStatus)) return *status;
    accurate = std::get<AccurateRequest>(requestOrStatus);
  }
  // Before anything is read: an output must not destroy an input or another output, and a
  // run is not wasted on an output that cannot be written.
  if (const int status = checkSweepOutputs(o, accurate ? &*accurate : nullptr, err);
      status != kExitOk) {
    return status;
  }
  auto preparedOrStatus = prepareSweep(o, err);
  if (const int* status = std::get_if<int>(&preparedOrStatus)) return *status;
  PreparedSweep& prepared = std::get<PreparedSweep>(preparedOrStatus);
  if (accurate) {
    const int status = checkFarFieldPictures(o, *accurate, prepared.settings, err);
    if (status != kExitOk) return status;
  }
  if (!o.allowLongRun) {
    if (const std::optional<std::string> gate = longRunProblem(o, prepared, accurate)) {
      return badArgument(err, *gate);
    }
  }
  if (accurate) return runAccurateBatch(o, *accurate, prepared, out, err);
  // The built-in sweep reads the drawing as it always has (the top red line is the diaphragm,
  // other red is wall); what would make its table meaningless is refused, the rest said.
  if (const int status = checkBuiltInDrawing(prepared, o.verbosity, err); status != kExitOk) {
    return status;
  }
  BatchHost host(err, o.verbosity);
  SweepRun run;
  ProgressLine progress(err, o.progress);
  const int runStatus = runPreparedSweep(
      prepared, o.threads, !o.fieldPath.empty(), host,
      [&](int done, int total) { progress.update(done, total); }, run,
      o.memoryBudgetMb * kBytesPerMegabyte);
  progress.finish();
  if (runStatus != kExitOk) return runStatus;

  return writeStudyOutputs(
      o,
      builtInStudyResult(std::move(run.rows), run.grids, prepared.settings,
                         namedExportHeader(o.enclosure, o.driverFile, prepared.settings)),
      out, err);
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
    BatchHost(err).print(makeRefusal(read.problem->text), path);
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
  options.memoryBudget = v.memoryBudgetMb * kBytesPerMegabyte;
  // The parser took only the conventions' names.
  if (!v.movingMass.empty()) options.movingMass = *movingMassFromName(v.movingMass);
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
      for (const std::string& w : load.warnings) warn(err, v.verbosity, "--driver " + w);
      if (!load) {
        BatchHost(err).print(makeRefusal(load.refusal));
        return kExitRefused;
      }
      // The references take a resistive coil: a driver with an inductance would be judged
      // against a model that is not its own.
      if (coilIsInductive(s)) {
        BatchHost(err).print(makeRefusal(
            v.driverFile +
            ": gives the voice coil an inductance (le, l2 or r2), which the validation's "
            "references leave out; validate it without them"));
        return kExitRefused;
      }
      options.drawingDriver = DriverValues{v.driverFile, s.mms, s.cms, s.rms, s.sd, s.re, s.bl};
    }
  }
  StatusLine line(err, stderrTextWidth());
  const auto start = std::chrono::steady_clock::now();
  if (v.progress) {
    options.progress = [&](const SuiteStage& stage) {
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      line.show(caseProgressText(stage.name, stage.index, stage.total, elapsed));
    };
  }
  const SuiteReport report = runValidationSuite(options);
  line.finish();
  if (report.refusal) {
    BatchHost(err).print(*report.refusal);
    return kExitRefused;
  }
  OutputSet set(&out == &std::cout ? nullptr : &out);
  if (std::optional<OutputSetFailure> failed =
          set.add(std::string(kStandardOutputName), formatSuiteReport(report))) {
    return cannotWrite(err, failed->text);
  }
  if (const int status = writeOutputSet(set, {""}, err); status != kExitOk) return status;
  if (report.judged == 0) return kExitNothingJudged;
  return report.passed ? kExitOk : kExitTargetMissed;
}

}  // namespace

int runValidate(const ValidateOptions& v, std::ostream& out, std::ostream& err) {
  prepareStudies();
  if (!v.lumped) return runValidationTable(v, out, err);
  ValidationOptions options;
  if (!v.cellSize.empty()) {
    const std::optional<double> size = parseDouble(v.cellSize);
    if (!size || !std::isfinite(*size) || !(*size > 0.0) || *size > 1.0) {
      return badArgument(err, "--cell-size " + v.cellSize + ": " + kNotACellSize);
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
  // The plot in its place first, the table on the standard output after it, as one set.
  OutputSet set(&out == &std::cout ? nullptr : &out);
  std::vector<std::string> outputOptions;
  if (!v.plotPath.empty()) {
    const std::optional<std::vector<std::uint8_t>> png = encodePng(validationPlotImage(report));
    if (!png) return cannotWrite(err, "--plot " + v.plotPath + ": " + kNoImpedanceToPlot);
    outputOptions.push_back("--plot");
    if (std::optional<OutputSetFailure> failed =
            set.add(v.plotPath, std::string(png->begin(), png->end()))) {
      return cannotWrite(err, "--plot " + failed->text);
    }
  }
  if (v.plotPath != kStandardOutputName) {
    outputOptions.emplace_back();
    if (std::optional<OutputSetFailure> failed =
            set.add(std::string(kStandardOutputName), formatValidationReport(report))) {
      return cannotWrite(err, failed->text);
    }
  }
  if (const int status = writeOutputSet(set, outputOptions, err); status != kExitOk) return status;
  return report.passed ? kExitOk : kExitTargetMissed;
}

namespace {

// What the help, the fields and the messages leave on the standard output is written when the
// process ends: a closed pipe then is exit 3 without a word, a full device exit 3 said.
int finishStandardOutput(int status) {
  errno = 0;
  std::cout.flush();
  if (std::cout) return status;
  const int error = errno;
  if (error != EPIPE) {
    std::cerr << kProgram << "-: cannot write the standard output ("
              << std::strerror(error != 0 ? error : EIO) << ")\n";
  }
  return status == kExitOk ? kExitCannotWrite : status;
}

int runBatchMain(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParsedArguments parsed = parseBatchArguments(args, std::cout, std::cerr, stdoutTextWidth());
  // A progress line rewritten in place is for a person at a terminal, not for a log.
  const bool terminal = isatty(STDERR_FILENO) == 1;
  if (parsed.validate) {
    parsed.validate->progress = terminal && parsed.validate->verbosity != Verbosity::kQuiet;
    return runValidate(*parsed.validate, std::cout, std::cerr);
  }
  if (!parsed.options) return parsed.exitStatus;
  parsed.options->progress = terminal && parsed.options->verbosity != Verbosity::kQuiet;
  return runBatch(*parsed.options, std::cout, std::cerr);
}

}  // namespace

int batchMain(int argc, char** argv) {
  // A reader of the standard output that goes away (`| head`) is told by EPIPE where the
  // writing happens, so that the files are kept and the exit status says what happened.
  std::signal(SIGPIPE, SIG_IGN);
  return finishStandardOutput(runBatchMain(argc, argv));
}

}  // namespace zozava::batch
