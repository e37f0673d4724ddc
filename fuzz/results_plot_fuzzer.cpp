// Fuzzes the results window's plot logic with whatever "Open results…" accepts. The bytes up to
// the first NUL are the table (parseResponseCsv); an accepted one is shown as read and as a
// sweep whose microphones' phases are its level columns (so that the group delay is computed
// from wild phases), alone and overlaid. Every chart's fitted range, ticks, curves and points
// are mapped to pixels on plots of several sizes, a zero- and a one-pixel one among them; then
// the bytes after the NUL are wheel turns, zooms, drags, pans, cursor moves, resets and changes
// of plot and chart, each followed by the same checks of the view it leaves. It aborts when a
// view breaks its rules (the band, the narrowest spans), a tick is not a finite value rising
// inside the view, a cursor reads a value that is no number, or any pixel is not finite or lies
// beyond kPixelReach of the plot.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/results_plot.h"
#include "io/response_csv_reader.h"

namespace {

using namespace zozava;
using namespace zozava::app;

// The line of the rule that broke, before the abort, so that a finding says what it broke
// (clang 14 has no std::source_location).
void fail(int line) {
  std::fprintf(stderr, "results_plot_fuzzer.cpp:%d: a rule broke\n", line);
  std::abort();
}
#define REQUIRE(holds) ((holds) ? void() : fail(__LINE__))

// The plots the charts are drawn on: the window's usual one, and none, one and a few pixels
// wide or high, and one wider than any screen.
constexpr std::array<PlotRect, 6> kPlots{{
    {64.0, 28.0, 742.0, 616.0},
    {64.0, 28.0, 0.0, 0.0},
    {64.0, 28.0, 1.0, 1.0},
    {64.0, 28.0, 1.0, 400.0},
    {0.0, 0.0, 3.0, 2.0},
    {-5.0, 7.0, 16384.0, 1.0},
}};
constexpr double kWheelNotch = 120.0;  // the results window's: one notch of angle delta
constexpr std::size_t kMostOperations = 256;
// A tick's pixel may lie off the plot's edge by rounding only.
constexpr double kTickSlackPixels = 1e-3;

bool within(double v, double lo, double hi) {
  return std::isfinite(v) && v >= lo && v <= hi;
}

void requirePixelX(double x, const PlotRect& rect) {
  REQUIRE(within(x, rect.left - kPixelReach, rect.left + rect.width + kPixelReach));
}
void requirePixelY(double y, const PlotRect& rect) {
  REQUIRE(within(y, rect.top - kPixelReach, rect.top + rect.height + kPixelReach));
}

// A view's rules: inside the band, at least the narrowest spans (to within rounding).
void requireHeld(const PlotRange& r) {
  REQUIRE(within(r.fLo, kLowestViewHz, kHighestViewHz));
  REQUIRE(within(r.fHi, kLowestViewHz, kHighestViewHz));
  REQUIRE(std::log10(r.fHi / r.fLo) >= kMinimumDecades * (1.0 - 1e-6));
  REQUIRE(within(r.yLo, -kLargestViewValue, kLargestViewValue));
  REQUIRE(within(r.yHi, -kLargestViewValue, kLargestViewValue));
  REQUIRE(r.yHi - r.yLo >= leastValueSpan(r.yLo, r.yHi) * (1.0 - 1e-6));
  REQUIRE(heldRange(r) == r);
}

void requireTicks(const PlotRange& r, const PlotRect& rect) {
  const std::vector<AxisTick> fTicks = frequencyTicks(r.fLo, r.fHi);
  REQUIRE(fTicks.size() <= 9 * 16);  // the band has twelve decades
  for (std::size_t i = 0; i < fTicks.size(); ++i) {
    const AxisTick& t = fTicks[i];
    REQUIRE(within(t.value, r.fLo * (1.0 - 1e-9), r.fHi * (1.0 + 1e-9)));
    REQUIRE(i == 0 || t.value > fTicks[i - 1].value);
    REQUIRE(!t.major || !t.label.empty());
    const double x = xOfFrequency(t.value, r, rect);
    REQUIRE(within(x, rect.left - kTickSlackPixels, rect.left + rect.width + kTickSlackPixels));
  }
  const std::vector<AxisTick> vTicks = valueTicks(r.yLo, r.yHi);
  // A view always gets two labelled value lines at least: its span holds 2.8 steps or more.
  REQUIRE(vTicks.size() >= 2 && vTicks.size() <= static_cast<std::size_t>(kMaxValueTicks) + 1);
  const double step = vTicks[1].value - vTicks[0].value;
  REQUIRE(std::isfinite(step) && step > 0.0);
  for (std::size_t i = 0; i < vTicks.size(); ++i) {
    const AxisTick& t = vTicks[i];
    REQUIRE(within(t.value, r.yLo - step * 1e-6, r.yHi + step * 1e-6));
    REQUIRE(i == 0 || t.value > vTicks[i - 1].value);
    REQUIRE(!t.label.empty());
    const double y = yOfValue(t.value, r, rect);
    REQUIRE(within(y, rect.top - kTickSlackPixels, rect.top + rect.height + kTickSlackPixels));
  }
}

void requireCurves(const Chart& chart, const PlotRange& r, const PlotRect& rect) {
  for (const Curve& c : chart.curves) {
    for (std::size_t i = 0; i < c.frequency.size() && i < c.value.size(); ++i) {
      requirePixelX(xOfFrequency(c.frequency[i], r, rect), rect);
      requirePixelY(yOfValue(c.value[i], r, rect), rect);
    }
    for (const std::vector<PixelPoint>& line : curvePixels(c, r, rect)) {
      REQUIRE(!line.empty());
      for (const PixelPoint& p : line) {
        requirePixelX(p.x, rect);
        requirePixelY(p.y, rect);
      }
    }
  }
}

// The cursor where the mouse is, at any pixel: its line, its dots and its readout.
void requireCursor(const Chart& chart, const std::vector<ResultsRun>& runs, const PlotRange& r,
                   const PlotRect& rect, double x) {
  const double hz = frequencyOfX(x, r, rect);
  REQUIRE(within(hz, kLowestViewHz, kHighestViewHz));
  requirePixelX(xOfFrequency(hz, r, rect), rect);
  const std::vector<CursorValue> values = cursorReadout(chart, hz);
  REQUIRE(values.size() == chart.curves.size());
  for (const CursorValue& v : values) {
    if (!v.value) continue;
    REQUIRE(std::isfinite(*v.value));
    requirePixelY(yOfValue(*v.value, r, rect), rect);
  }
  REQUIRE(cursorText(chart, runs, hz).rfind("f = ", 0) == 0);
}

void requireDrawn(const Chart& chart, const std::vector<ResultsRun>& runs, const PlotRange& r,
                  const PlotRect& rect) {
  requireHeld(r);
  requireTicks(r, rect);
  requireCurves(chart, r, rect);
  requireCursor(chart, runs, r, rect, rect.left + rect.width / 2.0);
}

// The operations after the NUL, a byte of kind and then its arguments; missing bytes are 0.
struct Operations {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  double int16() {
    const std::uint8_t low = byte();
    const std::uint8_t high = byte();
    return static_cast<double>(static_cast<std::int16_t>(low | (high << 8)));
  }
  // Any double, the infinities, the not-a-numbers and the subnormal ones included.
  double raw() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(byte()) << (8 * i);
    return std::bit_cast<double>(bits);
  }
};

enum Operation : std::uint8_t {
  kWheel,
  kZoom,
  kDrag,
  kPan,
  kCursor,
  kReset,
  kPlot,
  kChart,
  kCount
};

// One table shown in the window: its charts and the operations on them.
void drive(const std::vector<ResultsRun>& runs, Operations ops) {
  std::vector<Chart> charts;
  for (const ChartInfo& info : kCharts) {
    Chart chart = buildChart(info.kind, runs);
    if (chart.empty()) continue;
    const PlotRange full = fittedRange(chart);
    for (const PlotRect& rect : kPlots) requireDrawn(chart, runs, full, rect);
    charts.push_back(std::move(chart));
  }
  if (charts.empty()) return;
  std::size_t shown = 0, plot = 0;
  PlotView view;
  view.setFull(fittedRange(charts[shown]));
  REQUIRE(view.visible() == view.full());
  for (std::size_t n = 0; n < kMostOperations && ops.size > 0; ++n) {
    const PlotRect& rect = kPlots[plot];
    const double width = std::max(rect.width, kLeastPlotPixels);
    const double height = std::max(rect.height, kLeastPlotPixels);
    switch (ops.byte() % kCount) {
      case kWheel: {  // as the window turns a wheel over a pixel, in or out of the plot
        const double notches = ops.int16() / kWheelNotch;
        const double x = rect.left + ops.int16(), y = rect.top + ops.int16();
        view.zoom(std::pow(kZoomStep, notches), frequencyOfX(x, view.visible(), rect),
                  valueOfY(y, view.visible(), rect));
        break;
      }
      case kZoom: {
        const double factor = ops.raw(), hz = ops.raw(), value = ops.raw();
        view.zoom(factor, hz, value);
        break;
      }
      case kDrag:  // as the window pans while the mouse is dragged
        view.pan(ops.int16() / width, -ops.int16() / height);
        break;
      case kPan: {
        const double dx = ops.raw(), dy = ops.raw();
        view.pan(dx, dy);
        break;
      }
      case kCursor:
        requireCursor(charts[shown], runs, view.visible(), rect, rect.left + ops.int16());
        break;
      case kReset:
        view.reset();
        REQUIRE(view.visible() == view.full());
        break;
      case kPlot:
        plot = ops.byte() % kPlots.size();
        break;
      case kChart:  // another tab: a view of its own
        shown = ops.byte() % charts.size();
        view.setFull(fittedRange(charts[shown]));
        break;
    }
    requireHeld(view.full());
    requireDrawn(charts[shown], runs, view.visible(), kPlots[plot]);
  }
}

// The table as a sweep with a microphone per channel and the level columns as their phases.
ResultsRun asSweepWithPhases(const ResponseCsv& csv) {
  SweepResult result;
  for (std::size_t m = 0; m + 1 < kChannelCount + csv.extraMicrophones; ++m) {
    result.microphones.push_back({static_cast<int>(m), static_cast<int>(2 * m)});
  }
  for (SweepRow row : csv.rows) {
    row.hasPhases = true;
    row.phaseDeg = row.levelDb;
    result.rows.push_back(std::move(row));
  }
  return runFromSweep(result, {"fuzz.bmp", "fuzz.driver: Mms 1"}, 0.01,
                      csv.hasFarField ? &csv.farField : nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const void* nul = std::memchr(data, 0, size);
  const std::size_t textSize =
      nul == nullptr ? size
                     : static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data);
  const std::string_view text(reinterpret_cast<const char*>(data), textSize);
  const std::variant<ResponseCsv, Refusal> read = parseResponseCsv(text, "fuzz.csv");
  const ResponseCsv* csv = std::get_if<ResponseCsv>(&read);
  if (csv == nullptr) return 0;
  const Operations ops{data + textSize + (nul == nullptr ? 0 : 1),
                       size - textSize - (nul == nullptr ? 0 : 1)};
  const ResultsRun asRead = runFromCsv(*csv, "fuzz.csv");
  const ResultsRun withPhases = asSweepWithPhases(*csv);
  drive({asRead}, ops);
  drive({withPhases}, ops);
  drive({asRead, withPhases}, ops);
  return 0;
}
