// The values given with --set are checked before anything runs, so that a value that would
// read outside a buffer, hang a run, overflow the response table, break the 4-byte rows of a
// picture or divide by zero ends the batch runner with a message that names it.
#include "set_assignments.h"

#include <cmath>
#include <functional>

#include <algorithm>

#include "batch_console.h"
#include "batch_help.h"
#include "engine/microphones.h"
#include "engine/simulation_run.h"
#include "settings/driver_plausibility.h"
#include "settings/settings_registry.h"
#include "support/number_text.h"

namespace zozava::batch {
namespace {

// A rule that a --set of any of `fields` brings into play; `reason` says what is wrong and
// why, nullopt while it holds.
struct SetRule {
  std::vector<std::string_view> fields;
  std::function<std::optional<std::string>(const ModelSettings&, const ImportedImage&)> reason;
};

SetRule fromRegistry(const SettingsRule& rule) {
  return {rule.fields, [reason = rule.reason](const ModelSettings& s, const ImportedImage&) {
            return reason(s);
          }};
}

SetRule ofRange(std::string_view name) {
  return fromRegistry(rangeRule(name));
}

std::string intText(long long v) {
  return std::to_string(v);
}

// The layout must not read past the drawing's pixels.
std::optional<std::string> drawingOverrun(const ModelSettings& s, const ImportedImage& image) {
  if (s.imageWidth < 1 || s.imageHeight < 1) return std::nullopt;  // said by their ranges
  const long long need =
      (static_cast<long long>(s.imageWidth) * 3 + image.rowPadding) * s.imageHeight;
  if (need <= static_cast<long long>(image.pixelByteCount)) return std::nullopt;
  return intText(s.imageWidth) + " x " + intText(s.imageHeight) + " pixels would read past the " +
         intText(image.pixelByteCount) + " pixel bytes of the drawing";
}

// Every microphone of the layout must lie on the grid.
std::optional<std::string> microphoneOutside(const ModelSettings& s, const ImportedImage&) {
  const MicrophonePositions mics =
      microphonePositions(s.imageWidth, s.imageHeight, s.imageAxialOffset);
  for (std::size_t c = 0; c < mics.size(); ++c) {
    if (mics[c].radial < s.radialCells && mics[c].axial < s.axialCells) continue;
    return "microphone " + intText(static_cast<long long>(c)) + " (radial index " +
           intText(mics[c].radial) + ", axial index " + intText(mics[c].axial) +
           ") would lie outside the grid of " + intText(s.radialCells) + " x " +
           intText(s.axialCells) + " cells";
  }
  return std::nullopt;
}

// The ratio's bound, and then the sweep it gives, must fit the response table.
std::optional<std::string> sweepTooLong(const ModelSettings& s, const ImportedImage&) {
  const SettingsField& ratio = settingsField(&ModelSettings::sweepStepRatio);
  if (auto refused = ratio.refusal(s.sweepStepRatio)) return refused;
  if (sweepFrequencies(s.sweepStepRatio).size() <= kResponseCapacity) return std::nullopt;
  return ratio.boundText();
}

// In the order the messages come.
const std::vector<SetRule>& setRules() {
  static const std::vector<SetRule> rules = {
      ofRange("mms"),
      ofRange("cms"),
      ofRange("rms"),
      ofRange("sd"),
      ofRange("le"),
      ofRange("l2"),
      ofRange("r2"),
      ofRange("xmax"),
      ofRange("pe"),
      fromRegistry(coilResistanceRule()),
      ofRange("airDensity"),
      ofRange("soundSpeed"),
      ofRange("cellSize"),
      ofRange("sourceRmsVoltage"),
      ofRange("switchOnDistance"),
      ofRange("switchOffDistance"),
      fromRegistry(recordingWindowOrderRule()),
      fromRegistry(recordingWindowRule()),
      ofRange("radialCells"),
      ofRange("axialCells"),
      fromRegistry(gridCellsRule()),
      ofRange("imageWidth"),
      ofRange("imageHeight"),
      {{"imageWidth", "imageHeight"}, drawingOverrun},
      ofRange("imageAxialOffset"),
      {{"radialCells", "axialCells", "imageWidth", "imageHeight", "imageAxialOffset"},
       microphoneOutside},
      ofRange("speakerOnFloor"),
      ofRange("rescaleOnGridChange"),
      ofRange("waveform"),
      fromRegistry(driverRadiusRule()),
      fromRegistry(chartLevelScaleRule()),
      fromRegistry(chartImpedanceScaleRule()),
      ofRange("chartWidth"),
      ofRange("chartHeight"),
      {{"sweepStepRatio"}, sweepTooLong},
  };
  return rules;
}

// The set rules, then what the run derives from the values: a derived value is judged only
// once every value it comes from has passed its own rules.
std::vector<SetRule> allRules() {
  std::vector<SetRule> rules = setRules();
  for (const SettingsRule& rule : derivedValueRules()) rules.push_back(fromRegistry(rule));
  return rules;
}

}  // namespace

std::optional<std::string> applyAssignment(std::string_view assignment, ModelSettings& s,
                                           std::set<std::string>& setNames) {
  const std::size_t eq = assignment.find('=');
  if (eq == std::string_view::npos) {
    return "--set " + shownValue(assignment) + ": expected NAME=VALUE";
  }
  const std::string_view name = assignment.substr(0, eq);
  const std::string_view text = assignment.substr(eq + 1);
  const SettingsField* field = findSettingsField(name);
  if (field == nullptr) {
    return "--set " + std::string(assignment) + ": there is no settings field named '" +
           std::string(name) + "'";
  }
  if (field->derived) {
    return "--set " + std::string(assignment) + ": " + std::string(name) +
           " is derived by the run and cannot be set";
  }
  const std::optional<double> value = field->parse(text);
  if (!value) {
    return "--set " + std::string(assignment) + ": '" + std::string(text) + "' is not a " +
           std::string(field->typeText());
  }
  field->assign(s, *value);
  setNames.insert(std::string(name));
  return std::nullopt;
}

std::vector<std::string> setValueWarnings(const std::vector<std::string>& assignments) {
  std::vector<std::string> warnings;
  for (const std::string& a : assignments) {
    const std::size_t eq = a.find('=');
    const SettingsField* field =
        eq == std::string::npos ? nullptr : findSettingsField(std::string_view(a).substr(0, eq));
    if (field == nullptr) continue;
    const std::string_view text = std::string_view(a).substr(eq + 1);
    const std::optional<double> value = field->parse(text);
    if (!value) continue;
    if (auto warning = implausibleStoredValueWarning(field->name, text, *value)) {
      warnings.push_back("--set " + a + ": " + *warning);
    }
  }
  return warnings;
}

std::vector<std::string> checkGivenValues(const ModelSettings& s, const ImportedImage& image,
                                          const std::set<std::string>& given,
                                          const std::string& source) {
  std::vector<std::string> messages;
  // The value as the record holds it: an int exactly, a float to nine digits.
  auto valueText = [&](std::string_view name) {
    const SettingsField* field = findSettingsField(name);
    const double value = field->value(s);
    return std::string(name) + "=" +
           (field->type == SettingType::kInt ? field->format(value) : formatG9(value));
  };
  auto describe = [&](std::string_view name) { return source + valueText(name); };
  // Every float that a run or a picture reads must be a number: none may be infinite.
  std::set<std::string> refused;
  for (const std::string& name : given) {
    const SettingsField* field = findSettingsField(name);
    const double value = field->value(s);
    if (!field->isNumber(value)) {
      messages.push_back(describe(name) + ": " + *field->refusal(value));
      refused.insert(name);
    }
  }
  // A rule never runs on a value that an earlier rule refused: the later rules compute with
  // the values (a microphone's position from the drawing's height, say) and may assume what
  // the earlier ones checked.
  // Nor on a value given elsewhere that breaks its own range: the check of where that value
  // came from names it.
  auto unsoundElsewhere = [&](std::string_view f) {
    const SettingsField* field = findSettingsField(f);
    return given.count(std::string(f)) == 0 && field->refusal(field->value(s)).has_value();
  };
  static const std::vector<SetRule> rules = allRules();
  for (const SetRule& rule : rules) {
    // Every value of the rule that was given here is named: from a driver file that may be
    // several, and any of them may be the one to blame.
    std::string culprits;
    bool skip = false;
    for (std::string_view f : rule.fields) {
      if (refused.count(std::string(f)) != 0 || unsoundElsewhere(f)) skip = true;
      if (given.count(std::string(f)) != 0) {
        culprits += (culprits.empty() ? "" : ", ") + valueText(f);
      }
    }
    if (culprits.empty() || skip) continue;
    if (auto reason = rule.reason(s, image)) {
      messages.push_back(source + culprits + ": " + *reason);
      for (std::string_view f : rule.fields) refused.insert(std::string(f));
    }
  }
  return messages;
}

std::vector<std::string> checkSetValues(const ModelSettings& s, const ImportedImage& image,
                                        const std::set<std::string>& setNames) {
  return checkGivenValues(s, image, setNames, "invalid --set ");
}

namespace {

std::string padRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

std::string setFieldsListing(int width) {
  const ModelSettings start = startupSettings();
  struct Line {
    std::string name, unit, range, value;
  };
  std::vector<Line> lines{{"NAME", "UNIT", "ACCEPTED", "DEFAULT"}};
  for (const SettingsField& f : settingsFields()) {
    if (f.derived) continue;
    lines.push_back({std::string(f.name), f.unit.empty() ? "-" : std::string(f.unit), f.rangeText(),
                     f.format(f.value(start))});
  }
  std::size_t nameWidth = 0, unitWidth = 0, valueWidth = 0;
  for (const Line& l : lines) {
    nameWidth = std::max(nameWidth, l.name.size());
    unitWidth = std::max(unitWidth, l.unit.size());
    valueWidth = std::max(valueWidth, l.value.size());
  }
  // The default before the accepted values, so that the one column of uneven length is last
  // and alone wraps (under itself) when the terminal is narrow.
  // On a terminal too narrow for a useful column the accepted values go on the next line.
  constexpr int kRangeRoom = 16;
  constexpr int kNarrowIndent = 4;
  const int rangeColumn = static_cast<int>(nameWidth + unitWidth + valueWidth + 6);
  const bool ownLine = rangeColumn + kRangeRoom > width;
  std::string out;
  for (const Line& l : lines) {
    const std::string line = padRight(l.name, nameWidth + 2) + padRight(l.unit, unitWidth + 2) +
                             (ownLine ? l.value : padRight(l.value, valueWidth + 2));
    if (ownLine) {
      out += fitLines(line, width) + "\n" + std::string(kNarrowIndent, ' ') +
             wrapText(l.range, width, kNarrowIndent, kNarrowIndent) + '\n';
    } else {
      out += line + wrapText(l.range, width, rangeColumn, rangeColumn) + '\n';
    }
  }
  return out;
}

}  // namespace zozava::batch
