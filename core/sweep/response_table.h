// The results of a built-in sweep as the classic window keeps them: one entry per finished
// frequency, eleven parallel columns. Written by storeResponse (and lowered to the chart's top
// by limitImpedanceToChart), read by the chart and by the front ends' tables and files.
#pragma once

#include <array>
#include <vector>

#include "geometry/microphone_layout.h"
#include "settings/run_limits.h"

namespace zozava {

inline constexpr int kChannelCount = 9;  // eight microphones and the side-line mean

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

// Writes entry frequencyIndex and advances it.
void storeResponse(ResponseTable& table, int& frequencyIndex, const ResponseEntry& entry);

// The table keeps an impedance above the chart's top as that top, from the second entry on,
// when a chart is kept at all: what the chart's impedance curve shows is what the table
// holds. `frequencyIndex` is the count of stored entries.
void limitImpedanceToChart(ResponseTable& table, int frequencyIndex, float topOhm);

}  // namespace zozava
