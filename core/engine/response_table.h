// The results of a sweep: one entry per finished frequency, eleven parallel columns.
// Written by storeResponse, read by the chart (which may lower the newest impedance to the
// chart's top) and by the front ends' tables and files.
#pragma once

#include <array>
#include <vector>

#include "settings/run_limits.h"

namespace zozava {

inline constexpr int kChannelCount = 9;  // eight microphones and the side-line mean
inline constexpr int kMicrophoneCount = 8;

struct ResponseTable {
  std::vector<float> frequency = std::vector<float>(kResponseCapacity, 0.0f);
  std::array<std::vector<float>, kChannelCount> levelDb = makeColumns();
  std::vector<float> impedance = std::vector<float>(kResponseCapacity, 0.0f);

  int capacity() const { return static_cast<int>(frequency.size()); }

 private:
  static std::array<std::vector<float>, kChannelCount> makeColumns() {
    std::array<std::vector<float>, kChannelCount> c;
    for (auto& col : c) col.assign(kResponseCapacity, 0.0f);
    return c;
  }
};

// One stored entry, as storeResponse wrote it.
struct ResponseEntry {
  float frequency = 0.0f;
  std::array<float, kChannelCount> levelDb{};
  float impedance = 0.0f;
};

}  // namespace zozava
