// Microphone positions, level accumulation over the recording window, the table entry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/microphones.h"

namespace zozava {
namespace {

// Checks where the eight microphones stand and how their samples become levels and table entries.
// The levels live in one struct: resetLevels starts it, accumulateLevels adds the samples whose
// time lies in the window and leaves the levels up to date, and makeResponseEntry reads them for
// storeResponse to file. A ninth channel, index 8, is derived from the five side channels 3 to 7.
// Sums and count carry over between calls, so resetLevels has to come first.
TEST(MicrophonesTest, Positions) {
  const auto m = microphonePositions(40, 100, 100);
  const int expected[8][2] = {{0, 300},   {40, 300},  {80, 300},  {140, 130},
                              {140, 160}, {140, 190}, {140, 220}, {140, 250}};
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(m[c].radial, expected[c][0]) << c;
    EXPECT_EQ(m[c].axial, expected[c][1]) << c;
  }
  // The third argument shifts the side channels: 0 + 30 = 30 here, while -40 + 30 = -10 below is
  // raised to 1.
  EXPECT_EQ(microphonePositions(40, 100, 0)[3].axial, 30);
  EXPECT_EQ(microphonePositions(40, 100, -40)[3].axial, 1);  // only channel 3 is raised to 1
  EXPECT_EQ(microphonePositions(40, 100, -40)[4].axial, 20);
}

TEST(MicrophonesTest, ResetGivesMinusThousandDecibels) {
  MicrophoneLevels l;
  l.windowSampleCount = 5;
  resetLevels(l);
  EXPECT_EQ(l.windowSampleCount, 0);
  for (int c = 0; c < 9; ++c) {
    EXPECT_EQ(l.levelDb[c], -1000.0f);
    EXPECT_EQ(l.sumSquares[c], 0.0f);
  }
}

TEST(MicrophonesTest, ConstantSampleGivesItsLevelWhateverTheCount) {
  MicrophoneLevels l;
  resetLevels(l);
  // The level is 20 * log10(70500 * RMS). Seven equal samples give sqrt(7s² / 7) = s, so the count
  // cancels out, and squaring drops the sign of channel 2.
  const float s = 1.0f / 70500.0f;
  MicrophoneSamples samples{s, 10 * s, -s, 0.0f, s, s, s, s};
  for (int n = 0; n < 7; ++n) accumulateLevels(l, samples, 0.5f, 0.0f, 1.0f);
  EXPECT_EQ(l.windowSampleCount, 7);
  EXPECT_NEAR(l.levelDb[0], 0.0, 1e-4);   // 1/70500 RMS is 0 dB
  EXPECT_NEAR(l.levelDb[1], 20.0, 1e-4);  // ten times that is 20 dB
  EXPECT_NEAR(l.levelDb[2], 0.0, 1e-4);
  EXPECT_EQ(l.levelDb[3], -INFINITY);  // silent channel: log of zero
  EXPECT_NEAR(l.channelRms[0], s, s * 1e-6);
}

TEST(MicrophonesTest, SideLineChannelIsThePowerMean) {
  MicrophoneLevels l;
  resetLevels(l);
  MicrophoneSamples samples{0, 0, 0, 1, std::sqrt(2.0f), std::sqrt(3.0f), 2, std::sqrt(5.0f)};
  accumulateLevels(l, samples, 0.0f, 0.0f, 1.0f);
  // (1 + 2 + 3 + 4 + 5) / 5 = 3: squares are averaged, not levels, and channels 0 to 2 stay out.
  EXPECT_FLOAT_EQ(l.sumSquares[8], 3.0f);
  EXPECT_FLOAT_EQ(l.channelRms[8], std::sqrt(3.0f));
}

TEST(MicrophonesTest, RecordingWindowIncludesStartExcludesEnd) {
  struct Case {
    float t;
    int counted;
  };
  for (const Case c :
       {Case{0.0999f, 0}, Case{0.1f, 1}, Case{0.15f, 1}, Case{0.2f, 0}, Case{0.3f, 0}}) {
    MicrophoneLevels l;
    resetLevels(l);
    accumulateLevels(l, MicrophoneSamples{1, 1, 1, 1, 1, 1, 1, 1}, c.t, 0.1f, 0.2f);
    EXPECT_EQ(l.windowSampleCount, c.counted) << c.t;
  }
}

TEST(MicrophonesTest, StoreWritesEntryAndAdvances) {
  ResponseTable table;
  int index = 0;
  MicrophoneLevels l;
  resetLevels(l);
  l.levelDb[8] = 93.5f;
  storeResponse(table, index, makeResponseEntry(12.5f, l, 400.0f, 4.0f));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(table.frequency[0], 12.5f);
  EXPECT_EQ(table.levelDb[8][0], 93.5f);
  EXPECT_EQ(table.levelDb[0][0], -1000.0f);
  // The last two arguments are squared quantities: sqrt(400 / 4) = 10.
  EXPECT_EQ(table.impedance[0], 10.0f);
  // No current at all: not a number, left for the front ends to show as such.
  EXPECT_TRUE(std::isnan(makeResponseEntry(1, l, 0.0f, 0.0f).impedance));
  // A voltage and no current: an open circuit.
  EXPECT_EQ(makeResponseEntry(1, l, 4.0f, 0.0f).impedance, std::numeric_limits<float>::infinity());
}

}  // namespace
}  // namespace zozava
