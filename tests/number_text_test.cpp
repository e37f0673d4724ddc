// Numbers as text and back: the dialogs' field reading and fixed-point formats, the fixed,
// nine-digit and shortest texts of the files and the command line, and the whole-text parsing
// of the command line, all as printf and strtod would do them in the C locale.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "support/number_text.h"

namespace zozava {
namespace {

// Compares the number formatting and parsing functions with the C library's printf or with fixed
// expected values. There are two families of readers: readFieldNumber takes the longest decimal
// number at the start of a text and falls back to 0, while the parse functions return no value
// unless the whole text is a number in range. The writers are checked against live printf output
// for finite values and by reading the text back to the same bits. Only the locale test changes
// process-wide state, and it puts the C locale back before it checks anything.
std::string printfText(const char* format, double v) {
  // snprintf would cut a longer text silently. The longest one used here, the largest negative
  // double with four decimals, takes 1 + 309 + 1 + 4 = 315 characters.
  char text[512];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// ---- Reading a field -------------------------------------------------------------------

struct ReadCase {
  const char* text;
  double expected;
};

// Reading stops at the first character that cannot continue the number. An exponent without digits
// is dropped whole, so "2e+" is 2, and "0x10" ends at the x, where strtod would read 16. Overflow
// gives infinity, but a zero mantissa stays 0 whatever its exponent.
TEST(FieldReading, LeadingDecimalNumber) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<ReadCase> cases = {
      {"12abc", 12.0},
      {"abc", 0.0},
      {"", 0.0},
      {" 3.5", 3.5},
      {"\t\n\r\v\f 7", 7.0},
      {"1e3", 1000.0},
      {"1E-2", 0.01},
      {"2e", 2.0},
      {"2e+", 2.0},
      {"2ex5", 2.0},
      {"-4.25x", -4.25},
      {"+.5", 0.5},
      {"5.", 5.0},
      {".", 0.0},
      {"-", 0.0},
      {"+-3", 0.0},
      {"- 3", 0.0},
      {"1,5", 1.0},
      {"0x10", 0.0},
      {"inf", 0.0},
      {"nan", 0.0},
      {"12 34", 12.0},
      {"1.2.3", 1.2},
      {"0.05", 0.05},
      {"1e999", inf},
      {"-1e999", -inf},
      {"1e-999", 0.0},
      {"0.000e99999", 0.0},
      {"\xc2\xa0"
       "3",
       0.0},  // a no-break space is not a blank
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(readFieldNumber(c.text), c.expected) << "text: \"" << c.text << "\"";
  }
  // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign needs its own check.
  EXPECT_TRUE(std::signbit(readFieldNumber("-0")));
}

TEST(FieldReading, OnlyTheFirst79CharactersCount) {
  // The 1 is character 79 and still counts; the 2 is character 80 and is lost.
  EXPECT_EQ(readFieldNumber(std::string(78, ' ') + "12"), 1.0);
  EXPECT_EQ(readFieldNumber(std::string(79, ' ') + "5"), 0.0);
  EXPECT_EQ(readFieldNumber("1" + std::string(78, '0') + "9"), 1e78);
  // "2.5" and 76 zeros fill the 79 characters, so the exponent behind them is never seen.
  EXPECT_EQ(readFieldNumber("2.5" + std::string(76, '0') + "1e5"), 2.5);
}

// ---- Writing a field -------------------------------------------------------------------

TEST(FieldFormatting, AsPrintfInTheCLocale) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Chosen for rounding and width: 0.125 and 0.375 are exact ties at two decimals, 2.675 has no
  // exact binary form, and 9.99999 carries to "10.0000" at four decimals, one character wider than
  // the field.
  const std::vector<double> values = {
      0.0,  -0.0, 0.05f, 0.6f * 1000.0, 0.125,   0.375,   2.675, 0.0125f, 1.0 / 340.0, 89491.05,
      -1.5, 1e20, 1e-7,  123456.789,    0.99995, 9.99999, inf,   -inf,    nan,         -nan};
  const std::vector<FieldFormat> formats = {kFormat6_4, kFormat5_3, kFormat4_2, {10, 1}};
  for (const FieldFormat f : formats) {
    char printfFormat[16];
    // {10, 1} becomes "%10.1f"; the doubled percent sign gives the literal one.
    std::snprintf(printfFormat, sizeof printfFormat, "%%%d.%df", f.width, f.decimals);
    for (const double v : values) {
      char expected[512];
      std::snprintf(expected, sizeof expected, printfFormat, v);
      EXPECT_EQ(formatField(v, f), expected) << printfFormat << " of " << v;
    }
  }
}

TEST(FieldFormatting, WidthPadsOnTheLeft) {
  EXPECT_EQ(formatField(1.5, kFormat6_4), "1.5000");
  EXPECT_EQ(formatField(1.5, {8, 4}), "  1.5000");
  EXPECT_EQ(formatField(std::numeric_limits<double>::infinity(), kFormat6_4), "   inf");
  EXPECT_EQ(formatField(0.0125f, kFormat5_3), "0.013");
}

// A German locale, where the C library writes and reads "0,05", must not change the fields.
TEST(FieldFormatting, IndependentOfTheLocale) {
  // Copied into a string, because a later setlocale call may overwrite the text the pointer leads
  // to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  bool german = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "de_DE@euro"}) {
    // Finding the name is not enough: the test proves something only if the decimal point really
    // is a comma.
    if (std::setlocale(LC_ALL, name) != nullptr && std::localeconv()->decimal_point[0] == ',') {
      german = true;
      try {
        // The C++ library may not know a name the C library accepts, and then throws. The C locale
        // is already German, so the test goes on without the C++ one.
        std::locale::global(std::locale(name));
      } catch (const std::runtime_error&) {
      }
      break;
    }
  }
  if (!german) {
    // The loop may have switched to a locale without a comma, and GTEST_SKIP leaves the test at
    // once, so the restore comes first.
    std::setlocale(LC_ALL, saved.c_str());
    GTEST_SKIP() << "no German locale installed";
  }
  const double read = readFieldNumber("0.05");
  const double readComma = readFieldNumber("0,05");
  const std::string written = formatField(0.05f, kFormat6_4);
  const std::string written2 = formatField(2.5, kFormat4_2);
  std::locale::global(std::locale::classic());
  // Must follow the line above: making the classic locale global also sets the C library's locale
  // to "C", which would undo this restore.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(read, 0.05);
  EXPECT_EQ(readComma, 0.0);
  EXPECT_EQ(written, "0.0500");
  EXPECT_EQ(written2, "2.50");
}

// ---- Files and reports -----------------------------------------------------------------

// One formatFixed for the exports, the reports and the batch runner's table and progress line:
// printf's digits for every finite value, however large, and unsigned "nan".
TEST(FixedText, AsPrintfForFiniteValuesAndPlainTextOtherwise) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double v : {0.0, -0.0, 2.675, 999.99995, -1000.0, 1e-7, 3.4028234663852886e38, 1e300,
                         -std::numeric_limits<double>::max()}) {
    for (const int decimals : {0, 1, 3, 4}) {
      char printfFormat[16];
      std::snprintf(printfFormat, sizeof printfFormat, "%%.%df", decimals);
      EXPECT_EQ(formatFixed(v, decimals), printfText(printfFormat, v)) << printfFormat << v;
    }
  }
  struct Case {
    double value;
    const char* text;
  };
  // printf cannot be the reference here, since it may print the sign of a NaN.
  const std::vector<Case> cases = {{inf, "inf"}, {-inf, "-inf"}, {nan, "nan"}, {-nan, "nan"}};
  for (const Case& c : cases) {
    EXPECT_EQ(formatFixed(c.value, 4), c.text);
    EXPECT_EQ(formatG9(c.value), c.text);
  }
}

TEST(ShortestText, ReadsBackBitForBit) {
  std::mt19937 random(2024);
  for (int i = 0; i < 2000; ++i) {
    const double d = std::bit_cast<double>((std::uint64_t{random()} << 32) | random());
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    // Random bits cover subnormals and extreme exponents too, but also infinities and NaNs, which
    // are left out of the bit comparison.
    if (std::isfinite(d)) {
      const std::string text = formatExact(d);
      double back = 0.0;
      std::from_chars(text.data(), text.data() + text.size(), back);
      // Bits are compared because == would let a lost minus sign on zero pass.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(d)) << text;
    }
    if (std::isfinite(f)) {
      const std::string text = formatExact(f);
      float back = 0.0f;
      std::from_chars(text.data(), text.data() + text.size(), back);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(f)) << text;
    }
  }
  // An undefined value is spelled one way in every file, whatever its sign bit.
  EXPECT_EQ(formatExact(-std::nan("")), "nan");
  EXPECT_EQ(formatExact(-std::nanf("")), "nan");
  EXPECT_EQ(formatExact(-INFINITY), "-inf");
  EXPECT_EQ(formatExact(0.1), "0.1");
  // The float version looks for the shortest text that gives back the float. Widened to double
  // first, 0.1f would come out as 0.10000000149011612.
  EXPECT_EQ(formatExact(0.1f), "0.1");
  EXPECT_EQ(formatExact(2.81f), "2.81");
  EXPECT_EQ(formatExact(-std::numeric_limits<float>::infinity()), "-inf");
}

TEST(ShortestText, PadLeftAlignsOnTheRightAndNeverCuts) {
  EXPECT_EQ(padLeft("1.5", 6), "   1.5");
  EXPECT_EQ(padLeft("123456", 6), "123456");
  EXPECT_EQ(padLeft("1234567", 6), "1234567");
  EXPECT_EQ(padLeft("", 2), "  ");
}

// ---- The command line ------------------------------------------------------------------

TEST(CommandLineNumbers, FormatsAsPrintfInTheCLocale) {
  // The process never sets a locale, so printf here is the C locale's.
  std::vector<float> values = {0.0f,   -0.0f,         1.0f,         10.0f,
                               0.1f,   1.12246203f,   6.19493198f,  -1000.0f,
                               1e-40f, 3.4028235e38f, 123456789.0f, 1e-5f};
  std::mt19937 random(12345);
  for (int i = 0; i < 2000; ++i) {
    const auto bits = static_cast<std::uint32_t>(random());
    const float f = std::bit_cast<float>(bits);
    if (std::isfinite(f)) values.push_back(f);
  }
  for (float v : values) {
    // The %g form drops trailing zeros and turns to an exponent for small values: 10 gives "10",
    // 1e-5f gives "9.99999975e-06".
    EXPECT_EQ(formatG9(v), printfText("%.9g", v)) << v;
    EXPECT_EQ(formatFixed(v, 2), printfText("%.2f", v)) << v;
    // Nine significant digits give every float back bit for bit.
    const std::string text = formatG9(v);
    float back = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(v)) << text;
  }
  EXPECT_EQ(formatG9(-std::numeric_limits<float>::infinity()), "-inf");
  EXPECT_EQ(formatG9(std::numeric_limits<float>::infinity()), "inf");
  EXPECT_EQ(formatG9(std::numeric_limits<float>::quiet_NaN()), "nan");
  EXPECT_EQ(formatFixed(-std::numeric_limits<double>::infinity(), 2), "-inf");
}

// Unlike field reading, blanks and trailing characters make the whole text fail. A leading plus is
// accepted, but not alone.
TEST(CommandLineNumbers, ParsesWholeTextsOnly) {
  EXPECT_EQ(parseFloat("0.02"), 0.02f);
  EXPECT_EQ(parseFloat("+2e-3"), 0.002f);
  EXPECT_EQ(parseFloat("-1.5"), -1.5f);
  EXPECT_EQ(parseInt("400"), 400);
  EXPECT_EQ(parseInt("-7"), -7);
  // 1e40 is well formed but beyond the float range; parseDouble below accepts it and refuses 1e400
  // instead.
  for (const char* bad : {"", "+", "0,02", "1.5x", " 1", "1 ", "1e40", "0x10"}) {
    EXPECT_FALSE(parseFloat(bad).has_value()) << bad;
  }
  // 2147483648 is one more than a 32-bit int holds, and is refused rather than wrapped or clamped.
  for (const char* bad : {"", "4.0", "1e3", "2147483648", "12a"}) {
    EXPECT_FALSE(parseInt(bad).has_value()) << bad;
  }
  // A double keeps what a float cannot hold: the frequency typed is the frequency run.
  EXPECT_EQ(parseDouble("30.1"), 30.1);
  // The nearest float to 30.1 is about 30.1000004, and widening it does not bring the lost digits
  // back.
  EXPECT_NE(static_cast<double>(*parseFloat("30.1")), 30.1);
  EXPECT_EQ(parseDouble("+1e40"), 1e40);
  for (const char* bad : {"", "+", "0,02", "1.5x", " 1", "1 ", "1e400", "0x10"}) {
    EXPECT_FALSE(parseDouble(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace zozava
