// The last guard on a sweep's numbers: which values of a row count as broken, and the setting
// it names for the values that typically break a run.
#include "sweep/result_guard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zozava {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::nan("");

// Each case starts from a sound row and spoils one value. The two quantities differ on minus
// infinity: as a level it is the logarithm of silence and passes, as an impedance it is broken.
TEST(ResultGuardTest, ANanOrPlusInfinityLevelAndANonFiniteImpedanceAreBroken) {
  struct Case {
    const char* name;
    double level3;
    double impedance;
    const char* quantity;  // nullptr: the row passes
  };
  const Case cases[] = {
      {"finite", 80.0, 10.0, nullptr},
      {"no sound within the window", -kInf, 10.0, nullptr},
      {"level not a number", kNan, 10.0, "level L3"},
      {"level infinite", kInf, 10.0, "level L3"},
      {"impedance not a number", 80.0, kNan, "impedance"},
      {"impedance infinite", 80.0, kInf, "impedance"},
      {"impedance minus infinite", 80.0, -kInf, "impedance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SweepRow row;
    row.frequency = 640.0;
    // Nine equal, finite levels, so a result that names L3 must come from index 3, counted from
    // zero.
    row.levelDb.assign(9, 75.0);
    row.levelDb[3] = c.level3;
    row.impedance = c.impedance;
    const std::optional<BrokenResult> broken = brokenResult(row);
    ASSERT_EQ(broken.has_value(), c.quantity != nullptr);
    if (broken) {
      EXPECT_EQ(broken->quantity, c.quantity);
      EXPECT_EQ(broken->frequency, 640.0);
    }
  }
}

// Each case but the drawn widths changes one value of the start record. The numbers can be
// followed: with bl = 2000, re = 10 and rms = 1.3 the damping is 2000^2 / 10 + 1.3 = 400001.3, and
// a disc of 15 cells of 0.01 m has the area pi x 0.15^2 = 0.0706858 m^2.
TEST(ResultGuardTest, NamesTheSettingThatTypicallyBreaksARun) {
  struct Case {
    const char* name;
    void (*change)(ModelSettings&);
    // A zero-based column: 4 means a drawn driver 5 cells wide, and 15 means 16 cells, wide enough
    // for the disc of 15. Empty means there is no drawn width to compare.
    std::optional<int> drawnLastColumn;
    const char* expected;
  };
  const Case cases[] = {
      {"defaults", [](ModelSettings&) {}, std::nullopt, "the driver's values (mms, cms"},
      {"drawn driver as wide as the disc", [](ModelSettings&) {}, 15, "the driver's values"},
      {"disc wider than the drawn driver", [](ModelSettings&) {}, 4,
       "driverRadiusCells (the disc of 15 cells is wider than the drawn driver, 5 cells)"},
      {"cone too light for its spring", [](ModelSettings& s) { s.mms = 1e-30f; }, std::nullopt,
       "mms or cms (the cone's resonance, "},
      {"cone too light for its damping", [](ModelSettings& s) { s.bl = 2000.0f; }, std::nullopt,
       "mms, bl or rms (a cone of 0.0500000007 kg is too light for its damping of 400001.3"},
      {"area too large for the cone", [](ModelSettings& s) { s.sd = 2.0f; }, std::nullopt,
       "sd, mms or airDensity (the air's load on 2 m^2"},
      {"area far from the disc's", [](ModelSettings& s) { s.sd = 1e-6f; }, std::nullopt,
       "sd (9.99999997e-07 m^2 on a disc of 0.0706858"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelSettings s = startupSettings();
    c.change(s);
    const std::string named = likelySetting(s, c.drawnLastColumn);
    EXPECT_NE(named.find(c.expected), std::string::npos) << named;
  }
  // The refusal says where and what before the setting.
  const Refusal refusal = brokenResultRefusal({640.0, "level L3", kInf}, startupSettings(), 4);
  EXPECT_EQ(refusal.caption, "Error");
  // rfind from position 0 can match only at the start, so this pins the order of the message and
  // leaves its tail open.
  EXPECT_EQ(refusal.text.rfind("At 640 Hz the level L3 is inf: the run's numbers broke down. The "
                               "setting most likely to blame: driverRadiusCells",
                               0),
            0u)
      << refusal.text;
}

}  // namespace
}  // namespace zozava
