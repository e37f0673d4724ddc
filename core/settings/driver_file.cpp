// Driver data file: the binary form's byte order fixed to little-endian whatever the host; the
// text form read line by line into the registry's fields, each refusal naming its line.
#include "settings/driver_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>

#include "settings/driver_dialogs.h"
#include "settings/settings_registry.h"
#include "support/input_file.h"
#include "support/number_text.h"

namespace zozava {
namespace {

// The file's fields in order.
std::array<SharedFloat*, 7> fileFields(ModelSettings& s) {
  return {&s.mms, &s.cms, &s.rms, &s.sd, &s.re, &s.sourceResistance, &s.bl};
}

void putLittleEndian(float v, std::uint8_t* out) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  for (int b = 0; b < 4; ++b) out[b] = static_cast<std::uint8_t>(bits >> (8 * b));
}

float getLittleEndian(const std::uint8_t* in) {
  std::uint32_t bits = 0;
  for (int b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(in[b]) << (8 * b);
  return std::bit_cast<float>(bits);
}

}  // namespace

std::array<std::uint8_t, kDriverFileBytes> driverFileBytes(const ModelSettings& s) {
  const float values[7] = {s.mms, s.cms, s.rms, s.sd, s.re, s.sourceResistance, s.bl};
  std::array<std::uint8_t, kDriverFileBytes> out{};
  for (int f = 0; f < 7; ++f) putLittleEndian(values[f], out.data() + 4 * f);
  return out;
}

int applyDriverFileBytes(const std::vector<std::uint8_t>& bytes, ModelSettings& s) {
  auto fields = fileFields(s);
  int set = 0;
  for (std::size_t f = 0; f < fields.size() && 4 * f + 4 <= bytes.size(); ++f) {
    *fields[f] = getLittleEndian(bytes.data() + 4 * f);
    ++set;
  }
  return set;
}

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

// Which of the driver's descriptions a name belongs to: the moving parts and the small-signal
// values (fs and vas, and the Q factors) are two ways of giving the same four fields, so a
// file gives one of them.
enum class KeyGroup { kCommon, kMoving, kSmallSignal, kQuality, kCoil, kAmplifier };

bool isSmallSignal(KeyGroup g) {
  return g == KeyGroup::kSmallSignal || g == KeyGroup::kQuality;
}

// What a value must be besides finite: what the registry's range of its field says, or,
// for a field without one, above 0 or at least 0.
enum class KeyBound { kRegistry, kAboveZero, kAtLeastZero };

struct TextKey {
  std::string_view name;   // in the file
  std::string_view field;  // in the registry
  std::string_view unit;   // of the value in the file
  double storedPerShown;   // the file's unit in the record's
  KeyGroup group;
  KeyBound bound;
};

constexpr double kKilogramsPerGram = 0.001;
constexpr double kHenriesPerMillihenry = 0.001;

// In the order the writer writes them.
constexpr std::array<TextKey, 15> kTextKeys{{
    {"sd", "sd", "cm^2", kSdStoredPerShown, KeyGroup::kCommon, KeyBound::kRegistry},
    {"re", "re", "Ohm", 1.0, KeyGroup::kCommon, KeyBound::kAboveZero},
    {"mms", "mms", "g", kKilogramsPerGram, KeyGroup::kMoving, KeyBound::kRegistry},
    {"cms", "cms", "mm/N", kCmsStoredPerShown, KeyGroup::kMoving, KeyBound::kRegistry},
    {"rms", "rms", "kg/s", 1.0, KeyGroup::kMoving, KeyBound::kRegistry},
    {"bl", "bl", "T m", 1.0, KeyGroup::kMoving, KeyBound::kRegistry},
    {"le", "le", "mH", kHenriesPerMillihenry, KeyGroup::kCoil, KeyBound::kRegistry},
    {"l2", "l2", "mH", kHenriesPerMillihenry, KeyGroup::kCoil, KeyBound::kRegistry},
    {"r2", "r2", "Ohm", 1.0, KeyGroup::kCoil, KeyBound::kRegistry},
    {"rg", "sourceResistance", "Ohm", 1.0, KeyGroup::kAmplifier, KeyBound::kAtLeastZero},
    {"fs", "fs", "Hz", 1.0, KeyGroup::kSmallSignal, KeyBound::kAboveZero},
    {"vas", "vas", "litres", 1.0, KeyGroup::kSmallSignal, KeyBound::kAboveZero},
    {"qts", "effectiveQts", "", 1.0, KeyGroup::kQuality, KeyBound::kAboveZero},
    {"qms", "qms", "", 1.0, KeyGroup::kQuality, KeyBound::kAboveZero},
    {"qes", "qes", "", 1.0, KeyGroup::kQuality, KeyBound::kAboveZero},
}};
constexpr std::size_t kWrittenKeys = 10;  // sd .. rg: the record's own driver fields

constexpr const char* kNameList =
    "sd, re, then mms, cms, rms, bl or fs, vas, qts, qms, qes, and le, l2, r2, rg";
constexpr const char* kWhatADriverNeeds =
    "a driver needs sd, re and either mms, cms, rms, bl or fs, vas and two of qts, qms, qes";
// A datasheet rounds each Q to two or three digits: Qts, Qms and Qes given together must
// agree with 1/Qts = 1/Qms + 1/Qes to this fraction.
constexpr double kQualityAgreement = 0.02;
constexpr const char* kTwoForms =
    "a driver file is exactly 28 bytes (seven 4-byte numbers) or text lines NAME = VALUE";
constexpr std::size_t kQuotedLength = 40;  // of a line or value shown in a message

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string quoted(std::string_view text) {
  std::string q(1, '\'');
  q.append(text.substr(0, kQuotedLength));
  if (text.size() > kQuotedLength) q.append("...");
  q.push_back('\'');
  return q;
}

bool sameName(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

const TextKey* findKey(std::string_view name) {
  for (const TextKey& k : kTextKeys) {
    if (sameName(k.name, name)) return &k;
  }
  return nullptr;
}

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
      return findSettingsField(key.field)->refusal(stored);
    case KeyBound::kAboveZero:
      if (stored > 0.0f) return std::nullopt;
      return std::string("must be greater than 0");
    case KeyBound::kAtLeastZero:
      if (stored >= 0.0f) return std::nullopt;
      return std::string("must be at least 0");
  }
  return std::nullopt;
}

// The names of `group` that are not given, joined by ", ".
std::string missingOf(KeyGroup group, const std::array<int, kTextKeys.size()>& lineOf) {
  std::string missing;
  for (const TextKey& k : kTextKeys) {
    if (k.group != group || lineOf[keyIndex(k)] != 0) continue;
    missing += (missing.empty() ? "" : ", ") + std::string(k.name);
  }
  return missing;
}

DriverTextRead refusedAt(int line, std::string text) {
  DriverTextRead r;
  r.line = line;
  r.refusal = "line " + std::to_string(line) + ": " + std::move(text);
  return r;
}

// `number` as the value of `key`, stored in the record's unit, or why it is refused
// ("le = -1 mH: must be at least 0 ..."); `stored` is set when it is taken.
std::optional<std::string> valueRefusal(const TextKey& key, std::string_view number,
                                        float& stored) {
  if (number.empty()) return std::string(key.name) + " has no value";
  const std::optional<double> shown = parseDouble(number);
  if (!shown) return quoted(number) + " is not a number";
  const std::string given = std::string(key.name) + " = " + withUnit(number, key.unit);
  if (!std::isfinite(*shown)) return given + ": must be a finite number";
  const double scaled = *shown * key.storedPerShown;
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
  const double shown = static_cast<double>(stored) / key.storedPerShown;
  for (int digits = 1; digits <= 17; ++digits) {
    const std::optional<double> back = parseDouble(formatSignificant(shown, digits));
    if (back && std::bit_cast<std::uint32_t>(static_cast<float>(*back * key.storedPerShown)) ==
                    std::bit_cast<std::uint32_t>(stored)) {
      return formatExact(*back);
    }
  }
  return formatExact(shown);
}

// What the lines have given so far: each key's stored value and its line (0: not given).
struct GivenValues {
  std::array<float, kTextKeys.size()> value{};
  std::array<int, kTextKeys.size()> lineOf{};  // 0: not given
  int lines = 0;
  int groupLine[2] = {0, 0};  // the first line of the moving parts, of the small-signal values
  float of(std::string_view name) const { return value[keyIndex(*findKey(name))]; }
  int lineOfName(std::string_view name) const { return lineOf[keyIndex(*findKey(name))]; }
};

// Takes one line, numbered `line`, into `g`; the refusal when it cannot be taken.
std::optional<DriverTextRead> readLine(std::string_view content, int line, GivenValues& g) {
  if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
  for (const char c : content) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      return refusedAt(line, std::string("holds a byte that is not text (0x") + kHex[byte >> 4] +
                                 kHex[byte & 15] + "); " + kTwoForms);
    }
  }
  content = trimmed(content.substr(0, content.find('#')));
  if (content.empty()) return std::nullopt;
  const std::size_t eq = content.find('=');
  if (eq == std::string_view::npos) {
    return refusedAt(line, "expected NAME = VALUE, got " + quoted(content));
  }
  const std::string_view name = trimmed(content.substr(0, eq));
  const std::string_view number = trimmed(content.substr(eq + 1));
  if (name.empty()) return refusedAt(line, "a name is missing before '='");
  const TextKey* key = findKey(name);
  if (key == nullptr) {
    return refusedAt(line, "unknown name " + quoted(name) + " (the names are " + kNameList + ")");
  }
  const std::size_t k = keyIndex(*key);
  if (g.lineOf[k] != 0) {
    return refusedAt(line, std::string(key->name) + " is given twice (first on line " +
                               std::to_string(g.lineOf[k]) + ")");
  }
  if (key->group == KeyGroup::kMoving || isSmallSignal(key->group)) {
    const bool moving = key->group == KeyGroup::kMoving;
    const int other = g.groupLine[moving ? 1 : 0];
    if (other != 0) {
      return refusedAt(line, std::string(key->name) + " cannot go with the " +
                                 (moving ? "small-signal values" : "moving parts") + " of line " +
                                 std::to_string(other) + ": " + kWhatADriverNeeds);
    }
    int& first = g.groupLine[moving ? 0 : 1];
    if (first == 0) first = line;
  }
  float stored = 0.0f;
  if (auto refused = valueRefusal(*key, number, stored)) return refusedAt(line, *refused);
  g.value[k] = stored;
  g.lineOf[k] = line;
  return std::nullopt;
}

// The moving parts from the small-signal values given, into `fields` as --driver-ts computes
// them; the refusal when the qualities disagree or a result is out of its field's range.
std::optional<DriverTextRead> smallSignalFields(
    const GivenValues& g, const ModelSettings& air,
    std::vector<std::pair<std::string_view, float>>& fields) {
  auto given = [&](std::string_view name) { return g.of(name); };
  const auto lineOfName = [&](std::string_view name) { return g.lineOfName(name); };
  int lastSmallSignal = 0;
  for (std::string_view name : {"fs", "vas", "qts", "qms", "qes"}) {
    lastSmallSignal = std::max(lastSmallSignal, lineOfName(name));
  }
  // Qms and Qes from the two Qs given, 1/Qts = 1/Qms + 1/Qes.
  float qms = given("qms"), qes = given("qes");
  const double qts = given("qts");
  if (lineOfName("qms") != 0 && lineOfName("qes") != 0) {
    const double total = 1.0 / (1.0 / qms + 1.0 / qes);
    if (lineOfName("qts") != 0 && !(std::fabs(qts / total - 1.0) <= kQualityAgreement)) {
      return refusedAt(lineOfName("qts"), "qts = " + formatExact(given("qts")) +
                                              " does not agree with qms and qes, which give " +
                                              formatSignificant(total, 4) +
                                              " (1/qts = 1/qms + 1/qes)");
    }
  } else {
    const bool hasQms = lineOfName("qms") != 0;
    const double other = hasQms ? qms : qes;
    const std::string_view otherName = hasQms ? "qms" : "qes";
    const double inverse = 1.0 / qts - 1.0 / other;
    if (!(inverse > 0.0)) {
      return refusedAt(std::max(lineOfName("qts"), lineOfName(otherName)),
                       "qts = " + formatExact(given("qts")) + " must be smaller than " +
                           std::string(otherName) + " = " + formatExact(static_cast<float>(other)) +
                           " (1/qts = 1/qms + 1/qes)");
    }
    (hasQms ? qes : qms) = static_cast<float>(1.0 / inverse);
  }
  // The moving parts as --driver-ts computes them, from the file's sd and re and the air.
  ModelSettings scratch = air;
  scratch.sd = given("sd");
  scratch.re = given("re");
  applySmallSignalDriver({given("fs"), qms, qes, given("vas")}, scratch);
  for (std::string_view name : {"sd", "re", "mms", "cms", "rms", "bl", "fs", "qms", "qes", "vas"}) {
    const SettingsField* field = findSettingsField(name);
    const double v = field->value(scratch);
    if (auto refused = field->refusal(v)) {
      return refusedAt(lastSmallSignal, "the small-signal values give " + std::string(name) +
                                            " = " + formatG9(v) + ": " + *refused);
    }
    fields.emplace_back(field->name, static_cast<float>(v));
  }
  return std::nullopt;
}

}  // namespace

DriverTextRead readDriverText(std::string_view text, const ModelSettings& air) {
  GivenValues g;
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
    if (auto refused = readLine(content, g.lines, g)) return *refused;
  }
  const int last = std::max(g.lines, 1);
  std::string missing = missingOf(KeyGroup::kCommon, g.lineOf);
  const KeyGroup described = g.groupLine[1] != 0 ? KeyGroup::kSmallSignal : KeyGroup::kMoving;
  std::string partMissing = missingOf(described, g.lineOf);
  const int qualities =
      (g.lineOfName("qts") != 0) + (g.lineOfName("qms") != 0) + (g.lineOfName("qes") != 0);
  if (described == KeyGroup::kSmallSignal && qualities < 2) {
    partMissing += (partMissing.empty() ? "" : ", ") + std::string("two of qts, qms, qes");
  }
  if (!partMissing.empty()) missing += (missing.empty() ? "" : ", ") + partMissing;
  if (!missing.empty()) {
    return refusedAt(last, "the file ends without " + missing + ": " + kWhatADriverNeeds);
  }

  DriverTextRead read;
  if (described == KeyGroup::kMoving) {
    for (std::string_view name : {"sd", "re", "mms", "cms", "rms", "bl"}) {
      read.fields.emplace_back(findKey(name)->field, g.of(name));
    }
  } else if (auto refused = smallSignalFields(g, air, read.fields)) {
    return *refused;
  }
  for (std::string_view name : {"le", "l2", "r2"}) read.fields.emplace_back(name, g.of(name));
  if (g.lineOfName("rg") != 0) read.fields.emplace_back("sourceResistance", g.of("rg"));
  return read;
}

std::string driverText(const ModelSettings& s) {
  std::string text = "# A driver for ZOZAVA: name = value, in the units of the comments.\n";
  for (std::size_t k = 0; k < kWrittenKeys; ++k) {
    const TextKey& key = kTextKeys[k];
    const float stored = static_cast<float>(findSettingsField(key.field)->value(s));
    const std::string number = shortestNumber(key, stored);
    text += std::string(key.name) + " = " + number;
    if (!key.unit.empty()) text += "  # " + std::string(key.unit);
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

std::string driverTextNumber(std::string_view name, float stored) {
  const TextKey* key = findKey(name);
  return key == nullptr ? formatExact(stored) : shortestNumber(*key, stored);
}

std::string_view driverTextUnit(std::string_view name) {
  const TextKey* key = findKey(name);
  return key == nullptr ? std::string_view() : key->unit;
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

bool saveDriverFile(const std::string& path, const ModelSettings& s) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const auto bytes = driverFileBytes(s);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return static_cast<bool>(out.flush());
}

}  // namespace zozava
