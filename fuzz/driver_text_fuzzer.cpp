// Fuzzes the text driver file: whatever the bytes, a refusal names its line (within the text)
// and says why, every warning names its line too, an accepted file gives finite values each in
// its field's range, and the text written from an accepted driver reads back as the same
// values bit for bit.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/driver_file.h"
#include "settings/model_settings.h"
#include "settings/settings_registry.h"

namespace {

using namespace zozava;

void require(bool holds) {
  if (!holds) std::abort();
}

std::uint32_t bitsOf(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

// The lines of the text as the reader counts them: one per '\n', and a last one without.
int lineCount(std::string_view text) {
  const auto breaks = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  return breaks + (text.empty() || text.back() != '\n' ? 1 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const ModelSettings air = startupSettings();
  const DriverTextRead read = readDriverText(text, air);
  for (const std::string& warning : read.warnings) {
    const std::size_t colon = warning.find(": ");
    require(warning.rfind("line ", 0) == 0 && colon != std::string::npos);
    const int line = std::atoi(warning.c_str() + 5);
    require(line >= 1 && line <= std::max(1, lineCount(text)) && colon + 2 < warning.size());
  }
  if (!read) {
    require(read.fields.empty());
    require(read.line >= 1 && read.line <= std::max(1, lineCount(text)));
    const std::string prefix = "line " + std::to_string(read.line) + ": ";
    require(read.refusal.size() > prefix.size() && read.refusal.rfind(prefix, 0) == 0);
    return 0;
  }
  require(read.line == 0);
  ModelSettings s = air;
  for (const auto& [name, value] : read.fields) {
    const SettingsField* field = findSettingsField(name);
    require(field != nullptr && !field->derived);
    require(std::isfinite(value) && !field->refusal(value));
    field->assign(s, value);
  }
  require(s.sd > 0.0f && s.re > 0.0f && s.mms > 0.0f && s.cms > 0.0f);

  // The writer's text of that driver reads back bit for bit, every field it writes.
  const std::string written = driverText(s);
  const DriverTextRead again = readDriverText(written, s);
  require(static_cast<bool>(again));
  for (const auto& [name, value] : again.fields) {
    require(bitsOf(value) == bitsOf(static_cast<float>(findSettingsField(name)->value(s))));
  }
  return 0;
}
