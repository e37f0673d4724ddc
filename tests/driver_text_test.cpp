// The text driver file: a datasheet's values in its units, the small-signal form turned into
// the moving parts as the lumped model has them, every malformed line refused by its number,
// and the writer's text reading back bit for bit.
#include <gtest/gtest.h>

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
  for (const auto& [name, value] : r.fields) {
    if (name == field) return value;
  }
  return std::nanf("");
}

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
  const std::string common = "sd = 320\nre = 6\nfs = 40\nvas = 100\n";
  const DriverTextRead reference = readDriverText(common + "qms = 5\nqes = 0.4\n", air);
  ASSERT_TRUE(reference) << reference.refusal;
  // 1/Qts = 1/5 + 1/0.4: Qts = 10/27.
  for (const std::string qs : {"qts = 0.37037037037\nqes = 0.4\n", "qms = 5\nqts = 0.37037037037\n",
                               "qts = 0.37\nqms = 5\nqes = 0.4\n"}) {
    SCOPED_TRACE(qs);
    const DriverTextRead r = readDriverText(common + qs, air);
    ASSERT_TRUE(r) << r.refusal;
    for (std::string_view field : {"mms", "cms", "rms", "bl", "qms", "qes"}) {
      EXPECT_NEAR(readValue(r, field) / readValue(reference, field), 1.0, 1e-6) << field;
    }
  }
}

TEST(DriverTextTest, SmallSignalValuesGiveTheLumpedModelsMechanics) {
  // Cms = Vas / (rho c^2 Sd^2), Mms = 1 / ((2 pi fs)^2 Cms), Rms = 2 pi fs Mms / Qms,
  // BL = sqrt(2 pi fs Mms Re / Qes), with the air of the settings.
  ModelSettings air = startupSettings();
  air.airDensity = 1.2f;
  air.soundSpeed = 343.0f;
  const DriverTextRead r =
      readDriverText("sd = 320\nre = 6\nfs = 40\nqms = 5\nqes = 0.4\nvas = 100  # litres\n", air);
  ASSERT_TRUE(r) << r.refusal;
  const double sd = 0.032, vas = 0.1, w = 2.0 * std::numbers::pi * 40.0;
  const double cms = vas / (1.2 * 343.0 * 343.0 * sd * sd);
  const double mms = 1.0 / (w * w * cms);
  const double rms = w * mms / 5.0;
  const double bl = std::sqrt(w * mms * 6.0 / 0.4);
  EXPECT_NEAR(readValue(r, "cms") / cms, 1.0, 1e-6);
  EXPECT_NEAR(readValue(r, "mms") / mms, 1.0, 1e-6);
  EXPECT_NEAR(readValue(r, "rms") / rms, 1.0, 1e-6);
  EXPECT_NEAR(readValue(r, "bl") / bl, 1.0, 1e-6);
  EXPECT_EQ(readValue(r, "fs"), 40.0f);
  EXPECT_EQ(readValue(r, "le"), 0.0f);  // no inductance given: none
  EXPECT_FALSE(gives(r, "sourceResistance"));
}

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
