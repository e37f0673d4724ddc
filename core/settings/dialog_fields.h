// The text of a dialog's number field, both ways: reading the leading decimal number of a
// field and writing a value in a fixed-point format, independent of the process locale.
// Used by every dialog's logic (driver, signal, recording-window, grid-size).
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace zozava {

// A field reads at most this many characters; anything after them is cut off unseen.
inline constexpr std::size_t kFieldReadLength = 79;

// A printf-style fixed-point format "%<width>.<decimals>f".
struct FieldFormat {
  int width;
  int decimals;
};
inline constexpr FieldFormat kFormat6_4{6, 4};  // "%6.4f"
inline constexpr FieldFormat kFormat5_3{5, 3};  // "%5.3f"
inline constexpr FieldFormat kFormat4_2{4, 2};  // "%4.2f"

// The texts of a dialog's edit fields, keyed by control number.
using FieldTexts = std::map<int, std::string>;

// The leading decimal number of the first kFieldReadLength characters of `text`, 0 if the
// text does not begin with one. Accepted, in this order: blanks (space, tab, line breaks,
// vertical tab, form feed), an optional sign, digits with an optional decimal point (at least
// one digit in all; the point is always '.'), and an optional exponent 'e' or 'E' with an
// optional sign and at least one digit. Everything after the longest such prefix is ignored;
// an incomplete exponent ("2e", "2e+") leaves the number before it. Hexadecimal numbers,
// "inf" and "nan" are not numbers here ("0x10" reads as 0). A number beyond the range of a
// double reads as an infinity of its sign, one below the smallest subnormal as zero.
double readFieldNumber(std::string_view text);

// The field with control number `control` of `texts`, read as above; a missing field reads
// as an empty text, that is 0.
double readField(const FieldTexts& texts, int control);

// `value` as printf prints it with "%<width>.<decimals>f" in the C locale: correctly rounded,
// '.' as the decimal point, right-aligned in at least `width` characters; infinities and
// undefined values as "inf", "-inf", "nan" and "-nan".
std::string formatField(double value, FieldFormat format);

// The same into `out` without allocating (the worker formats its status line every step);
// returns the length written, 0 when it does not fit.
std::size_t formatFieldInto(std::span<char> out, double value, FieldFormat format);

}  // namespace zozava
