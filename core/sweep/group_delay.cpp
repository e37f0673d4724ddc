#include "sweep/group_delay.h"

#include <algorithm>
#include <numbers>

namespace zozava {

std::vector<double> groupDelayFromPhase(const std::vector<double>& frequency,
                                        const std::vector<double>& phaseDeg) {
  constexpr double kPi = std::numbers::pi;
  const std::size_t n = std::min(frequency.size(), phaseDeg.size());
  if (n < 2) return {};
  std::vector<double> phase(n);
  for (std::size_t i = 0; i < n; ++i) {
    phase[i] = phaseDeg[i] * kPi / 180.0;
    if (i > 0) {
      while (phase[i] - phase[i - 1] > kPi) phase[i] -= 2.0 * kPi;
      while (phase[i] - phase[i - 1] < -kPi) phase[i] += 2.0 * kPi;
    }
  }
  std::vector<double> delayMs(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t lo = i == 0 ? 0 : i - 1;
    const std::size_t hi = i + 1 == n ? i : i + 1;
    const double dw = 2.0 * kPi * (frequency[hi] - frequency[lo]);
    delayMs[i] = -(phase[hi] - phase[lo]) / dw * 1000.0;
  }
  return delayMs;
}

}  // namespace zozava
