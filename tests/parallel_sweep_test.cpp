// Whole runs with the fast kernel, row bands and the parallel sweep against the plain serial
// run: the response tables, the last field and the field picture must be the same bits.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "box_run.h"
#include "engine/simulation_run.h"
#include "geometry/enclosure_bitmap.h"
#include "recording_host.h"
#include "test_drawings.h"

namespace zozava {
namespace {

using testing::RecordingHost;

// A small closed box on the floor, with a short recording window so that a sweep of 40
// frequencies takes a moment even on the plain path.
struct BoxRun : testing::BoxRun {
  BoxRun(FieldKernel kernel, int bandThreads)
      : testing::BoxRun(testing::BoxLayout{14, 16, 9, 5, 116, 156, 4, 0.3f, 1.2f}) {
    ctx.fieldKernel = kernel;
    ctx.bandThreads = bandThreads;
  }
};

::testing::AssertionResult sameTables(const ResponseTable& a, const ResponseTable& b, int n) {
  auto same = [](float x, float y) {
    return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y);
  };
  for (int e = 0; e < n; ++e) {
    if (!same(a.frequency[e], b.frequency[e])) {
      return ::testing::AssertionFailure() << "frequency of entry " << e;
    }
    for (int c = 0; c < kChannelCount; ++c) {
      if (!same(a.levelDb[c][e], b.levelDb[c][e])) {
        return ::testing::AssertionFailure() << "L" << c << " of entry " << e << ": "
                                             << a.levelDb[c][e] << " vs " << b.levelDb[c][e];
      }
    }
    if (!same(a.impedance[e], b.impedance[e])) {
      return ::testing::AssertionFailure() << "impedance of entry " << e;
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameLevel(const PressureGrid& a, const PressureGrid& b) {
  if (std::memcmp(a.data(), b.data(), a.cellCount() * sizeof(float)) != 0) {
    return ::testing::AssertionFailure() << "the fields differ";
  }
  return ::testing::AssertionSuccess();
}

TEST(ParallelSweepTest, EveryWayOfRunningTheSweepGivesTheSameTable) {
  BoxRun plain(FieldKernel::kPlain, 1);
  plain.start(1);
  runSimulation(plain.ctx);
  const int n = plain.ctx.frequencyIndex;
  ASSERT_EQ(n, 40);

  for (int bands : {1, 3}) {
    SCOPED_TRACE(bands);
    BoxRun fast(FieldKernel::kFast, bands);
    fast.start(1);
    runSimulation(fast.ctx);
    ASSERT_EQ(fast.ctx.frequencyIndex, n);
    EXPECT_TRUE(sameTables(plain.table, fast.table, n));
    EXPECT_TRUE(sameLevel(*plain.grids.levels.current, *fast.grids.levels.current));
  }

  struct Case {
    FieldKernel kernel;
    int threads;
  };
  // 40 frequencies on 6 threads leave a partial last round of 4, which the idle threads
  // join as band helpers; 64 threads is more threads than frequencies.
  for (const Case c : {Case{FieldKernel::kFast, 1}, Case{FieldKernel::kFast, 6},
                       Case{FieldKernel::kPlain, 4}, Case{FieldKernel::kFast, 64}}) {
    SCOPED_TRACE(c.threads);
    BoxRun run(c.kernel, 1);
    run.start(1);
    RunLimits limits;
    limits.threads = c.threads;
    const RunResult result = runSimulation(run.ctx, limits);
    ASSERT_EQ(result.rows.size(), static_cast<std::size_t>(n));
    EXPECT_TRUE(result.completed);
    EXPECT_TRUE(sameTables(plain.table, run.table, n));
  }
}

TEST(ParallelSweepTest, FewFrequenciesOnManyThreadsAreSplitIntoBands) {
  // Two frequencies on eight threads: six threads can only help, as row bands.
  BoxRun serial(FieldKernel::kPlain, 1);
  serial.settings.sweepStepRatio = 60.0f;  // 10 Hz and 600 Hz
  serial.start(1);
  runSimulation(serial.ctx);
  ASSERT_EQ(serial.ctx.frequencyIndex, 2);

  BoxRun run(FieldKernel::kFast, 1);
  run.settings.sweepStepRatio = 60.0f;
  run.start(1);
  RunLimits limits;
  limits.threads = 8;
  ASSERT_EQ(runSimulation(run.ctx, limits).rows.size(), 2u);
  EXPECT_TRUE(sameTables(serial.table, run.table, 2));
}

TEST(ParallelSweepTest, StopBeforeTheSweepGivesNoEntries) {
  BoxRun run(FieldKernel::kFast, 1);
  run.settings.sweepStepRatio = 2.0f;
  run.start(1);
  run.state.stopRequested = 1;
  RunLimits limits;
  limits.threads = 3;
  const RunResult result = runSimulation(run.ctx, limits);
  EXPECT_TRUE(result.rows.empty());
  EXPECT_FALSE(result.completed);
}

TEST(ParallelSweepTest, SingleFrequencyRunInBandsShowsTheSameField) {
  // The desktop's live run: field picture drawn every step, Stop after 300 steps.
  auto runLive = [](FieldKernel kernel, int bands, std::vector<std::uint8_t>& picture,
                    std::vector<float>& field) {
    BoxRun r(kernel, bands);
    r.settings.sineFrequency = 300.0f;
    r.host.drawsField = true;
    r.host.onRepaint = [&r] {
      if (r.host.repaints == 1 + 300) r.state.stopRequested = 1;  // the first is the start's
    };
    r.start(0);
    runSimulation(r.ctx);
    picture = r.grids.fieldImage.bytes;
    const PressureGrid& g = *r.grids.levels.current;
    field.assign(g.data(), g.data() + g.cellCount());
  };
  std::vector<std::uint8_t> plainPicture, bandPicture;
  std::vector<float> plainField, bandField;
  runLive(FieldKernel::kPlain, 1, plainPicture, plainField);
  runLive(FieldKernel::kFast, 4, bandPicture, bandField);
  EXPECT_EQ(plainPicture, bandPicture);
  ASSERT_EQ(plainField.size(), bandField.size());
  EXPECT_EQ(std::memcmp(plainField.data(), bandField.data(), plainField.size() * sizeof(float)), 0);
}

}  // namespace
}  // namespace zozava
