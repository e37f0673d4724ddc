// Guards against a GCC 12 fault at -O2/-O3: its SLP vectorizer merged two successive float
// accumulations of adjacent fields into one double-precision vector add, skipping the
// rounding to float between them. The driver's two impedance sums have exactly this shape.
#include <gtest/gtest.h>

#include <bit>

#include "engine/driver_model.h"

namespace zozava {
namespace {

struct TwoSums {
  float a, b;
};

// Not inlined, so that the optimiser sees the pattern as it stands in the driver step.
[[gnu::noinline]] void accumulateTwice(TwoSums& s, double x) {
  s.a = static_cast<float>(static_cast<double>(s.a) + x * x);
  s.b = static_cast<float>(static_cast<double>(s.b) + x * x);
  s.a = static_cast<float>(static_cast<double>(s.a) + x * x);
  s.b = static_cast<float>(static_cast<double>(s.b) + x * x);
}

TEST(CompilerGuardTest, AdjacentFloatAccumulationsRoundEachTime) {
  TwoSums s{1.0f, 1.0f};
  volatile double x = 2e-4;  // x * x is below half an ulp of 1.0f: each addition rounds away
  accumulateTwice(s, x);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(s.a), std::bit_cast<std::uint32_t>(1.0f));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(s.b), std::bit_cast<std::uint32_t>(1.0f));
}

TEST(CompilerGuardTest, DriverImpedanceSumsRoundEachEvaluation) {
  // The same shape in the real code: sums near 1 and tiny current terms must stay exactly 1.
  ModelSettings settings = startupSettings();
  deriveTimeStep(settings);
  settings.sourceRmsVoltage = 0.0f;
  PressureGrid level(20, 8);
  DriverState d;
  resetDriver(d);
  d.sumVoltageSquared = 1.0f;
  d.sumCurrentSquared = 1.0f;
  // A motion whose coil current squares to about 4.5e-8 per evaluation: each term alone is
  // below half an ulp of 1.0f, two merged terms are above it.
  d.displacement = 2e-9f;
  stepDriver(d, settings, level, DriverCoupling{4, 15}, 0.0f, 0.0f);
  EXPECT_EQ(d.sumCurrentSquared, 1.0f);
  EXPECT_EQ(d.sumVoltageSquared, 1.0f);
}

}  // namespace
}  // namespace zozava
