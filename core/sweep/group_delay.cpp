#include "sweep/group_delay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "support/checked_math.h"

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;
// Unwrapping goes a turn at a time, as the far field's phases need (the unwrapped phase drifts
// from the wrapped one by the delay times the frequency: a few turns, thousands at the far
// end of a long distance). A jump of more turns than this, which only a table of wild numbers
// holds, takes its remaining whole turns in one step, so that it cannot hold the window up.
constexpr int kMostSteppedTurns = 1 << 16;
// Beyond this many radians a turn is too small a part of the number to take off (a double
// holds some 2^-52 of it), so phases this large are not unwrapped: the delay beside them is
// as large as their difference says.
constexpr double kLargestUnwrappedRadians = 0x1p40;

// phase as close to `before` as whole turns can bring it; the turns one at a time first, so
// that every phase a solver gives comes out as it always has.
double unwrapped(double phase, double before) {
  if (!(std::abs(phase) <= kLargestUnwrappedRadians &&
        std::abs(before) <= kLargestUnwrappedRadians)) {
    return phase;  // not a number, infinite or too large for a turn to show
  }
  int turns = 0;
  while (phase - before > kPi && turns++ < kMostSteppedTurns) phase -= 2.0 * kPi;
  while (phase - before < -kPi && turns++ < kMostSteppedTurns) phase += 2.0 * kPi;
  if (turns > kMostSteppedTurns) phase -= std::round((phase - before) / (2.0 * kPi)) * 2.0 * kPi;
  return phase;
}

}  // namespace

std::vector<double> groupDelayFromPhase(const std::vector<double>& frequency,
                                        const std::vector<double>& phaseDeg) {
  const std::size_t n = std::min(frequency.size(), phaseDeg.size());
  if (n < 2) return {};
  std::vector<double> phase(n);
  for (std::size_t i = 0; i < n; ++i) {
    phase[i] = phaseDeg[i] * kPi / 180.0;
    if (i > 0) phase[i] = unwrapped(phase[i], phase[i - 1]);
  }
  std::vector<double> delayMs(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t lo = i == 0 ? 0 : i - 1;
    const std::size_t hi = i + 1 == n ? i : i + 1;
    const double dw = 2.0 * kPi * (frequency[hi] - frequency[lo]);
    // Two equal frequencies have no delay between them: the quotient is then infinite or not
    // a number, which the charts show as a gap.
    delayMs[i] = -quotient(phase[hi] - phase[lo], dw) * 1000.0;
  }
  return delayMs;
}

}  // namespace zozava
