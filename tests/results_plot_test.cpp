// The results window's plot logic without a widget: the axes' ticks and labels, the log
// mapping, zoom, pan and reset, the cursor's interpolation, the curves of overlaid runs with
// their names, colours and dashes, channel 8's own curve, and the group delay of a pure delay
// and of wild phases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "app/results_desk.h"
#include "app/results_plot.h"
#include "engine/simulation_run.h"

namespace zozava::app {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<std::string> labels(const std::vector<AxisTick>& ticks) {
  std::vector<std::string> out;
  for (const AxisTick& t : ticks) {
    if (!t.label.empty()) out.push_back(t.label);
  }
  return out;
}

TEST(ResultsPlotTest, FrequencyLinesAtEveryDigitAndLabelsByTheDecadesShown) {
  const std::vector<AxisTick> two = frequencyTicks(10.0, 1000.0);
  EXPECT_EQ(two.size(), 19u);  // 10 .. 90, 100 .. 900, 1000
  EXPECT_EQ(labels(two), (std::vector<std::string>{"10", "20", "50", "100", "200", "500", "1k"}));
  int majors = 0;
  for (const AxisTick& t : two) majors += t.major;
  EXPECT_EQ(majors, 3);
  EXPECT_EQ(labels(frequencyTicks(10.0, 100000.0)),
            (std::vector<std::string>{"10", "100", "1k", "10k", "100k"}));
  EXPECT_EQ(labels(frequencyTicks(150.0, 450.0)), (std::vector<std::string>{"200", "300", "400"}));
  EXPECT_TRUE(frequencyTicks(100.0, 100.0).empty());
}

TEST(ResultsPlotTest, ValueTicksAreRoundStepsWithTheirDecimals) {
  struct Case {
    double lo, hi;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {0.0, 120.0, {"0", "20", "40", "60", "80", "100", "120"}},
      {-3.0, 3.0, {"-3", "-2", "-1", "0", "1", "2", "3"}},
      {0.11, 0.52, {"0.2", "0.3", "0.4", "0.5"}},  // 0.05 would give nine
      {-90.0, 90.0, {"-50", "0", "50"}},           // 20 would give nine
      {99.0, 99.004, {"99.000", "99.001", "99.002", "99.003", "99.004"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lo);
    const std::vector<AxisTick> ticks = valueTicks(c.lo, c.hi);
    EXPECT_LE(ticks.size(), static_cast<std::size_t>(kMaxValueTicks) + 1);
    EXPECT_EQ(labels(ticks), c.expected);
  }
  // Far from zero, where k + 1 == k in a double, the ticks still end.
  EXPECT_LE(valueTicks(1e10, 1e10 + 1e-6).size(), static_cast<std::size_t>(kMaxValueTicks) + 1);
}

Curve line(std::vector<double> f, std::vector<double> v) {
  Curve c;
  c.frequency = std::move(f);
  c.value = std::move(v);
  return c;
}

TEST(ResultsPlotTest, TheFittedRangeReachesTheLinesAndTicksAroundTheData) {
  Chart chart;
  chart.curves.push_back(line({12.0, 997.0}, {61.0, 93.0}));
  chart.curves.push_back(line({15.0, 400.0}, {std::nan(""), 70.0}));
  const PlotRange r = fittedRange(chart);
  EXPECT_DOUBLE_EQ(r.fLo, 10.0);
  EXPECT_DOUBLE_EQ(r.fHi, 1000.0);
  EXPECT_DOUBLE_EQ(r.yLo, 55.0);
  EXPECT_DOUBLE_EQ(r.yHi, 95.0);
}

TEST(ResultsPlotTest, TheMappingIsLogarithmicInFrequencyAndGoesBothWays) {
  const PlotRange r{10.0, 1000.0, 0.0, 100.0};
  const PlotRect rect{50.0, 20.0, 400.0, 200.0};
  EXPECT_DOUBLE_EQ(xOfFrequency(10.0, r, rect), 50.0);
  EXPECT_DOUBLE_EQ(xOfFrequency(100.0, r, rect), 250.0);
  EXPECT_DOUBLE_EQ(xOfFrequency(1000.0, r, rect), 450.0);
  EXPECT_DOUBLE_EQ(yOfValue(100.0, r, rect), 20.0);
  EXPECT_DOUBLE_EQ(yOfValue(0.0, r, rect), 220.0);
  for (double f : {13.0, 77.7, 640.0}) {
    EXPECT_NEAR(frequencyOfX(xOfFrequency(f, r, rect), r, rect), f, f * 1e-12);
  }
  EXPECT_NEAR(valueOfY(yOfValue(42.5, r, rect), r, rect), 42.5, 1e-12);
}

TEST(ResultsPlotTest, ZoomAndPanChangeTheVisibleRangeAndResetRestoresIt) {
  PlotView view;
  const PlotRange full{10.0, 1000.0, 0.0, 100.0};
  view.setFull(full);
  EXPECT_FALSE(view.zoomed());
  view.zoom(0.5, 100.0, 50.0);  // about the middle: a decade shown, half the values
  EXPECT_TRUE(view.zoomed());
  EXPECT_NEAR(view.visible().fLo, 31.6227766, 1e-6);
  EXPECT_NEAR(view.visible().fHi, 316.227766, 1e-5);
  EXPECT_DOUBLE_EQ(view.visible().yLo, 25.0);
  EXPECT_DOUBLE_EQ(view.visible().yHi, 75.0);
  // The anchor stays put: 31.6 Hz at the left edge stays the left edge.
  view.reset();
  view.zoom(0.5, 10.0, 0.0);
  EXPECT_NEAR(view.visible().fLo, 10.0, 1e-9);
  EXPECT_NEAR(view.visible().fHi, 100.0, 1e-9);
  // Panning by half the width to the right shows the half decade below.
  view.pan(0.5, 0.0);
  EXPECT_NEAR(view.visible().fLo, 10.0 / std::sqrt(10.0), 1e-9);
  EXPECT_NEAR(view.visible().fHi, 100.0 / std::sqrt(10.0), 1e-9);
  view.pan(0.0, -0.25);  // the data moves down: higher values come into view
  EXPECT_DOUBLE_EQ(view.visible().yLo, 12.5);
  EXPECT_DOUBLE_EQ(view.visible().yHi, 62.5);
  view.reset();
  EXPECT_EQ(view.visible(), full);
  // A zoom past the narrowest span is refused rather than collapsing the axis.
  for (int i = 0; i < 200; ++i) view.zoom(0.5, 100.0, 50.0);
  EXPECT_GT(std::log10(view.visible().fHi / view.visible().fLo), kMinimumDecades * 0.99);
  EXPECT_GT(view.visible().yHi - view.visible().yLo, 0.0);
}

TEST(ResultsPlotTest, TheCursorReadsTheDataAndInterpolatesInLogFrequency) {
  const Curve c = line({10.0, 100.0, 1000.0, 2000.0}, {60.0, 80.0, std::nan(""), 75.0});
  EXPECT_EQ(valueAt(c, 10.0), 60.0);
  EXPECT_EQ(valueAt(c, 100.0), 80.0);
  EXPECT_NEAR(*valueAt(c, std::sqrt(1000.0)), 70.0, 1e-12);  // half way in log f
  EXPECT_FALSE(valueAt(c, 9.99));                            // outside
  EXPECT_FALSE(valueAt(c, 2000.1));
  EXPECT_FALSE(valueAt(c, 1000.0));  // a missing value and the segments beside it
  EXPECT_FALSE(valueAt(c, 500.0));
  EXPECT_FALSE(valueAt(c, 1500.0));
  EXPECT_EQ(valueAt(c, 2000.0), 75.0);
}

ResultsRun run(const std::string& drawing, double offset) {
  std::vector<ResponseEntry> entries;
  for (int i = 0; i < 3; ++i) {
    ResponseEntry e;
    e.frequency = 50.0f * static_cast<float>(i + 1);
    for (int c = 0; c < kChannelCount; ++c) e.levelDb[c] = static_cast<float>(offset + c + i);
    e.impedance = static_cast<float>(6.0 + offset + i);
    entries.push_back(e);
  }
  entries[1].levelDb[2] = -1000.0f;  // no sample: no point
  return runFromStudy(builtInStudyResult(rowsFromEntries(entries), SimulationGrids{},
                                         startupSettings(),
                                         {drawing, "woofer.driver: Mms 0.03 kg"}));
}

TEST(ResultsPlotTest, OverlaidRunsGiveNamedSeriesOfEachCurveWithTheirOwnDashes) {
  OverlayList overlays;
  overlays.add(run("closed.bmp", 0.0));
  overlays.add(run("ported.bmp", 10.0));
  const Chart spl = buildChart(ChartKind::kSpl, overlays.runs());
  ASSERT_EQ(spl.curves.size(), 2u * kChannelCount);
  EXPECT_EQ(overlays.runs()[0].name, "closed.bmp, woofer.driver");
  EXPECT_EQ(overlays.runs()[1].name, "ported.bmp, woofer.driver");
  std::set<std::vector<double>> dashes;
  for (std::size_t i = 0; i < spl.curves.size(); ++i) {
    const Curve& c = spl.curves[i];
    EXPECT_EQ(c.run, i / kChannelCount);
    dashes.insert(c.style.dash);
    // Within a run the channels differ by colour; the same channel keeps its colour.
    EXPECT_EQ(c.style.colour, channelColour(i % kChannelCount));
  }
  EXPECT_EQ(dashes.size(), 2u);
  EXPECT_NE(spl.curves[0].style.dash, spl.curves[kChannelCount].style.dash);
  // Channel 8 has a curve of its own, in a colour no microphone has.
  const Curve& mean = spl.curves[kMicrophoneCount];
  EXPECT_EQ(mean.label, "L8 side power mean");
  for (int c = 0; c < kMicrophoneCount; ++c) EXPECT_NE(mean.style.colour, channelColour(c));
  EXPECT_EQ(mean.value, (std::vector<double>{8.0, 9.0, 10.0}));
  // The microphones are named with their places in metres (1 cm cells of the start-up room).
  EXPECT_EQ(spl.curves[0].label.rfind("L0 r 0.00 m, z ", 0), 0u) << spl.curves[0].label;
  EXPECT_TRUE(std::isnan(spl.curves[2].value[1]));
  // One impedance curve per run: the runs differ by colour too.
  const Chart z = buildChart(ChartKind::kImpedance, overlays.runs());
  ASSERT_EQ(z.curves.size(), 2u);
  EXPECT_NE(z.curves[0].style.colour, z.curves[1].style.colour);
  EXPECT_NE(z.curves[0].style.dash, z.curves[1].style.dash);
  // A built-in run has no phases and no excursion: those charts stay empty.
  EXPECT_TRUE(buildChart(ChartKind::kImpedancePhase, overlays.runs()).empty());
  EXPECT_TRUE(buildChart(ChartKind::kExcursion, overlays.runs()).empty());
  EXPECT_TRUE(buildChart(ChartKind::kGroupDelay, overlays.runs()).empty());

  const std::string text = cursorText(z, overlays.runs(), 100.0);
  EXPECT_EQ(text,
            "f = 100 Hz\nclosed.bmp, woofer.driver: |Z| = 7.00 \u03a9\n"
            "ported.bmp, woofer.driver: |Z| = 17.00 \u03a9");
}

TEST(ResultsPlotTest, TheOverlayListKeepsTheLatestRuns) {
  OverlayList overlays;
  for (std::size_t i = 0; i < kMaxOverlayRuns + 2; ++i) overlays.add(run(std::to_string(i), 0.0));
  ASSERT_EQ(overlays.runs().size(), kMaxOverlayRuns);
  EXPECT_EQ(overlays.runs().front().name, "2, woofer.driver");
  overlays.keepOnlyLatest();
  ASSERT_EQ(overlays.runs().size(), 1u);
  EXPECT_EQ(overlays.runs().front().name, std::to_string(kMaxOverlayRuns + 1) + ", woofer.driver");
}

TEST(ResultsPlotTest, RunsAreNamedByDrawingAndDriver) {
  EXPECT_EQ(runName({"box.bmp", "woofer.driver: Mms 0.03 kg, Cms 0.001 m/N"}),
            "box.bmp, woofer.driver");
  EXPECT_EQ(runName({"", "Mms 0.03 kg, Cms 0.001 m/N"}), "built-in drawing, typed driver");
  EXPECT_EQ(runName({"-", "Mms 0.03 kg"}), "built-in drawing, typed driver");
}

// The reference is a pure delay: phase -360 f tau degrees, wrapped into +-180 as solvers
// give it; the central differences of its unwrapped phase are exact.
TEST(ResultsPlotTest, TheGroupDelayOfAPureDelayIsThatDelay) {
  const double tauMs = 4.4;
  std::vector<double> f, phase;
  for (int i = 0; i < 40; ++i) {
    f.push_back(20.0 * std::pow(2.0, i / 12.0));
    phase.push_back(std::remainder(-360.0 * f.back() * tauMs / 1000.0, 360.0));
  }
  const std::vector<double> delay = groupDelayFromPhase(f, phase);
  ASSERT_EQ(delay.size(), f.size());
  for (double d : delay) EXPECT_NEAR(d, tauMs, 1e-9);
  EXPECT_TRUE(groupDelayFromPhase({100.0}, {0.0}).empty());
}

// Phases that are not finite leave gaps beside them and end; ones of 1e12 degrees unwrap in
// one step (before, an infinity never finished and 1e12 degrees took billions of turns).
TEST(ResultsPlotTest, TheGroupDelayOfWildPhasesEndsAndLeavesGaps) {
  const std::vector<double> f{10.0, 20.0, 30.0, 40.0};
  const std::vector<double> gap = groupDelayFromPhase(f, {0.0, kInf, 0.0, -90.0});
  ASSERT_EQ(gap.size(), 4u);
  EXPECT_FALSE(std::isfinite(gap[0]));
  EXPECT_FALSE(std::isfinite(gap[2]));
  EXPECT_DOUBLE_EQ(gap[3], 90.0 / 360.0 / 10.0 * 1000.0);  // a quarter turn in 10 Hz: 25 ms
  const std::vector<double> wild = groupDelayFromPhase(f, {1e12, -1e12, 1e12, -1e12});
  for (double d : wild) {
    EXPECT_TRUE(std::isfinite(d));
    EXPECT_LE(std::abs(d), 180.0 / 360.0 / 10.0 * 1000.0 * 1.001);  // at most half a turn
  }
  // Two equal frequencies have no delay between them.
  const std::vector<double> same = groupDelayFromPhase({10.0, 10.0}, {0.0, 10.0});
  EXPECT_FALSE(std::isfinite(same[0]));
}

}  // namespace
}  // namespace zozava::app
