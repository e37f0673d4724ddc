// The microphones' levels at the normal voltage, and at the normal distance.
#include "accuracy/level_scaling.h"

namespace zozava {

void scaleToNormalVoltageAtOneMetre(SweepResult& r, double sourceRmsVoltage, double cellSize) {
  std::vector<double> factor;
  // One factor per microphone, in the order the rows hold their pressures: driven at 1.415 V and 2
  // m away, it is 2.83 / 1.415 * 2 / 1 = 4.
  for (const MicrophonePosition& m : r.microphones) {
    factor.push_back(kNormalVoltage / sourceRmsVoltage * microphoneDistance(r, m, cellSize) /
                     kNormalDistance);
  }
  for (SweepRow& row : r.rows) {
    // A row without pressures passes through the loop untouched; a pressure beyond the last factor
    // keeps its value.
    for (std::size_t i = 0; i < row.pressure.size() && i < factor.size(); ++i) {
      row.pressure[i] *= factor[i];
    }
    row.levelDb = channelLevels(row.pressure);
  }
}

// Works in place, so a second call applies the ratio again; sourceRmsVoltage must not be zero.
void scaleToNormalVoltage(SweepResult& r, double sourceRmsVoltage) {
  for (SweepRow& row : r.rows) {
    for (std::complex<double>& p : row.pressure) p *= kNormalVoltage / sourceRmsVoltage;
    row.levelDb = channelLevels(row.pressure);
  }
}

void scaleLevels(SweepResult& r, MicrophoneScaling levels, double sourceRmsVoltage,
                 double cellSize) {
  switch (levels) {
    case MicrophoneScaling::kAsSolved:
      break;
    case MicrophoneScaling::kAtNormalVoltage:
      scaleToNormalVoltage(r, sourceRmsVoltage);
      break;
    // Its factors already contain the voltage ratio, so it replaces scaleToNormalVoltage instead
    // of following it.
    case MicrophoneScaling::kAtNormalVoltageAndOneMetre:
      scaleToNormalVoltageAtOneMetre(r, sourceRmsVoltage, cellSize);
      break;
  }
}

}  // namespace zozava
