// Order of effects of one sweep: built-in defaults and deriveRecordingTimes; the drawing read
// as the import dialog reads it and the room laid out (on the floor unless --no-floor); the
// driver file; --driver-ts; every --set as a direct assignment; deriveRecordingTimes and
// deriveTimeStep; the range checks; then the run as the desktop worker does it.

#include <array>
#include <cmath>
#include <set>

#include "batch_console.h"
#include "batch_runner.h"
#include "driver_ts.h"
#include "geometry/enclosure_bitmap.h"
#include "set_assignments.h"
#include "settings/driver_file.h"
#include "settings/settings_registry.h"
#include "support/input_file.h"
#include "support/number_text.h"

namespace zozava::batch {
namespace {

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

// The datasheet values make a driver only with an area and a coil resistance; what else they
// give is judged by the rules, field by field.
std::optional<std::string> unusableDriver(const ModelSettings& s) {
  const bool usable = std::isfinite(s.mms) && std::isfinite(s.cms) && std::isfinite(s.rms) &&
                      std::isfinite(s.bl) && s.mms > 0.0f && s.cms > 0.0f;
  if (usable || (s.sd > 0.0f && s.re > 0.0f)) return std::nullopt;
  return "--driver-ts with sd=" + formatG9(s.sd) + " and re=" + formatG9(s.re) +
         " gives mms=" + formatG9(s.mms) + ", cms=" + formatG9(s.cms) + ", rms=" + formatG9(s.rms) +
         ", bl=" + formatG9(s.bl) + ": sd and re must be greater than 0 for a usable driver";
}

// The built-in run's coil is a plain resistor: an inductance given to it is refused unless
// the accuracy mode runs.
constexpr std::string_view kAccuracyModeOption = " with --accurate only";

std::vector<std::string> inductanceWithoutAccurate(const ModelSettings& s,
                                                   const std::set<std::string>& given,
                                                   const std::string& source) {
  return builtInCoilRefusals(
      s, [&](std::string_view name) { return given.count(std::string(name)) != 0; }, source,
      kAccuracyModeOption);
}

}  // namespace

std::variant<PreparedSweep, int> prepareSweep(const BatchOptions& o, std::ostream& err) {
  // Everything that can be judged without reading a file or running.
  std::optional<SmallSignalDriver> smallSignal;
  if (!o.driverTs.empty()) {
    auto parsed = parseDriverTs(o.driverTs);
    if (auto* message = std::get_if<std::string>(&parsed)) return badArgument(err, *message);
    smallSignal = std::get<SmallSignalDriver>(parsed);
  }
  if (auto problem = assignmentProblem(o.assignments)) return badArgument(err, *problem);
  // Only the type is judged here (a folder, a device, a FIFO is a wrong argument); what the
  // readers then refuse in a regular file, its size included, is a refused input.
  if (auto problem = inputFileProblem(o.enclosure)) {
    return badArgument(err, "--enclosure " + o.enclosure + ": " + problem->text);
  }
  if (!o.driverFile.empty()) {
    if (auto problem = inputFileProblem(o.driverFile)) {
      return badArgument(err, "--driver " + o.driverFile + ": " + problem->text);
    }
  }

  BatchHost host(err, o.verbosity);
  PreparedSweep prepared{startupSettings(), {}, {}};
  ModelSettings& settings = prepared.settings;
  ImportedImage& image = prepared.image;
  const BitmapReadResult read = readEnclosureBitmap(o.enclosure, settings, image);
  if (read.status == BitmapReadStatus::kNotOpened) {
    return badArgument(err, "--enclosure " + o.enclosure + ": cannot read the file");
  }
  // The import dialog's three boxes of success say nothing a batch run needs to hear, unless
  // asked; a refusal names the file it is about.
  if (read.status != BitmapReadStatus::kImported || o.verbosity == Verbosity::kVerbose) {
    for (const Refusal& m : read.messages) host.print(m, o.enclosure);
  }
  if (read.status != BitmapReadStatus::kImported) {
    if (read.status == BitmapReadStatus::kNotRgb24) err << kRgb24Hint << '\n';
    return kExitRefused;
  }
  layOutRoom(settings, o.onFloor);
  std::vector<std::string_view> fileFields;
  if (!o.driverFile.empty()) {
    const DriverFileLoad load = loadDriverFile(o.driverFile, settings);
    fileFields = load.fields;
    if (load.unopened) {
      return badArgument(err, "--driver " + o.driverFile + ": cannot read the file");
    }
    if (!load) {
      err << kProgram << "--driver " << load.refusal << '\n';
      return kExitRefused;
    }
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
  std::vector<std::string> problems = checkSetValues(settings, image, setNames);
  if (problems.empty() && !o.accurate) {
    problems = inductanceWithoutAccurate(settings, setNames, "invalid --set ");
  }
  for (const std::string& p : problems) err << kProgram << p << '\n';
  if (!problems.empty()) return kExitBadArguments;
  // The values the datasheet gave, then those of the driver file, each where --set did not
  // have the last word: a value given on the command line is a bad argument, one read from a
  // file a refused input.
  std::set<std::string> fromDatasheet;
  if (smallSignal) {
    for (std::string_view name : kSmallSignalResults) {
      if (setNames.count(std::string(name)) == 0) fromDatasheet.emplace(name);
    }
    const std::string source = "--driver-ts " + o.driverTs + " gives ";
    std::vector<std::string> datasheetProblems =
        checkGivenValues(settings, image, fromDatasheet, source);
    if (datasheetProblems.empty() && !o.accurate) {
      datasheetProblems = inductanceWithoutAccurate(settings, fromDatasheet, source);
    }
    for (const std::string& p : datasheetProblems) err << kProgram << p << '\n';
    if (!datasheetProblems.empty()) return kExitBadArguments;
  }
  if (!o.driverFile.empty()) {
    std::set<std::string> fromFile;
    for (std::string_view name : fileFields) {
      const std::string n(name);
      if (setNames.count(n) == 0 && fromDatasheet.count(n) == 0) fromFile.insert(n);
    }
    const std::string source = "--driver " + o.driverFile + " gives ";
    std::vector<std::string> fileProblems = checkGivenValues(settings, image, fromFile, source);
    if (fileProblems.empty() && !o.accurate) {
      fileProblems = inductanceWithoutAccurate(settings, fromFile, source);
    }
    for (const std::string& p : fileProblems) err << kProgram << p << '\n';
    if (!fileProblems.empty()) return kExitRefused;
  }
  prepared.setFields = std::move(setNames);
  return prepared;
}

}  // namespace zozava::batch
