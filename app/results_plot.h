// The results window's plots as plain data, without a widget or Qt: the runs it keeps (the
// overlay list), the curves of each chart with their colours and dashes, the axes' ranges and
// labelled ticks, the log-frequency mapping, the zoom and pan of a view and the cursor's readout
// by interpolation. The results window (results_window) only paints and forwards the mouse; the
// tests and the fuzzing harness (fuzz/results_plot_fuzzer) call these directly.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/response_csv_reader.h"
#include "io/response_files.h"
#include "settings/model_settings.h"
#include "support/colours.h"
#include "sweep/far_field_response.h"
#include "sweep/group_delay.h"
#include "sweep/response_table.h"
#include "sweep/sweep_row.h"

namespace zozava::app {

// How many runs the window keeps at once; the oldest goes when another comes.
inline constexpr std::size_t kMaxOverlayRuns = 6;
// A built-in level at or below this is the "no sample in the recording window" mark.
inline constexpr double kNoSampleDb = -999.0;
inline constexpr int kMaxValueTicks = 8;
inline constexpr double kZoomStep = 0.8;  // one wheel notch: the visible span times this

// The rules every view keeps, fitted, zoomed or panned, whatever a table holds, so that no
// mapping divides by nothing and every pixel is a number a painter can take.
//
// The narrowest a view gets: so many decades, and a value span of at least kMinimumValueSpan
// and at least kLeastRelativeValueSpan of the values' size. Far from zero a double's steps
// are coarse (1e10 + 1e-6 is 1e10): the relative span keeps the ticks apart and holds its
// width through a pan to within a millionth, the rounding the rules allow.
inline constexpr double kMinimumDecades = 0.02;
inline constexpr double kMinimumValueSpan = 1e-6;
inline constexpr double kLeastRelativeValueSpan = 1e-8;
// The band a view stays within: a decade beyond the frequencies a read table may hold on
// either side (a one-line table at an end still gets the lines around it), and values a
// thousand times the largest it may hold. A curve computed beyond that (the group delay of
// wild phases) is fitted as if it stood at kLargestFittedValue and runs off the frame.
inline constexpr double kLowestViewHz = kLowestShownHz / 10.0;
inline constexpr double kHighestViewHz = kHighestShownHz * 10.0;
inline constexpr double kLargestViewValue = kLargestShownValue * 1e3;
inline constexpr double kLargestFittedValue = kLargestShownValue * 1e2;
// A pixel coordinate lies at most this far beyond the plot's edges: a curve is cut where it
// leaves that reach, a tick, a cursor or a dot farther out stays at it (out of sight behind
// the frame's clip either way). Pixels nearer than that are exactly what the mapping gives.
inline constexpr double kPixelReach = 1e4;
// A value farther than so many view heights off the view is drawn as if it were there: its
// line leaves the frame in the same direction to within a hundredth of a pixel.
inline constexpr double kFarthestViewSpans = 1e9;
// The inverse mapping reads a plot of no width or height as one this many pixels across.
inline constexpr double kLeastPlotPixels = 1.0;

enum class ChartKind { kSpl, kImpedance, kImpedancePhase, kExcursion, kGroupDelay };

struct ChartInfo {
  ChartKind kind;
  std::string_view title;  // the tab's
  std::string_view unit;
  int decimals;  // of the cursor's values
};
inline constexpr std::array<ChartInfo, 5> kCharts{{
    {ChartKind::kSpl, "SPL", "dB", 2},
    {ChartKind::kImpedance, "Impedance", "\u03a9", 2},
    {ChartKind::kImpedancePhase, "Impedance phase", "\u00b0", 1},
    {ChartKind::kExcursion, "Excursion", "mm", 3},
    {ChartKind::kGroupDelay, "Group delay", "ms", 2},
}};
inline constexpr std::string_view kPolarMapTitle = "Polar map";
const ChartInfo& chartInfo(ChartKind kind);

// A level channel of a run: "L0" .. "L8" as in the CSV, its words, and where its microphone
// stands ("r 0.30 m, z 1.45 m" from the axis and the room's bottom row; empty when not
// known).
struct ResultsChannel {
  std::string name;
  std::string position;
};

// One run's results as the window shows them, whatever made them (a fast sweep, an accurate
// sweep, a CSV read back). Per-frequency columns; an absent quantity is an empty column.
struct ResultsRun {
  std::string name;  // the drawing and the driver
  std::vector<double> frequency;
  std::vector<ResultsChannel> channels;       // L0 .. L8, then the extra microphones
  std::vector<std::vector<double>> levelDb;   // [channel][frequency]
  std::vector<std::vector<double>> phaseDeg;  // [channel][frequency], when measured
  std::vector<double> impedance;
  std::vector<double> impedancePhaseDeg;
  std::vector<double> excursionMm;
  // The far field's curves, when computed, and its whole response for the polar map.
  std::vector<double> onAxisDb, powerDb, directivityDb, groupDelayMs;
  std::optional<FarFieldResponse> farField;
};

// "closed_box.bmp, woofer.driver": the drawing's file name (or "built-in drawing") and the
// driver file's name, or "typed driver" for values typed in.
std::string runName(const ExportHeader& header);

// The microphone's position text of a cell, with the cell size in metres.
std::string positionText(const MicrophonePosition& cell, double cellSize);

ResultsRun runFromSweep(const SweepResult& result, const ExportHeader& header, double cellSize,
                        const FarFieldResponse* farField = nullptr);
ResultsRun runFromCsv(const ResponseCsv& csv, const std::string& name);

// The runs the window keeps, oldest first.
class OverlayList {
 public:
  void add(ResultsRun run);
  void keepOnlyLatest();
  const std::vector<ResultsRun>& runs() const { return runs_; }
  bool empty() const { return runs_.empty(); }

 private:
  std::vector<ResultsRun> runs_;
};

// A pen: its colour and its dash pattern as QPen takes it (dash, gap, ... in line widths;
// empty: solid).
struct CurveStyle {
  Rgb colour;
  std::vector<double> dash;
};
// The runs differ by dash (the first solid); within a run the level channels differ by colour,
// and where a run has one curve of a kind (the impedance), the runs differ by colour too.
CurveStyle runDash(std::size_t run);
Rgb channelColour(std::size_t channel);
Rgb runColour(std::size_t run);

struct Curve {
  std::size_t run = 0;
  std::string label;  // "L0 r 0.30 m, z 1.45 m", "impedance", ...
  std::vector<double> frequency;
  std::vector<double> value;  // NaN: no value there (the curve breaks)
  CurveStyle style;
};

struct Chart {
  ChartKind kind = ChartKind::kSpl;
  std::vector<Curve> curves;
  bool empty() const { return curves.empty(); }
};

Chart buildChart(ChartKind kind, const std::vector<ResultsRun>& runs);

// ---- Axes ----------------------------------------------------------------------------

struct AxisTick {
  double value = 0.0;
  bool major = false;  // a decade, or a labelled value tick
  std::string label;   // empty: a line without a label
};

// A line at every 1 .. 9 x 10^n Hz inside lo .. hi; decades labelled ("10", "100", "1k"),
// and 2 and 5 x 10^n too when at most three decades show, every line when less than one.
std::vector<AxisTick> frequencyTicks(double lo, double hi);
// Values at a round step (1, 2 or 5 x 10^n) giving at most maxTicks inside lo .. hi, each
// labelled with the decimals the step needs.
std::vector<AxisTick> valueTicks(double lo, double hi, int maxTicks = kMaxValueTicks);
// "20", "1k", "2.5k", "12.5" as the frequency labels and the readout write them.
std::string frequencyText(double hz);

// ---- The view: ranges, mapping, zoom and pan -------------------------------------------

struct PlotRange {
  double fLo = 10.0, fHi = 1000.0;  // Hz
  double yLo = 0.0, yHi = 1.0;
  friend bool operator==(const PlotRange&, const PlotRange&) = default;
};

// The data's frequencies widened to the frequency lines around them (1 .. 9 x 10^n), and the
// values widened to the value ticks around them.
PlotRange fittedRange(const Chart& chart);

// The range as a view may show it: inside the band (kLowestViewHz .. kHighestViewHz,
// +-kLargestViewValue; an end that is no number at the band's edge) and at least the narrowest
// spans, a narrower one widened about its middle. A range that keeps the rules comes back as
// it is, bit for bit.
PlotRange heldRange(const PlotRange& r);
// The narrowest value span a view may show about values of the size of lo and hi.
double leastValueSpan(double lo, double hi);

// Where the plot stands in the widget, in pixels (finite; a width or height may be 0).
struct PlotRect {
  double left = 0.0, top = 0.0, width = 1.0, height = 1.0;
};
// The mapping, of the range held by heldRange. A pixel lies within kPixelReach of the plot
// (one that is no number, of a frequency not above 0 Hz say, at the reach before the plot); a
// frequency read off a pixel lies in the band, a value within +-kLargestViewValue.
double xOfFrequency(double hz, const PlotRange& r, const PlotRect& rect);
double frequencyOfX(double x, const PlotRange& r, const PlotRect& rect);
double yOfValue(double v, const PlotRange& r, const PlotRect& rect);
double valueOfY(double y, const PlotRange& r, const PlotRect& rect);

struct PixelPoint {
  double x = 0.0, y = 0.0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};
// A curve as the lines the painter draws: polylines of pixels, broken where a value is
// missing (or a frequency has no place on the axis) and cut where a line leaves the plot by
// more than kPixelReach; a lone point is a polyline of one. Every pixel is within the reach;
// the points within it are exactly xOfFrequency's and yOfValue's.
std::vector<std::vector<PixelPoint>> curvePixels(const Curve& curve, const PlotRange& r,
                                                 const PlotRect& rect);

// The visible part of a chart: zoomed about a point (log frequency, linear value) and panned
// by fractions of the visible span; reset shows the whole again. Both ranges always keep
// heldRange's rules.
class PlotView {
 public:
  void setFull(const PlotRange& full);
  const PlotRange& full() const { return full_; }
  const PlotRange& visible() const { return visible_; }
  bool zoomed() const { return !(visible_ == full_); }
  // factor < 1 zooms in; the anchor stays where it is. A zoom past the narrowest spans leaves
  // that axis as it is; one out past the band stops at the band's edges. A factor that is not
  // a finite positive number, or an anchor that is not finite or not above 0 Hz, zooms
  // nothing (the mapping reads every pixel as a finite anchor).
  void zoom(double factor, double anchorHz, double anchorValue);
  // dx, dy: fractions of the visible width and height (positive: the data moves right and up).
  // The view stops at the band's edges; a pan by no finite number moves nothing.
  void pan(double dx, double dy);
  void reset() { visible_ = full_; }

 private:
  PlotRange full_;
  PlotRange visible_;
};

// ---- The cursor ----------------------------------------------------------------------

// The curve's value at `hz`, linear in log frequency between its points; nothing outside its
// frequencies, next to a missing value or where the line between two values overflows.
std::optional<double> valueAt(const Curve& curve, double hz);

struct CursorValue {
  std::size_t curve = 0;
  std::optional<double> value;
};
std::vector<CursorValue> cursorReadout(const Chart& chart, double hz);

// "f = 125 Hz" and then one line per curve: "<run name>: <label> = 85.23 dB" (or "-"), with
// the chart's decimals.
std::string cursorText(const Chart& chart, const std::vector<ResultsRun>& runs, double hz);

}  // namespace zozava::app
