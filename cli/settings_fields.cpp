/*
 * Turns textual NAME=VALUE settings into stored values and then judges the result. A static table
 * ties each name to a member of ModelSettings, and both the assignment and the checks go through
 * it. applyAssignment parses and stores one value and records its name; the caller then recomputes
 * the derived fields, and checkSetValues runs the rules that the recorded names touch. The order
 * matters, because some rules read derived times that would otherwise be stale. The rules see the
 * whole settings record, so a new value is also tested against fields left at their old values.
 */
#include "settings_fields.h"

#include <cmath>
#include <functional>

#include "engine/microphones.h"
#include "engine/simulation_run.h"
#include "support/number_text.h"
#include "sweep/response_table.h"

namespace zozava::batch {
namespace {

// Gives the trailing flag of the table entries a readable name; an entry without it can be
// assigned.
constexpr bool kDerived = true;

// The index -1 marks an ordinary member: SettingsField::floatField follows the member pointer only
// while the index is negative.
constexpr SettingsField floatField(std::string_view name, SharedFloat ModelSettings::*member,
                                   bool derived = false) {
  return {name, FieldKind::kFloat, member, nullptr, -1, derived};
}
constexpr SettingsField intField(std::string_view name, SharedInt ModelSettings::*member,
                                 bool derived = false) {
  return {name, FieldKind::kInt, nullptr, member, -1, derived};
}
// Both member pointers stay null here, so the index must be 0 or more; otherwise the accessor
// would follow a null member pointer.
constexpr SettingsField sideAmplitude(std::string_view name, int index) {
  return {name, FieldKind::kFloat, nullptr, nullptr, index, false};
}

// The name in the table is the member's own, spelled once.
#define ZOZAVA_FLOAT(member, ...) \
  floatField(#member, &ModelSettings::member __VA_OPT__(, ) __VA_ARGS__)
// __VA_OPT__ adds the comma only when a flag follows: ZOZAVA_INT(radialCells) passes two arguments
// and leaves derived false, while ZOZAVA_INT(viewOriginX, kDerived) passes three.
#define ZOZAVA_INT(member, ...) intField(#member, &ModelSettings::member __VA_OPT__(, ) __VA_ARGS__)
// Adjacent literals join into one name, so ZOZAVA_SIDE(2) yields "sideAmplitudes[2]", brackets
// included, which is what has to be typed.
#define ZOZAVA_SIDE(index) sideAmplitude("sideAmplitudes[" #index "]", index)

// The vector is built once and never changed, so pointers to its entries stay valid while the
// program runs. It is filled during dynamic initialisation, so a static initialiser in another
// source file must not count on it being ready.
const std::vector<SettingsField> kFields = {
    ZOZAVA_FLOAT(mms),
    ZOZAVA_FLOAT(cms),
    ZOZAVA_FLOAT(rms),
    ZOZAVA_FLOAT(sd),
    ZOZAVA_FLOAT(re),
    ZOZAVA_FLOAT(bl),
    ZOZAVA_FLOAT(fs),
    ZOZAVA_FLOAT(qms),
    ZOZAVA_FLOAT(qes),
    ZOZAVA_FLOAT(vas),
    ZOZAVA_FLOAT(effectiveQts),
    ZOZAVA_FLOAT(airDensity),
    ZOZAVA_FLOAT(soundSpeed),
    ZOZAVA_FLOAT(cellSize),
    ZOZAVA_FLOAT(timeStepMs, kDerived),
    ZOZAVA_FLOAT(courantSquared, kDerived),
    ZOZAVA_INT(radialCells),
    ZOZAVA_INT(axialCells),
    ZOZAVA_INT(rescaleOnGridChange),
    ZOZAVA_INT(imageWidth),
    ZOZAVA_INT(imageHeight),
    ZOZAVA_INT(imageAxialOffset),
    ZOZAVA_INT(speakerOnFloor),
    ZOZAVA_INT(driverAxialIndex, kDerived),
    ZOZAVA_INT(driverRadiusCells),
    ZOZAVA_FLOAT(switchOnDistance),
    ZOZAVA_FLOAT(switchOffDistance),
    ZOZAVA_FLOAT(switchOnTime, kDerived),
    ZOZAVA_FLOAT(switchOffTime, kDerived),
    ZOZAVA_FLOAT(sineFrequency),
    ZOZAVA_FLOAT(sourceRmsVoltage),
    ZOZAVA_FLOAT(sourceResistance),
    ZOZAVA_INT(waveform),
    ZOZAVA_FLOAT(centralFrequency),
    ZOZAVA_SIDE(0),
    ZOZAVA_SIDE(1),
    ZOZAVA_SIDE(2),
    ZOZAVA_SIDE(3),
    ZOZAVA_SIDE(4),
    ZOZAVA_SIDE(5),
    ZOZAVA_FLOAT(chartTopDb),
    ZOZAVA_FLOAT(chartBottomDb),
    ZOZAVA_FLOAT(chartTopOhm),
    ZOZAVA_FLOAT(chartBottomOhm),
    ZOZAVA_INT(chartWidth),
    ZOZAVA_INT(chartHeight),
    ZOZAVA_INT(viewOriginX, kDerived),
    ZOZAVA_INT(viewOriginY, kDerived),
    ZOZAVA_FLOAT(sweepStepRatio),
};

#undef ZOZAVA_FLOAT
#undef ZOZAVA_INT
#undef ZOZAVA_SIDE

// A rule holds when `reason` returns nullopt; otherwise the text says what is wrong and why.
struct RangeRule {
  // Spelling must match the table exactly: a name that differs would never be found among the set
  // names, and the rule would silently stay out of play for that field. The order counts too,
  // since the first listed name that was set is the one the message shows.
  std::vector<std::string_view> fields;  // set names that bring the rule into play
  // May read more than the listed fields, such as derived times or the size of the drawing's pixel
  // data.
  std::function<std::optional<std::string>(const ModelSettings&, const ImportedImage&)> reason;
};

std::string intText(long long v) {
  return std::to_string(v);
}

// The test asks for v > 0 rather than rejecting v <= 0, so a NaN, for which every ordering
// comparison is false, fails as well.
std::optional<std::string> positive(double v, const char* why) {
  if (v > 0.0) return std::nullopt;
  return std::string("must be greater than 0 (") + why + ")";
}

std::optional<std::string> zeroOrOne(int v) {
  if (v == 0 || v == 1) return std::nullopt;
  return std::string("must be 0 or 1");
}

// Both ends are allowed. The long long parameters take any int setting without narrowing.
std::optional<std::string> within(long long v, long long low, long long high) {
  if (v >= low && v <= high) return std::nullopt;
  return "must lie between " + intText(low) + " and " + intText(high);
}

bool finite(double v) {
  return std::isfinite(v);
}

// Built on the first call and then shared. The order of the entries is the order of the messages,
// and the entries that stay quiet because the fault was "said above" rely on the single-field
// rules coming first.
const std::vector<RangeRule>& rangeRules() {
  static const std::vector<RangeRule> rules = {
      {{"mms"},
       [](const ModelSettings& s, const ImportedImage&) {
         return positive(s.mms, "the driver step divides by the moving mass");
       }},
      {{"cms"},
       [](const ModelSettings& s, const ImportedImage&) {
         return positive(s.cms, "the driver step divides by the compliance");
       }},
      {{"re", "sourceResistance"},
       [](const ModelSettings& s, const ImportedImage&) -> std::optional<std::string> {
         // Only the sum has to be positive: re = 0 with sourceResistance = 8 gives 8 and passes.
         // The message names both fields because the one that was not set may be the cause.
         const double sum = static_cast<double>(s.re) + s.sourceResistance;
         if (sum > 0.0) return std::nullopt;
         return "re + sourceResistance is " + formatG9(sum) +
                " but must be greater than 0 (the coil current divides by it)";
       }},
      {{"soundSpeed"},
       [](const ModelSettings& s, const ImportedImage&) {
         return positive(s.soundSpeed, "the time step and the recording window divide by it");
       }},
      {{"cellSize"},
       [](const ModelSettings& s, const ImportedImage&) {
         return positive(s.cellSize, "the time step divides by it");
       }},
      {{"cellSize", "soundSpeed", "switchOffDistance"},
       [](const ModelSettings& s, const ImportedImage&) -> std::optional<std::string> {
         if (!(s.cellSize > 0.0f && s.soundSpeed > 0.0f)) return std::nullopt;  // said above
         // timeStepMs is in milliseconds, so 0.001 brings it to seconds. A switchOffTime of 0.5
         // and a timeStepMs of 0.01 give 0.5 / 0.00001 = 50000 steps. Both values are derived, so
         // they must already reflect the new cellSize, soundSpeed and switchOffDistance.
         const double steps = static_cast<double>(s.switchOffTime) / (s.timeStepMs * 0.001);
         if (steps <= static_cast<double>(kMaxStepsPerFrequency)) return std::nullopt;
         return "a frequency would take " + formatG9(std::floor(steps)) +
                " time steps (more than " + intText(kMaxStepsPerFrequency) +
                ") and would not end in reasonable time";
       }},
      {{"radialCells"},
       [](const ModelSettings& s, const ImportedImage&) -> std::optional<std::string> {
         // The range comes first because the remainder test alone would let 0 and negative
         // multiples such as -8 through. 10 is in range but leaves 2, so it fails the second test.
         if (auto r = within(s.radialCells, 4, kMaxGridSide)) return r;
         if (s.radialCells % 4 == 0) return std::nullopt;
         return std::string(
             "must be a multiple of 4 (each row of the field picture must fill whole 4-byte "
             "words)");
       }},
      {{"axialCells"},
       [](const ModelSettings& s, const ImportedImage&) {
         return within(s.axialCells, 3, kMaxGridSide);
       }},
      {{"radialCells", "axialCells"},
       [](const ModelSettings& s, const ImportedImage&) -> std::optional<std::string> {
         // Widened before multiplying, because this rule also runs when a side has already failed
         // its own limit: 100000 x 100000 is 10^10, which does not fit a 32-bit int.
         const long long cells = static_cast<long long>(s.radialCells) * s.axialCells;
         if (cells <= kMaxGridCells) return std::nullopt;
         return "radialCells x axialCells is " + intText(cells) + " cells, more than the " +
                intText(kMaxGridCells) + " that one run may allocate";
       }},
      {{"imageWidth"},
       [](const ModelSettings& s, const ImportedImage&) {
         return within(s.imageWidth, 1, kMaxGridSide);
       }},
      {{"imageHeight"},
       [](const ModelSettings& s, const ImportedImage&) {
         return within(s.imageHeight, 1, kMaxGridSide);
       }},
      {{"imageWidth", "imageHeight"},
       [](const ModelSettings& s, const ImportedImage& image) -> std::optional<std::string> {
         if (s.imageWidth < 1 || s.imageHeight < 1) return std::nullopt;  // said above
         // Three bytes per pixel plus the padding that ends each row. With a width of 10, a
         // rowPadding of 2 and a height of 5, the need is (30 + 2) * 5 = 160 bytes.
         const long long need =
             (static_cast<long long>(s.imageWidth) * 3 + image.rowPadding) * s.imageHeight;
         if (need <= static_cast<long long>(image.pixelByteCount)) return std::nullopt;
         return intText(s.imageWidth) + " x " + intText(s.imageHeight) +
                " pixels would read past the " + intText(image.pixelByteCount) +
                " pixel bytes of the drawing";
       }},
      {{"imageAxialOffset"},
       [](const ModelSettings& s, const ImportedImage&) {
         return within(s.imageAxialOffset, 0, kMaxGridSide);
       }},
      {{"radialCells", "axialCells", "imageWidth", "imageHeight", "imageAxialOffset"},
       [](const ModelSettings& s, const ImportedImage&) -> std::optional<std::string> {
         // The positions follow from the image's size and offset, so a larger image can push a
         // microphone off an unchanged grid, just as a smaller grid can.
         const MicrophonePositions mics =
             microphonePositions(s.imageWidth, s.imageHeight, s.imageAxialOffset);
         for (std::size_t c = 0; c < mics.size(); ++c) {
           // Indices count from 0, so a grid with 200 radial cells ends at index 199 and a
           // microphone at 200 is outside. Only the first one found outside is reported.
           if (mics[c].radial < s.radialCells && mics[c].axial < s.axialCells) continue;
           return "microphone " + intText(static_cast<long long>(c)) + " (radial index " +
                  intText(mics[c].radial) + ", axial index " + intText(mics[c].axial) +
                  ") would lie outside the grid of " + intText(s.radialCells) + " x " +
                  intText(s.axialCells) + " cells";
         }
         return std::nullopt;
       }},
      {{"speakerOnFloor"},
       [](const ModelSettings& s, const ImportedImage&) { return zeroOrOne(s.speakerOnFloor); }},
      {{"rescaleOnGridChange"},
       [](const ModelSettings& s, const ImportedImage&) {
         return zeroOrOne(s.rescaleOnGridChange);
       }},
      {{"waveform"},
       [](const ModelSettings& s, const ImportedImage&) { return zeroOrOne(s.waveform); }},
      {{"driverRadiusCells", "radialCells"},
       [](const ModelSettings& s, const ImportedImage&) -> std::optional<std::string> {
         // The upper bound is strict: with radialCells = 4 the radius may be 1, 2 or 3.
         if (s.driverRadiusCells >= 1 && s.driverRadiusCells < s.radialCells) {
           return std::nullopt;
         }
         return "driverRadiusCells must be at least 1 (the face pressures divide by the disc's "
                "weights) and smaller than radialCells (" +
                intText(s.radialCells) + ")";
       }},
      {{"chartTopDb", "chartBottomDb"},
       [](const ModelSettings& s, const ImportedImage&) -> std::optional<std::string> {
         const double top = s.chartTopDb, bottom = s.chartBottomDb;
         const double span = top - bottom;
         // The size of each edge and the distance between them are separate conditions. Top 110
         // and bottom 50 give a span of 60 and pass; equal or swapped edges give a span of 0 or
         // less and fail. The upper span limit also bounds the drawing work, at 2 dB a line about
         // 1000 lines for 2000 dB.
         if (std::fabs(top) <= kMaxChartLimit && std::fabs(bottom) <= kMaxChartLimit &&
             span >= kMinChartDbSpan && span <= kMaxChartDbSpan) {
           return std::nullopt;
         }
         return "chartTopDb - chartBottomDb must lie between " + formatG9(kMinChartDbSpan) +
                " and " + formatG9(kMaxChartDbSpan) +
                " dB (the chart divides by it and draws "
                "a level line every 2 dB)";
       }},
      {{"chartTopOhm", "chartBottomOhm"},
       [](const ModelSettings& s, const ImportedImage&) -> std::optional<std::string> {
         const double top = s.chartTopOhm, bottom = s.chartBottomOhm;
         // The difference keeps its sign, so swapped edges fail too. There is no separate upper
         // span limit here; the limits on the two edges bound it.
         if (std::fabs(top) <= kMaxChartLimit && std::fabs(bottom) <= kMaxChartLimit &&
             top - bottom >= kMinChartOhmSpan) {
           return std::nullopt;
         }
         return "chartTopOhm must exceed chartBottomOhm by at least " + formatG9(kMinChartOhmSpan) +
                " Ohm (the chart divides by the difference)";
       }},
      {{"chartWidth"},
       [](const ModelSettings& s, const ImportedImage&) -> std::optional<std::string> {
         // As with radialCells, the range test has to stop 0, which is itself a multiple of 4.
         if (auto r = within(s.chartWidth, 4, kMaxChartSide)) return r;
         if (s.chartWidth % 4 == 0) return std::nullopt;
         return std::string(
             "must be a multiple of 4 (each row of the chart picture must fill whole 4-byte "
             "words)");
       }},
      {{"chartHeight"},
       [](const ModelSettings& s, const ImportedImage&) {
         return within(s.chartHeight, 1, kMaxChartSide);
       }},
      {{"sweepStepRatio"},
       [](const ModelSettings& s, const ImportedImage&) -> std::optional<std::string> {
         const std::string why = "must be at least " + formatG9(kMinSweepStepRatio) +
                                 " so that a sweep has at most " + intText(kResponseCapacity) +
                                 " frequencies (the size of the response table)";
         if (!(s.sweepStepRatio >= kMinSweepStepRatio)) return why;
         // Builds the actual frequency list and counts it, so the check follows whatever
         // sweepFrequencies produces. Ratios rejected by the line before never get this far.
         if (sweepFrequencies(s.sweepStepRatio).size() <= kResponseCapacity) return std::nullopt;
         return why;
       }},
  };
  return rules;
}

}  // namespace

const std::vector<SettingsField>& settingsFields() {
  return kFields;
}

// Exact, case-sensitive linear search; returns nullptr for an unknown name, which callers must
// test unless the name is known to come from the table.
const SettingsField* findSettingsField(std::string_view name) {
  for (const SettingsField& f : kFields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

double fieldValue(const SettingsField& field, const ModelSettings& s) {
  // The field accessors hand out writable references and so need a non-const record; the cast is
  // sound only while this function does nothing but load.
  auto& record = const_cast<ModelSettings&>(s);  // only read through
  if (field.kind == FieldKind::kFloat) return field.floatField(record).load();
  return field.intField(record).load();
}

// Nothing is stored and no name is recorded unless every step succeeds. Assigning a field twice
// keeps the later value and one entry in setNames.
std::optional<std::string> applyAssignment(std::string_view assignment, ModelSettings& s,
                                           std::set<std::string>& setNames) {
  // Splits at the first '=', so any further one belongs to the value. "=5" gives an empty name,
  // which matches no field.
  const std::size_t eq = assignment.find('=');
  if (eq == std::string_view::npos) {
    return "--set " + std::string(assignment) + ": expected NAME=VALUE";
  }
  const std::string_view name = assignment.substr(0, eq);
  const std::string_view text = assignment.substr(eq + 1);
  const SettingsField* field = findSettingsField(name);
  if (field == nullptr) {
    return "--set " + std::string(assignment) + ": there is no settings field named '" +
           std::string(name) + "'";
  }
  // Tested before the value is parsed, so a derived field gets this message even when its value is
  // malformed.
  if (field->derived) {
    return "--set " + std::string(assignment) + ": " + std::string(name) +
           " is derived by the run and cannot be set";
  }
  if (field->kind == FieldKind::kFloat) {
    const auto value = parseFloat(text);
    if (!value) {
      return "--set " + std::string(assignment) + ": '" + std::string(text) +
             "' is not a 32-bit floating-point number";
    }
    field->floatField(s) = *value;
  } else {
    const auto value = parseInt(text);
    if (!value) {
      return "--set " + std::string(assignment) + ": '" + std::string(text) +
             "' is not a 32-bit integer";
    }
    field->intField(s) = *value;
  }
  setNames.insert(std::string(name));
  return std::nullopt;
}

std::vector<std::string> checkSetValues(const ModelSettings& s, const ImportedImage& image,
                                        const std::set<std::string>& setNames) {
  std::vector<std::string> messages;
  // Shows the value now stored in the field, not the text that was typed. The lookup is not tested
  // for null, so setNames may hold only names from the table, as applyAssignment ensures.
  auto describe = [&](std::string_view name) {
    const SettingsField* field = findSettingsField(name);
    return "invalid --set " + std::string(name) + "=" + formatG9(fieldValue(*field, s));
  };
  // Every float that a run or a picture reads must be a number: none may be infinite.
  std::set<std::string> nonFinite;
  for (const std::string& name : setNames) {
    const SettingsField* field = findSettingsField(name);
    if (field->kind == FieldKind::kFloat && !finite(fieldValue(*field, s))) {
      messages.push_back(describe(name) + ": must be a finite number");
      // Remembered so that the rules reading this field are skipped below: an infinite cellSize
      // gives one message here instead of further ones from its range and step-count rules.
      nonFinite.insert(name);
    }
  }
  for (const RangeRule& rule : rangeRules()) {
    std::string_view culprit;
    bool skip = false;
    for (std::string_view f : rule.fields) {
      if (nonFinite.count(std::string(f)) != 0) skip = true;
      // Keeps the first listed field that was set. For the resistance rule, setting only
      // sourceResistance blames that field; setting both blames re. A rule with no set field is
      // passed over, even if the current settings break it.
      if (culprit.empty() && setNames.count(std::string(f)) != 0) culprit = f;
    }
    if (culprit.empty() || skip) continue;
    if (auto reason = rule.reason(s, image)) messages.push_back(describe(culprit) + ": " + *reason);
  }
  return messages;
}

}  // namespace zozava::batch
