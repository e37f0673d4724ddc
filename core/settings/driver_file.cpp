// Driver data file: the binary form's byte order fixed to little-endian whatever the host; the
// text form read line by line into the registry's fields, each refusal and warning naming its
// line, and --driver-ts's list of the same names read by the same code.
#include "settings/driver_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>

#include "settings/driver_dialogs.h"
#include "settings/driver_plausibility.h"
#include "settings/settings_registry.h"
#include "support/input_file.h"
#include "support/number_text.h"

namespace zozava {
namespace {

// The file's fields in order.
std::array<SharedFloat*, 7> fileFields(ModelSettings& s) {
  // An index here is a position in the file: field f lies at byte 4 * f, so sd fills bytes 12 to
  // 15. driverFileBytes spells out the same order in its own list, and both must change together
  // or a saved file loads into the wrong fields.
  return {&s.mms, &s.cms, &s.rms, &s.sd, &s.re, &s.sourceResistance, &s.bl};
}

// Shifting the bit pattern instead of copying memory gives the same bytes on every host: 1.0f is
// 0x3F800000 and becomes 00 00 80 3F.
void putLittleEndian(float v, std::uint8_t* out) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  for (int b = 0; b < 4; ++b) out[b] = static_cast<std::uint8_t>(bits >> (8 * b));
}

float getLittleEndian(const std::uint8_t* in) {
  std::uint32_t bits = 0;
  // The cast keeps the shift unsigned; a byte promoted to int would reach the sign bit when
  // shifted by 24.
  for (int b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(in[b]) << (8 * b);
  return std::bit_cast<float>(bits);
}

}  // namespace

// The coil's le, l2 and r2 have no place in these 28 bytes; driverText writes them as well.
std::array<std::uint8_t, kDriverFileBytes> driverFileBytes(const ModelSettings& s) {
  const float values[7] = {s.mms, s.cms, s.rms, s.sd, s.re, s.sourceResistance, s.bl};
  std::array<std::uint8_t, kDriverFileBytes> out{};
  for (int f = 0; f < 7; ++f) putLittleEndian(values[f], out.data() + 4 * f);
  return out;
}

// Fills fields in file order while four whole bytes remain and returns how many it set: 10 bytes
// set mms and cms and leave the other five as they were.
int applyDriverFileBytes(const std::vector<std::uint8_t>& bytes, ModelSettings& s) {
  auto fields = fileFields(s);
  int set = 0;
  for (std::size_t f = 0; f < fields.size() && 4 * f + 4 <= bytes.size(); ++f) {
    *fields[f] = getLittleEndian(bytes.data() + 4 * f);
    ++set;
  }
  return set;
}

// The length decides first: whatever is not exactly 28 bytes goes to the text reader. At 28 bytes
// the content is text only if every byte is printable or a tab or line end and an '=' occurs as
// well.
bool isBinaryDriverFile(std::string_view bytes) {
  if (bytes.size() != kDriverFileBytes) return false;
  // An '=' alone does not make text: it is the high byte of every float from 0.047 to 0.125,
  // such as the built-in driver's Mms of 0.05 kg.
  const bool allText = std::all_of(bytes.begin(), bytes.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte < 0x7f) || c == '\t' || c == '\r' || c == '\n';
  });
  return !(allText && bytes.find('=') != std::string_view::npos);
}

namespace {

// ---- The text file ----------------------------------------------------------------------

// Which of the driver's descriptions a name belongs to. The moving parts (mms, cms, rms, bl)
// and the small-signal values (fs and vas, and the Q factors) are two ways of giving the same
// four fields; mms and bl, which a datasheet prints beside its small-signal values, may go
// with them as checks, cms and rms may not.
enum class KeyGroup {
  kCommon,
  kMovingOrCheck,
  kMoving,
  kSmallSignal,
  kQuality,
  kCoil,
  kDesign,
  kAmplifier
};

// The Q factors are a group of their own because any two of the three are enough, while fs and vas
// are both required; for excluding the moving parts the two groups count as one.
bool isSmallSignal(KeyGroup g) {
  return g == KeyGroup::kSmallSignal || g == KeyGroup::kQuality;
}

// What a value must be besides finite: what the registry's range of its field says, or,
// for a field without one, above 0 or at least 0.
enum class KeyBound { kRegistry, kAboveZero, kAtLeastZero };

struct TextKey {
  std::string_view name;   // in the file
  std::string_view field;  // in the registry
  ValueUnit unit;          // of the value in the file
  KeyGroup group;
  KeyBound bound;
};

namespace u = driver_unit;

// In the order the writer writes them.
constexpr std::array<TextKey, 17> kTextKeys{{
    {"sd", "sd", u::kSquareCentimetres, KeyGroup::kCommon, KeyBound::kRegistry},
    {"re", "re", u::kOhms, KeyGroup::kCommon, KeyBound::kAboveZero},
    {"mms", "mms", u::kGrams, KeyGroup::kMovingOrCheck, KeyBound::kRegistry},
    {"cms", "cms", u::kMillimetresPerNewton, KeyGroup::kMoving, KeyBound::kRegistry},
    {"rms", "rms", u::kKilogramsPerSecond, KeyGroup::kMoving, KeyBound::kRegistry},
    {"bl", "bl", u::kTeslaMetres, KeyGroup::kMovingOrCheck, KeyBound::kRegistry},
    {"le", "le", u::kMillihenries, KeyGroup::kCoil, KeyBound::kRegistry},
    {"l2", "l2", u::kMillihenries, KeyGroup::kCoil, KeyBound::kRegistry},
    {"r2", "r2", u::kOhms, KeyGroup::kCoil, KeyBound::kRegistry},
    {"xmax", "xmax", u::kMillimetres, KeyGroup::kDesign, KeyBound::kRegistry},
    {"pe", "pe", u::kWatts, KeyGroup::kDesign, KeyBound::kRegistry},
    {"rg", "sourceResistance", u::kOhms, KeyGroup::kAmplifier, KeyBound::kAtLeastZero},
    {"fs", "fs", u::kHertz, KeyGroup::kSmallSignal, KeyBound::kAboveZero},
    {"vas", "vas", u::kLitres, KeyGroup::kSmallSignal, KeyBound::kAboveZero},
    {"qts", "effectiveQts", u::kRatio, KeyGroup::kQuality, KeyBound::kAboveZero},
    {"qms", "qms", u::kRatio, KeyGroup::kQuality, KeyBound::kAboveZero},
    {"qes", "qes", u::kRatio, KeyGroup::kQuality, KeyBound::kAboveZero},
}};
constexpr std::size_t kWrittenKeys = 12;  // sd .. rg: the record's own driver fields
// Left out, these are 0: a new driver does not keep the last one's coil or its limits.
constexpr std::array<std::string_view, 5> kZeroWhenLeftOut{"le", "l2", "r2", "xmax", "pe"};

constexpr const char* kNameList =
    "sd, re, then mms, cms, rms, bl or fs, vas, qts, qms, qes, and le, l2, r2, xmax, pe, rg";
constexpr const char* kWhatADriverNeeds =
    "a driver needs sd, re and either mms, cms, rms, bl or fs, vas and two of qts, qms, qes";
constexpr const char* kWhatAListNeeds =
    "a driver needs either mms, cms, rms, bl or fs, vas and two of qts, qms, qes (sd and re, "
    "left out, as the settings hold them)";
constexpr const char* kChecksBeside =
    "; beside the small-signal values mms and bl are checks, cms and rms cannot be";
constexpr const char* kTwoForms =
    "a driver file is exactly 28 bytes (seven 4-byte numbers) or text lines NAME = VALUE";
constexpr std::size_t kQuotedLength = 40;  // of a line or value shown in a message

// A datasheet rounds each value to two or three digits, and measures some of them apart:
// values that over-determine the driver (three Qs; mms or bl beside the small-signal values)
// may disagree by this fraction without a word, by up to the second with a warning that says
// which value wins, and beyond it are refused, since one of them is wrong.
constexpr double kSilentDisagreement = 0.02;
constexpr double kRefusedDisagreement = 0.20;
// The air a datasheet's vas is most often given for: 20 degrees C at sea level.
constexpr double kDatasheetAirDensity = 1.204;  // kg/m^3
constexpr double kDatasheetSoundSpeed = 343.0;  // m/s
constexpr int kShownDigits = 4;                 // of a value derived from the others, in a message
constexpr int kPercentDigits = 2;               // of a disagreement
constexpr double kWholePercents = 10.0;         // from here on, whole per cents

// The two ways a driver's values come: the lines of a file, or the NAME=VALUE items of one
// command-line option (--driver-ts), where sd and re may be left to the settings and a
// refusal names no line.
enum class TextForm { kFile, kList };

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// At most 40 bytes of the text are shown, so a long line cannot flood the message; "..." marks a
// cut.
std::string quoted(std::string_view text) {
  std::string q(1, '\'');
  q.append(text.substr(0, kQuotedLength));
  if (text.size() > kQuotedLength) q.append("...");
  q.push_back('\'');
  return q;
}

// Folds ASCII letters only, whatever the locale, so "Sd" and "SD" both find sd. The sizes are
// compared first because std::equal with three iterators would read past a shorter b.
bool sameName(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// Returns a pointer into kTextKeys itself, which keyIndex relies on. Calls below with a literal
// name use the result without a null check, so those names must stay in the table.
const TextKey* findKey(std::string_view name) {
  for (const TextKey& k : kTextKeys) {
    if (sameName(k.name, name)) return &k;
  }
  return nullptr;
}

// Valid only for an element of kTextKeys, not for a copy of one. The index ties a key to its slots
// in the `value` and `lineOf` arrays.
std::size_t keyIndex(const TextKey& k) {
  return static_cast<std::size_t>(&k - kTextKeys.data());
}

std::string withUnit(std::string_view number, std::string_view unit) {
  return std::string(number) + (unit.empty() ? "" : " ") + std::string(unit);
}

// Why the stored value of `key` is refused, nullopt when it is taken.
std::optional<std::string> boundRefusal(const TextKey& key, float stored) {
  switch (key.bound) {
    case KeyBound::kRegistry:
      // The lookup is used unchecked, so every row's `field` must be a name the registry knows.
      return findSettingsField(key.field)->refusal(stored);
    case KeyBound::kAboveZero:
      // The test sees the rounded float: fs = 1e-60 is above 0 as typed but becomes 0.0f and is
      // refused.
      if (stored > 0.0f) return std::nullopt;
      return std::string("must be greater than 0");
    case KeyBound::kAtLeastZero:
      if (stored >= 0.0f) return std::nullopt;
      return std::string("must be at least 0");
  }
  return std::nullopt;
}

// `number` as the value of `key`, stored in the record's unit, or why it is refused
// ("le = -1 mH: must be at least 0 ..."); `stored` is set when it is taken.
std::optional<std::string> valueRefusal(const TextKey& key, std::string_view number,
                                        float& stored) {
  if (number.empty()) return std::string(key.name) + " has no value";
  const std::optional<double> shown = parseDouble(number);
  if (!shown) return quoted(number) + " is not a number";
  const std::string given = std::string(key.name) + " = " + withUnit(number, key.unit.name);
  if (!std::isfinite(*shown)) return given + ": must be a finite number";
  const double scaled = *shown * key.unit.storedPerShown;
  if (!(std::fabs(scaled) <= std::numeric_limits<float>::max())) {
    return given + " does not fit a 32-bit float";
  }
  const float value = static_cast<float>(scaled);
  if (auto refused = boundRefusal(key, value)) return given + ": " + *refused;
  stored = value;
  return std::nullopt;
}

// The fewest digits that read back, through the unit, as the same float, written as the
// shortest text of that decimal (320, not 3.2e+02).
std::string shortestNumber(const TextKey& key, float stored) {
  const double perShown = key.unit.storedPerShown;
  const double shown = static_cast<double>(stored) / perShown;
  for (int digits = 1; digits <= 17; ++digits) {
    const std::optional<double> back = parseDouble(formatSignificant(shown, digits));
    if (back && std::bit_cast<std::uint32_t>(static_cast<float>(*back * perShown)) ==
                    std::bit_cast<std::uint32_t>(stored)) {
      return formatExact(*back);
    }
  }
  return formatExact(shown);
}

// A value derived from the others, in the unit of `name`, for a message: "23.61 g".
std::string shownValue(std::string_view name, double stored) {
  const TextKey& key = *findKey(name);
  return withUnit(formatSignificant(stored / key.unit.storedPerShown, kShownDigits), key.unit.name);
}

// "5.9 %", "46 %", "100 %": two digits, never an exponent.
std::string percent(double fraction) {
  const double p = 100.0 * fraction;
  return (p < kWholePercents ? formatSignificant(p, kPercentDigits) : formatFixed(p, 0)) + " %";
}

// How far `given` lies from what the other values give, anything from `a` to `b`, as a
// fraction of the nearer end (0 between them); `nearest` is set to that end.
double disagreement(double given, double a, double b, double& nearest) {
  const double low = std::min(a, b), high = std::max(a, b);
  nearest = given < low ? low : given > high ? high : given;
  return std::fabs(given / nearest - 1.0);
}

// vas is the volume of air as compliant as the driver: Calculate turns it into Cms with the
// air of the settings, while the datasheet turned its Cms into vas with its own air, most
// often the standard one. A value that follows from vas may therefore lie anywhere between
// what the two give; rho c^2 of the standard air over that of the settings (1 when the
// settings' is not a number above 0), by which an mms from vas grows.
double datasheetAirRatio(const ModelSettings& air) {
  const double settings = static_cast<double>(air.airDensity) * air.soundSpeed * air.soundSpeed;
  const double ratio =
      kDatasheetAirDensity * kDatasheetSoundSpeed * kDatasheetSoundSpeed / settings;
  return std::isfinite(ratio) && ratio > 0.0 ? ratio : 1.0;
}

// What the items have given so far: each key's stored value, its text and its line (0: not
// given; an item's place in the list for --driver-ts), and the warnings on the way.
struct GivenValues {
  TextForm form = TextForm::kFile;
  std::array<float, kTextKeys.size()> value{};
  std::array<std::string_view, kTextKeys.size()> number{};
  std::array<int, kTextKeys.size()> lineOf{};
  int lines = 0;
  // The first line of cms or rms, which only the moving parts have, and of the small-signal
  // values.
  int movingLine = 0;
  int smallSignalLine = 0;
  std::vector<std::string> warnings;

  float of(std::string_view name) const { return value[keyIndex(*findKey(name))]; }
  int lineOfName(std::string_view name) const { return lineOf[keyIndex(*findKey(name))]; }
  bool has(std::string_view name) const { return lineOfName(name) != 0; }
  // "mms = 25 g", as it was typed.
  std::string typed(std::string_view name) const {
    const TextKey& key = *findKey(name);
    return std::string(key.name) + " = " + withUnit(number[keyIndex(key)], key.unit.name);
  }
  // A file's refusals and warnings name their line.
  std::string at(int line, std::string text) const {
    if (form == TextForm::kList) return text;
    return "line " + std::to_string(line) + ": " + std::move(text);
  }
  // " of line 3" in a file, nothing in a list.
  std::string ofLine(int line) const {
    return form == TextForm::kList ? std::string() : " of line " + std::to_string(line);
  }
};

DriverTextRead refusedAt(const GivenValues& g, int line, std::string text) {
  DriverTextRead r;
  r.line = line;
  r.refusal = g.at(line, std::move(text));
  return r;
}

// Takes the value `number` of the name `name`, given on `line`, into `g`; the refusal when it
// cannot be taken.
std::optional<DriverTextRead> takeValue(std::string_view name, std::string_view number, int line,
                                        GivenValues& g) {
  if (name.empty()) return refusedAt(g, line, "a name is missing before '='");
  const TextKey* key = findKey(name);
  if (key == nullptr) {
    return refusedAt(g, line,
                     "unknown name " + quoted(name) + " (the names are " + kNameList + ")");
  }
  const std::size_t k = keyIndex(*key);
  if (g.lineOf[k] != 0) {
    return refusedAt(
        g, line,
        std::string(key->name) + " is given twice" +
            (g.form == TextForm::kList ? std::string()
                                       : " (first on line " + std::to_string(g.lineOf[k]) + ")"));
  }
  if (key->group == KeyGroup::kMoving || isSmallSignal(key->group)) {
    const bool moving = key->group == KeyGroup::kMoving;
    const int other = moving ? g.smallSignalLine : g.movingLine;
    if (other != 0) {
      return refusedAt(
          g, line,
          std::string(key->name) + " cannot go with the " +
              (moving ? "small-signal values" : "moving parts") + g.ofLine(other) + ": " +
              (g.form == TextForm::kList ? kWhatAListNeeds : kWhatADriverNeeds) + kChecksBeside);
    }
    int& first = moving ? g.movingLine : g.smallSignalLine;
    if (first == 0) first = line;
  }
  float stored = 0.0f;
  if (auto refused = valueRefusal(*key, number, stored)) return refusedAt(g, line, *refused);
  g.value[k] = stored;
  g.number[k] = number;
  g.lineOf[k] = line;
  if (auto warning = implausibleValueWarning(key->field, key->name, number, key->unit, stored)) {
    g.warnings.push_back(g.at(line, *warning));
  }
  return std::nullopt;
}

// Takes one line of a file, numbered `line`, into `g`; the refusal when it cannot be taken.
std::optional<DriverTextRead> readLine(std::string_view content, int line, GivenValues& g) {
  if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
  for (const char c : content) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      return refusedAt(g, line,
                       std::string("holds a byte that is not text (0x") + kHex[byte >> 4] +
                           kHex[byte & 15] + "); " + kTwoForms);
    }
  }
  content = trimmed(content.substr(0, content.find('#')));
  if (content.empty()) return std::nullopt;
  const std::size_t eq = content.find('=');
  if (eq == std::string_view::npos) {
    return refusedAt(g, line, "expected NAME = VALUE, got " + quoted(content));
  }
  return takeValue(trimmed(content.substr(0, eq)), trimmed(content.substr(eq + 1)), line, g);
}

// The names of `group` that are not given, joined by ", ".
std::string missingOf(KeyGroup group, const GivenValues& g) {
  std::string missing;
  for (const TextKey& k : kTextKeys) {
    if (k.group != group || g.lineOf[keyIndex(k)] != 0) continue;
    missing += (missing.empty() ? "" : ", ") + std::string(k.name);
  }
  return missing;
}

bool describesSmallSignal(const GivenValues& g) {
  return g.smallSignalLine != 0;
}

// Whether every value a driver needs is given: the refusal at the last line when not.
std::optional<DriverTextRead> incompleteRefusal(const GivenValues& g) {
  const bool list = g.form == TextForm::kList;
  std::string missing = list ? std::string() : missingOf(KeyGroup::kCommon, g);
  const bool smallSignal = describesSmallSignal(g);
  std::string partMissing;
  if (smallSignal) {
    partMissing = missingOf(KeyGroup::kSmallSignal, g);
    if (g.has("qts") + g.has("qms") + g.has("qes") < 2) {
      partMissing += (partMissing.empty() ? "" : ", ") + std::string("two of qts, qms, qes");
    }
  } else {
    for (std::string_view name : {"mms", "cms", "rms", "bl"}) {
      if (!g.has(name)) partMissing += (partMissing.empty() ? "" : ", ") + std::string(name);
    }
  }
  if (!partMissing.empty()) missing += (missing.empty() ? "" : ", ") + partMissing;
  if (missing.empty()) return std::nullopt;
  const int last = std::max(g.lines, 1);
  return refusedAt(g, last,
                   (list ? "gives no " : "the file ends without ") + missing + ": " +
                       (list ? kWhatAListNeeds : kWhatADriverNeeds));
}

// The Q factors as the driver takes them, Qms and Qes: from the two given, 1/Qts = 1/Qms +
// 1/Qes, or, all three given, Qms and Qes, which a datasheet measures and from which it
// derives Qts; the refusal when they cannot be (a Qts not below the others, three that
// disagree beyond the band).
std::optional<DriverTextRead> qualityFactors(GivenValues& g, float& qms, float& qes) {
  qms = g.of("qms");
  qes = g.of("qes");
  const double qts = g.of("qts");
  if (g.has("qms") && g.has("qes")) {
    if (!g.has("qts")) return std::nullopt;
    const int line = g.lineOfName("qts");
    if (!(qts < std::min(qms, qes))) {
      return refusedAt(g, line,
                       g.typed("qts") + " must be smaller than " + g.typed("qms") + " and " +
                           g.typed("qes") + " (1/qts = 1/qms + 1/qes)");
    }
    const double total = 1.0 / (1.0 / qms + 1.0 / qes);
    double nearest = total;
    const double off = disagreement(qts, total, total, nearest);
    if (off <= kSilentDisagreement) return std::nullopt;
    const std::string says =
        g.typed("qts") + " and " + g.typed("qms") + ", " + g.typed("qes") + " disagree by " +
        percent(off) +
        ": 1/qts = 1/qms + 1/qes gives qts = " + formatSignificant(total, kShownDigits);
    if (off > kRefusedDisagreement) return refusedAt(g, line, says);
    g.warnings.push_back(
        g.at(line, says + "; qms and qes win (a datasheet derives qts from them)"));
    return std::nullopt;
  }
  const bool hasQms = g.has("qms");
  const std::string_view otherName = hasQms ? "qms" : "qes";
  const double other = hasQms ? qms : qes;
  const double inverse = 1.0 / qts - 1.0 / other;
  if (!(inverse > 0.0)) {
    return refusedAt(g, std::max(g.lineOfName("qts"), g.lineOfName(otherName)),
                     "qts = " + formatExact(g.of("qts")) + " must be smaller than " +
                         std::string(otherName) + " = " + formatExact(static_cast<float>(other)) +
                         " (1/qts = 1/qms + 1/qes)");
  }
  (hasQms ? qes : qms) = static_cast<float>(1.0 / inverse);
  return std::nullopt;
}

// The moving parts from the small-signal values given, into `fields` as --driver-ts and
// dialog 124's Calculate compute them, with sd and re as given or, for a list that leaves
// them out, as `base` holds them, and the air of `base`. A given mms wins over vas (vas then
// follows from fs, mms and sd); qes wins over a given bl (bl follows from fs, qes, re and mms,
// with the sign given as the polarity). The refusal when the values disagree beyond the band
// or a result is out of its field's range.
std::optional<DriverTextRead> smallSignalFields(
    GivenValues& g, const ModelSettings& base,
    std::vector<std::pair<std::string_view, float>>& fields) {
  int lastSmallSignal = 0;
  for (std::string_view name : {"fs", "vas", "qts", "qms", "qes"}) {
    lastSmallSignal = std::max(lastSmallSignal, g.lineOfName(name));
  }
  float qms = 0.0f, qes = 0.0f;
  if (auto refused = qualityFactors(g, qms, qes)) return refused;
  ModelSettings scratch = base;
  if (g.has("sd")) scratch.sd = g.of("sd");
  if (g.has("re")) scratch.re = g.of("re");
  if (!(scratch.sd > 0.0f && scratch.re > 0.0f)) {
    // Only a list leaves them to the settings; a file's own are above 0 by their bounds.
    return refusedAt(g, lastSmallSignal,
                     "with sd = " + formatG9(scratch.sd) + " m^2 and re = " + formatG9(scratch.re) +
                         " Ohm as the settings hold them: sd and re must be greater than 0 for a "
                         "usable driver");
  }
  const float fs = g.of("fs");
  float vas = g.of("vas");
  applySmallSignalDriver({fs, qms, qes, vas}, scratch);
  const std::string sdText = g.has("sd") ? g.typed("sd") : "sd = " + shownValue("sd", scratch.sd);
  const double airRatio = datasheetAirRatio(base);
  bool massFromVas = true;
  if (g.has("mms") && std::isfinite(scratch.mms) && scratch.mms > 0.0f) {
    // Mms = 1 / ((2 pi fs)^2 Cms) and Cms grows with vas: the vas that gives the mms given.
    double fromVas = scratch.mms;
    const double off = disagreement(g.of("mms"), scratch.mms, scratch.mms * airRatio, fromVas);
    const int line = g.lineOfName("mms");
    const std::string says = g.typed("mms") + " and " + g.typed("vas") + " disagree by " +
                             percent(off) + ": with " + g.typed("fs") + " and " + sdText +
                             ", vas gives mms = " + shownValue("mms", fromVas);
    if (off > kRefusedDisagreement) {
      return refusedAt(g, line, says + " (vas grows with the square of sd: check sd too)");
    }
    vas = static_cast<float>(vas * scratch.mms / g.of("mms"));
    if (off > kSilentDisagreement) {
      g.warnings.push_back(g.at(line, says + "; the measured mms wins (a datasheet derives vas " +
                                          "from it) and vas becomes " + shownValue("vas", vas)));
    }
    applySmallSignalDriver({fs, qms, qes, vas}, scratch);
    scratch.mms = g.of("mms");
    massFromVas = false;
  }
  if (g.has("bl") && std::isfinite(scratch.bl) && scratch.bl > 0.0f) {
    // bl^2 = 2 pi fs mms re / qes: it follows the air only through an mms from vas.
    const double bl = scratch.bl;
    const double blAir = massFromVas ? bl * std::sqrt(airRatio) : bl;
    double fromQes = scratch.bl;
    const double off = disagreement(std::fabs(g.of("bl")), scratch.bl, blAir, fromQes);
    const int line = g.lineOfName("bl");
    const std::string says =
        g.typed("bl") + " and qes = " + formatSignificant(qes, kShownDigits) + " disagree by " +
        percent(off) + ": with " + g.typed("fs") + ", re = " + shownValue("re", scratch.re) +
        " and " + (massFromVas ? "the mms of vas" : "mms = " + shownValue("mms", scratch.mms)) +
        ", qes gives bl = " + shownValue("bl", fromQes) + " (bl^2 = 2 pi fs mms re / qes)";
    if (off > kRefusedDisagreement) return refusedAt(g, line, says);
    if (off > kSilentDisagreement) {
      g.warnings.push_back(
          g.at(line, says + "; the measured qes wins (a datasheet derives bl from it)"));
    }
    scratch.bl = std::copysign(scratch.bl.load(), g.of("bl"));
  }
  const bool list = g.form == TextForm::kList;
  for (std::string_view name : {"sd", "re", "mms", "cms", "rms", "bl", "fs", "qms", "qes", "vas"}) {
    const SettingsField* field = findSettingsField(name);
    const double v = field->value(scratch);
    if (auto refused = field->refusal(v)) {
      return refusedAt(g, lastSmallSignal,
                       "the small-signal values give " + std::string(name) + " = " + formatG9(v) +
                           ": " + *refused);
    }
    // A list's sd and re, left out, are the settings' own: the list did not give them.
    if (list && (name == "sd" || name == "re") && !g.has(name)) continue;
    fields.emplace_back(field->name, static_cast<float>(v));
  }
  return std::nullopt;
}

// The items of `text` in `form`, each taken into `g`; the refusal at the first that cannot be.
std::optional<DriverTextRead> readItems(std::string_view text, GivenValues& g) {
  if (g.form == TextForm::kFile) {
    // Editors on some desktops begin a UTF-8 file with a byte-order mark; it is no part of the
    // first key.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::size_t start = 0;
    while (start < text.size()) {
      ++g.lines;
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view content = text.substr(start, end - start);
      start = end + 1;
      if (auto refused = readLine(content, g.lines, g)) return refused;
    }
    return std::nullopt;
  }
  // NAME=VALUE items separated by commas, each one of them; blanks around names and values
  // are skipped as in a file.
  std::size_t start = 0;
  while (start <= text.size()) {
    ++g.lines;
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = trimmed(text.substr(start, end - start));
    start = end + 1;
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      return refusedAt(g, g.lines, "expected NAME=VALUE, got " + quoted(item));
    }
    if (auto refused =
            takeValue(trimmed(item.substr(0, eq)), trimmed(item.substr(eq + 1)), g.lines, g)) {
      return refused;
    }
  }
  return std::nullopt;
}

// The whole read of `text` in `form`: the items, whether they make a driver, and its fields.
DriverTextRead readDriverValues(std::string_view text, TextForm form, const ModelSettings& base) {
  GivenValues g;
  g.form = form;
  // A refusal keeps the warnings of the values before it: "mms = 0.0236 g: did you mean
  // kg?" says why that mms disagrees with vas.
  auto refusal = [&](DriverTextRead refused) {
    refused.warnings = std::move(g.warnings);
    return refused;
  };
  if (auto refused = readItems(text, g)) return refusal(std::move(*refused));
  if (auto refused = incompleteRefusal(g)) return refusal(std::move(*refused));
  DriverTextRead read;
  if (!describesSmallSignal(g)) {
    for (std::string_view name : {"sd", "re", "mms", "cms", "rms", "bl"}) {
      if (form == TextForm::kList && !g.has(name)) continue;  // sd and re: the settings'
      read.fields.emplace_back(findKey(name)->field, g.of(name));
    }
  } else if (auto refused = smallSignalFields(g, base, read.fields)) {
    return refusal(std::move(*refused));
  }
  for (std::string_view name : kZeroWhenLeftOut) read.fields.emplace_back(name, g.of(name));
  if (g.has("rg")) read.fields.emplace_back("sourceResistance", g.of("rg"));
  read.warnings = std::move(g.warnings);
  return read;
}

}  // namespace

DriverTextRead readDriverText(std::string_view text, const ModelSettings& air) {
  return readDriverValues(text, TextForm::kFile, air);
}

DriverTextRead readDriverList(std::string_view text, const ModelSettings& base) {
  return readDriverValues(text, TextForm::kList, base);
}

std::optional<std::string> driverListProblem(std::string_view text) {
  GivenValues g;
  g.form = TextForm::kList;
  if (auto refused = readItems(text, g)) return refused->refusal;
  if (auto refused = incompleteRefusal(g)) return refused->refusal;
  float qms = 0.0f, qes = 0.0f;
  if (describesSmallSignal(g)) {
    if (auto refused = qualityFactors(g, qms, qes)) return refused->refusal;
  }
  return std::nullopt;
}

std::string driverText(const ModelSettings& s) {
  std::string text = "# A driver for ZOZAVA: name = value, in the units of the comments.\n";
  for (std::size_t k = 0; k < kWrittenKeys; ++k) {
    const TextKey& key = kTextKeys[k];
    const float stored = static_cast<float>(findSettingsField(key.field)->value(s));
    const std::string number = shortestNumber(key, stored);
    text += std::string(key.name) + " = " + number;
    if (!key.unit.name.empty()) text += "  # " + std::string(key.unit.name);
    text += '\n';
  }
  return text;
}

std::variant<float, std::string> readDriverTextValue(std::string_view name,
                                                     std::string_view number) {
  const TextKey* key = findKey(name);
  if (key == nullptr) return "unknown name " + quoted(name) + " (the names are " + kNameList + ")";
  float stored = 0.0f;
  if (auto refused = valueRefusal(*key, trimmed(number), stored)) return *refused;
  return stored;
}

std::optional<std::string> driverTextValueWarning(std::string_view name, std::string_view number,
                                                  float stored) {
  const TextKey* key = findKey(name);
  if (key == nullptr) return std::nullopt;
  return implausibleValueWarning(key->field, key->name, trimmed(number), key->unit, stored);
}

std::string driverTextNumber(std::string_view name, float stored) {
  const TextKey* key = findKey(name);
  return key == nullptr ? formatExact(stored) : shortestNumber(*key, stored);
}

std::string_view driverTextUnit(std::string_view name) {
  const TextKey* key = findKey(name);
  return key == nullptr ? std::string_view() : key->unit.name;
}

std::optional<std::string> builtInCoilNotice(const ModelSettings& s, std::string_view where) {
  std::string values;
  for (std::string_view name : kCoilInductanceFields) {
    const auto stored = static_cast<float>(findSettingsField(name)->value(s));
    if (stored == 0.0f) continue;
    values += (values.empty() ? "" : ", ") + std::string(name) + " = " +
              withUnit(driverTextNumber(name, stored), driverTextUnit(name));
  }
  if (values.empty()) return std::nullopt;
  return "the voice coil has " + values + std::string(kBuiltInSweepIgnoresTheCoil) +
         std::string(where);
}

namespace {

// The file's bytes, or why it is refused (`result` then says so).
std::optional<std::vector<unsigned char>> readDriverBytes(const std::string& path,
                                                          DriverFileLoad& result) {
  // Never more than a text file may hold is read: a longer file is refused by its size alone.
  InputFileBytes read = readInputFile(path, kMaxDriverTextBytes);
  if (read.problem) {
    result.unopened = read.problem->unopened;
    result.refusal = path + ": " + read.problem->text;
    return std::nullopt;
  }
  if (read.bytes.empty()) {
    result.refusal = path + ": is 0 bytes; " + kTwoForms;
    return std::nullopt;
  }
  return std::move(read.bytes);
}

void applyDriverText(const std::string& path, std::string_view bytes, ModelSettings& s,
                     DriverFileLoad& result) {
  const DriverTextRead text = readDriverText(bytes, s);
  for (const std::string& warning : text.warnings) result.warnings.push_back(path + ": " + warning);
  if (!text) {
    result.refusal = path + ": " + text.refusal;
    return;
  }
  for (const auto& [name, value] : text.fields) {
    findSettingsField(name)->assign(s, value);
    result.fields.push_back(name);
  }
  result.loaded = true;
}

}  // namespace

DriverFileLoad loadDriverFile(const std::string& path, ModelSettings& s) {
  DriverFileLoad result;
  const std::optional<std::vector<unsigned char>> read = readDriverBytes(path, result);
  if (!read) return result;
  const std::string_view bytes(reinterpret_cast<const char*>(read->data()), read->size());
  if (isBinaryDriverFile(bytes)) {
    applyDriverFileBytes(std::vector<std::uint8_t>(read->begin(), read->end()), s);
    result.fields.assign(kDriverFileFieldNames.begin(), kDriverFileFieldNames.end());
    result.loaded = true;
    return result;
  }
  applyDriverText(path, bytes, s, result);
  return result;
}

DriverFileLoad loadDriverTextFile(const std::string& path, ModelSettings& s) {
  DriverFileLoad result;
  const std::optional<std::vector<unsigned char>> read = readDriverBytes(path, result);
  if (!read) return result;
  applyDriverText(path, std::string_view(reinterpret_cast<const char*>(read->data()), read->size()),
                  s, result);
  return result;
}

// Saves the 28-byte form only. Opening truncates an existing file at once, so its old content is
// gone even if the write then fails.
bool saveDriverFile(const std::string& path, const ModelSettings& s) {
  // Binary mode keeps a 0x0A byte inside a float from being expanded to CR LF on Windows.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const auto bytes = driverFileBytes(s);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Flushing before the test brings out errors of the buffered write, which the destructor would
  // not report.
  return static_cast<bool>(out.flush());
}

}  // namespace zozava
