// Running RMS levels over the recording window, and the table entry of a finished frequency.
#include "engine/microphones.h"

#include <cmath>

#include "support/checked_math.h"

namespace zozava {
namespace {
constexpr double kLevelReference = 70500.0;  // level = 20 log10(rms * 70500)
constexpr float kNoLevelYet = -1000.0f;
constexpr double kSideMean = 0.2;  // channel 8: mean of the five side channels
}  // namespace

void resetLevels(MicrophoneLevels& levels) {
  levels.windowSampleCount = 0;
  levels.sumSquares.fill(0.0f);
  levels.channelRms.fill(0.0f);
  levels.levelDb.fill(kNoLevelYet);
}

MicrophoneSamples sampleMicrophones(const PressureGrid& next, const MicrophonePositions& mics) {
  MicrophoneSamples samples;
  for (int c = 0; c < kMicrophoneCount; ++c) samples[c] = next.at(mics[c].radial, mics[c].axial);
  return samples;
}

void accumulateLevels(MicrophoneLevels& l, const MicrophoneSamples& samples, float simTime,
                      float switchOnTime, float switchOffTime) {
  if (!(switchOnTime <= simTime && simTime < switchOffTime)) return;
  ++l.windowSampleCount;
  for (int c = 0; c < kMicrophoneCount; ++c) {
    const double v = samples[c];
    l.sumSquares[c] = static_cast<float>(static_cast<double>(l.sumSquares[c]) + v * v);
  }
  l.sumSquares[8] =
      static_cast<float>(kSideMean * (static_cast<double>(l.sumSquares[7]) + l.sumSquares[6] +
                                      l.sumSquares[5] + l.sumSquares[4] + l.sumSquares[3]));
  const double perSample = quotient(1.0, l.windowSampleCount);  // inf without a sample
  for (int c = 0; c < kChannelCount; ++c) {
    l.channelRms[c] =
        static_cast<float>(std::sqrt(static_cast<double>(l.sumSquares[c]) * perSample));
  }
  for (int c = 0; c < kChannelCount; ++c) {
    l.levelDb[c] = static_cast<float>(
        20.0 * std::log10(static_cast<double>(l.channelRms[c]) * kLevelReference));
  }
}

ResponseEntry makeResponseEntry(float frequency, const MicrophoneLevels& levels,
                                float sumVoltageSquared, float sumCurrentSquared) {
  ResponseEntry e;
  e.frequency = frequency;
  e.levelDb = levels.levelDb;
  // No current at all (a frequency stopped before its window, no voltage): infinite or not a
  // number, left for the front ends to show as such.
  e.impedance = static_cast<float>(std::sqrt(quotient(sumVoltageSquared, sumCurrentSquared)));
  return e;
}

}  // namespace zozava
