// The driver step: first step, sign conventions, the force law and the impedance sums.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/driver_model.h"

namespace zozava {
namespace {

struct DriverBench {
  ModelSettings s = startupSettings();
  PressureGrid level{20, 12};
  DriverState d;
  DriverCoupling coupling{6, 15};  // faces at rows 6 and 4
  DriverBench() { deriveTimeStep(s); }
  double dt() const { return s.timeStepMs * 0.001; }
  float step(float omega, float t) { return stepDriver(d, s, level, coupling, omega, t); }
};

TEST(DriverModelTest, FirstStepOfAFrequencyIsAtRest) {
  DriverBench b;
  resetDriver(b.d);
  EXPECT_EQ(b.step(6.283185f * 100, 0.0f), 0.0f);
  EXPECT_EQ(b.d.displacement, 0.0f);
  EXPECT_EQ(b.d.coilCurrent, 0.0f);
  EXPECT_EQ(b.d.sumVoltageSquared, 0.0f);
  EXPECT_EQ(b.d.sumCurrentSquared, 0.0f);
}

TEST(DriverModelTest, ForceLaw) {
  DriverState d;
  // i = (u - BL v) / (Re + Rg); F = BL i - x / Cms - Rms v - Sd (pAbove - pBelow).
  const float f =
      DriverForceFunction(d, 2.0f, 0.5f, 3.0f, 1.0f, 0.25f, 0.1f, 1.0f, 0.05f, 10.0f, 3.0f, 1.0f);
  const double i = (10.0 - 2.0 * 1.0) / 4.0;
  EXPECT_EQ(d.coilCurrent, static_cast<float>(i));
  EXPECT_EQ(f, static_cast<float>(2.0 * i - 0.1 / 0.05f - 0.25 - 0.5 * 2.0));
}

TEST(DriverModelTest, SourceVoltageFirstGoesNegativeAndPushesTheDiaphragmDown) {
  DriverBench b;
  resetDriver(b.d);
  const float omega = static_cast<float>(100.0 * 6.283185);
  b.step(omega, 0.0f);
  const float t1 = static_cast<float>(b.dt());
  const float jump = b.step(omega, t1);
  // u < 0 drives a negative current, a downward force and a downward acceleration; the jump
  // (minus the acceleration) is positive.
  const double u = std::sin(static_cast<double>(omega) * t1) * 2.81f * -1.41;
  ASSERT_LT(u, 0.0);
  EXPECT_LT(b.d.coilCurrent, 0.0f);
  EXPECT_LT(b.d.displacement, 0.0f);
  EXPECT_GT(jump, 0.0f);
  // With Rg = 0 the terminal voltage is u: the sum holds two terms of u^2 (the first step's
  // are zero), rounded to float after each addition.
  const float u1 = static_cast<float>(u);
  const float once = static_cast<float>(static_cast<double>(u1) * u1);
  EXPECT_EQ(b.d.sumVoltageSquared,
            static_cast<float>(static_cast<double>(once) + static_cast<double>(u1) * u1));
}

TEST(DriverModelTest, HigherPressureAbovePushesDown) {
  DriverBench b;
  resetDriver(b.d);
  b.s.sourceRmsVoltage = 0.0f;
  for (int j = 0; j <= 15; ++j) b.level.at(j, 6) = 10.0f;  // above the driver
  const float jump = b.step(0.0f, 0.0f);
  EXPECT_LT(b.d.displacement, 0.0f);
  EXPECT_GT(jump, 0.0f);  // downward acceleration
}

TEST(DriverModelTest, FacePressureIsTheAreaWeightedMean) {
  // A uniform face pressure P gives a force of exactly -Sd P: the weights j sum to W, and
  // the axis cell has weight 0 whatever it holds.
  DriverBench b;
  resetDriver(b.d);
  b.s.sourceRmsVoltage = 0.0f;
  b.s.rms = 0.0f;  // no velocity terms: both force evaluations are -Sd (pAbove - pBelow)
  b.s.bl = 0.0f;
  for (int j = 1; j <= 15; ++j) b.level.at(j, 4) = 4.0f;  // below the driver
  b.level.at(0, 4) = 1000.0f;
  b.level.at(16, 4) = 1000.0f;  // beyond R: not part of the disc
  b.step(0.0f, 0.0f);
  const double f1 = -static_cast<double>(b.s.sd) * (0.0 - 4.0);
  const double dt = b.dt();
  const float expected =
      static_cast<float>(2.0 * 0 - 0 + dt * dt / b.s.mms * static_cast<float>(f1));
  EXPECT_EQ(b.d.displacement, expected);
}

}  // namespace
}  // namespace zozava
