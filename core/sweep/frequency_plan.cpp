#include "sweep/frequency_plan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "sweep/response_table.h"

namespace zozava {

std::vector<float> sweepFrequencies(float ratio, float start, float end) {
  std::vector<float> list;
  float f = start;
  while (true) {
    list.push_back(f);
    const double product = static_cast<double>(f) * ratio;
    if (!(product <= end) || list.size() > static_cast<std::size_t>(kResponseCapacity)) break;
    f = static_cast<float>(product);
  }
  return list;
}

std::vector<double> planFrequencies(const FrequencyRequest& r, float sweepStepRatio) {
  // A bound on the points an octave plan may make, so that a silly range cannot loop for
  // ever or fill the memory; the run refuses frequencies its grid cannot carry anyway.
  constexpr int kMaxPlannedPoints = 100000;
  std::vector<double> list;
  if (!r.explicitHz.empty()) {
    list = r.explicitHz;
  } else if (r.pointsPerOctave <= 0) {
    for (float f : sweepFrequencies(sweepStepRatio, kSweepStartHz, kSweepEndHz)) {
      if (f >= r.fromHz * (1.0 - 1e-9) && f <= r.toHz * (1.0 + 1e-9)) list.push_back(f);
    }
  } else if (r.fromHz > 0.0 && r.toHz >= r.fromHz) {
    for (int n = 0;; ++n) {
      const double f = r.fromHz * std::exp2(static_cast<double>(n) / r.pointsPerOctave);
      if (f > r.toHz * (1.0 + 1e-9) || n > kMaxPlannedPoints) break;
      list.push_back(f);
    }
  }
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

std::vector<double> asPlan(const std::vector<float>& frequencies) {
  return {frequencies.begin(), frequencies.end()};
}

}  // namespace zozava
