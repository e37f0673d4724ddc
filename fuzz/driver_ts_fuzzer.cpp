// Fuzzes --driver-ts's list, NAME=VALUE items read by the text driver file's reader: whatever
// the text, what the list alone refuses (driverListProblem) is refused the same by the whole
// read, no refusal or warning names a line, an accepted list gives finite values each in its
// field's range and sd and re only when it names them, and a list of plain items reads as the
// same lines of a file do (the same fields, the same warnings after "line N: ").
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

bool gives(const DriverTextRead& read, std::string_view field) {
  return std::any_of(read.fields.begin(), read.fields.end(),
                     [&](const auto& f) { return f.first == field; });
}

// Whether the list's bytes are the same lines in a file: no line break, no comment, nothing a
// file refuses as not text.
bool plainItems(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7f && c != '#';
  });
}

bool mentionsName(std::string_view text, std::string_view name) {
  for (std::size_t at = 0; (at = text.find('=', at)) != std::string_view::npos; ++at) {
    std::size_t start = text.rfind(',', at);
    start = start == std::string_view::npos ? 0 : start + 1;
    std::string_view item = text.substr(start, at - start);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (item.size() == name.size() && std::equal(item.begin(), item.end(), name.begin(),
                                                 [](char a, char b) { return (a | 0x20) == b; })) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const ModelSettings base = startupSettings();
  const DriverTextRead read = readDriverList(text, base);
  const std::optional<std::string> problem = driverListProblem(text);
  if (problem) require(!read && read.refusal == *problem);
  for (const std::string& warning : read.warnings) {
    require(!warning.empty() && warning.rfind("line ", 0) != 0);
  }
  if (!read) {
    require(read.fields.empty() && !read.refusal.empty() && read.refusal.rfind("line ", 0) != 0);
    return 0;
  }
  require(read.line == 0);
  for (const auto& [name, value] : read.fields) {
    const SettingsField* field = findSettingsField(name);
    require(field != nullptr && !field->derived);
    require(std::isfinite(value) && !field->refusal(value));
  }
  // sd and re left out are the settings' own: not among the fields.
  require(gives(read, "sd") == mentionsName(text, "sd"));
  require(gives(read, "re") == mentionsName(text, "re"));

  // The same items as a file's lines, when the list names sd and re as a file must.
  if (!plainItems(text) || !gives(read, "sd") || !gives(read, "re")) return 0;
  std::string lines(text);
  std::replace(lines.begin(), lines.end(), ',', '\n');
  const DriverTextRead file = readDriverText(lines, base);
  require(static_cast<bool>(file) && file.warnings.size() == read.warnings.size());
  require(file.fields.size() == read.fields.size());
  for (std::size_t f = 0; f < file.fields.size(); ++f) {
    require(file.fields[f].first == read.fields[f].first);
    require(std::bit_cast<std::uint32_t>(file.fields[f].second) ==
            std::bit_cast<std::uint32_t>(read.fields[f].second));
  }
  for (std::size_t w = 0; w < file.warnings.size(); ++w) {
    require(file.warnings[w].ends_with(": " + read.warnings[w]));
  }
  return 0;
}
