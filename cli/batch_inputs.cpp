// Order of effects of one sweep: built-in defaults and deriveRecordingTimes; the drawing read
// as the import dialog reads it and the room laid out (on the floor unless --no-floor); the
// driver file; --driver-ts; every --set as a direct assignment; deriveRecordingTimes and
// deriveTimeStep; the range checks; then the run as the desktop worker does it.
#include "batch_inputs.h"

#include <array>
#include <cmath>
#include <set>
#include <tuple>

#include "batch_console.h"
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

// The built-in run's coil is a plain resistor: an inductance given to it would be ignored,
// so it is refused unless the accuracy mode runs.
constexpr std::array<std::string_view, 3> kCoilInductanceFields{"le", "l2", "r2"};
constexpr const char* kInductanceNeedsAccurate =
    ": the built-in run's coil has no inductance; le, l2 and r2 are modelled with --accurate "
    "only";

std::vector<std::string> inductanceWithoutAccurate(const ModelSettings& s,
                                                   const std::set<std::string>& given,
                                                   const std::string& source) {
  std::vector<std::string> messages;
  for (std::string_view name : kCoilInductanceFields) {
    const SettingsField* field = findSettingsField(name);
    const double value = field->value(s);
    if (given.count(std::string(name)) == 0 || value == 0.0) continue;
    messages.push_back(source + std::string(name) + "=" + field->format(value) + " " +
                       std::string(field->unit) + kInductanceNeedsAccurate);
  }
  return messages;
}

}  // namespace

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

namespace {

// FROM:TO:STEP, whole degrees from 0 to 180 with FROM <= TO and STEP >= 1.
std::optional<std::vector<int>> parseAngles(const std::string& text) {
  const std::size_t first = text.find(':');
  const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos) return std::nullopt;
  const std::optional<std::int32_t> from = parseInt(text.substr(0, first));
  const std::optional<std::int32_t> to = parseInt(text.substr(first + 1, second - first - 1));
  const std::optional<std::int32_t> step = parseInt(text.substr(second + 1));
  if (!from || !to || !step || *from < 0 || *to > 180 || *from > *to || *step < 1) {
    return std::nullopt;
  }
  std::vector<int> angles;
  for (int a = *from; a <= *to; a += *step) angles.push_back(a);
  return angles;
}

}  // namespace

std::vector<int> farFieldAngles(const BatchOptions& o) {
  if (o.angles.empty()) return defaultFarFieldAngles(o.onFloor);
  return parseAngles(o.angles).value_or(std::vector<int>{});
}

std::variant<FarFieldOptions, int> farFieldOptions(const BatchOptions& o, std::ostream& err) {
  FarFieldOptions f;
  if (!o.angles.empty()) {
    const std::optional<std::vector<int>> angles = parseAngles(o.angles);
    const int widest = o.onFloor ? 90 : 180;
    if (!angles || angles->back() > widest) {
      return badArgument(err, "--angles " + o.angles +
                                  ": expected FROM:TO:STEP, whole degrees from 0 to " +
                                  std::to_string(widest) + (o.onFloor ? " above the floor" : "") +
                                  ", FROM at most TO, STEP 1 or more");
    }
    f.anglesDeg = *angles;
  }
  if (!o.distance.empty()) {
    const std::optional<double> d = parseDouble(o.distance);
    if (!d || !std::isfinite(*d) || !(*d > 0.0)) {
      return badArgument(err, "--distance " + o.distance + ": not a distance in metres above 0");
    }
    f.distance = *d;
  }
  return f;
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
  return prepared;
}

}  // namespace zozava::batch
