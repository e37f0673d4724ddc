// Float-to-integer conversions that stay defined for any value a setting can hold.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/checked_math.h"

namespace zozava {
namespace {

TEST(CheckedMathTest, IntegerPartIsHeldToItsBounds) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    long long low, high, expected;
  };
  for (const Case c : {Case{2.7, 0, 10, 2}, Case{-2.7, -10, 10, -2}, Case{1e30, 0, 100, 100},
                       Case{-1e30, 0, 100, 0}, Case{kInf, -5, 5, 5}, Case{-kInf, -5, 5, -5},
                       Case{std::nan(""), -5, 5, 0}, Case{std::nan(""), 3, 9, 3},
                       Case{std::nan(""), -9, -3, -3}, Case{9.0, 0, 9, 9}}) {
    EXPECT_EQ(clampedIntegerPart(c.value, c.low, c.high), c.expected) << c.value;
  }
}

// The quotient equals the division wherever the divisor is not zero, and is what the
// division would give for a zero divisor of either sign.
TEST(CheckedMathTest, QuotientIsTheDivisionAndItsLimitsAtZero) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double a, b, expected;
  };
  for (const Case c : {Case{1.0, 3.0, 1.0 / 3.0}, Case{-7.5, 2.5, -3.0}, Case{1e-300, 1e300, 0.0},
                       Case{2.0, 0.0, kInf}, Case{-2.0, 0.0, -kInf}, Case{2.0, -0.0, -kInf},
                       Case{-2.0, -0.0, kInf}, Case{kInf, 0.0, kInf}, Case{1e-320, 0.0, kInf}}) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    const double q = quotient(c.a, c.b);
    EXPECT_EQ(q, c.expected);
    EXPECT_EQ(std::signbit(q), std::signbit(c.expected));
  }
  for (const Case c : {Case{0.0, 0.0, 0}, Case{-0.0, 0.0, 0}, Case{std::nan(""), 0.0, 0},
                       Case{std::nan(""), 2.0, 0}, Case{1.0, std::nan(""), 0}}) {
    EXPECT_TRUE(std::isnan(quotient(c.a, c.b))) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace zozava
