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

}  // namespace
}  // namespace zozava
