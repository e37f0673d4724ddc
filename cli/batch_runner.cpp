// Order of effects of one sweep: built-in defaults and deriveRecordingTimes; the drawing read
// as the import dialog reads it and the room laid out (on the floor unless --no-floor); the
// driver file; --driver-ts; every --set as a direct assignment; deriveRecordingTimes and
// deriveTimeStep; the range checks; then the run as the desktop worker does it.
#include "batch_runner.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "accuracy/accurate_run.h"
#include "chart_picture.h"
#include "display/run_pictures.h"
#include "driver_ts.h"
#include "engine/simulation_run.h"
#include "geometry/closed_box_drawing.h"
#include "geometry/enclosure_bitmap.h"
#include "io/png_file.h"
#include "io/response_files.h"
#include "io/response_tables.h"
#include "set_assignments.h"
#include "settings/driver_file.h"
#include "support/number_text.h"
#include "sweep/run_host.h"
#include "validation/validation.h"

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

std::optional<double> parseDouble(const std::string& text) {
  double value = 0.0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  const auto r = std::from_chars(begin, end, value);
  if (r.ec != std::errc() || r.ptr != end || begin == end) return std::nullopt;
  return value;
}

// The accuracy mode's own options, checked before anything is read.
std::variant<AccurateRunOptions, int> accurateOptions(const BatchOptions& o, std::ostream& err) {
  AccurateRunOptions a;
  a.pointsPerOctave = o.pointsPerOctave;
  for (const auto& [option, text, target] :
       {std::tuple<const char*, const std::string&, double*>{"--from", o.fromHz, &a.fromHz},
        {"--to", o.toHz, &a.toHz}}) {
    if (text.empty()) continue;
    const std::optional<double> value = parseDouble(text);
    if (!value || !std::isfinite(*value) || !(*value > 0.0)) {
      return badArgument(err, std::string(option) + " " + text +
                                  ": not a frequency in Hz (a number greater than 0)");
    }
    *target = *value;
  }
  if (!(a.toHz >= a.fromHz)) {
    return badArgument(err,
                       "--from " + formatG9(a.fromHz) + " lies above --to " + formatG9(a.toHz));
  }
  for (const std::string& m : o.microphones) {
    const std::size_t comma = m.find(',');
    const std::optional<std::int32_t> r =
        comma == std::string::npos ? std::nullopt : parseInt(m.substr(0, comma));
    const std::optional<std::int32_t> z =
        comma == std::string::npos ? std::nullopt : parseInt(m.substr(comma + 1));
    if (!r || !z || *r < 0 || *z < 0) {
      return badArgument(err, "--mic " + m + ": expected R,Z, two cell indices 0 or more");
    }
    a.extraMicrophones.push_back({*r, *z});
  }
  // The disc follows the drawn diaphragm unless --set driverRadiusCells says otherwise.
  for (const std::string& assignment : o.assignments) {
    if (assignment.rfind("driverRadiusCells=", 0) == 0) a.driverRadiusCells = -1;
  }
  return a;
}

// The FRD files into --frd (made if missing), the ZMA file (the list's last) to --zma.
int writeExports(const std::vector<ExportFile>& files, const BatchOptions& o, std::ostream& err) {
  int status = kExitOk;
  if (!o.frdFolder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.frdFolder, ec);
    if (!std::filesystem::is_directory(o.frdFolder, ec)) {
      return badArgument(err, "--frd " + o.frdFolder + ": cannot make the folder");
    }
    for (std::size_t i = 0; i + 1 < files.size(); ++i) {
      const std::string path = (std::filesystem::path(o.frdFolder) / files[i].name).string();
      if (!writeTextFile(path, files[i].text)) {
        status = badArgument(err, "--frd " + path + ": cannot write the file");
      }
    }
  }
  if (!o.zmaPath.empty() && !files.empty() && !writeTextFile(o.zmaPath, files.back().text)) {
    status = badArgument(err, "--zma " + o.zmaPath + ": cannot write the file");
  }
  return status;
}

ExportHeader exportHeader(const BatchOptions& o, const ModelSettings& s) {
  std::string driver = driverDescription(s);
  if (!o.driverFile.empty()) {
    driver = std::filesystem::path(o.driverFile).filename().string() + ": " + driver;
  }
  return {std::filesystem::path(o.enclosure).filename().string(), driver};
}

std::string zmaName(const BatchOptions& o) {
  return o.zmaPath.empty() ? "impedance.zma" : std::filesystem::path(o.zmaPath).filename().string();
}

constexpr std::size_t kBytesPerMegabyte = std::size_t{1} << 20;

// The accuracy mode's sweep: the run, the table on `out`, the CSV and the exports.
int runAccurateBatch(const BatchOptions& o, AccurateRunOptions a, PreparedSweep& prepared,
                     std::ostream& out, std::ostream& err) {
  const ModelSettings& s = prepared.settings;
  if (a.driverRadiusCells < 0) a.driverRadiusCells = s.driverRadiusCells;
  a.threads = o.threads;
  a.memoryBudget = o.memoryBudgetMb * kBytesPerMegabyte;
  ProgressLine progress(err, o.progress);
  a.progress = [&](int done, int total) { progress.update(done, total); };
  AccurateSweepResult result = runAccurateSweep(s, prepared.image, a);
  progress.finish();
  if (result.refusal) {
    BatchHost(err).print(*result.refusal);
    return kExitRefused;
  }
  if (o.normalize) normalizeLevels(result, s.sourceRmsVoltage, s.cellSize);
  out << accurateTable(result);
  for (const AccurateFrequencyResult& row : result.rows) {
    if (!row.settled) {
      err << kProgram << formatFixed(row.frequency, 2)
          << " Hz did not reach its steady state within " << formatG9(a.maximumSettleSeconds)
          << " s of simulated time; its values are those of the last whole periods\n";
    }
  }
  err << kProgram << "accuracy mode: " << result.totalSteps << " time steps, "
      << formatFixed(static_cast<double>(result.totalSteps) /
                         static_cast<double>(std::max(1LL, result.defaultModeSteps)),
                     2)
      << " x a default sweep of the same frequencies\n";
  int status = kExitOk;
  if (!o.csvPath.empty() && !writeTextFile(o.csvPath, accurateCsv(result))) {
    status = badArgument(err, "--csv " + o.csvPath + ": cannot write the file");
  }
  if (!o.frdFolder.empty() || !o.zmaPath.empty()) {
    const int written = writeExports(
        accurateModeExports(result, exportHeader(o, s), o.normalize, zmaName(o)), o, err);
    if (written != kExitOk) status = written;
  }
  return status;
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
  sweep
      ->add_option("--memory-budget", o.memoryBudgetMb,
                   "Memory in MB that the frequencies running at once may hold together; fewer "
                   "run at once when they would need more (default: half of the machine's)")
      ->type_name("MB")
      ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 30));
  CLI::Option* chart = sweep->add_option("--chart", o.chartPath, "Write the response chart as PNG")
                           ->type_name("OUT.png");
  sweep->add_flag("--labels", o.labels, "Draw the chart's axis labels around it, as the window")
      ->needs(chart);
  CLI::Option* field =
      sweep
          ->add_option("--field", o.fieldPath,
                       "Write the last field picture with the microphone markers as PNG")
          ->type_name("OUT.png");
  sweep
      ->add_option("--frd", o.frdFolder,
                   "Write one FRD file per channel into this folder (mic0.frd .. mic8.frd, "
                   "then the --mic microphones): frequency, level in dB, phase in degrees; in the "
                   "default mode the phase is 0 and the level keeps the default mode's reference")
      ->type_name("DIR");
  sweep
      ->add_option("--zma", o.zmaPath,
                   "Write the impedance as a ZMA file: frequency, Ohm, phase in degrees (0 in "
                   "the default mode)")
      ->type_name("FILE");
  CLI::Option* accurate = sweep->add_flag(
      "--accurate", o.accurate,
      "Accuracy mode: every frequency runs until it has reached its steady state and is measured "
      "by its fundamental over whole periods, on a double-precision grid with matched absorbing "
      "edges and the diaphragm coupled by the areas it actually drives; levels in dB SPL re "
      "20 uPa, the impedance with its phase, the diaphragm's peak excursion. The CSV header is "
      "frequency,L0,...,L8,impedance,impedancePhaseDeg,excursionMm plus one column per --mic");
  accurate->excludes(chart)->excludes(field);
  sweep
      ->add_option("--points-per-octave", o.pointsPerOctave,
                   "Accuracy mode: frequencies FROM x 2^(n/N) up to TO (default: the default "
                   "sweep's 40 sixth-octave frequencies)")
      ->type_name("N")
      ->check(CLI::Range(1, 1000))
      ->needs(accurate);
  sweep->add_option("--from", o.fromHz, "Accuracy mode: lowest frequency in Hz (default 10)")
      ->type_name("F")
      ->needs(accurate);
  sweep->add_option("--to", o.toHz, "Accuracy mode: highest frequency in Hz (default 1000)")
      ->type_name("F")
      ->needs(accurate);
  sweep
      ->add_option("--mic", o.microphones,
                   "Accuracy mode: one more microphone at radial index R and axial index Z "
                   "(cells of the room, repeatable); it gets its own CSV column and FRD file")
      ->type_name("R,Z")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->needs(accurate);
  sweep
      ->add_flag("--normalize", o.normalize,
                 "Accuracy mode: scale every level to 2.83 V rms from the amplifier and 1 m "
                 "from the diaphragm's centre, as a far-field level falling as 1/r (the "
                 "microphones should be in the far field for this to mean anything)")
      ->needs(accurate);

  ValidateOptions v;
  CLI::App* validate = app.add_subcommand(
      "validate",
      "The accuracy mode against the lumped closed-box model: the bundled closed box with the "
      "built-in driver, its impedance against Re + BL^2 / (Rms + jwMms + (1/Cms + rho c^2 "
      "Sd^2/Vb)/(jw) + Zrad) with the baffled-piston radiation impedance, and its on-axis "
      "level 3.5 m up, with the box built into a floor raised to its front face, against "
      "the volume velocity Sd v as a monopole in half space (the box standing on the floor "
      "is shown as well, without a target: its own body diffracts). "
      "Exit status 0 when every target is met, 1 when one is missed.");
  validate
      ->add_option("--plot", v.plotPath, "Write |Z| and its phase, model and simulation, as PNG")
      ->type_name("OUT.png");
  validate
      ->add_option("--enclosure", v.enclosure,
                   "A closed-box drawing of one's own instead of the bundled closed_box.bmp")
      ->type_name("FILE.bmp");
  validate
      ->add_option("--cell-size", v.cellSize,
                   "Cell size in metres (default 0.01, the drawing's own scale; a coarser cell "
                   "makes a larger box and a quicker, rougher check)")
      ->type_name("M");
  bool noFarField = false;
  validate->add_flag("--no-far-field", noFarField, "Leave out the far-field cases");
  validate->add_option("--threads", v.threads, "Worker threads (default: every core)")
      ->type_name("N")
      ->check(CLI::Range(1, 1024));

  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 pops from the back
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    if (validate->parsed()) {
      std::string help = validate->help();
      const std::string usage = "Usage: validate";
      if (const auto at = help.find(usage); at != std::string::npos) {
        help.replace(at, usage.size(), "Usage: zozava-batch validate");
      }
      out << help;
    } else if (!sweep->parsed()) {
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
    return {std::nullopt, std::nullopt, kExitOk};
  } catch (const CLI::ParseError& e) {
    const char* command = validate->parsed() ? "validate" : "sweep";
    err << kProgram << e.what() << "\n"
        << kProgram << "see zozava-batch " << command << " --help\n";
    return {std::nullopt, std::nullopt, kExitBadArguments};
  }
  if (validate->parsed()) {
    v.farField = !noFarField;
    return {std::nullopt, v, kExitOk};
  }
  o.onFloor = !noFloorFlag;
  return {o, std::nullopt, kExitOk};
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
                                     {"--field", o.fieldPath},
                                     {"--zma", o.zmaPath}}) {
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
  RunResult result = runSimulation(ctx, limits);
  run.entries = std::move(result.entries);
  return result.completed ? kExitOk : kExitRefused;
}

int runBatch(const BatchOptions& o, std::ostream& out, std::ostream& err) {
  std::optional<AccurateRunOptions> accurate;
  if (o.accurate) {
    auto optionsOrStatus = accurateOptions(o, err);
    if (const int* status = std::get_if<int>(&optionsOrStatus)) return *status;
    accurate = std::get<AccurateRunOptions>(optionsOrStatus);
  }
  {
    std::error_code ec;
    if (!o.frdFolder.empty() && std::filesystem::exists(o.frdFolder, ec) &&
        !std::filesystem::is_directory(o.frdFolder, ec)) {
      return badArgument(err, "--frd " + o.frdFolder + ": is a file, not a folder");
    }
  }
  auto preparedOrStatus = prepareSweep(o, err);
  if (const int* status = std::get_if<int>(&preparedOrStatus)) return *status;
  PreparedSweep& prepared = std::get<PreparedSweep>(preparedOrStatus);
  if (accurate) return runAccurateBatch(o, *accurate, prepared, out, err);
  BatchHost host(err);
  SweepRun run;
  ProgressLine progress(err, o.progress);
  const int runStatus = runPreparedSweep(
      prepared, o.threads, !o.fieldPath.empty(), host,
      [&](int done, int total) { progress.update(done, total); }, run,
      o.memoryBudgetMb * kBytesPerMegabyte);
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
  if (!o.frdFolder.empty() || !o.zmaPath.empty()) {
    const int written = writeExports(
        defaultModeExports(run.entries, exportHeader(o, prepared.settings), zmaName(o)), o, err);
    if (written != kExitOk) status = written;
  }
  return status;
}

int runValidate(const ValidateOptions& v, std::ostream& out, std::ostream& err) {
  ValidationOptions options;
  if (!v.cellSize.empty()) {
    const std::optional<double> size = parseDouble(v.cellSize);
    if (!size || !std::isfinite(*size) || !(*size > 0.0) || *size > 1.0) {
      return badArgument(err, "--cell-size " + v.cellSize + ": not a cell size in metres");
    }
    options.cellSize = *size;
  }
  if (auto problem = outputFolderProblem("--plot", v.plotPath)) return badArgument(err, *problem);
  if (v.enclosure.empty()) {
    options.drawing = closedBoxBmp(kBundledClosedBox);
  } else {
    std::ifstream in(v.enclosure, std::ios::binary);
    if (!in) return badArgument(err, "--enclosure " + v.enclosure + ": cannot open the file");
    options.drawing.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
  out << formatValidationReport(report);
  if (!v.plotPath.empty() && !writeValidationPlot(report, v.plotPath)) {
    return badArgument(err, "--plot " + v.plotPath + ": cannot write the file");
  }
  return report.passed ? kExitOk : kExitRefused;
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
