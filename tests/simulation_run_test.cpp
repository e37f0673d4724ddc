// The run from start to end: refusals, sweep and single-frequency runs, Stop.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "box_run.h"
#include "engine/simulation_run.h"
#include "geometry/enclosure_bitmap.h"
#include "recording_host.h"
#include "test_drawings.h"

namespace zozava {
namespace {

using testing::RecordingHost;

// The fixture's box with a recording window of `switchOffDistance` metres.
struct SmallRun : testing::BoxRun {
  // A sound front covers about 0.55 cm per time step, so the default 2.5 m window lasts roughly
  // 460 steps. That keeps whole sweeps affordable, and tests that need the full 20 m window set it
  // themselves.
  explicit SmallRun(float switchOffDistance = 2.5f)
      : BoxRun(testing::BoxLayout{.switchOffDistance = switchOffDistance}) {}
};

TEST(SimulationRunTest, DefaultSettingsWithoutDrawingAreRefused) {
  ModelSettings s = startupSettings();
  RunState state;
  SimulationGrids grids;
  ImportedImage image;
  ResponseTable table;
  RecordingHost host;
  SimulationContext ctx{s, state, grids, image, table, host};
  state.sweepMode = 1;
  state.running = 1;
  // The grids must exist before the run, or it would be refused for the missing allocation and not
  // for the drawing.
  ASSERT_TRUE(allocateGrids(grids, s.radialCells, s.axialCells, 400, 400));
  const RunResult result = runSimulation(ctx);
  EXPECT_FALSE(result.completed);
  EXPECT_TRUE(result.rows.empty());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "Speaker is outside the room.");
  EXPECT_EQ(host.messages[0].caption, "Error");
  // Both flags were set to 1 above, so the zeros show that the refusal itself ends the run and
  // leaves nothing for the caller to reset.
  EXPECT_EQ(state.sweepMode, 0);
  EXPECT_EQ(state.running, 0);
  EXPECT_EQ(state.chartLabelsVisible, 1);
  EXPECT_EQ(host.contextsHeld, 0);
  EXPECT_EQ(host.erases, 1);
}

TEST(SimulationRunTest, FitCheckBoundaries) {
  struct Case {
    int imageWidth, offset;
    bool refused;
  };
  // Grid 112 x 156 with a drawing 12 high: width 112 or offset + 12 = 156 are refused.
  for (const Case c :
       {Case{112, 0, true}, Case{111, 0, false}, Case{10, 144, true}, Case{10, 143, false}}) {
    SmallRun r;
    r.settings.imageWidth = c.imageWidth;
    r.settings.imageAxialOffset = c.offset;
    r.start(1);
    const bool prepared = prepareRun(r.ctx);
    // Only this message counts as a fit refusal. Width 111 passes the fit check but may still be
    // refused for another reason, as width 100 is in the next test, so accepted cases make no
    // claim about prepareRun's result.
    const bool fitRefused =
        !r.host.messages.empty() && r.host.messages[0].text == "Speaker is outside the room.";
    EXPECT_EQ(fitRefused, c.refused) << c.imageWidth << " " << c.offset;
    if (c.refused) {
      EXPECT_FALSE(prepared);
    }
  }
}

TEST(SimulationRunTest, UnusableSettingsAreRefusedBeforeTheFirstStep) {
  struct Case {
    const char* name;
    std::function<void(ModelSettings&)> spoil;
  };
  // Each case spoils one setting of a box that otherwise runs. The resistances 1 and -1 sum to
  // zero; a window of 1e9 s would need about 6e13 steps; and a ratio of 1.001 needs some 4500
  // frequencies to climb from 10 Hz to 905 Hz, where the default needs 40.
  const std::vector<Case> cases = {
      {"zero cell size", [](ModelSettings& s) { s.cellSize = 0.0f; }},
      {"negative speed of sound", [](ModelSettings& s) { s.soundSpeed = -340.0f; }},
      {"nan cell size", [](ModelSettings& s) { s.cellSize = NAN; }},
      {"zero mass", [](ModelSettings& s) { s.mms = 0.0f; }},
      {"zero compliance", [](ModelSettings& s) { s.cms = 0.0f; }},
      {"no resistance", [](ModelSettings& s) { s.re = 1.0f, s.sourceResistance = -1.0f; }},
      {"infinite force factor", [](ModelSettings& s) { s.bl = INFINITY; }},
      {"driver radius of the whole room", [](ModelSettings& s) { s.driverRadiusCells = 112; }},
      {"driver radius zero", [](ModelSettings& s) { s.driverRadiusCells = 0; }},
      {"endless recording window", [](ModelSettings& s) { s.switchOffTime = 1e9f; }},
      {"microphone outside", [](ModelSettings& s) { s.imageWidth = 100; }},
      {"sweep longer than the table", [](ModelSettings& s) { s.sweepStepRatio = 1.001f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallRun r;
    c.spoil(r.settings);
    r.start(1);
    runSimulation(r.ctx);
    ASSERT_EQ(r.host.messages.size(), 1u);
    EXPECT_EQ(r.host.messages[0].caption, "Error");
    // The fit check must have passed, otherwise a case could be refused for the drawing and prove
    // nothing about the spoiled setting.
    EXPECT_NE(r.host.messages[0].text, "Speaker is outside the room.");
    EXPECT_EQ(r.ctx.frequencyIndex, 0);
    EXPECT_EQ(r.state.running, 0);
  }
}

TEST(SimulationRunTest, SweepFrequencies) {
  const auto f = sweepFrequencies(1.12246203f);
  ASSERT_EQ(f.size(), 40u);
  EXPECT_EQ(f[0], 10.0f);
  // The ratio is the sixth root of 2, so 39 steps are 6.5 octaves: 10 Hz times 2^6.5 is about 905
  // Hz.
  EXPECT_NEAR(f[39], 905.0, 1.0);
  for (std::size_t n = 1; n < f.size(); ++n) {
    // Each frequency comes from the previous one, multiplied in double and rounded to float. A
    // closed formula with a power would round differently and fail this exact comparison.
    EXPECT_EQ(f[n], static_cast<float>(static_cast<double>(f[n - 1]) * 1.12246203f));
  }
}

TEST(SimulationRunTest, DefaultFrequencyRunsThreeThousandSixHundredFiftyThreeSteps) {
  SmallRun r;
  r.settings.switchOffDistance = 20.0f;
  // Changing the distance alone leaves the old switch-off time in place; it has to be derived
  // again.
  deriveRecordingTimes(r.settings);
  r.start(1);
  r.host.drawsField = true;
  ASSERT_TRUE(prepareRun(r.ctx));
  // Counted after prepareRun, so that the difference holds just the repaints of the steps, one per
  // step. The window of 20 m at 0.5477 cm per step is about 3651.5 steps, and the step at time
  // zero counts too.
  const int repaintsBefore = r.host.repaints;
  EXPECT_EQ(runFrequency(r.ctx, 100.0f), FrequencyOutcome::kFinished);
  EXPECT_EQ(r.host.repaints - repaintsBefore, 3653);
  EXPECT_EQ(r.state.running, 0);
}

TEST(SimulationRunTest, CellUpdatesOfASweepAreItsStepsTimesItsCells) {
  SmallRun r;
  r.settings.switchOffDistance = 20.0f;
  deriveRecordingTimes(r.settings);
  // 3653 steps per frequency (the test above), 40 frequencies, every cell of the room.
  const double cells = static_cast<double>(r.settings.radialCells) * r.settings.axialCells;
  EXPECT_NEAR(builtInSweepCellUpdates(r.settings) / (cells * 40.0), 3653.0, 1.0);
  r.settings.cellSize = 0.0f;
  // A zero cell size must give a plain 0, not the infinity or NaN that dividing by its time step
  // could produce.
  EXPECT_EQ(builtInSweepCellUpdates(r.settings), 0.0);
}

TEST(SimulationRunTest, SweepStoresFortyPlausibleEntriesReproducibly) {
  SmallRun a;
  a.start(1);
  runSimulation(a.ctx);
  // Any message is reported with its text first, so a refused sweep shows its reason before the
  // count below fails.
  for (const auto& m : a.host.messages) ADD_FAILURE() << m.caption << ": " << m.text;
  ASSERT_EQ(a.ctx.frequencyIndex, 40);
  EXPECT_EQ(a.state.sweepMode, 0);
  EXPECT_EQ(a.state.running, 0);
  for (int e = 0; e < 40; ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(a.table.frequency[e], sweepFrequencies(1.12246203f)[e]);
    EXPECT_GE(a.table.impedance[e], 10.0f * 0.999f);  // never below Re
    for (int c = 0; c < 9; ++c) EXPECT_TRUE(std::isfinite(a.table.levelDb[c][e]));
  }
  // The second run starts from a fresh fixture and is compared by bit pattern, so a difference in
  // the last bit fails, as would state carried over between runs.
  SmallRun b;
  b.start(1);
  runSimulation(b.ctx);
  for (int e = 0; e < 40; ++e) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a.table.impedance[e]),
              std::bit_cast<std::uint32_t>(b.table.impedance[e]));
    for (int c = 0; c < 9; ++c) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(a.table.levelDb[c][e]),
                std::bit_cast<std::uint32_t>(b.table.levelDb[c][e]));
    }
  }
  // The frequency line after every frequency, at y = 20 + H0 + 110.
  int frequencyLines = 0;
  for (const auto& t : a.host.texts) frequencyLines += t.text.rfind("f= ", 0) == 0;
  EXPECT_EQ(frequencyLines, 40);
}

TEST(SimulationRunTest, StopDuringSweepKeepsFinishedFrequencies) {
  SmallRun r;
  r.start(1);
  // Stop, in the order the Stop command writes the flags, in the middle of the fourth frequency.
  int chartRepaints = 0;
  r.host.onRepaint = [&] {
    // Index 3 is the fourth frequency, and 1 ms is about 62 steps into it. The counter is raised
    // only when the first two conditions hold, so the flags are written once.
    if (r.ctx.frequencyIndex == 3 && r.state.simTime > 0.001f && chartRepaints++ == 0) {
      r.state.running = 0;
      r.state.sweepMode = 0;
      r.state.stopRequested = 1;
    }
  };
  r.host.drawsField = true;
  runSimulation(r.ctx);
  // The index still counts three finished frequencies: the interrupted one is not added to the
  // table.
  EXPECT_EQ(r.ctx.frequencyIndex, 3);
  EXPECT_EQ(r.state.sweepMode, 0);
  EXPECT_EQ(r.state.running, 0);
  EXPECT_EQ(r.state.stopRequested, 1);
}

TEST(SimulationRunTest, SingleFrequencyRunGoesPastTheWindowUntilStopped) {
  SmallRun r;
  r.start(0);
  r.host.drawsField = true;
  int steps = 0;
  r.host.onRepaint = [&] {
    // Only the stop request is set here, so the cleared running flag checked below is the run's
    // own work. Step 900 is nearly twice the window's length.
    if (++steps == 900) r.state.stopRequested = 1;  // the window ends near step 460
  };
  runSimulation(r.ctx);
  EXPECT_EQ(r.ctx.frequencyIndex, 0);
  EXPECT_EQ(r.state.running, 0);
  EXPECT_GE(steps, 900);
  bool done = false, frequencyLine = false;
  for (const auto& t : r.host.texts) {
    done |= t.text == "Done";
    frequencyLine |= t.text.rfind("f= ", 0) == 0;
  }
  EXPECT_TRUE(done);
  EXPECT_FALSE(frequencyLine);
  EXPECT_EQ(r.state.chartLabelsVisible, 0);
}

TEST(SimulationRunTest, FirstStepHasZeroTimeVoltageAndField) {
  SmallRun r;
  r.start(1);
  ASSERT_TRUE(prepareRun(r.ctx));
  r.host.drawsField = true;
  bool checked = false;
  r.host.onRepaint = [&] {
    // Later repaints are ignored, because time and field are zero only at the first step.
    if (checked) return;
    checked = true;
    EXPECT_EQ(r.state.simTime, 0.0f);
    EXPECT_EQ(r.ctx.driver.coilCurrent, 0.0f);
    const PressureGrid& next = *r.grids.levels.next;
    for (std::size_t i = 0; i < next.cellCount(); ++i) ASSERT_EQ(next.data()[i], 0.0f);
    r.state.stopRequested = 1;
  };
  EXPECT_EQ(runFrequency(r.ctx, 50.0f), FrequencyOutcome::kStopped);
  // Without this the test could pass with the hook never called and nothing compared.
  EXPECT_TRUE(checked);
}

TEST(SimulationRunTest, DriverInTheBottomRowOnTheFloorRuns) {
  // The diaphragm lies on the floor: there is no air row below it. The lower face then reads
  // no pressure and receives no jump; the driver-not-found message is shown (row 0 never
  // counts as found) and the run goes on.
  SmallRun r;
  const auto bmp = testing::makeBmp(10, 12, [](int c, int row) {
    return row == 0 && c < 4 ? kDriverRed : (c >= 8 ? kBlack : kWhite);
  });
  ASSERT_EQ(readEnclosureBitmapBytes(bmp, r.settings, r.image).status, BitmapReadStatus::kImported);
  r.start(1);
  ASSERT_TRUE(prepareRun(r.ctx));
  // A message does not always mean a refusal: prepareRun has returned true and the run below
  // finishes.
  ASSERT_EQ(r.host.messages.size(), 1u);
  EXPECT_EQ(r.host.messages[0].text, "ERROR");
  EXPECT_EQ(r.ctx.geometry.driverAxialIndex, 1);
  EXPECT_EQ(runFrequency(r.ctx, 100.0f), FrequencyOutcome::kFinished);
  EXPECT_TRUE(std::isfinite(r.ctx.driver.sumCurrentSquared));
  EXPECT_GT(r.ctx.driver.sumCurrentSquared, 0.0f);
}

TEST(SimulationRunTest, GridWiderThanAThousandCellsRuns) {
  // A window of 0.3 m is about 55 steps, which keeps a grid of 160640 cells quick to run.
  SmallRun r(0.3f);
  r.settings.radialCells = 1004;
  r.settings.axialCells = 160;
  r.start(1);
  ASSERT_TRUE(prepareRun(r.ctx));
  EXPECT_GE(r.ctx.radialReciprocal.size(), 1004u);
  EXPECT_EQ(runFrequency(r.ctx, 200.0f), FrequencyOutcome::kFinished);
}

TEST(SimulationRunTest, GridsThatCouldNotBeAllocatedSayWhy) {
  struct Case {
    int radialCells, axialCells;
    const char* text;
  };
  // The second room has 67108864 cells, exactly twice the limit.
  for (const Case c :
       {Case{0, 1, "The room must be at least 3 cells in each direction."},
        Case{8192, 8192,
             "The room is too large: a run can hold at most 33554432 cells. Use larger cells."}}) {
    SmallRun r;
    r.settings.radialCells = c.radialCells;
    r.settings.axialCells = c.axialCells;
    // The flags are set by hand because allocation is meant to fail here; runSimulation must then
    // report why and clear them.
    r.state.sweepMode = 1;
    r.state.running = 1;
    EXPECT_FALSE(allocateGrids(r.grids, c.radialCells, c.axialCells, 400, 400));
    runSimulation(r.ctx);
    ASSERT_EQ(r.host.messages.size(), 1u);
    EXPECT_EQ(r.host.messages[0].text, c.text);
    EXPECT_EQ(r.state.running, 0);
  }
}

TEST(SimulationRunTest, SingleFrequencyRunNeedsAUsableFrequency) {
  // NaN and infinity are listed because a bare test for values at or below zero would let both
  // through.
  for (float f : {0.0f, -50.0f, NAN, INFINITY}) {
    SmallRun r;
    r.settings.sineFrequency = f;
    r.start(0);
    runSimulation(r.ctx);
    ASSERT_EQ(r.host.messages.size(), 1u) << f;
    EXPECT_EQ(r.host.messages[0].text, "The signal frequency must be a positive number.");
  }
}

}  // namespace
}  // namespace zozava
