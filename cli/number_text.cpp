/*
 * Wraps std::from_chars and std::to_chars so that they take and give what the command line and the
 * outputs need. Reading drops one leading plus and insists that the whole text is used up; writing
 * handles NaN and the infinities first and leaves the finite values to one shared buffer helper.
 */
#include "number_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace zozava::batch {
namespace {

// std::from_chars does not accept a plus sign. Only one is removed, so "++5" is still refused.
std::string_view withoutPlus(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return text;
}

// What printf prints for the values to_chars cannot take as a number.
std::optional<std::string> nonFiniteText(double value) {
  if (std::isnan(value)) return std::string("nan");
  if (std::isinf(value)) return std::string(value < 0 ? "-inf" : "inf");
  return std::nullopt;
}

template <class... Format>
std::string toChars(double value, Format... format) {
  // A sign, 309 digits and the point take 311 characters, which leaves room for 89 decimals.
  std::array<char, 400> buffer{};  // the longest fixed-point double fits
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format...);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace

std::optional<float> parseFloat(std::string_view text) {
  text = withoutPlus(text);
  if (text.empty()) return std::nullopt;
  float value = 0.0f;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // The error code catches values out of range; the end pointer catches leftovers, as in "12x",
  // where reading stops after 12 without an error.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int32_t> parseInt(std::string_view text) {
  text = withoutPlus(text);
  std::int32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::string formatG9(double value) {
  if (auto text = nonFiniteText(value)) return *text;
  // Nine significant digits identify a float: 0.1f is written as 0.100000001 and reads back as the
  // same float.
  return toChars(value, std::chars_format::general, 9);
}

std::string formatFixed(double value, int decimals) {
  if (auto text = nonFiniteText(value)) return *text;
  return toChars(value, std::chars_format::fixed, decimals);
}

}  // namespace zozava::batch
