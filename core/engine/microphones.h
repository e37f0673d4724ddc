// The running RMS levels of the eight microphones inside the recording window, the side-line
// power mean (channel 8) and the table entry of a finished frequency. The positions are the
// room layout's (geometry/microphone_layout.h).
#pragma once

#include <array>
#include <cstdint>

#include "geometry/microphone_layout.h"
#include "geometry/simulation_grids.h"
#include "settings/model_settings.h"
#include "sweep/response_table.h"

namespace zozava {

struct MicrophoneLevels {
  std::int32_t windowSampleCount = 0;
  std::array<float, kChannelCount> sumSquares{};
  std::array<float, kChannelCount> channelRms{};
  std::array<float, kChannelCount> levelDb{};
};

using MicrophoneSamples = std::array<float, kMicrophoneCount>;

void resetLevels(MicrophoneLevels& levels);

MicrophoneSamples sampleMicrophones(const PressureGrid& next, const MicrophonePositions& mics);

// Counts the step only when switchOnTime <= simTime < switchOffTime.
void accumulateLevels(MicrophoneLevels& levels, const MicrophoneSamples& samples, float simTime,
                      float switchOnTime, float switchOffTime);

// The entry of one finished frequency: its levels and sqrt(sumV / sumI).
ResponseEntry makeResponseEntry(float frequency, const MicrophoneLevels& levels,
                                float sumVoltageSquared, float sumCurrentSquared);

}  // namespace zozava
