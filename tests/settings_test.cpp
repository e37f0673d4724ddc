// Defaults and derived values of the settings record.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "settings/model_settings.h"

namespace zozava {
namespace {

TEST(SettingsTest, DefaultsIncludingStoredSinglePrecisionValues) {
  const ModelSettings s = startupSettings();
  EXPECT_EQ(s.mms, 0.05f);
  EXPECT_EQ(s.cms, 0.6f);  // 600 mm/N, not 0.6 mm/N
  EXPECT_EQ(s.sd, 0.032f);
  EXPECT_EQ(s.bl, 17.0f);
  EXPECT_EQ(s.radialCells, 100);
  EXPECT_EQ(s.axialCells, 79);
  EXPECT_EQ(s.driverRadiusCells, 15);
  EXPECT_EQ(s.sourceRmsVoltage, 2.81f);
  // Stored values that are not the nearest float to the written decimal.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(s.timeStepMs)),
            std::bit_cast<std::uint32_t>(0.0159999989f));
  EXPECT_EQ(s.sweepStepRatio, 1.12246203f);
  EXPECT_FLOAT_EQ(s.sweepStepRatio, static_cast<float>(std::pow(2.0, 1.0 / 6.0)));
  EXPECT_EQ(s.sideAmplitudes[0], 0.5f);
  EXPECT_EQ(s.sideAmplitudes[5], 0.2f);
  for (float v : {static_cast<float>(s.fs), static_cast<float>(s.qms), static_cast<float>(s.qes),
                  static_cast<float>(s.vas), static_cast<float>(s.effectiveQts)}) {
    EXPECT_EQ(v, 0.0f);
  }
}

TEST(SettingsTest, StartupDerivesRecordingTimes) {
  const ModelSettings s = startupSettings();
  EXPECT_EQ(s.switchOnTime, static_cast<float>(1.0 / 340.0));
  EXPECT_EQ(s.switchOffTime, static_cast<float>(20.0 / 340.0));
  EXPECT_NEAR(s.switchOnTime * 1000.0, 2.94, 0.005);  // the dialog shows 2.94 ms
}

TEST(SettingsTest, TimeStepMakesCourantNumberPointThree) {
  ModelSettings s = startupSettings();
  deriveTimeStep(s);
  EXPECT_EQ(s.timeStepMs, static_cast<float>(1000.0 * std::sqrt(0.3) * 0.01f / 340.0));
  EXPECT_NE(s.timeStepMs, 0.016f);
  EXPECT_NEAR(s.courantSquared, 0.3, 1e-7);
  s.cellSize = 0.005f;
  s.soundSpeed = 343.0f;
  deriveTimeStep(s);
  EXPECT_NEAR(s.timeStepMs, 1000.0 * std::sqrt(0.3) * 0.005 / 343.0, 1e-9);
  EXPECT_NEAR(s.courantSquared, 0.3, 1e-7);
  // A new speed of sound does not move the recording window until it is derived again.
  EXPECT_EQ(s.switchOffTime, static_cast<float>(20.0 / 340.0));
}

// A cell size or a speed of sound of 0 gives what the formulas have always given (a step of
// 0 or infinity, a Courant number that is not a number), with no division by zero on the way;
// a recording window over a speed of 0 is infinite.
TEST(SettingsTest, TimeStepWithoutCellSizeOrSpeedIsWhatTheFormulasGive) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float cellSize, soundSpeed, timeStepMs;
  };
  for (const Case c :
       {Case{0.0f, 340.0f, 0.0f}, Case{0.01f, 0.0f, kInf},
        Case{0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}, Case{-0.0f, 340.0f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << c.cellSize << " m, " << c.soundSpeed << " m/s");
    ModelSettings s = startupSettings();
    s.cellSize = c.cellSize;
    s.soundSpeed = c.soundSpeed;
    deriveTimeStep(s);
    if (std::isnan(c.timeStepMs)) {
      EXPECT_TRUE(std::isnan(s.timeStepMs));
    } else {
      EXPECT_EQ(s.timeStepMs, c.timeStepMs);
    }
    EXPECT_TRUE(std::isnan(s.courantSquared));
  }
  ModelSettings s = startupSettings();
  s.soundSpeed = 0.0f;
  deriveRecordingTimes(s);
  EXPECT_EQ(s.switchOffTime, kInf);
}

TEST(SettingsTest, CopiesAreIndependent) {
  ModelSettings a = startupSettings();
  ModelSettings b = a;
  b.mms = 0.1f;
  EXPECT_EQ(a.mms, 0.05f);
  EXPECT_EQ(b.mms, 0.1f);
}

}  // namespace
}  // namespace zozava
