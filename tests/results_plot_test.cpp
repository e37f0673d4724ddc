// The results window's plot logic without a widget: the axes' ticks and labels, the log
// mapping, zoom, pan and reset, the cursor's interpolation, the curves of overlaid runs with
// their names, colours and dashes, channel 8's own curve, and the group delay of a pure delay;
// and the tables "Open results…" accepts however hostile, with the view's operations on them:
// every pixel finite and within reach of the plot, every tick a finite value inside the view.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <variant>

#include "app/results_desk.h"
#include "app/results_plot.h"
#include "engine/simulation_run.h"

namespace zozava::app {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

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

// ---- Hostile tables and views --------------------------------------------------------

const std::string kBuiltInHeader = "frequency,L0,L1,L2,L3,L4,L5,L6,L7,L8,impedance\n";
const std::string kFarFieldHeader =
    "frequency,L0,L1,L2,L3,L4,L5,L6,L7,L8,impedance,impedancePhaseDeg,excursionMm,settled,"
    "onAxisFarDb,onAxisFarPhaseDeg,groupDelayMs,powerDb,directivityIndexDb,listeningWindowDb\n";

// The plots the charts are drawn on: the window's usual one, none, and one pixel.
const PlotRect kPlots[] = {
    {64.0, 28.0, 742.0, 616.0}, {64.0, 28.0, 0.0, 0.0}, {64.0, 28.0, 1.0, 1.0}};

bool inReach(double p, double start, double extent) {
  return std::isfinite(p) && p >= start - kPixelReach && p <= start + extent + kPixelReach;
}

// The view's rules, its ticks, and every pixel of its curves, points and cursor.
void expectDrawable(const Chart& chart, const PlotRange& r, const PlotRect& rect) {
  ASSERT_GE(r.fLo, kLowestViewHz);
  ASSERT_LE(r.fHi, kHighestViewHz);
  ASSERT_GE(std::log10(r.fHi / r.fLo), kMinimumDecades * (1.0 - 1e-6));
  ASSERT_GE(r.yLo, -kLargestViewValue);
  ASSERT_LE(r.yHi, kLargestViewValue);
  ASSERT_GE(r.yHi - r.yLo, leastValueSpan(r.yLo, r.yHi) * (1.0 - 1e-6));
  const std::vector<AxisTick> values = valueTicks(r.yLo, r.yHi);
  ASSERT_GE(values.size(), 2u);
  ASSERT_LE(values.size(), static_cast<std::size_t>(kMaxValueTicks) + 1);
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_TRUE(std::isfinite(values[i].value));
    ASSERT_TRUE(i == 0 || values[i].value > values[i - 1].value);
    const double y = yOfValue(values[i].value, r, rect);
    ASSERT_TRUE(y >= rect.top - 1e-3 && y <= rect.top + rect.height + 1e-3) << y;
  }
  for (const AxisTick& t : frequencyTicks(r.fLo, r.fHi)) {
    const double x = xOfFrequency(t.value, r, rect);
    ASSERT_TRUE(x >= rect.left - 1e-3 && x <= rect.left + rect.width + 1e-3) << x;
  }
  for (const Curve& c : chart.curves) {
    for (std::size_t i = 0; i < c.frequency.size(); ++i) {
      ASSERT_TRUE(inReach(xOfFrequency(c.frequency[i], r, rect), rect.left, rect.width));
      ASSERT_TRUE(inReach(yOfValue(c.value[i], r, rect), rect.top, rect.height));
    }
    for (const std::vector<PixelPoint>& line : curvePixels(c, r, rect)) {
      for (const PixelPoint& p : line) {
        ASSERT_TRUE(inReach(p.x, rect.left, rect.width)) << p.x;
        ASSERT_TRUE(inReach(p.y, rect.top, rect.height)) << p.y;
      }
    }
  }
  for (double x : {-1e9, -1.0, 0.0, 0.5, 1e9}) {
    const double hz = frequencyOfX(rect.left + x, r, rect);
    ASSERT_TRUE(hz >= kLowestViewHz && hz <= kHighestViewHz) << hz;
    ASSERT_TRUE(inReach(xOfFrequency(hz, r, rect), rect.left, rect.width));
    for (const CursorValue& v : cursorReadout(chart, hz)) {
      if (!v.value) continue;
      ASSERT_TRUE(std::isfinite(*v.value));
      ASSERT_TRUE(inReach(yOfValue(*v.value, r, rect), rect.top, rect.height));
    }
  }
}

// What a user may do to a view: wheel far in and out over the plot's middle and far outside
// it, drag far each way, and start again.
void expectEveryViewDrawable(const Chart& chart) {
  for (const PlotRect& rect : kPlots) {
    SCOPED_TRACE(rect.width);
    PlotView view;
    view.setFull(fittedRange(chart));
    ASSERT_NO_FATAL_FAILURE(expectDrawable(chart, view.full(), rect));
    struct Step {
      double notches, x, y, dx, dy;
      int times;
    };
    const Step steps[] = {
        {10.0, 0.5, 0.5, 0.0, 0.0, 30},    {-270.0, 0.5, 0.5, 0.0, 0.0, 5},
        {30.0, -1e4, 1e4, 0.0, 0.0, 20},   {0.0, 0.0, 0.0, 1e3, -1e3, 40},
        {0.0, 0.0, 0.0, -1e6, 1e6, 40},    {-270.0, 1e4, -1e4, 0.0, 0.0, 5},
        {100.0, 0.3, 0.7, 0.25, 0.25, 10},
    };
    for (const Step& s : steps) {
      for (int i = 0; i < s.times; ++i) {
        if (s.notches != 0.0) {
          const double x = rect.left + s.x * rect.width, y = rect.top + s.y * rect.height;
          view.zoom(std::pow(kZoomStep, s.notches), frequencyOfX(x, view.visible(), rect),
                    valueOfY(y, view.visible(), rect));
        } else {
          view.pan(s.dx, s.dy);
        }
        ASSERT_NO_FATAL_FAILURE(expectDrawable(chart, view.visible(), rect));
      }
    }
    view.reset();
    EXPECT_EQ(view.visible(), view.full());
  }
}

ResultsRun runOfTable(const std::string& text) {
  const std::variant<ResponseCsv, Refusal> read = parseResponseCsv(text, "hostile.csv");
  if (const Refusal* r = std::get_if<Refusal>(&read)) {
    ADD_FAILURE() << r->text;
  }
  return std::holds_alternative<ResponseCsv>(read) ? runFromCsv(std::get<ResponseCsv>(read), "t")
                                                   : ResultsRun{};
}

// The same table as a sweep whose microphones' phases are its level columns: the group delay
// is computed from them.
ResultsRun runWithPhasesOfTable(const std::string& text) {
  const ResultsRun read = runOfTable(text);
  SweepResult sweep;
  for (int m = 0; m < kMicrophoneCount; ++m) sweep.microphones.push_back({m, m});
  for (std::size_t i = 0; i < read.frequency.size(); ++i) {
    SweepRow& row = sweep.rows.emplace_back();
    row.frequency = read.frequency[i];
    row.hasPhases = true;
    for (const std::vector<double>& level : read.levelDb) row.levelDb.push_back(level[i]);
    row.phaseDeg = row.levelDb;
    row.impedance = read.impedance[i];
  }
  return runFromSweep(sweep, {"box.bmp", "woofer.driver: Mms 1"}, 0.01);
}

// Tables "Open results…" accepts, each at an edge of what it accepts, found by hand or by
// fuzz/results_plot_fuzzer. Those marked were faults: two frequencies a billionth apart gave
// the fitted range no width (the mapping divided by zero); phases of an infinity never
// finished unwrapping and ones of 1e12 degrees took billions of turns.
TEST(ResultsPlotTest, HostileButAcceptedTablesGiveFiniteBoundedPixelsAndSaneTicks) {
  struct Case {
    const char* what;
    std::string table;
    bool phases = false;  // shown as a sweep with the levels as phases
  };
  const Case cases[] = {
      {"one line at the lowest frequency", kBuiltInHeader + "0.001,80,80,80,80,80,80,80,80,80,6\n"},
      {"one line at the highest, values at the largest",
       kBuiltInHeader + "10000000,1e12,-1e12,1e12,0,0,0,0,0,1e12,1e12\n"},
      {"both ends of the frequencies",
       kBuiltInHeader + "0.001,1,2,3,4,5,6,7,8,9,6\n10000000,9,8,7,6,5,4,3,2,1,1e-12\n"},
      {"two frequencies a billionth apart (a fault)",
       kBuiltInHeader + "100,80,81,82,83,84,85,86,87,88,6\n" +
           "100.00000010000001,80,81,82,83,84,85,86,87,88,6\n"},
      {"every value not a number or infinite",
       kBuiltInHeader + "10,nan,inf,-inf,nan,nan,nan,nan,nan,nan,inf\n" +
           "20,-inf,nan,inf,nan,nan,nan,nan,nan,nan,-inf\n"},
      {"a constant curve",
       kBuiltInHeader + "50,85,85,85,85,85,85,85,85,85,6\n" + "60,85,85,85,85,85,85,85,85,85,6\n"},
      {"nearly constant far from zero",
       kBuiltInHeader + "50,1e11,1e11,1e11,1e11,1e11,1e11,1e11,1e11,1e11,1e11\n" +
           "70,1e11,1e11,1e11,1e11,1e11,1e11,1e11,1e11,1e11,100000000000.0001\n"},
      {"swings between the largest values",
       kBuiltInHeader + "20,1e12,-1e12,1,1,1,1,1,1,1,1e12\n21,-1e12,1e12,1,1,1,1,1,1,1,-1e12\n" +
           "22,1e12,-1e12,1,1,1,1,1,1,1,1e12\n"},
      {"a far field of extremes",
       kFarFieldHeader +
           "0.001,1e12,-1e12,nan,4,5,6,7,8,9,1e-300,1e12,-1e12,1,1e12,-1e12,1e12,-1e12,1e12,-"
           "1e12\n" +
           "0.0010000011,-1e12,1e12,inf,4,5,6,7,8,9,1e12,-1e12,1e12,0,-1e12,1e12,-1e12,1e12,-1e12,"
           "1e12\n9999999,3,-3,3,4,5,6,7,8,9,6,180,0,1,80,-179,nan,90,3,80\n"},
      {"phases of 1e12 degrees a billionth apart (a fault)",
       kBuiltInHeader + "0.001,1e12,-1e12,0,0,0,0,0,0,0,6\n" +
           "0.001000000001,-1e12,1e12,0,0,0,0,0,0,0,6\n5,1e12,-1e12,0,0,0,0,0,0,0,6\n",
       true},
      {"phases of an infinity (a fault)",
       kBuiltInHeader + "10,inf,-inf,nan,0,0,0,0,0,0,6\n20,0,0,0,inf,0,0,0,0,0,6\n" +
           "30,-inf,inf,0,0,0,0,0,0,0,6\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ResultsRun run = c.phases ? runWithPhasesOfTable(c.table) : runOfTable(c.table);
    for (const ChartInfo& info : kCharts) {
      SCOPED_TRACE(info.title);
      const Chart chart = buildChart(info.kind, {run});
      if (chart.empty()) continue;
      ASSERT_NO_FATAL_FAILURE(expectEveryViewDrawable(chart));
    }
  }
}

TEST(ResultsPlotTest, TwoFrequenciesOnOneLineGetTheLinesAroundThemLikeOneFrequency) {
  const Chart chart{ChartKind::kSpl, {line({100.0, 100.00000010000001}, {80.0, 81.0})}};
  const PlotRange r = fittedRange(chart);
  EXPECT_DOUBLE_EQ(r.fLo, 60.0);
  EXPECT_DOUBLE_EQ(r.fHi, 200.0);
  const Chart one{ChartKind::kSpl, {line({100.0}, {80.0})}};
  EXPECT_EQ(fittedRange(one).fLo, r.fLo);
  EXPECT_EQ(fittedRange(one).fHi, r.fHi);
}

// The view stops at the band's edges and at its narrowest; operations by no number change
// nothing. Before, a wheel far out overflowed the range (the mapping divided by zero) and a
// long drag made it not a number.
TEST(ResultsPlotTest, TheViewStopsAtTheBandAndRefusesNoNumbers) {
  PlotView view;
  const PlotRange full{10.0, 1000.0, 0.0, 100.0};
  view.setFull(full);
  for (int i = 0; i < 40; ++i) view.zoom(std::pow(kZoomStep, -273.0), 100.0, 50.0);
  EXPECT_NEAR(view.visible().fLo, kLowestViewHz, kLowestViewHz * 1e-9);
  EXPECT_NEAR(view.visible().fHi, kHighestViewHz, kHighestViewHz * 1e-9);
  EXPECT_DOUBLE_EQ(view.visible().yLo, -kLargestViewValue);
  EXPECT_DOUBLE_EQ(view.visible().yHi, kLargestViewValue);

  view.reset();
  for (int i = 0; i < 400; ++i) view.pan(-1000.0, 1e12);  // far up the frequencies, values down
  EXPECT_NEAR(view.visible().fHi, kHighestViewHz, kHighestViewHz * 1e-9);
  EXPECT_NEAR(std::log10(view.visible().fHi / view.visible().fLo), 2.0, 1e-9);  // the span stays
  EXPECT_DOUBLE_EQ(view.visible().yLo, -kLargestViewValue);
  // The value span stays, but this far from zero it is below the least: widened to that.
  EXPECT_NEAR(view.visible().yHi - view.visible().yLo, kLargestViewValue * kLeastRelativeValueSpan,
              1.0);

  view.reset();
  for (const double bad : {kNaN, kInf, -kInf, 0.0, -1.0}) {
    view.zoom(bad, 100.0, 50.0);
    view.zoom(0.5, bad, 50.0);
    view.pan(bad == 0.0 || bad == -1.0 ? kNaN : bad, 0.0);
    view.pan(0.0, bad == 0.0 || bad == -1.0 ? kNaN : bad);
  }
  view.zoom(0.5, 100.0, kNaN);
  EXPECT_EQ(view.visible(), full);

  // A range that breaks the rules is held to them: reversed, empty, not a number, too far.
  const PlotRange held = heldRange({1000.0, 10.0, kNaN, kNaN});
  EXPECT_NEAR(std::log10(held.fHi / held.fLo), kMinimumDecades, 1e-12);
  EXPECT_NEAR(held.fLo * held.fHi, 1000.0 * 10.0, 1e-6);  // about the same middle
  EXPECT_GE(held.yLo, -kLargestViewValue);
  EXPECT_NEAR(held.yHi - held.yLo, leastValueSpan(held.yLo, held.yHi), 1.0);
  const PlotRange edge = heldRange({1e300, kInf, 1e300, 1e300});
  EXPECT_EQ(edge.fHi, kHighestViewHz);
  EXPECT_EQ(edge.yHi, kLargestViewValue);
  EXPECT_LT(edge.fLo, edge.fHi);
  EXPECT_LT(edge.yLo, edge.yHi);
  EXPECT_EQ(heldRange(edge), edge);
  EXPECT_EQ(heldRange(full), full);  // a range within the rules as it is
}

// Far from zero a double's steps are coarse: a view zoomed to its narrowest there and dragged
// about kept its span only to a few steps, which the rules first allowed for too narrowly
// (found by fuzz/results_plot_fuzzer: the view broke its own rules after a pan at -8e10).
TEST(ResultsPlotTest, TheNarrowestViewFarFromZeroKeepsItsRulesThroughPans) {
  for (const double centre : {-8e10, 3e12, 9.9e14}) {
    SCOPED_TRACE(centre);
    PlotView view;
    view.setFull({10.0, 1000.0, centre, centre});  // no span: widened to the least
    const PlotRange narrowest = view.visible();
    EXPECT_NEAR(narrowest.yHi - narrowest.yLo, leastValueSpan(centre, centre), 1e-3);
    for (int i = 0; i < 500; ++i) {
      view.pan(0.001 * (i % 7), 0.37 * ((i % 5) - 2));
      const PlotRange& r = view.visible();
      ASSERT_EQ(heldRange(r), r);
      ASSERT_GE(r.yHi - r.yLo, leastValueSpan(r.yLo, r.yHi) * (1.0 - 1e-6));
      ASSERT_GE(valueTicks(r.yLo, r.yHi).size(), 2u);
    }
  }
}

// A plot of no width reads a pixel as one of a pixel's width (it divided by zero); pixels far
// outside read the band's edges; a point off in any direction stays within reach.
TEST(ResultsPlotTest, TheMappingOfAnEmptyPlotAndOfPixelsFarOutside) {
  const PlotRange r{10.0, 1000.0, 0.0, 100.0};
  const PlotRect none{50.0, 20.0, 0.0, 0.0};
  EXPECT_DOUBLE_EQ(frequencyOfX(50.0, r, none), 10.0);
  EXPECT_DOUBLE_EQ(frequencyOfX(50.5, r, none), 100.0);  // half of one pixel: half the decades
  EXPECT_DOUBLE_EQ(valueOfY(20.0, r, none), 100.0);
  EXPECT_DOUBLE_EQ(xOfFrequency(640.0, r, none), 50.0);
  const PlotRect rect{50.0, 20.0, 400.0, 200.0};
  EXPECT_EQ(frequencyOfX(1e300, r, rect), kHighestViewHz);
  EXPECT_EQ(frequencyOfX(-1e300, r, rect), kLowestViewHz);
  EXPECT_EQ(valueOfY(-1e300, r, rect), kLargestViewValue);
  EXPECT_EQ(xOfFrequency(1e300, r, rect), 450.0 + kPixelReach);
  EXPECT_EQ(xOfFrequency(0.0, r, rect), 50.0 - kPixelReach);
  EXPECT_EQ(xOfFrequency(kNaN, r, rect), 50.0 - kPixelReach);
  EXPECT_EQ(yOfValue(1e300, r, rect), 20.0 - kPixelReach);
  EXPECT_EQ(yOfValue(-kInf, r, rect), 220.0 + kPixelReach);
}

// Inside the reach a curve's pixels are the mapping's own; a line to a point far off is cut
// where it leaves the reach, in its own direction, and goes on where it comes back.
TEST(ResultsPlotTest, CurvesAreCutAtTheReachAndExactWithinIt) {
  const PlotRange r{10.0, 1000.0, 0.0, 100.0};
  const PlotRect rect{50.0, 20.0, 400.0, 200.0};
  const Curve c = line({10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 700.0},
                       {10.0, 20.0, 1e12, 40.0, kNaN, 50.0, 60.0});
  const std::vector<std::vector<PixelPoint>> lines = curvePixels(c, r, rect);
  ASSERT_EQ(lines.size(), 3u);
  auto exact = [&](std::size_t i) {
    return PixelPoint{xOfFrequency(c.frequency[i], r, rect), yOfValue(c.value[i], r, rect)};
  };
  ASSERT_EQ(lines[0].size(), 3u);  // 10 Hz, 20 Hz, and the cut towards 50 Hz
  EXPECT_EQ(lines[0][0], exact(0));
  EXPECT_EQ(lines[0][1], exact(1));
  const PixelPoint cut = lines[0][2];
  EXPECT_EQ(cut.y, rect.top - kPixelReach);
  // On the line from 20 Hz to 50 Hz, to within the hundredth of a pixel that holding a point
  // kFarthestViewSpans away allows: its x where that line's y reaches the cut.
  const double x20 = exact(1).x, y20 = exact(1).y, x50 = xOfFrequency(50.0, r, rect);
  const double y50 = rect.top + rect.height * (100.0 - 1e12) / 100.0;
  EXPECT_NEAR(cut.x, x20 + (x50 - x20) * (cut.y - y20) / (y50 - y20), 0.01);
  EXPECT_GT(cut.x, x20);
  ASSERT_EQ(lines[1].size(), 2u);  // back from the cut towards 100 Hz, broken by the gap
  EXPECT_EQ(lines[1][0].y, rect.top - kPixelReach);
  EXPECT_EQ(lines[1][1], exact(3));
  EXPECT_EQ(lines[2], (std::vector<PixelPoint>{exact(5), exact(6)}));
  // A lone point is a polyline of one; one beyond the reach is none.
  EXPECT_EQ(curvePixels(line({100.0}, {40.0}), r, rect),
            (std::vector<std::vector<PixelPoint>>{{exact(3)}}));
  EXPECT_TRUE(curvePixels(line({100.0}, {1e12}), r, rect).empty());
}

TEST(ResultsPlotTest, TicksOfRangesBeyondTheDoublesAreNone) {
  struct Case {
    double lo, hi;
  };
  // A tenth of the span below the smallest double, a span beyond the largest, an infinite end:
  // no round step (these took the integer part of an infinity).
  for (const Case& c : {Case{0.0, 5e-324}, Case{-1e308, 1e308}, Case{0.0, kInf}, Case{kNaN, 1.0}}) {
    SCOPED_TRACE(c.hi);
    EXPECT_TRUE(valueTicks(c.lo, c.hi).empty());
  }
  EXPECT_TRUE(frequencyTicks(1.0, kInf).empty());
  EXPECT_TRUE(frequencyTicks(kNaN, 10.0).empty());
  // Far from zero and narrow, as the least relative span allows: ticks apart and rising.
  const std::vector<AxisTick> far = valueTicks(1e12, 1e12 + 1e4);
  ASSERT_GE(far.size(), 2u);
  for (std::size_t i = 1; i < far.size(); ++i) EXPECT_GT(far[i].value, far[i - 1].value);
}

}  // namespace
}  // namespace zozava::app
