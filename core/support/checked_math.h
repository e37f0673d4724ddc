// Conversions from floating point to integers that cannot overflow: a float's integer part
// is undefined behaviour in C++ once it leaves the integer's range, and absurd settings (a
// recording window of 1e30 s, an infinite cell count) must give an absurd but defined count.
// Used by the run's step estimates, the accuracy mode's step counts and the dialogs' counts.
#pragma once

#include <cmath>

namespace zozava {

// The integer part of `v` (towards zero), held to [low, high]; not a number gives 0 (or the
// bound nearest to 0 when 0 lies outside them).
constexpr long long clampedIntegerPart(double v, long long low, long long high) {
  if (v != v) return low > 0 ? low : (high < 0 ? high : 0);  // not a number
  if (v <= static_cast<double>(low)) return low;
  if (v >= static_cast<double>(high)) return high;
  return static_cast<long long>(v);
}

}  // namespace zozava
