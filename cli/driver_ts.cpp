#include "driver_ts.h"

#include <array>
#include <charconv>
#include <cmath>

#include "settings/dialog_fields.h"
#include "settings/driver_dialogs.h"
#include "support/number_text.h"

namespace zozava::batch {
namespace {

// A value as a field text that the dialog's reader turns back into the same double: 17
// significant digits always round-trip.
std::string exactText(double value) {
  std::array<char, 64> buffer{};
  const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                               std::chars_format::general, 17);
  return std::string(buffer.data(), r.ptr);
}

}  // namespace

std::variant<SmallSignalDriver, std::string> parseDriverTs(std::string_view text) {
  SmallSignalDriver d;
  std::array<bool, 4> seen{};
  static constexpr std::array<std::string_view, 4> kKeys{"fs", "qms", "qes", "vas"};
  const auto prefix = "--driver-ts " + std::string(text) + ": ";
  std::size_t start = 0;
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
      if (kKeys[k] == key) index = k;
    }
    if (index == kKeys.size()) {
      return prefix + "unknown key '" + std::string(key) + "' (the keys are fs, qms, qes, vas)";
    }
    if (seen[index]) return prefix + "'" + std::string(key) + "' is given twice";
    seen[index] = true;
    const auto value = parseFloat(item.substr(eq + 1));
    if (!value || !std::isfinite(*value) || !(*value > 0.0f)) {
      return prefix + std::string(key) + " must be a finite number greater than 0";
    }
    float* targets[] = {&d.fs, &d.qms, &d.qes, &d.vas};
    *targets[index] = *value;
    start = end + 1;
  }
  for (std::size_t k = 0; k < kKeys.size(); ++k) {
    if (!seen[k]) return prefix + "'" + std::string(kKeys[k]) + "' is missing";
  }
  return d;
}

void applySmallSignalDriver(const SmallSignalDriver& driver, ModelSettings& s) {
  // The dialog's fields as they would hold these values; Sd is shown in cm^2.
  namespace ctl = driver_control;
  const FieldTexts fields{
      {ctl::kSd, exactText(static_cast<double>(s.sd) * kSdShownPerStored)},
      {ctl::kRe, exactText(s.re)},
      {ctl::kFs, exactText(driver.fs)},
      {ctl::kQms, exactText(driver.qms)},
      {ctl::kQes, exactText(driver.qes)},
      {ctl::kVas, exactText(driver.vas)},
  };
  calculateFromSmallSignal(fields, s);
}

}  // namespace zozava::batch
