// Fuzzes numbers as text both ways (support/number_text) against what the module promises:
// the printf formats the C library writes in the C locale, texts that read back as the same
// double or float, one spelling of an undefined value, and the dialogs' field grammar, which
// is strtod's once hexadecimal numbers, infinities and NaNs are left out.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "support/number_text.h"

namespace {

using namespace zozava;

// The input: a double, a float, the decimals, the field width, the room given to
// formatFieldInto and a count, in that order; whatever follows is text to read.
struct Numbers {
  double d;
  float f;
  std::uint8_t decimals;
  std::uint8_t width;
  std::uint16_t room;
  std::uint64_t count;
};
constexpr std::size_t kNumbersBytes = 8 + 4 + 1 + 1 + 2 + 8;

void require(bool holds) {
  if (!holds) std::abort();
}

Numbers numbersOf(const std::uint8_t* data, std::size_t size) {
  std::uint8_t raw[kNumbersBytes] = {};
  std::memcpy(raw, data, std::min(size, kNumbersBytes));
  Numbers n{};
  std::memcpy(&n.d, raw, 8);
  std::memcpy(&n.f, raw + 8, 4);
  n.decimals = raw[12];
  n.width = raw[13];
  std::memcpy(&n.room, raw + 14, 2);
  std::memcpy(&n.count, raw + 16, 8);
  return n;
}

std::string printed(const char* format, int a, double v) {
  char text[512];
  const int length = std::snprintf(text, sizeof text, format, a, v);
  require(length >= 0 && static_cast<std::size_t>(length) < sizeof text);
  return std::string(text, static_cast<std::size_t>(length));
}
std::string printed(const char* format, int a, int b, double v) {
  char text[512];
  const int length = std::snprintf(text, sizeof text, format, a, b, v);
  require(length >= 0 && static_cast<std::size_t>(length) < sizeof text);
  return std::string(text, static_cast<std::size_t>(length));
}

bool readsBackAs(const std::string& text, double value) {
  double back = 0.0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() &&
         std::bit_cast<std::uint64_t>(back) == std::bit_cast<std::uint64_t>(value);
}

// What the non-finite values are written as by formatFixed, formatG9 and formatExact.
std::string nonFiniteSpelling(double v) {
  if (std::isnan(v)) return "nan";
  return v < 0 ? "-inf" : "inf";
}

void checkFixedAndG9(double v, int decimals) {
  const std::string fixed = formatFixed(v, decimals);
  const std::string g9 = formatG9(v);
  if (!std::isfinite(v)) {
    require(fixed == nonFiniteSpelling(v) && g9 == nonFiniteSpelling(v));
    return;
  }
  require(fixed == printed("%.*f", decimals, v));
  require(g9 == printed("%.*g", 9, v));
  // Nine digits keep every float.
  const auto asFloat = static_cast<float>(v);
  if (static_cast<double>(asFloat) == v) {
    float back = 0.0f;
    const auto r = std::from_chars(g9.data(), g9.data() + g9.size(), back);
    require(r.ec == std::errc() && r.ptr == g9.data() + g9.size());
    require(std::bit_cast<std::uint32_t>(back) == std::bit_cast<std::uint32_t>(asFloat));
  }
}

// The dialogs' fields: printf's "%*.*f", non-finite values included, and the same text into
// a buffer of exactly `room` characters, or 0 when it does not fit.
void checkField(double v, FieldFormat format, std::size_t room) {
  const std::string text = formatField(v, format);
  require(text == printed("%*.*f", format.width, format.decimals, v));
  std::vector<char> out(room);
  const std::size_t length = formatFieldInto(out, v, format);
  if (text.size() <= room) {
    require(length == text.size() && std::string_view(out.data(), length) == text);
  } else {
    require(length == 0);
  }
}

void checkExact(double d, float f) {
  const std::string dt = formatExact(d);
  const std::string ft = formatExact(f);
  if (std::isfinite(d)) {
    require(readsBackAs(dt, d));
    // A dialog's field reads the shortest text back as the same double.
    require(std::bit_cast<std::uint64_t>(readFieldNumber(dt)) == std::bit_cast<std::uint64_t>(d));
  } else {
    require(dt == nonFiniteSpelling(d));
  }
  if (std::isfinite(f)) {
    float back = 0.0f;
    const auto r = std::from_chars(ft.data(), ft.data() + ft.size(), back);
    require(r.ec == std::errc() && r.ptr == ft.data() + ft.size());
    require(std::bit_cast<std::uint32_t>(back) == std::bit_cast<std::uint32_t>(f));
    // The settings registry writes a float so, and parseFloat must take it back.
    const auto parsed = parseFloat(ft);
    require(parsed && std::bit_cast<std::uint32_t>(*parsed) == std::bit_cast<std::uint32_t>(f));
  } else {
    require(ft == nonFiniteSpelling(f));
    const auto parsed = parseFloat(ft);
    require(parsed && (std::isnan(f) ? std::isnan(*parsed) : *parsed == f));
  }
}

void checkCount(std::uint64_t count) {
  const std::string text = formatCount(count);
  require(!text.empty() && text.find_first_not_of("0123456789") == std::string::npos);
  std::uint64_t back = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), back);
  require(r.ec == std::errc() && r.ptr == text.data() + text.size() && back == count);
}

// The field grammar is strtod's without hexadecimal numbers, infinities and NaNs, over the
// first kFieldReadLength characters; strtod stops at a NUL as the grammar does.
void checkFieldReading(std::string_view text) {
  const double read = readFieldNumber(text);
  const std::string seen(text.substr(0, std::min(text.size(), kFieldReadLength)));
  if (seen.find_first_of("xXiInN") != std::string::npos) return;
  const double reference = std::strtod(seen.c_str(), nullptr);
  require(std::bit_cast<std::uint64_t>(read) == std::bit_cast<std::uint64_t>(reference));
}

// A text taken as a whole number reads back from the number's own text.
void checkParsing(std::string_view text) {
  if (const auto f = parseFloat(text)) {
    const auto again = parseFloat(formatExact(*f));
    require(again && (std::isnan(*f) ? std::isnan(*again)
                                     : std::bit_cast<std::uint32_t>(*again) ==
                                           std::bit_cast<std::uint32_t>(*f)));
  }
  if (const auto i = parseInt(text)) {
    const auto again = parseInt(std::to_string(*i));
    require(again && *again == *i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Numbers n = numbersOf(data, size);
  const int decimals = n.decimals % 61;  // formatField's own bound
  checkFixedAndG9(n.d, decimals);
  checkFixedAndG9(static_cast<double>(n.f), decimals);
  const FieldFormat format{n.width % 32, n.decimals % 17};
  const std::size_t room = n.room % 512;
  checkField(n.d, format, room);
  checkField(static_cast<double>(n.f), format, room);
  for (const FieldFormat& f : {kFormat6_4, kFormat5_3, kFormat4_2}) {
    checkField(n.d, f, room);
    checkField(static_cast<double>(n.f), f, room);
  }
  checkExact(n.d, n.f);
  checkCount(n.count);

  const std::string_view text =
      size > kNumbersBytes ? std::string_view(reinterpret_cast<const char*>(data) + kNumbersBytes,
                                              size - kNumbersBytes)
                           : std::string_view();
  checkFieldReading(text);
  checkParsing(text);
  return 0;
}
