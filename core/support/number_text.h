// Numbers as text and back, the same in every locale (std::from_chars and std::to_chars only):
// the dialogs' fields, the status lines and chart labels, the FRD, ZMA and CSV exports, the
// validation report and the batch runner's command line and outputs all go through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zozava {

// ---- The dialogs' fields ---------------------------------------------------------------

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

// The leading decimal number of the first kFieldReadLength characters of `text`, 0 if the
// text does not begin with one. Accepted, in this order: blanks (space, tab, line breaks,
// vertical tab, form feed), an optional sign, digits with an optional decimal point (at least
// one digit in all; the point is always '.'), and an optional exponent 'e' or 'E' with an
// optional sign and at least one digit. Everything after the longest such prefix is ignored;
// an incomplete exponent ("2e", "2e+") leaves the number before it. Hexadecimal numbers,
// "inf" and "nan" are not numbers here ("0x10" reads as 0). A number beyond the range of a
// double reads as an infinity of its sign, one below the smallest subnormal as zero.
double readFieldNumber(std::string_view text);

// `value` as printf prints it with "%<width>.<decimals>f" in the C locale: correctly rounded,
// '.' as the decimal point, right-aligned in at least `width` characters; infinities and
// undefined values as "inf", "-inf", "nan" and "-nan".
std::string formatField(double value, FieldFormat format);

// The same into `out` without allocating (the worker formats its status line every step);
// returns the length written, 0 when it does not fit.
std::size_t formatFieldInto(std::span<char> out, double value, FieldFormat format);

// ---- Files, reports and the command line -----------------------------------------------

// printf's "%.<decimals>f"; infinities as "inf" and "-inf", an undefined value as "nan"
// whatever its sign bit.
std::string formatFixed(double value, int decimals);

// A mass given in kilograms as a datasheet writes it, in grams: "23.600 g" for 0.0236, 3.
std::string formatGrams(double kilograms, int decimals);

// printf's "%.9g" of the value (so a float reads back bit for bit); infinities and undefined
// values as formatFixed writes them.
std::string formatG9(double value);

// The shortest text that reads back as the same double, or float.
std::string formatExact(double value);
std::string formatExact(float value);

// printf's "%.<digits>g" of a finite value (digits 1 to 17); infinities and undefined values
// as formatFixed writes them.
std::string formatSignificant(double value, int digits);

// A count (bytes, cells) in plain digits, never with an exponent.
std::string formatCount(std::uintmax_t value);

// `text` right-aligned in at least `width` characters.
std::string padLeft(std::string text, std::size_t width);

// The whole of `text` as a 32-bit float ("inf" and "nan" are read too; the range checks
// refuse them later with a clearer message). Empty, trailing characters or a value beyond
// the float range: nullopt. A leading '+' is allowed.
std::optional<float> parseFloat(std::string_view text);

// The whole of `text` as a double, on the same terms as parseFloat (the batch runner's
// frequencies and cell size, the accurate sweep dialog's frequencies).
std::optional<double> parseDouble(std::string_view text);

// The whole of `text` as a 32-bit signed decimal integer, a leading '+' allowed.
std::optional<std::int32_t> parseInt(std::string_view text);

}  // namespace zozava
