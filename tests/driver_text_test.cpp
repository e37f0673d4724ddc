// The text driver file: a datasheet's values in its units, the small-signal form turned into
// the moving parts as the lumped model has them, every malformed line refused by its number,
// and the writer's text reading back bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "scratch_path.h"
#include "settings/driver_file.h"
#include "settings/settings_registry.h"

namespace zozava {
namespace {

// The value the read gives to `field`; NaN when it gives none.
float readValue(const DriverTextRead& r, std::string_view field) {
  // Returns the first entry of that name, which suffices because the reader refuses a name given
  // twice.
  for (const auto& [name, value] : r.fields) {
    if (name == field) return value;
  }
  // NaN can mark absence because the reader refuses values that are not finite, so no field it
  // gives can hold one.
  return std::nanf("");
}

// Has to use std::isnan, since NaN compares unequal to everything, itself included.
bool gives(const DriverTextRead& r, std::string_view field) {
  return !std::isnan(readValue(r, field));
}

TEST(DriverTextTest, MechanicalValuesInDatasheetUnits) {
  const std::string text =
      "# An 8-inch woofer\r\n"
      "\r\n"
      "Sd  = 320      # cm^2\r\n"
      "RE=6\r\n"
      "\tmms = 23.6   # g\r\n"
      "cms = 0.6705   # mm/N\r\n"
      "rms = +1.1869\r\n"
      "bl  = -9.435   # wired the other way round\r\n"
      "le  = 0.9\r\n"
      "l2 = 0.35\r\n"
      "r2 = 2.5e0\r\n"
      "rg = 0.2";
  const DriverTextRead r = readDriverText(text, startupSettings());
  ASSERT_TRUE(r) << r.refusal;
  EXPECT_EQ(r.line, 0);
  struct Expected {
    std::string_view field;
    float value;
  };
  for (const Expected& e : {Expected{"sd", static_cast<float>(320 * 1e-4)},
                            {"re", 6.0f},
                            {"mms", static_cast<float>(23.6 * 1e-3)},
                            {"cms", static_cast<float>(0.6705 * 1e-3)},
                            {"rms", 1.1869f},
                            {"bl", -9.435f},
                            {"le", static_cast<float>(0.9 * 1e-3)},
                            {"l2", static_cast<float>(0.35 * 1e-3)},
                            {"r2", 2.5f},
                            {"sourceResistance", 0.2f}}) {
    EXPECT_EQ(readValue(r, e.field), e.value) << e.field;
  }
  EXPECT_FALSE(gives(r, "fs"));
  // The same file saved with a UTF-8 byte-order mark reads the same; one inside the text is
  // still no key.
  const DriverTextRead marked = readDriverText("\xEF\xBB\xBF" + text, startupSettings());
  ASSERT_TRUE(marked) << marked.refusal;
  EXPECT_EQ(readValue(marked, "sd"), readValue(r, "sd"));
  EXPECT_FALSE(readDriverText("sd = 320\n\xEF\xBB\xBFre = 6\n", startupSettings()));
}

// A datasheet's Qts stands for the Q it leaves out; all three are taken when they agree as
// a datasheet's rounded values do.
TEST(DriverTextTest, AnyTwoQualityFactorsGiveTheSameDriver) {
  const ModelSettings air = startupSettings();
  // The lines shared by all variants; each adds its own choice of Q values.
  const std::string common = "sd = 320\nre = 6\nfs = 40\nvas = 100\n";
  const DriverTextRead reference = readDriverText(common + "qms = 5\nqes = 0.4\n", air);
  ASSERT_TRUE(reference) << reference.refusal;
  // 1/Qts = 1/5 + 1/0.4: Qts = 10/27.
  for (const std::string qs : {"qts = 0.37037037037\nqes = 0.4\n", "qms = 5\nqts = 0.37037037037\n",
                               "qts = 0.37\nqms = 5\nqes = 0.4\n"}) {
    SCOPED_TRACE(qs);
    const DriverTextRead r = readDriverText(common + qs, air);
    ASSERT_TRUE(r) << r.refusal;
    // Compared as ratios, because a compliance near 0.0007 and a BL near 9 could not share one
    // absolute tolerance.
    for (std::string_view field : {"mms", "cms", "rms", "bl", "qms", "qes"}) {
      EXPECT_NEAR(readValue(r, field) / readValue(reference, field), 1.0, 1e-6) << field;
    }
  }
}

TEST(DriverTextTest, SmallSignalValuesGiveTheLumpedModelsMechanics) {
  // Cms = Vas / (rho c^2 Sd^2), Mms = 1 / ((2 pi fs)^2 Cms), Rms = 2 pi fs Mms / Qms,
  // BL = sqrt(2 pi fs Mms Re / Qes), with the air of the settings.
  ModelSettings air = startupSettings();
  // The density and sound speed come from the settings passed in. 343 m/s differs from the 340 of
  // the startup settings, so a reader with built-in air would miss the expected values.
  air.airDensity = 1.2f;
  air.soundSpeed = 343.0f;
  const DriverTextRead r =
      readDriverText("sd = 320\nre = 6\nfs = 40\nqms = 5\nqes = 0.4\nvas = 100  # litres\n", air);
  ASSERT_TRUE(r) << r.refusal;
  // The same inputs in SI units: 320 cm^2 is 0.032 m^2 and 100 litres are 0.1 m^3. They give Cms
  // of about 0.692 mm/N, Mms of 22.9 g, Rms of 1.15 kg/s and BL of 9.29 T m.
  const double sd = 0.032, vas = 0.1, w = 2.0 * std::numbers::pi * 40.0;
  const double cms = vas / (1.2 * 343.0 * 343.0 * sd * sd);
  const double mms = 1.0 / (w * w * cms);
  const double rms = w * mms / 5.0;
  const double bl = std::sqrt(w * mms * 6.0 / 0.4);
  EXPECT_NEAR(readValue(r, "cms") / cms, 1.0, 1e-6);
  EXPECT_NEAR(readValue(r, "mms") / mms, 1.0, 1e-6);
  EXPECT_NEAR(readValue(r, "rms") / rms, 1.0, 1e-6);
  EXPECT_NEAR(readValue(r, "bl") / bl, 1.0, 1e-6);
  // Exact, unlike the four above, because the value is taken straight from the file with no
  // arithmetic.
  EXPECT_EQ(readValue(r, "fs"), 40.0f);
  EXPECT_EQ(readValue(r, "le"), 0.0f);  // no inductance given: none
  // The source resistance belongs to the amplifier, so a file without rg does not mention it,
  // whereas a missing inductance is reported as 0.
  EXPECT_FALSE(gives(r, "sourceResistance"));
}

// The text is a std::string and not a char pointer because one case contains a zero byte.
struct RefusedCase {
  std::string text;
  int line;
  std::string refusal;
};

TEST(DriverTextTest, EveryMalformedLineIsRefusedByItsNumber) {
  const std::string needs =
      "a driver needs sd, re and either mms, cms, rms, bl or fs, vas and two of qts, qms, "
      "qes";
  const std::string checks =
      "; beside the small-signal values mms and bl are checks, cms and rms cannot be";
  const std::vector<RefusedCase> cases = {
      {"sd = 320\nre = 6\nspl = 88\n", 3,
       "line 3: unknown name 'spl' (the names are sd, re, then mms, cms, rms, bl or fs, vas, "
       "qts, qms, qes, and le, l2, r2, xmax, pe, rg)"},
      {"sd = 320\n# again\nSD = 300\n", 3, "line 3: sd is given twice (first on line 1)"},
      {"sd = 32O\n", 1, "line 1: '32O' is not a number"},
      {"sd = 1,5\n", 1, "line 1: '1,5' is not a number"},
      {"re = 6 Ohm\n", 1, "line 1: '6 Ohm' is not a number"},
      {"mms =   \n", 1, "line 1: mms has no value"},
      {" = 5\n", 1, "line 1: a name is missing before '='"},
      {"\njust some words\n", 2, "line 2: expected NAME = VALUE, got 'just some words'"},
      {"mms = -3\n", 1,
       "line 1: mms = -3 g: must be greater than 0 (the driver step divides by the moving mass)"},
      {"mms = 1e-60\n", 1,
       "line 1: mms = 1e-60 g: must be greater than 0 (the driver step divides by the moving "
       "mass)"},
      {"le = -1\n", 1,
       "line 1: le = -1 mH: must be at least 0 (a negative inductance or resistance would feed "
       "the coil energy)"},
      {"re = 0\n", 1, "line 1: re = 0 Ohm: must be greater than 0"},
      {"rg = -0.5\n", 1, "line 1: rg = -0.5 Ohm: must be at least 0"},
      {"fs = nan\n", 1, "line 1: fs = nan Hz: must be a finite number"},
      {"bl = inf\n", 1, "line 1: bl = inf T m: must be a finite number"},
      {"mms = 1e300\n", 1, "line 1: mms = 1e300 g does not fit a 32-bit float"},
      {"sd = 320\nre = 6\ncms = 1\nfs = 40\n", 4,
       "line 4: fs cannot go with the moving parts of line 3: " + needs + checks},
      {"vas = 20\nrms = 5\n", 2,
       "line 2: rms cannot go with the small-signal values of line 1: " + needs + checks},
      {"sd = 320\nre = 6\nmms = 20\ncms = 1\n\n# end\n", 6,
       "line 6: the file ends without rms, bl: " + needs},
      {"sd = 320\nfs = 40\nqms = 5\nqes = 0.4\nvas = 100", 5,
       "line 5: the file ends without re: " + needs},
      {"# nothing but a comment\n", 1,
       "line 1: the file ends without sd, re, mms, cms, rms, bl: " + needs},
      {"sd = 320\nre = 6\x01\n", 2,
       "line 2: holds a byte that is not text (0x01); a driver file is exactly 28 bytes (seven "
       "4-byte numbers) or text lines NAME = VALUE"},
      {std::string("sd = 3\0"
                   "20\n",
                   9),
       1,
       "line 1: holds a byte that is not text (0x00); a driver file is exactly 28 bytes (seven "
       "4-byte numbers) or text lines NAME = VALUE"},
      {"sd = 320\nre = 6\nfs = 1e-30\nqms = 5\nqes = 0.4\nvas = 100\n", 6,
       "line 6: the small-signal values give mms = inf: must be a finite number"},
      {"sd = 320\nre = 6\nfs = 40\nqms = 5\nvas = 100\n", 5,
       "line 5: the file ends without two of qts, qms, qes: " + needs},
      {"sd = 320\nre = 6\nfs = 40\nqts = 0.5\nqes = 0.4\nvas = 100\n", 5,
       "line 5: qts = 0.5 must be smaller than qes = 0.4 (1/qts = 1/qms + 1/qes)"},
      {"qts = 0.3\ncms = 20\n", 2,
       "line 2: cms cannot go with the small-signal values of line 1: " + needs + checks},
      {"sd = 320\nre = 6\nfs = 40\nqts = 0.4\nqms = 5\nqes = 0.4\nvas = 100\n", 4,
       "line 4: qts = 0.4 must be smaller than qms = 5 and qes = 0.4 (1/qts = 1/qms + 1/qes)"},
      {"xmax = -1\n", 1,
       "line 1: xmax = -1 mm: must be at least 0 (0 when the datasheet gives none)"},
      {"pe = inf\n", 1, "line 1: pe = inf W: must be a finite number"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.text);
    const DriverTextRead r = readDriverText(c.text, startupSettings());
    EXPECT_FALSE(r);
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(r.refusal, c.refusal);
    EXPECT_TRUE(r.fields.empty());
  }
}

// The same text as a file's lines and as --driver-ts's items: "a = 1\nb = 2\n" and "a=1,b=2".
std::string asList(const std::string& lines) {
  std::string list;
  std::size_t start = 0;
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    std::string line = lines.substr(start, end - start);
    start = end + 1;
    std::erase(line, ' ');
    if (!line.empty()) list += (list.empty() ? "" : ",") + line;
  }
  return list;
}

// A refusal or warning of a file without its "line N: ", as the list says it.
std::string withoutLine(const std::string& text) {
  const std::size_t colon = text.find(": ");
  return text.rfind("line ", 0) == 0 && colon != std::string::npos ? text.substr(colon + 2) : text;
}

// A datasheet over-determines its driver: the Qs, mms and bl beside fs, vas, sd and re. Within
// 2 % they are taken silently, within 20 % with a warning that says which value wins (qms and
// qes over qts, mms over vas, qes over bl), beyond it they are refused naming both values; the
// file and --driver-ts's list read the same. The air of the settings turns vas into a
// compliance, the datasheet's own was most likely the standard air: any mms between the two
// agrees.
TEST(DriverTextTest, OverDeterminedValuesWithinBetweenAndBeyondTheBands) {
  const std::string sheet = "sd = 320\nre = 6\nfs = 40\nqms = 5\nqes = 0.4\nvas = 100\n";
  // With the settings' air vas gives mms = 23.61 g, with the standard air 22.96 g; qes gives
  // bl = 9.435 T m from the first (9.304 from the second), 9.708 T m from mms = 25 g.
  struct Case {
    const char* what;
    std::string lines;                  // after the sheet's six
    std::vector<std::string> warnings;  // in the file's words
    std::string refusal;                // empty: taken
    float mms = 0.0f;                   // when taken and not 0: the mms stored, in kg
    float bl = 0.0f;                    // likewise
  };
  const std::vector<Case> cases = {
      {"three Qs within 2 %", "qts = 0.37\n", {}, ""},
      {"three Qs 2.8 % apart",
       "qts = 0.36\n",
       {"line 7: qts = 0.36 and qms = 5, qes = 0.4 disagree by 2.8 %: 1/qts = 1/qms + 1/qes gives "
        "qts = 0.3704; qms and qes win (a datasheet derives qts from them)"},
       ""},
      {"three Qs 19 % apart",
       "qts = 0.3\n",
       {"line 7: qts = 0.3 and qms = 5, qes = 0.4 disagree by 19 %: 1/qts = 1/qms + 1/qes gives "
        "qts = 0.3704; qms and qes win (a datasheet derives qts from them)"},
       ""},
      {"three Qs 22 % apart",
       "qts = 0.29\n",
       {},
       "line 7: qts = 0.29 and qms = 5, qes = 0.4 disagree by 22 %: 1/qts = 1/qms + 1/qes gives "
       "qts = 0.3704"},
      {"mms as the settings' air gives it", "mms = 23.6\n", {}, "", 0.0236f},
      {"mms as the standard air gives it", "mms = 23\n", {}, "", 0.023f},
      {"mms 5.9 % apart",
       "mms = 25\n",
       {"line 7: mms = 25 g and vas = 100 litres disagree by 5.9 %: with fs = 40 Hz and sd = 320 "
        "cm^2, vas gives mms = 23.61 g; the measured mms wins (a datasheet derives vas from it) "
        "and vas becomes 94.45 litres"},
       "",
       0.025f},
      {"mms 15 % below",
       "mms = 19.5\n",
       {"line 7: mms = 19.5 g and vas = 100 litres disagree by 15 %: with fs = 40 Hz and sd = 320 "
        "cm^2, vas gives mms = 22.96 g; the measured mms wins (a datasheet derives vas from it) "
        "and vas becomes 121.1 litres"},
       "",
       0.0195f},
      {"mms 69 % apart",
       "mms = 40\n",
       {},
       "line 7: mms = 40 g and vas = 100 litres disagree by 69 %: with fs = 40 Hz and sd = 320 "
       "cm^2, vas gives mms = 23.61 g (vas grows with the square of sd: check sd too)"},
      {"mms in kg: refused, and the slip said",
       "mms = 0.0236\n",
       {"line 7: mms = 0.0236 g: did you mean kg? (real drivers have 0.05 to 2000 g)"},
       "line 7: mms = 0.0236 g and vas = 100 litres disagree by 100 %: with fs = 40 Hz and sd = "
       "320 cm^2, vas gives mms = 22.96 g (vas grows with the square of sd: check sd too)"},
      {"bl within 2 %", "bl = 9.4\n", {}, "", 0.0f, 9.435f},
      {"bl of the other polarity", "bl = -9.4\n", {}, "", 0.0f, -9.435f},
      {"bl 5.4 % apart",
       "bl = 8.8\n",
       {"line 7: bl = 8.8 T m and qes = 0.4 disagree by 5.4 %: with fs = 40 Hz, re = 6 Ohm and "
        "the mms of vas, qes gives bl = 9.304 T m (bl^2 = 2 pi fs mms re / qes); the measured "
        "qes wins (a datasheet derives bl from it)"},
       "",
       0.0f,
       9.435f},
      {"bl 46 % apart",
       "bl = 5\n",
       {},
       "line 7: bl = 5 T m and qes = 0.4 disagree by 46 %: with fs = 40 Hz, re = 6 Ohm and the mms "
       "of vas, qes gives bl = 9.304 T m (bl^2 = 2 pi fs mms re / qes)"},
      {"bl judged against the mms given",
       "mms = 25\nbl = 9.7\n",
       {"line 7: mms = 25 g and vas = 100 litres disagree by 5.9 %: with fs = 40 Hz and sd = 320 "
        "cm^2, vas gives mms = 23.61 g; the measured mms wins (a datasheet derives vas from it) "
        "and vas becomes 94.45 litres"},
       "",
       0.025f,
       9.708f},
      {"bl beyond the band of the mms given, after the warning of that mms",
       "mms = 25\nbl = 7.5\n",
       {"line 7: mms = 25 g and vas = 100 litres disagree by 5.9 %: with fs = 40 Hz and sd = 320 "
        "cm^2, vas gives mms = 23.61 g; the measured mms wins (a datasheet derives vas from it) "
        "and vas becomes 94.45 litres"},
       "line 8: bl = 7.5 T m and qes = 0.4 disagree by 23 %: with fs = 40 Hz, re = 6 Ohm and mms "
       "= 25 g, qes gives bl = 9.708 T m (bl^2 = 2 pi fs mms re / qes)"},
  };
  const ModelSettings air = startupSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DriverTextRead file = readDriverText(sheet + c.lines, air);
    const DriverTextRead list = readDriverList(asList(sheet + c.lines), air);
    EXPECT_EQ(file.refusal, c.refusal);
    EXPECT_EQ(list.refusal, withoutLine(c.refusal));
    EXPECT_EQ(file.warnings, c.warnings);
    ASSERT_EQ(list.warnings.size(), c.warnings.size());
    for (std::size_t w = 0; w < c.warnings.size(); ++w) {
      EXPECT_EQ(list.warnings[w], withoutLine(c.warnings[w]));
    }
    if (!c.refusal.empty()) {
      EXPECT_TRUE(file.fields.empty());
      continue;
    }
    EXPECT_EQ(file.fields, list.fields);
    if (c.mms != 0.0f) {
      EXPECT_EQ(readValue(file, "mms"), c.mms);  // the winner, as given
    }
    if (c.bl != 0.0f) {
      EXPECT_NEAR(readValue(file, "bl") / c.bl, 1.0, 1e-4);
    }
    // Whatever won, the driver is one: fs = 1 / (2 pi sqrt(mms cms)) as given.
    const double fs = 1.0 / (2.0 * std::numbers::pi *
                             std::sqrt(double{readValue(file, "mms")} * readValue(file, "cms")));
    EXPECT_NEAR(fs, 40.0, 1e-3);
  }
}

// A value no real driver has is taken, with a warning that names the likely unit slip, or
// the range when no other unit makes it one; the list says the same without the line.
TEST(DriverTextTest, UnitSlipsAreWarnedOfAndTaken) {
  struct Case {
    std::string slip;  // in place of the sheet's line of its name (qts: of qms), or after it
    std::string warning;
  };
  const std::vector<Case> cases = {
      {"sd = 0.032", "sd = 0.032 cm^2: did you mean m^2? (real drivers have 1 to 10000 cm^2)"},
      {"sd = 32000", "sd = 32000 cm^2: did you mean mm^2? (real drivers have 1 to 10000 cm^2)"},
      {"re = 6000", "re = 6000 Ohm: did you mean mOhm? (real drivers have 0.2 to 100 Ohm)"},
      {"re = 0.05", "re = 0.05 Ohm is below what real drivers have (0.2 to 100 Ohm)"},
      {"fs = 2", "fs = 2 Hz is below what real drivers have (5 to 20000 Hz)"},
      {"fs = 40000", "fs = 40000 Hz is above what real drivers have (5 to 20000 Hz)"},
      {"vas = 0.0005",
       "vas = 0.0005 litres: did you mean m^3? (real drivers have 0.001 to 10000 "
       "litres)"},
      {"vas = 50000",
       "vas = 50000 litres: did you mean cm^3? (real drivers have 0.001 to 10000 "
       "litres)"},
      {"qms = 500", "qms = 500 is above what real drivers have (0.3 to 100)"},
      {"qes = 0.01", "qes = 0.01 is below what real drivers have (0.05 to 20)"},
      {"qts = 0.02", "qts = 0.02 is below what real drivers have (0.05 to 3)"},
      {"mms = 0.0236", "mms = 0.0236 g: did you mean kg? (real drivers have 0.05 to 2000 g)"},
      {"mms = 23600", "mms = 23600 g: did you mean mg? (real drivers have 0.05 to 2000 g)"},
      {"bl = 0.05",
       "bl = 0.05 T m is below what real drivers have (0.1 to 100 T m, of either "
       "sign)"},
      {"bl = -250",
       "bl = -250 T m is above what real drivers have (0.1 to 100 T m, of either "
       "sign)"},
      {"le = 0.0009", "le = 0.0009 mH: did you mean H? (real drivers have 0.01 to 50 mH)"},
      {"le = 900", "le = 900 mH: did you mean uH? (real drivers have 0.01 to 50 mH)"},
      {"l2 = 0.0005", "l2 = 0.0005 mH: did you mean H? (real drivers have 0.01 to 50 mH)"},
      {"r2 = 5000", "r2 = 5000 Ohm: did you mean mOhm? (real drivers have 0.01 to 1000 Ohm)"},
      {"xmax = 0.006", "xmax = 0.006 mm: did you mean m? (real drivers have 0.05 to 60 mm)"},
      {"xmax = 120", "xmax = 120 mm is above what real drivers have (0.05 to 60 mm)"},
      {"pe = 0.05", "pe = 0.05 W is below what real drivers have (0.1 to 10000 W)"},
      {"pe = 50000", "pe = 50000 W is above what real drivers have (0.1 to 10000 W)"},
  };
  // The small-signal values; mms and bl, which would be checked against them, in the moving
  // parts.
  const std::vector<std::string> smallSignal = {"sd = 320", "re = 6",    "fs = 40",
                                                "qms = 5",  "qes = 0.4", "vas = 100"};
  const std::vector<std::string> moving = {"sd = 320",     "re = 6",      "mms = 23.6",
                                           "cms = 0.6705", "rms = 1.187", "bl = 9.435"};
  const ModelSettings air = startupSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slip);
    std::string name = c.slip.substr(0, c.slip.find(' '));
    std::vector<std::string> lines = name == "mms" || name == "bl" ? moving : smallSignal;
    if (name == "qts") name = "qms";  // two Qs all the same
    const auto own = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.rfind(name + " ", 0) == 0;
    });
    const auto at = own == lines.end() ? lines.insert(lines.end(), c.slip) : own;
    *at = c.slip;
    const int slipLine = static_cast<int>(at - lines.begin()) + 1;
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    const DriverTextRead file = readDriverText(text, air);
    ASSERT_TRUE(file) << file.refusal;
    EXPECT_EQ(file.warnings,
              (std::vector<std::string>{"line " + std::to_string(slipLine) + ": " + c.warning}));
    const DriverTextRead list = readDriverList(asList(text), air);
    ASSERT_TRUE(list) << list.refusal;
    EXPECT_EQ(list.warnings, (std::vector<std::string>{c.warning}));
    EXPECT_EQ(file.fields, list.fields);
  }
  // 0 is "none" for the coil and the limits; every real datasheet value is silent.
  const DriverTextRead none = readDriverText(
      "sd = 320\nre = 6\nfs = 40\nqms = 5\nqes = 0.4\nvas = 100\nle = 0\nxmax = 0\npe = 0\n", air);
  ASSERT_TRUE(none) << none.refusal;
  EXPECT_TRUE(none.warnings.empty());
}

// Values no driver can have are refused in both forms, each naming the value: 0 or less where
// the model divides by it or takes a root of it, not a number, a Qts not below the others,
// the moving parts cms and rms beside the small-signal values.
TEST(DriverTextTest, ImpossibleValuesAreRefusedInBothForms) {
  const std::string needs =
      "a driver needs sd, re and either mms, cms, rms, bl or fs, vas and two of qts, qms, qes";
  struct Case {
    std::string text;
    std::string refusal;  // the file's
  };
  const std::vector<Case> cases = {
      {"sd = 0\n",
       "line 1: sd = 0 cm^2: must be greater than 0 (the air pushes on the cone over "
       "this area)"},
      {"fs = 0\n", "line 1: fs = 0 Hz: must be greater than 0"},
      {"vas = -100\n", "line 1: vas = -100 litres: must be greater than 0"},
      {"qms = 0\n", "line 1: qms = 0: must be greater than 0"},
      {"re = -6\n", "line 1: re = -6 Ohm: must be greater than 0"},
      {"fs = 40\nmms = 0\n",
       "line 2: mms = 0 g: must be greater than 0 (the driver step divides "
       "by the moving mass)"},
      {"bl = nan\n", "line 1: bl = nan T m: must be a finite number"},
      {"pe = -60\n", "line 1: pe = -60 W: must be at least 0 (0 when the datasheet gives none)"},
      {"sd = 320\nre = 6\nfs = 40\nqts = 0.5\nqms = 5\nqes = 0.4\nvas = 100\n",
       "line 4: qts = 0.5 must be smaller than qms = 5 and qes = 0.4 (1/qts = 1/qms + 1/qes)"},
      {"sd = 320\nre = 6\nfs = 40\nqts = 6\nqms = 5\nvas = 100\n",
       "line 5: qts = 6 must be smaller than qms = 5 (1/qts = 1/qms + 1/qes)"},
      {"fs = 40\nrms = 1\n",
       "line 2: rms cannot go with the small-signal values of line 1: " + needs +
           "; beside the small-signal values mms and bl are checks, cms and rms cannot be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DriverTextRead file = readDriverText(c.text, startupSettings());
    EXPECT_EQ(file.refusal, c.refusal);
    const std::string list = asList(c.text);
    const std::optional<std::string> listProblem = driverListProblem(list);
    ASSERT_TRUE(listProblem.has_value());
    std::string expected = withoutLine(c.refusal);
    if (const std::size_t of = expected.find(" of line "); of != std::string::npos) {
      // The list's conflict names no line, and what a list needs instead of a file.
      expected = expected.substr(0, of) +
                 ": a driver needs either mms, cms, rms, bl or fs, vas and two of qts, qms, qes "
                 "(sd and re, left out, as the settings hold them); beside the small-signal "
                 "values mms and bl are checks, cms and rms cannot be";
    }
    EXPECT_EQ(*listProblem, expected);
  }
}

// Three real drivers as their datasheets print them (Sd, Re, fs, the three Qs, Vas, Mms, BL,
// Le, Xmax, Pe): taken without a word, the file and --driver-ts alike, the measured values
// as given and the derived ones within the datasheet's rounding.
TEST(DriverTextTest, RealDatasheetsReadTheSameInBothForms) {
  struct Sheet {
    const char* what;
    std::string text;
    double vas, bl;  // as printed, litres and T m
  };
  const std::vector<Sheet> sheets = {
      {"a 4-inch midwoofer",
       "sd = 53\nre = 3.4\nfs = 68\nqms = 3.9\nqes = 0.52\nqts = 0.46\nvas = 3.1\nmms = 7.03\n"
       "bl = 4.43\nle = 0.32\nxmax = 3.5\npe = 30\n",
       3.1, 4.43},
      {"a 6.5-inch woofer",
       "sd = 133\nre = 5.6\nfs = 42\nqms = 4.8\nqes = 0.41\nqts = 0.38\nvas = 24\nmms = 15\n"
       "bl = 7.35\nle = 0.9\nxmax = 6\npe = 60\n",
       24.0, 7.35},
      {"a 15-inch woofer",
       "sd = 855\nre = 5.3\nfs = 36\nqms = 7.5\nqes = 0.33\nqts = 0.32\nvas = 210\nmms = 96.4\n"
       "bl = 18.7\nle = 1.6\nxmax = 8\npe = 600\n",
       210.0, 18.7},
  };
  const ModelSettings air = startupSettings();
  for (const Sheet& sheet : sheets) {
    SCOPED_TRACE(sheet.what);
    const DriverTextRead file = readDriverText(sheet.text, air);
    ASSERT_TRUE(file) << file.refusal;
    EXPECT_TRUE(file.warnings.empty()) << file.warnings.front();
    const DriverTextRead list = readDriverList(asList(sheet.text), air);
    ASSERT_TRUE(list) << list.refusal;
    EXPECT_TRUE(list.warnings.empty());
    EXPECT_EQ(file.fields, list.fields);
    // The settings' air is not the datasheet's: vas follows mms within a few per cent.
    EXPECT_NEAR(readValue(file, "vas") / sheet.vas, 1.0, 0.04);
    EXPECT_NEAR(readValue(file, "bl") / sheet.bl, 1.0, 0.02);
  }
}

TEST(DriverTextTest, WrittenTextReadsBackBitForBit) {
  ModelSettings plain = startupSettings();
  EXPECT_EQ(driverText(plain),
            "# A driver for ZOZAVA: name = value, in the units of the comments.\n"
            "sd = 320  # cm^2\n"
            "re = 10  # Ohm\n"
            "mms = 50  # g\n"
            "cms = 600  # mm/N\n"
            "rms = 1.3  # kg/s\n"
            "bl = 17  # T m\n"
            "le = 0  # mH\n"
            "l2 = 0  # mH\n"
            "r2 = 0  # Ohm\n"
            "xmax = 0  # mm\n"
            "pe = 0  # W\n"
            "rg = 0  # Ohm\n");
  ModelSettings coil = startupSettings();
  coil.mms = 0.0236071f;
  coil.cms = 0.000670512f;
  coil.sd = 0.0123456f;
  coil.bl = -9.43512f;
  coil.le = 0.000912f;
  coil.l2 = 3.3e-7f;
  coil.r2 = 2.75f;
  coil.sourceResistance = 0.125f;
  coil.xmax = 0.0065f;
  coil.pe = 150.0f;
  ModelSettings extreme = startupSettings();
  extreme.mms = 1e-38f;  // below the smallest normal float
  extreme.cms = 3.0e38f;
  extreme.rms = 0.0f;
  extreme.le = 1e-45f;
  for (const ModelSettings* s : {&plain, &coil, &extreme}) {
    const std::string text = driverText(*s);
    SCOPED_TRACE(text);
    const DriverTextRead r = readDriverText(text, *s);
    ASSERT_TRUE(r) << r.refusal;
    EXPECT_EQ(r.fields.size(), 12u);
    for (const auto& [name, value] : r.fields) {
      const float stored = static_cast<float>(findSettingsField(name)->value(*s));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(stored)) << name;
    }
  }
}

TEST(DriverTextTest, LoadingSetsExactlyWhatTheFileGives) {
  const auto path = testing::scratchPath("text.driver");
  std::ofstream(path) << "sd = 320\nre = 6\nfs = 40\nqms = 5\nqes = 0.4\nvas = 100\nle = 0.9\n";
  ModelSettings s = startupSettings();
  s.sourceResistance = 0.5f;
  s.r2 = 4.0f;  // a coil the new driver does not have
  const DriverFileLoad load = loadDriverFile(path.string(), s);
  ASSERT_TRUE(load) << load.refusal;
  EXPECT_EQ(s.sd, static_cast<float>(320 * 1e-4));
  EXPECT_EQ(s.le, static_cast<float>(0.9e-3));
  EXPECT_EQ(s.r2, 0.0f);
  EXPECT_EQ(s.sourceResistance, 0.5f);  // the amplifier's, not given
  EXPECT_EQ(load.fields,
            (std::vector<std::string_view>{"sd", "re", "mms", "cms", "rms", "bl", "fs", "qms",
                                           "qes", "vas", "le", "l2", "r2", "xmax", "pe"}));
  // A refused text changes nothing.
  std::ofstream(path) << "sd = 100\nre = 4\nmms = 10\ncms = 1\nrms = 1\nbl = 3\nbl = 4\n";
  const ModelSettings before = s;
  const DriverFileLoad refused = loadDriverFile(path.string(), s);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.refusal, path.string() + ": line 7: bl is given twice (first on line 6)");
  for (const SettingsField& f : settingsFields()) EXPECT_EQ(f.value(s), f.value(before)) << f.name;
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace zozava
