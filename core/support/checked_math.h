// Conversions from floating point to integers that cannot overflow: a float's integer part
// is undefined behaviour in C++ once it leaves the integer's range, and absurd settings (a
// recording window of 1e30 s, an infinite cell count) must give an absurd but defined count.
// Used by the run's step estimates, the accuracy mode's step counts and the dialogs' counts.
//
// And a quotient that is what IEEE 754 makes of a / b, "inf" and "nan" included, without a
// division by zero: the driver and grid dialogs evaluate their formulas for whatever number
// is typed, a typed 0 makes a divisor 0 and the dialog then shows "inf" or "nan", as it
// always has; the run's checks refuse such settings before the first step.
#pragma once

#include <cmath>
#include <limits>

namespace zozava {

// The integer part of `v` (towards zero), held to [low, high]; not a number gives 0 (or the
// bound nearest to 0 when 0 lies outside them).
constexpr long long clampedIntegerPart(double v, long long low, long long high) {
  if (v != v) return low > 0 ? low : (high < 0 ? high : 0);  // not a number
  if (v <= static_cast<double>(low)) return low;
  if (v >= static_cast<double>(high)) return high;
  return static_cast<long long>(v);
}

// a / b; for b == 0: not a number when a is 0 or not a number, else infinity with the sign
// of a times the sign of b (the sign of a zero counts, as in the division).
constexpr double quotient(double a, double b) {
  if (b != 0.0) return a / b;
  if (a != a || a == 0.0) return std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  return std::signbit(a) == std::signbit(b) ? kInf : -kInf;
}

}  // namespace zozava
