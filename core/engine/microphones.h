// The eight microphone cells, their running RMS levels inside the recording window, the
// side-line power mean (channel 8), and the storing of a finished frequency in the table.
#pragma once

#include <array>
#include <cstdint>

#include "engine/response_table.h"
#include "geometry/simulation_grids.h"
#include "settings/model_settings.h"

namespace zozava {

struct MicrophonePosition {
  int radial = 0;
  int axial = 0;
};
using MicrophonePositions = std::array<MicrophonePosition, kMicrophoneCount>;

MicrophonePositions microphonePositions(int imageWidth, int imageHeight, int imageAxialOffset);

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

// Writes entry frequencyIndex and advances it.
void storeResponse(ResponseTable& table, int& frequencyIndex, const ResponseEntry& entry);

}  // namespace zozava
