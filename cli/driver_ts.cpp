/*
 * Walks the comma-separated text once from left to right, looks each key up in a table of member
 * pointers and stores its number through the pointer found. The first fault ends the parse with a
 * message that quotes the text. Absent required keys are looked for only after the last item.
 */
#include "driver_ts.h"

#include <array>
#include <cmath>

#include "batch_console.h"
#include "support/number_text.h"

namespace zozava::batch {
namespace {

struct DatasheetKey {
  std::string_view name;
  float SmallSignalDriver::*member;
  bool required;  // a small-signal value (above 0), or the coil's (at least 0, may be left out)
};

// The position here also indexes `seen` in the parser; a new key must be added to kKeyList by
// hand.
constexpr std::array<DatasheetKey, 7> kKeys{{
    {"fs", &SmallSignalDriver::fs, true},
    {"qms", &SmallSignalDriver::qms, true},
    {"qes", &SmallSignalDriver::qes, true},
    {"vas", &SmallSignalDriver::vas, true},
    {"le", &SmallSignalDriver::le, false},
    {"l2", &SmallSignalDriver::l2, false},
    {"r2", &SmallSignalDriver::r2, false},
}};

constexpr const char* kKeyList = "fs, qms, qes, vas, and for the coil le, l2 (H) and r2 (Ohm)";

}  // namespace

std::variant<SmallSignalDriver, std::string> parseDriverTs(std::string_view text) {
  SmallSignalDriver d;
  std::array<bool, kKeys.size()> seen{};
  const auto prefix = "--driver-ts " + shownValue(text) + ": ";
  std::size_t start = 0;
  // `<=` lets an empty item at the very end through: "fs=30," has size 6, start becomes 6, and the
  // empty item is refused for lacking '='. After a last item without a comma, start is size + 1.
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(start, end - start);
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos)
      return prefix + "expected KEY=VALUE, got '" + std::string(item) + "'";
    const std::string_view key = item.substr(0, eq);
    std::size_t index = kKeys.size();
    for (std::size_t k = 0; k < kKeys.size(); ++k) {
      if (kKeys[k].name == key) index = k;
    }
    if (index == kKeys.size()) {
      return prefix + "unknown key '" + std::string(key) + "' (the keys are " + kKeyList + ")";
    }
    if (seen[index]) return prefix + "'" + std::string(key) + "' is given twice";
    seen[index] = true;
    const auto value = parseFloat(item.substr(eq + 1));
    // Unreadable text, infinity and NaN all count as not finite, so either range check below
    // refuses them before `*value` is stored.
    const bool finite = value && std::isfinite(*value);
    if (kKeys[index].required && !(finite && *value > 0.0f)) {
      return prefix + std::string(key) + " must be a finite number greater than 0";
    }
    if (!kKeys[index].required && !(finite && *value >= 0.0f)) {
      return prefix + std::string(key) + " must be a finite number of at least 0";
    }
    d.*kKeys[index].member = *value;
    start = end + 1;
  }
  for (std::size_t k = 0; k < kKeys.size(); ++k) {
    if (kKeys[k].required && !seen[k]) {
      return prefix + "'" + std::string(kKeys[k].name) + "' is missing";
    }
  }
  return d;
}

}  // namespace zozava::batch
