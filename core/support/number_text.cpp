// Numbers as text without the C library's locale-dependent conversions: the desktop toolkit
// sets the user's locale at start-up, and a German desktop must still read and show "0.05",
// never "0,05"; the files and the batch runner's outputs must read the same everywhere.
#include "support/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace zozava {
namespace {

// The longest fixed-point double is 309 integer digits, a sign, a point and the decimals.
constexpr std::size_t kLongestFixed = 400;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Decides overflow against underflow for a number that does not fit a double: the power of
// ten of its first non-zero digit, counting the exponent (saturated, since only the sign of
// the result matters).
bool isTooLarge(std::string_view intDigits, std::string_view fracDigits, long long exponent) {
  long long leading = 0;
  const auto firstInt = intDigits.find_first_not_of('0');
  if (firstInt != std::string_view::npos) {
    leading = static_cast<long long>(intDigits.size() - firstInt) - 1;
  } else {
    const auto firstFrac = fracDigits.find_first_not_of('0');
    leading = -static_cast<long long>(firstFrac) - 1;
  }
  return leading + exponent > 0;
}

std::string_view withoutPlus(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return text;
}

// What formatFixed, formatG9 and formatExact print for the values that are no finite number;
// unlike to_chars, an undefined value has no sign: files spell it one way.
std::optional<std::string> nonFiniteText(double value) {
  if (std::isnan(value)) return std::string("nan");
  if (std::isinf(value)) return std::string(value < 0 ? "-inf" : "inf");
  return std::nullopt;
}

template <class T>
std::string shortestText(T value) {
  if (std::optional<std::string> text = nonFiniteText(value)) return *text;
  std::array<char, 64> buffer{};
  const std::to_chars_result r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (r.ec != std::errc()) return "nan";  // cannot happen: the shortest text is 24 characters
  return std::string(buffer.data(), r.ptr);
}

}  // namespace

double readFieldNumber(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kFieldReadLength));
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && isBlank(text[i])) ++i;

  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t mantissaBegin = i;
  while (i < n && isDigit(text[i])) ++i;
  const std::string_view intDigits = text.substr(mantissaBegin, i - mantissaBegin);
  std::string_view fracDigits;
  if (i < n && text[i] == '.') {
    const std::size_t fracBegin = ++i;
    while (i < n && isDigit(text[i])) ++i;
    fracDigits = text.substr(fracBegin, i - fracBegin);
  }
  if (intDigits.empty() && fracDigits.empty()) return 0.0;

  std::size_t end = i;
  long long exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool expNegative = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) {
      expNegative = text[j] == '-';
      ++j;
    }
    const std::size_t expDigitsBegin = j;
    for (; j < n && isDigit(text[j]); ++j) {
      exponent = std::min<long long>(exponent * 10 + (text[j] - '0'), 1'000'000);
    }
    if (j > expDigitsBegin) {
      end = j;
      if (expNegative) exponent = -exponent;
    } else {
      exponent = 0;
    }
  }

  // from_chars takes no leading '+', so the sign is applied here.
  const char* first = text.data() + mantissaBegin;
  const char* last = text.data() + end;
  double magnitude = 0.0;
  const auto [stop, ec] = std::from_chars(first, last, magnitude, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    magnitude =
        isTooLarge(intDigits, fracDigits, exponent) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || stop != last) {
    return 0.0;  // cannot happen for the prefix scanned above
  }
  return negative ? -magnitude : magnitude;
}

std::size_t formatFieldInto(std::span<char> out, double value, FieldFormat format) {
  const int decimals = std::clamp(format.decimals, 0, 60);
  const auto [end, ec] =
      std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return 0;
  std::size_t length = static_cast<std::size_t>(end - out.data());
  if (format.width > 0 && length < static_cast<std::size_t>(format.width)) {
    const std::size_t pad = static_cast<std::size_t>(format.width) - length;
    if (length + pad > out.size()) return 0;
    std::memmove(out.data() + pad, out.data(), length);
    std::memset(out.data(), ' ', pad);
    length += pad;
  }
  return length;
}

std::string formatField(double value, FieldFormat format) {
  char buffer[kLongestFixed];
  const std::size_t length = formatFieldInto(buffer, value, format);
  return std::string(buffer, length);
}

std::string formatFixed(double value, int decimals) {
  if (auto text = nonFiniteText(value)) return *text;
  return formatField(value, FieldFormat{0, decimals});
}

std::string formatGrams(double kilograms, int decimals) {
  constexpr double kGramsPerKilogram = 1000.0;
  return formatFixed(kilograms * kGramsPerKilogram, decimals) + " g";
}

std::string formatG9(double value) {
  if (auto text = nonFiniteText(value)) return *text;
  std::array<char, kLongestFixed> buffer{};
  const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                               std::chars_format::general, 9);
  return std::string(buffer.data(), r.ptr);
}

std::string formatExact(double value) {
  return shortestText(value);
}

std::string formatExact(float value) {
  return shortestText(value);
}

std::string formatSignificant(double value, int digits) {
  if (std::optional<std::string> text = nonFiniteText(value)) return *text;
  std::array<char, 64> buffer{};
  const std::to_chars_result r =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general,
                    std::clamp(digits, 1, 17));
  if (r.ec != std::errc()) return "nan";  // cannot happen: 17 digits and an exponent fit
  return std::string(buffer.data(), r.ptr);
}

std::string formatCount(std::uintmax_t value) {
  char text[24];
  const auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

std::string padLeft(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::optional<float> parseFloat(std::string_view text) {
  text = withoutPlus(text);
  if (text.empty()) return std::nullopt;
  float value = 0.0f;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parseDouble(std::string_view text) {
  text = withoutPlus(text);
  if (text.empty()) return std::nullopt;
  double value = 0.0;
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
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

}  // namespace zozava
