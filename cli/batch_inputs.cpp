// Order of effects of one sweep: built-in defaults and deriveRecordingTimes; the drawing read
// as the import dialog reads it and the room laid out (on the floor unless --no-floor); the
// driver file; --driver-ts; every --set as a direct assignment; deriveRecordingTimes and
// deriveTimeStep; the range checks; then the run as the desktop worker does it.
#include "batch_inputs.h"

#include <charconv>
#include <cmath>
#include <set>
#include <tuple>

#include "batch_console.h"
#include "driver_ts.h"
#include "geometry/enclosure_bitmap.h"
#include "set_assignments.h"
#include "settings/driver_file.h"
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

}  // namespace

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
  a.solver = o.solver == "frequency" ? AccurateSolverKind::kFrequency : AccurateSolverKind::kTime;
  if (o.dispersion && a.solver != AccurateSolverKind::kFrequency) {
    return badArgument(err, "--dispersion belongs to the frequency solver, not to --solver time");
  }
  a.matchTimeStep = o.dispersion;
  // The disc follows the drawn diaphragm unless --set driverRadiusCells says otherwise.
  for (const std::string& assignment : o.assignments) {
    if (assignment.rfind("driverRadiusCells=", 0) == 0) a.driverRadiusCells = -1;
  }
  return a;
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
  if (!o.driverFile.empty()) {
    const DriverFileLoad load = loadDriverFile(o.driverFile, settings);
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
  const std::vector<std::string> problems = checkSetValues(settings, image, setNames);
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
    const std::vector<std::string> datasheetProblems =
        checkGivenValues(settings, image, fromDatasheet, "--driver-ts " + o.driverTs + " gives ");
    for (const std::string& p : datasheetProblems) err << kProgram << p << '\n';
    if (!datasheetProblems.empty()) return kExitBadArguments;
  }
  if (!o.driverFile.empty()) {
    std::set<std::string> fromFile;
    for (std::string_view name : kDriverFileFieldNames) {
      const std::string n(name);
      if (setNames.count(n) == 0 && fromDatasheet.count(n) == 0) fromFile.insert(n);
    }
    const std::vector<std::string> fileProblems =
        checkGivenValues(settings, image, fromFile, "--driver " + o.driverFile + " gives ");
    for (const std::string& p : fileProblems) err << kProgram << p << '\n';
    if (!fileProblems.empty()) return kExitRefused;
  }
  return prepared;
}

}  // namespace zozava::batch
