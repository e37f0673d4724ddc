// The microphones' levels at the normal voltage.
#include "accuracy/level_scaling.h"

namespace zozava {

void scaleToNormalVoltage(AccurateSweepResult& r, double sourceRmsVoltage) {
  for (AccurateFrequencyResult& row : r.rows) {
    for (std::complex<double>& p : row.pressure) p *= kNormalVoltage / sourceRmsVoltage;
    row.levelDb = channelLevels(row.pressure);
  }
}

void scaleLevels(AccurateSweepResult& r, MicrophoneScaling levels, double sourceRmsVoltage,
                 double cellSize) {
  switch (levels) {
    case MicrophoneScaling::kAsSolved:
      break;
    case MicrophoneScaling::kAtNormalVoltage:
      scaleToNormalVoltage(r, sourceRmsVoltage);
      break;
    case MicrophoneScaling::kAtNormalVoltageAndOneMetre:
      normalizeLevels(r, sourceRmsVoltage, cellSize);
      break;
  }
}

}  // namespace zozava
