/*
 * Stores a sweep's results one frequency at a time; the caller's counter is both write position
 * and count, so limiting the impedance must follow the store.
 */
#include "sweep/response_table.h"

namespace zozava {

void storeResponse(ResponseTable& table, int& frequencyIndex, const ResponseEntry& entry) {
  const int e = frequencyIndex;
  if (e < 0 || e >= table.capacity()) return;  // the run refuses sweeps longer than the table
  table.frequency[e] = entry.frequency;
  for (int c = 0; c < kChannelCount; ++c) table.levelDb[c][e] = entry.levelDb[c];
  table.impedance[e] = entry.impedance;
  frequencyIndex = e + 1;
}

void limitImpedanceToChart(ResponseTable& table, int frequencyIndex, float topOhm) {
  const int n = frequencyIndex - 1;
  // With a count of 1, n is 0 and the first entry keeps its value.
  if (n < 1 || n >= table.capacity()) return;
  if (table.impedance[n] > topOhm) table.impedance[n] = topOhm;
}

}  // namespace zozava
