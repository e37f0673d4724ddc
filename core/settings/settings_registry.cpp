// The table of the record's fields and the rules between them. The texts are those the batch
// runner has always printed after "invalid --set NAME=VALUE: "; the run words its own
// refusals, but takes the rules from here where they are the same.
#include "settings/settings_registry.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "support/number_text.h"

namespace zozava {
namespace {

// Turns setting text into checked values and finds out whether a record of settings can be run. A
// table row gives a setting its name, unit, bound and the member it reaches; text goes through
// parse to a double, accepts or refusal judges that double, and assign stores it. Rules spanning
// several settings read a filled record and return a reason, or nothing while they hold. Some read
// derived members such as timeStepMs and switchOffTime, so these must be up to date before
// judging. The table and the shared rules are built on first use and stay constant, so pointers
// and references to them remain valid.
constexpr bool kDerived = true;
constexpr const char* kPassiveCoil =
    "(a negative inductance or resistance would feed the coil energy)";
// Zero stands for "unknown" here, which is why xmax and pe take atLeast(0.0) and not
// greaterThanZero.
constexpr const char* kNotGiven = "(0 when the datasheet gives none)";
// Infinity marks an absent bound; hasLow and hasHigh compare with it exactly.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// The smallest multiple of `multiple` that is at least `low`.
constexpr int roundUpToMultiple(int low, int multiple) {
  // Integer division drops the remainder, so adding multiple - 1 first rounds up: 3 with multiple
  // 4 gives 6 / 4 * 4 = 4. The lower bound of radialCells is thus a width that also passes the
  // multiple test.
  return (low + multiple - 1) / multiple * multiple;
}

// A range together with the reason printed after it; field() copies both into the table row.
struct Bound {
  SettingRange range;
  std::string why;
};

// Zero itself is refused through lowExcluded, for values that are divided by or would make no
// sense at zero.
Bound greaterThanZero(std::string why = {}) {
  return {{0.0, kNoLimit, true, 1}, std::move(why)};
}
Bound atLeast(double low, std::string why) {
  return {{low, kNoLimit, false, 1}, std::move(why)};
}
// Both ends are accepted. The ints become doubles without loss, so boundText can cast them back
// for printing.
Bound between(int low, int high) {
  return {{static_cast<double>(low), static_cast<double>(high), false, 1}, {}};
}
// The limits 0 and 1 are neighbours, which makes boundText and rangeText say "0 or 1" instead of
// naming a span.
Bound flag() {
  return between(0, 1);
}
// A picture's width: whole 4-byte words in every row of one byte a pixel.
Bound pictureWidth(int low, int high, const char* picture) {
  // The reason set below belongs to the multiple and not to the bound; boundText leaves it out for
  // such a field and refusal adds it to the multiple's message.
  Bound b = between(low, high);
  b.range.multipleOf = kPictureRowMultiple;
  b.why = "(each row of the " + std::string(picture) + " must fill whole " +
          std::to_string(kPictureRowMultiple) + "-byte words)";
  return b;
}

// A field of `type` with its unit and bound; the caller sets the member it reaches.
SettingsField field(std::string_view name, SettingType type, std::string_view unit, Bound bound,
                    bool derived) {
  SettingsField f;
  f.name = name;
  f.type = type;
  f.unit = unit;
  f.derived = derived;
  f.range = bound.range;
  f.why = std::move(bound.why);
  return f;
}
// Sets floatMember and leaves intMember null and sideAmplitude at -1; value, assign and the lookup
// by member tell the kinds of row apart by this. Without a bound argument the range is unlimited,
// though refusal still turns away infinities and NaN.
SettingsField floatField(std::string_view name, SharedFloat ModelSettings::*member,
                         std::string_view unit, Bound bound = {}, bool derived = false) {
  SettingsField f = field(name, SettingType::kFloat, unit, std::move(bound), derived);
  f.floatMember = member;
  return f;
}
// The int counterpart of floatField: type and intMember must agree, since value and assign follow
// intMember whenever the type is kInt.
SettingsField intField(std::string_view name, SharedInt ModelSettings::*member,
                       std::string_view unit, Bound bound = {}, bool derived = false) {
  SettingsField f = field(name, SettingType::kInt, unit, std::move(bound), derived);
  f.intMember = member;
  return f;
}
// An array element has no member pointer of its own, so the row holds its index and both member
// pointers stay null. No unit or bound is set: any finite amplitude is accepted.
SettingsField sideAmplitude(std::string_view name, int index) {
  SettingsField f;
  f.name = name;
  f.type = SettingType::kFloat;
  f.sideAmplitude = index;
  return f;
}

// The name in the table is the member's own, spelled once.
#define ZOZAVA_FLOAT(member, ...) \
  floatField(#member, &ModelSettings::member __VA_OPT__(, ) __VA_ARGS__)
// __VA_OPT__ puts in the comma only when further arguments follow the member, so a row may stop
// after the member's name.
#define ZOZAVA_INT(member, ...) intField(#member, &ModelSettings::member __VA_OPT__(, ) __VA_ARGS__)
// Adjacent literals join, so index 0 gives the name "sideAmplitudes[0]", the exact text
// findSettingsField compares with.
#define ZOZAVA_SIDE(index) sideAmplitude("sideAmplitudes[" #index "]", index)

// A row without a bound is not always free: re, sourceResistance, driverRadiusCells and the
// chart's edges are limited by the rules between fields further down. Rows marked kDerived carry
// no bound, as they are not values to give. A new member needs a row here, or settingsField throws
// for it.
std::vector<SettingsField> makeFields() {
  return {
      ZOZAVA_FLOAT(mms, "kg", greaterThanZero("(the driver step divides by the moving mass)")),
      ZOZAVA_FLOAT(cms, "m/N", greaterThanZero("(the driver step divides by the compliance)")),
      ZOZAVA_FLOAT(rms, "N s/m", atLeast(0.0, "(a negative damping would feed the cone energy)")),
      ZOZAVA_FLOAT(sd, "m^2", greaterThanZero("(the air pushes on the cone over this area)")),
      ZOZAVA_FLOAT(re, "Ohm"),
      ZOZAVA_FLOAT(bl, "T m"),
      ZOZAVA_FLOAT(le, "H", atLeast(0.0, kPassiveCoil)),
      ZOZAVA_FLOAT(l2, "H", atLeast(0.0, kPassiveCoil)),
      ZOZAVA_FLOAT(r2, "Ohm", atLeast(0.0, kPassiveCoil)),
      ZOZAVA_FLOAT(xmax, "m", atLeast(0.0, kNotGiven)),
      ZOZAVA_FLOAT(pe, "W", atLeast(0.0, kNotGiven)),
      ZOZAVA_FLOAT(fs, "Hz"),
      ZOZAVA_FLOAT(qms, ""),
      ZOZAVA_FLOAT(qes, ""),
      ZOZAVA_FLOAT(vas, "l"),
      ZOZAVA_FLOAT(effectiveQts, ""),
      ZOZAVA_FLOAT(airDensity, "kg/m^3", greaterThanZero("(the air's mass loads the cone)")),
      ZOZAVA_FLOAT(soundSpeed, "m/s",
                   greaterThanZero("(the time step and the recording window divide by it)")),
      ZOZAVA_FLOAT(cellSize, "m", greaterThanZero("(the time step divides by it)")),
      ZOZAVA_FLOAT(timeStepMs, "ms", {}, kDerived),
      ZOZAVA_FLOAT(courantSquared, "", {}, kDerived),
      ZOZAVA_INT(radialCells, "cells",
                 pictureWidth(roundUpToMultiple(kMinGridSide, kPictureRowMultiple), kMaxGridSide,
                              "field picture")),
      ZOZAVA_INT(axialCells, "cells", between(kMinGridSide, kMaxGridSide)),
      ZOZAVA_INT(rescaleOnGridChange, "", flag()),
      ZOZAVA_INT(imageWidth, "cells", between(1, kMaxGridSide)),
      ZOZAVA_INT(imageHeight, "cells", between(1, kMaxGridSide)),
      ZOZAVA_INT(imageAxialOffset, "cells", between(0, kMaxGridSide)),
      ZOZAVA_INT(speakerOnFloor, "", flag()),
      ZOZAVA_INT(driverAxialIndex, "cells", {}, kDerived),
      ZOZAVA_INT(driverRadiusCells, "cells"),
      ZOZAVA_FLOAT(switchOnDistance, "m",
                   atLeast(0.0, "(the recording starts when sound has travelled this far)")),
      ZOZAVA_FLOAT(switchOffDistance, "m",
                   greaterThanZero("(the recording ends when sound has travelled this far)")),
      ZOZAVA_FLOAT(switchOnTime, "s", {}, kDerived),
      ZOZAVA_FLOAT(switchOffTime, "s", {}, kDerived),
      ZOZAVA_FLOAT(sineFrequency, "Hz", greaterThanZero()),
      ZOZAVA_FLOAT(sourceRmsVoltage, "V",
                   greaterThanZero("(the impedance divides the voltage by the current it drives)")),
      ZOZAVA_FLOAT(sourceResistance, "Ohm"),
      ZOZAVA_INT(waveform, "", flag()),
      ZOZAVA_FLOAT(centralFrequency, "Hz"),
      ZOZAVA_SIDE(0),
      ZOZAVA_SIDE(1),
      ZOZAVA_SIDE(2),
      ZOZAVA_SIDE(3),
      ZOZAVA_SIDE(4),
      ZOZAVA_SIDE(5),
      ZOZAVA_FLOAT(chartTopDb, "dB"),
      ZOZAVA_FLOAT(chartBottomDb, "dB"),
      ZOZAVA_FLOAT(chartTopOhm, "Ohm"),
      ZOZAVA_FLOAT(chartBottomOhm, "Ohm"),
      ZOZAVA_INT(chartWidth, "pixels",
                 pictureWidth(kPictureRowMultiple, kMaxChartSide, "chart picture")),
      ZOZAVA_INT(chartHeight, "pixels", between(1, kMaxChartSide)),
      ZOZAVA_INT(viewOriginX, "pixels", {}, kDerived),
      ZOZAVA_INT(viewOriginY, "pixels", {}, kDerived),
      ZOZAVA_FLOAT(sweepStepRatio, "",
                   atLeast(kMinSweepStepRatio, "so that a sweep has at most " +
                                                   std::to_string(kResponseCapacity) +
                                                   " frequencies (the size of the response "
                                                   "table)")),
  };
}

#undef ZOZAVA_FLOAT
#undef ZOZAVA_INT
#undef ZOZAVA_SIDE

std::string intText(long long v) {
  return std::to_string(v);
}

// An empty reason adds nothing, not even the space.
std::string withWhy(std::string text, const std::string& why) {
  if (!why.empty()) text += " " + why;
  return text;
}

// Only an exact negative infinity counts as "no lower bound"; the default SettingRange has it.
bool hasLow(const SettingRange& r) {
  return r.low != -kNoLimit;
}
bool hasHigh(const SettingRange& r) {
  return r.high != kNoLimit;
}

// With low 0, a value of 0 fails for mms (lowExcluded) but passes for rms. NaN fails in either
// case, because its comparisons are false.
bool withinBound(const SettingRange& r, double v) {
  const bool aboveLow = r.lowExcluded ? v > r.low : v >= r.low;
  return aboveLow && v <= r.high;
}

bool onMultiple(const SettingRange& r, double v) {
  // The first test also keeps floats away from the cast, which is undefined for a double beyond
  // the range of long long. For a multiple of 4, 130 leaves 2 and fails, while 128 passes.
  return r.multipleOf <= 1 || static_cast<long long>(v) % r.multipleOf == 0;
}

}  // namespace

double SettingsField::value(const ModelSettings& s) const {
  if (type == SettingType::kInt) return (s.*intMember).load();
  // The index is tested first because floatMember is null for a side amplitude and must not be
  // followed.
  const SharedFloat& f = sideAmplitude >= 0 ? s.sideAmplitudes[sideAmplitude] : s.*floatMember;
  return f.load();
}

void SettingsField::assign(ModelSettings& s, double v) const {
  if (type == SettingType::kInt) {
    // The cast is undefined for a double outside 32 bits, so v should come from parse or have been
    // checked. No range is applied here: the caller asks accepts or refusal beforehand.
    s.*intMember = static_cast<std::int32_t>(v);
    return;
  }
  SharedFloat& f = sideAmplitude >= 0 ? s.sideAmplitudes[sideAmplitude] : s.*floatMember;
  f = static_cast<float>(v);
}

std::optional<double> SettingsField::parse(std::string_view text) const {
  if (type == SettingType::kInt) {
    // The number is widened to double, which holds every 32-bit integer and every float exactly,
    // so assign can narrow it again without change. The range is not looked at: "-1" parses for
    // axialCells and is refused later.
    if (const auto v = parseInt(text)) return *v;
    return std::nullopt;
  }
  if (const auto v = parseFloat(text)) return *v;
  return std::nullopt;
}

std::string SettingsField::format(double v) const {
  if (type == SettingType::kInt) return intText(static_cast<long long>(v));
  // Narrowing to float first keeps the text short: 0.1 stored as a float and widened is
  // 0.10000000149..., whose extra digits say nothing about the setting.
  return formatExact(static_cast<float>(v));
}

std::string_view SettingsField::typeText() const {
  return type == SettingType::kInt ? "32-bit integer" : "32-bit floating-point number";
}

bool SettingsField::isNumber(double v) const {
  return type == SettingType::kInt || std::isfinite(v);
}

// Runs the same three tests as refusal; change both together, or a value could be refused without
// a reason.
bool SettingsField::accepts(double v) const {
  return isNumber(v) && withinBound(range, v) && onMultiple(range, v);
}

std::optional<std::string> SettingsField::refusal(double v) const {
  // Must come before the bound: NaN would otherwise get the bound's message, and infinity would
  // pass the bound of a field without limits.
  if (!isNumber(v)) return std::string("must be a finite number");
  if (!withinBound(range, v)) return boundText();
  // Reached only for a value within the bound. For radialCells, 2 is answered with "must lie
  // between 4 and 20000", while 130 gets "must be a multiple of 4" and the reason about picture
  // rows.
  if (!onMultiple(range, v))
    return withWhy("must be a multiple of " + intText(range.multipleOf), why);
  return std::nullopt;
}

std::string SettingsField::boundText() const {
  // Where a field has a multiple, its reason explains that multiple, so it would mislead after the
  // bound.
  const bool whyOfBound = range.multipleOf <= 1;
  auto number = [this](double v) {
    return type == SettingType::kInt ? intText(static_cast<long long>(v)) : formatG9(v);
  };
  std::string text;
  if (hasLow(range) && hasHigh(range)) {
    // Two neighbouring integers are the whole choice, so waveform reads "must be 0 or 1";
    // axialCells reads "must lie between 3 and 20000".
    text = type == SettingType::kInt && range.high == range.low + 1
               ? "must be " + number(range.low) + " or " + number(range.high)
               : "must lie between " + number(range.low) + " and " + number(range.high);
  } else if (hasLow(range)) {
    text = (range.lowExcluded ? "must be greater than " : "must be at least ") + number(range.low);
  } else if (hasHigh(range)) {
    text = "must be at most " + number(range.high);
  } else {
    // With no limits there is nothing to say, and the reason is dropped too.
    return {};
  }
  return whyOfBound ? withWhy(std::move(text), why) : text;
}

std::string SettingsField::rangeText() const {
  auto number = [this](double v) {
    return type == SettingType::kInt ? intText(static_cast<long long>(v)) : formatG9(v);
  };
  std::string text;
  if (hasLow(range) && hasHigh(range)) {
    text = number(range.low) +
           (type == SettingType::kInt && range.high == range.low + 1 ? " or " : " to ") +
           number(range.high);
    // Replaces the text just built, since "low to high" would suggest that low is accepted.
    if (range.lowExcluded) text = "> " + number(range.low) + ", <= " + number(range.high);
  } else if (hasLow(range)) {
    text = (range.lowExcluded ? "> " : ">= ") + number(range.low);
  } else if (hasHigh(range)) {
    text = "<= " + number(range.high);
  } else {
    text = type == SettingType::kInt ? "any" : "any finite";
  }
  // For radialCells the result is "4 to 20000, multiple of 4".
  if (range.multipleOf > 1) text += ", multiple of " + intText(range.multipleOf);
  return text;
}

const std::vector<SettingsField>& settingsFields() {
  // Built once, on the first call. Nothing changes the vector afterwards, so the addresses given
  // out by findSettingsField and held by rangeRule stay valid.
  static const std::vector<SettingsField> fields = makeFields();
  return fields;
}

const SettingsField* findSettingsField(std::string_view name) {
  for (const SettingsField& f : settingsFields()) {
    // The whole name must match, including case and, for an amplitude, the brackets.
    if (f.name == name) return &f;
  }
  return nullptr;
}

const SettingsField& settingsField(SharedFloat ModelSettings::*member) {
  for (const SettingsField& f : settingsFields()) {
    // Int rows and side amplitudes hold a null floatMember, so a real member pointer cannot match
    // them; an amplitude has to be found by name.
    if (f.floatMember == member) return f;
  }
  throw std::logic_error("a float field of the settings record is missing from the registry");
}

const SettingsField& settingsField(SharedInt ModelSettings::*member) {
  for (const SettingsField& f : settingsFields()) {
    if (f.intMember == member) return f;
  }
  throw std::logic_error("an int field of the settings record is missing from the registry");
}

// ---- Rules between fields -------------------------------------------------------------

SettingsRule rangeRule(std::string_view fieldName) {
  const SettingsField* field = findSettingsField(fieldName);
  // An unknown name throws while the rule is being made, not later when a record is judged.
  if (field == nullptr) throw std::invalid_argument("no settings field " + std::string(fieldName));
  // The lambda keeps a pointer into the static table and reads the value anew at each call, so one
  // rule can judge many records.
  return {{field->name},
          [field](const ModelSettings& s) { return field->refusal(field->value(s)); }};
}

bool coilResistancePositive(double re, double sourceResistance) {
  // Only the sum counts: 6 and -1 Ohm pass with 5, while 0 and 0 fail. A NaN sum fails as well.
  return re + sourceResistance > 0.0;
}

const SettingsRule& coilResistanceRule() {
  static const SettingsRule rule{
      {"re", "sourceResistance"}, [](const ModelSettings& s) -> std::optional<std::string> {
        if (coilResistancePositive(s.re, s.sourceResistance)) return std::nullopt;
        const double sum = static_cast<double>(s.re) + s.sourceResistance;
        return "re + sourceResistance is " + formatG9(sum) +
               " but must be greater than 0 (the coil current divides by it)";
      }};
  return rule;
}

double recordingWindowSteps(double switchOffTime, double timeStepSeconds) {
  // Both times are in seconds, while the record holds its step in milliseconds. A window of 0.1 s
  // with a step of 0.00001 s takes 10,000 steps.
  return switchOffTime / timeStepSeconds;
}

bool recordingWindowEnds(double steps) {
  // Written as "at most" so that NaN and infinity, which a zero step can produce, count as not
  // ending. Exactly 20,000,000 steps still pass.
  return steps <= static_cast<double>(kMaxStepsPerFrequency);
}

const SettingsRule& recordingWindowRule() {
  static const SettingsRule rule{
      {"cellSize", "soundSpeed", "switchOffDistance"},
      [](const ModelSettings& s) -> std::optional<std::string> {
        // Without a time step, the ranges of the two have said what is wrong.
        if (!(s.cellSize > 0.0f && s.soundSpeed > 0.0f)) return std::nullopt;
        // Uses the derived switchOffTime and timeStepMs, while the rule's field list names the
        // given values behind them. After changing one of those, the derived pair must be
        // recomputed before this rule is asked.
        const double steps = recordingWindowSteps(s.switchOffTime, s.timeStepMs * 0.001);
        if (recordingWindowEnds(steps)) return std::nullopt;
        return "a frequency would take " + formatG9(std::floor(steps)) + " time steps (more than " +
               intText(kMaxStepsPerFrequency) + ") and would not end in reasonable time";
      }};
  return rule;
}

const SettingsRule& recordingWindowOrderRule() {
  static const SettingsRule rule{{"switchOnDistance", "switchOffDistance"},
                                 [](const ModelSettings& s) -> std::optional<std::string> {
                                   // Equal distances are refused too, as they leave no window to
                                   // measure in.
                                   if (s.switchOnDistance < s.switchOffDistance)
                                     return std::nullopt;
                                   return "switchOffDistance (" + formatG9(s.switchOffDistance) +
                                          " m) must be greater than switchOnDistance (" +
                                          formatG9(s.switchOnDistance) +
                                          " m): the levels are measured between the two";
                                 }};
  return rule;
}

namespace {

// Held as doubles, so that the rules below can work out a quantity in double and compare it before
// it would overflow as a float.
constexpr double kFloatMax = std::numeric_limits<float>::max();
constexpr double kFloatMin = std::numeric_limits<float>::min();  // the smallest normal float
// Each time step evaluates the coil's current twice and adds its square and the voltage's
// to the impedance sums; a frequency has at most kMaxStepsPerFrequency steps.
constexpr double kMaxImpedanceTerms = 2.0 * static_cast<double>(kMaxStepsPerFrequency);

// A value the run keeps in a 32-bit float: finite and within the float's range.
bool fitsFloat(double v) {
  // Tests the upper end only: a tiny value that would become zero as a float passes. The time step
  // and coil current rules test for that themselves.
  return std::isfinite(v) && std::fabs(v) <= kFloatMax;
}

std::string overflows(const std::string& what, double value, std::string_view unit) {
  return what + " = " + formatG9(value) + (unit.empty() ? "" : " ") + std::string(unit) +
         " overflows a 32-bit float";
}

double peakVoltage(const ModelSettings& s) {
  // Takes the magnitude of the drive factor, so the peak does not depend on that factor's sign.
  return std::fabs(kDriveAmplitude) * s.sourceRmsVoltage;
}
double peakCurrent(const ModelSettings& s) {
  // Counts the resistances alone, without the coil's inductances. A zero sum makes this infinite
  // or NaN, and the rules below refuse either.
  return peakVoltage(s) / (static_cast<double>(s.re) + s.sourceResistance);
}
// The disc that stands for the cone: its real area over the disc's own.
double discAreaRatio(const ModelSettings& s) {
  const double dx = s.cellSize;
  const double r = s.driverRadiusCells;
  // Worked in double, with the radius in cells turned into metres by dx. For sd = 0.0314 m^2, 10
  // cells and dx = 0.01 m the disc has about 0.0314 m^2, a ratio of about 1. A radius of 0 would
  // divide by zero, so callers test for it first.
  return s.sd / (r * r * kStoredPi * dx * dx);
}

// Each rule recomputes its quantity in double from the record and does not count on another rule
// having passed.
std::vector<SettingsRule> makeDerivedValueRules() {
  return {
      {{"cellSize", "soundSpeed"},
       [](const ModelSettings& s) -> std::optional<std::string> {
         // The member is already a float, so a step too large shows up as infinity and one too
         // small as 0; both are caught here.
         if (fitsFloat(s.timeStepMs) && s.timeStepMs > 0.0f) return std::nullopt;
         return "the time step sqrt(0.3) cellSize / soundSpeed = " + formatG9(s.timeStepMs) +
                " ms is not a 32-bit float greater than 0";
       }},
      {{"mms", "cellSize", "soundSpeed"},
       [](const ModelSettings& s) -> std::optional<std::string> {
         const double dt = s.timeStepMs * 0.001;
         // With a step of 0.00001 s and 0.01 kg this is 1e-8 m/N; it takes an extremely small mass
         // or a huge step to overflow.
         const double step = dt * dt / s.mms;
         if (fitsFloat(step)) return std::nullopt;
         return overflows("the cone's step per newton timeStep^2 / mms", step, "m/N");
       }},
      {{"sourceRmsVoltage"},
       [](const ModelSettings& s) -> std::optional<std::string> {
         // A worst case: the peak voltage in each of the 40 million terms. The peak may reach
         // about 2.9e15 V before the sum leaves the float range.
         const double sum = kMaxImpedanceTerms * peakVoltage(s) * peakVoltage(s);
         if (fitsFloat(sum)) return std::nullopt;
         return overflows("the impedance's sum of squared voltages over a frequency", sum, "V^2");
       }},
      {{"re", "sourceResistance", "sourceRmsVoltage"},
       [](const ModelSettings& s) -> std::optional<std::string> {
         const double current = peakCurrent(s);
         const double square = current * current;
         // The limit is the smallest normal float, about 1.2e-38, so currents below roughly
         // 1.1e-19 A are refused. The negated form also catches NaN, which a plain "less than"
         // would let through.
         if (!(square >= kFloatMin)) {
           return "the coil current 1.41 sourceRmsVoltage / (re + sourceResistance) = " +
                  formatG9(current) +
                  " A is so small that its square is lost in a 32-bit float, and the "
                  "impedance would divide by zero";
         }
         const double sum = kMaxImpedanceTerms * square;
         if (fitsFloat(sum)) return std::nullopt;
         return overflows("the impedance's sum of squared currents over a frequency", sum, "A^2");
       }},
      {{"bl", "re", "sourceResistance", "sourceRmsVoltage"},
       [](const ModelSettings& s) -> std::optional<std::string> {
         const double force = static_cast<double>(s.bl) * peakCurrent(s);
         if (!fitsFloat(force)) return overflows("the coil's force bl x current", force, "N");
         // Tested after the force because it does not depend on the voltage: a force that fits
         // says nothing about it. With bl = 7 and 6 Ohm in all it is 49 / 6, about 8.2 N s/m.
         const double damping =
             static_cast<double>(s.bl) * s.bl / (static_cast<double>(s.re) + s.sourceResistance);
         if (fitsFloat(damping)) return std::nullopt;
         return overflows("the coil's damping bl^2 / (re + sourceResistance)", damping, "N s/m");
       }},
      {{"sd", "driverRadiusCells", "cellSize"},
       [](const ModelSettings& s) -> std::optional<std::string> {
         // Without a disc the driver radius rule says what is wrong, or would have, had a
         // refused radialCells not kept it from being judged.
         if (s.driverRadiusCells < 1) return std::nullopt;
         const double ratio = discAreaRatio(s);
         if (fitsFloat(ratio)) return std::nullopt;
         return overflows("sd over the area of the disc of driverRadiusCells", ratio, {});
       }},
      {{"airDensity", "sd", "driverRadiusCells", "cellSize", "mms"},
       [](const ModelSettings& s) -> std::optional<std::string> {
         if (s.driverRadiusCells < 1) return std::nullopt;  // as above
         // With 1.2 kg/m^3, a ratio of 1, cells of 0.01 m and 0.012 kg this is 1 Pa/N.
         const double perNewton =
             static_cast<double>(s.airDensity) * discAreaRatio(s) * s.cellSize / s.mms;
         if (fitsFloat(perNewton)) return std::nullopt;
         return overflows(
             "the pressure jump per newton airDensity x (sd / disc area) x cellSize / mms",
             perNewton, "Pa/N");
       }},
  };
}

}  // namespace

const std::vector<SettingsRule>& derivedValueRules() {
  static const std::vector<SettingsRule> rules = makeDerivedValueRules();
  return rules;
}

const SettingsRule& gridCellsRule() {
  static const SettingsRule rule{
      {"radialCells", "axialCells"}, [](const ModelSettings& s) -> std::optional<std::string> {
        // Widened before multiplying, since this rule may meet sides that no range has checked:
        // 100000 x 100000 does not fit 32 bits. Sides within their own ranges can fail too: 20000
        // x 20000 is 400 million cells against a limit of 33,554,432.
        const long long cells = static_cast<long long>(s.radialCells) * s.axialCells;
        if (cells <= kMaxGridCells) return std::nullopt;
        return "radialCells x axialCells is " + intText(cells) + " cells, more than the " +
               intText(kMaxGridCells) + " that one run may allocate";
      }};
  return rule;
}

bool driverRadiusFits(int driverRadiusCells, int radialCells) {
  // For radialCells = 4 the radius may be 1 to 3; a disc as wide as the grid is refused.
  return driverRadiusCells >= 1 && driverRadiusCells < radialCells;
}

const SettingsRule& driverRadiusRule() {
  static const SettingsRule rule{
      {"driverRadiusCells", "radialCells"},
      [](const ModelSettings& s) -> std::optional<std::string> {
        if (driverRadiusFits(s.driverRadiusCells, s.radialCells)) return std::nullopt;
        return "driverRadiusCells must be at least 1 (the face pressures divide by the disc's "
               "weights) and smaller than radialCells (" +
               intText(s.radialCells) + ")";
      }};
  return rule;
}

const SettingsRule& chartLevelScaleRule() {
  static const SettingsRule rule{
      {"chartTopDb", "chartBottomDb"}, [](const ModelSettings& s) -> std::optional<std::string> {
        const double top = s.chartTopDb, bottom = s.chartBottomDb;
        const double span = top - bottom;
        // Swapped edges give a negative span and fail, as do infinities and NaN. Edges of 110 and
        // 50 dB give a span of 60, which passes.
        if (std::fabs(top) <= kMaxChartLimit && std::fabs(bottom) <= kMaxChartLimit &&
            span >= kMinChartDbSpan && span <= kMaxChartDbSpan) {
          return std::nullopt;
        }
        return "chartTopDb - chartBottomDb must lie between " + formatG9(kMinChartDbSpan) +
               " and " + formatG9(kMaxChartDbSpan) +
               " dB (the chart divides by it and draws a level line every 2 dB)";
      }};
  return rule;
}

const SettingsRule& chartImpedanceScaleRule() {
  static const SettingsRule rule{
      {"chartTopOhm", "chartBottomOhm"}, [](const ModelSettings& s) -> std::optional<std::string> {
        const double top = s.chartTopOhm, bottom = s.chartBottomOhm;
        // The span has no upper limit of its own; the limits on the two edges already keep it
        // within 2,000,000 Ohm.
        if (std::fabs(top) <= kMaxChartLimit && std::fabs(bottom) <= kMaxChartLimit &&
            top - bottom >= kMinChartOhmSpan) {
          return std::nullopt;
        }
        return "chartTopOhm must exceed chartBottomOhm by at least " + formatG9(kMinChartOhmSpan) +
               " Ohm (the chart divides by the difference)";
      }};
  return rule;
}

}  // namespace zozava
