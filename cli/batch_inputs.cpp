// Order of effects of one sweep: built-in defaults and deriveRecordingTimes; the drawing read
// as the import dialog reads it and the room laid out (on the floor unless --no-floor); the
// driver file; --driver-ts; every --set as a direct assignment; deriveRecordingTimes and
// deriveTimeStep; the range checks; then the run as the desktop worker does it.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <set>

#include "batch_console.h"
#include "batch_runner.h"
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

// The built-in run's coil is a plain resistor: a coil inductance is run without it, and said
// so, unless the accuracy mode runs.
constexpr std::string_view kAccuracyModeOption = " with --accurate only";
constexpr const char* kGivenTwice = " is given by --set too; give it once, in the list or in --set";

std::string driverTsSource(const BatchOptions& o) {
  return "--driver-ts " + o.driverTs + ": ";
}

// The names a --driver-ts list gives itself (lower case, as the reader compares them).
std::set<std::string> listNames(std::string_view list) {
  std::set<std::string> names;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view item = list.substr(start, end - start);
    item = item.substr(0, item.find('='));
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    std::string name(item);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    names.insert(name);
    start = end + 1;
  }
  return names;
}

}  // namespace

std::variant<PreparedSweep, int> prepareSweep(const BatchOptions& o, std::ostream& err) {
  // Everything that can be judged without reading a file or running.
  if (!o.driverTs.empty()) {
    if (auto problem = driverListProblem(o.driverTs)) {
      return badArgument(err, driverTsSource(o) + *problem);
    }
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
    for (const std::string& w : load.warnings) warn(err, o.verbosity, "--driver " + w);
    if (!load) {
      err << kProgram << "--driver " << load.refusal << '\n';
      return kExitRefused;
    }
  }
  std::set<std::string> setNames;
  std::set<std::string> fromDatasheet;
  if (!o.driverTs.empty()) {
    // Sd and Re, when the list leaves them out, and the air as --set leaves them feed the
    // calculation; --set still has the last word.
    ModelSettings withSets = settings;
    applyAssignments(o.assignments, withSets, setNames);
    // A value the list gives that --set gives again would leave the driver computed from the
    // one and stored with the other (an Sd that no longer matches Vas): it is given once.
    for (const std::string& name : listNames(o.driverTs)) {
      const SettingsField* field = findSettingsField(name);
      if (field != nullptr && setNames.count(std::string(field->name)) != 0) {
        return badArgument(err, driverTsSource(o) + name + kGivenTwice);
      }
    }
    const DriverTextRead datasheet = readDriverList(o.driverTs, withSets);
    for (const std::string& w : datasheet.warnings) warn(err, o.verbosity, driverTsSource(o) + w);
    if (!datasheet) return badArgument(err, driverTsSource(o) + datasheet.refusal);
    for (const auto& [name, value] : datasheet.fields) {
      findSettingsField(name)->assign(settings, value);
      fromDatasheet.emplace(name);
    }
  }
  for (const std::string& w : setValueWarnings(o.assignments)) warn(err, o.verbosity, w);
  applyAssignments(o.assignments, settings, setNames);
  deriveRecordingTimes(settings);
  deriveTimeStep(settings);
  std::vector<std::string> problems = checkSetValues(settings, image, setNames);
  for (const std::string& p : problems) err << kProgram << p << '\n';
  if (!problems.empty()) return kExitBadArguments;
  // The values the datasheet gave, then those of the driver file, each where --set did not
  // have the last word: a value given on the command line is a bad argument, one read from a
  // file a refused input.
  for (const std::string& name : setNames) fromDatasheet.erase(name);
  if (!o.driverTs.empty()) {
    const std::string source = "--driver-ts " + o.driverTs + " gives ";
    const std::vector<std::string> datasheetProblems =
        checkGivenValues(settings, image, fromDatasheet, source);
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
    const std::vector<std::string> fileProblems =
        checkGivenValues(settings, image, fromFile, source);
    for (const std::string& p : fileProblems) err << kProgram << p << '\n';
    if (!fileProblems.empty()) return kExitRefused;
  }
  if (!o.accurate) {
    if (auto notice = builtInCoilNotice(settings, kAccuracyModeOption)) {
      notify(err, o.verbosity, *notice);
    }
  }
  prepared.setFields = std::move(setNames);
  return prepared;
}

}  // namespace zozava::batch
