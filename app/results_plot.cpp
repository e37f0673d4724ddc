// The results window's plot logic: plain functions over the runs, tested without a widget.
#include "app/results_plot.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "geometry/microphone_layout.h"
#include "support/number_text.h"

namespace zozava::app {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kValuePadding = 0.04;  // of the value span, before widening to the ticks
constexpr int kPositionDecimals = 2;
constexpr double kFewDecades = 3.0;  // up to this many, 2 and 5 x 10^n are labelled too

// The classic markers' colours made legible on white (the white and the light ones darker),
// then channel 8's own, then the extra microphones'.
constexpr std::array<Rgb, 9> kChannelColoursOnWhite{{
    {0, 150, 150},
    {0, 110, 230},
    {110, 110, 110},
    {220, 0, 0},
    {190, 150, 0},
    {200, 0, 200},
    {128, 64, 0},
    {0, 160, 0},
    {255, 120, 0},
}};
constexpr std::array<Rgb, 4> kExtraColours{
    {{0, 0, 128}, {128, 0, 64}, {60, 120, 120}, {90, 60, 0}}};
constexpr Rgb kOnAxisColour{0, 0, 0};
constexpr Rgb kPowerColour{100, 0, 170};
constexpr Rgb kDirectivityColour{0, 100, 70};
constexpr std::array<Rgb, 6> kRunColours{
    {{0, 0, 255}, {220, 0, 0}, {0, 150, 0}, {200, 120, 0}, {150, 0, 150}, {0, 150, 150}}};
// Solid, dashed, dotted, dash-dot, long dashes, dash-dot-dot.
const std::array<std::vector<double>, 6> kRunDashes{{
    {},
    {6, 3},
    {1.5, 2.5},
    {7, 3, 1.5, 3},
    {12, 4},
    {6, 2, 1.5, 2, 1.5, 2},
}};

constexpr std::string_view kBuiltInDrawing = "built-in drawing";
constexpr std::string_view kTypedDriver = "typed driver";
constexpr std::string_view kChannel8Words = "side power mean";

// A level the chart has no point for (-inf, NaN, the built-in run's "no sample" mark).
double shownLevel(double db) {
  return std::isfinite(db) && db > kNoSampleDb ? db : kNaN;
}
double shownValue(double v) {
  return std::isfinite(v) ? v : kNaN;
}

std::vector<ResultsChannel> channelsFor(const std::vector<MicrophonePosition>& mics,
                                        double cellSize, std::size_t count) {
  std::vector<ResultsChannel> channels;
  for (std::size_t c = 0; c < count; ++c) {
    ResultsChannel ch{std::string("L").append(std::to_string(c)), {}};
    if (c == static_cast<std::size_t>(kMicrophoneCount)) {
      ch.position = std::string(kChannel8Words);
    } else {
      const std::size_t mic = c < static_cast<std::size_t>(kMicrophoneCount) ? c : c - 1;
      if (mic < mics.size() && cellSize > 0.0) ch.position = positionText(mics[mic], cellSize);
    }
    channels.push_back(std::move(ch));
  }
  return channels;
}

void addFarField(ResultsRun& run, const FarFieldResponse& far) {
  if (far.refusal || far.rows.size() != run.frequency.size()) return;
  for (const FarFieldRow& f : far.rows) {
    run.onAxisDb.push_back(f.onAxisDb);
    run.powerDb.push_back(f.powerDb);
    run.directivityDb.push_back(f.directivityIndexDb);
    run.groupDelayMs.push_back(f.groupDelayMs);
  }
  if (!far.anglesDeg.empty()) run.farField = far;
}

std::string levelLabel(const ResultsChannel& ch) {
  return ch.position.empty() ? ch.name : ch.name + " " + ch.position;
}

Curve curve(std::size_t run, std::string label, const std::vector<double>& f,
            const std::vector<double>& v, CurveStyle style, double (*shown)(double)) {
  Curve c{run, std::move(label), f, {}, std::move(style)};
  c.value.reserve(v.size());
  for (double x : v) c.value.push_back(shown(x));
  return c;
}

CurveStyle styled(Rgb colour, std::size_t run) {
  return {colour, runDash(run).dash};
}

// The digits after the point that a tick step needs (a positive finite step: at most 324).
int stepDecimals(double step) {
  return std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

// v held to lo .. hi; no number goes to lo.
double within(double v, double lo, double hi) {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

// A coordinate held to kPixelReach before and after the plot's extent along its axis.
double heldPixel(double p, double start, double extent) {
  return within(p, start - kPixelReach, start + std::max(extent, 0.0) + kPixelReach);
}

// A span made at its least, or moved by a pan, rounds a few of a double's steps off it: the
// rules allow for that much.
constexpr double kSpanRounding = 1e-6;

// The mapping itself, of a held range: what the window always computed. Finite for a
// frequency in the band and a value within kFarthestViewSpans of the view.
double rawX(double hz, const PlotRange& r, const PlotRect& rect) {
  return rect.left + rect.width * std::log(hz / r.fLo) / std::log(r.fHi / r.fLo);
}
double rawY(double v, const PlotRange& r, const PlotRect& rect) {
  return rect.top + rect.height * (r.yHi - v) / (r.yHi - r.yLo);
}

// Where the plot's reach ends on each side.
struct PixelBox {
  double left, right, top, bottom;
};
PixelBox reachOf(const PlotRect& rect) {
  return {rect.left - kPixelReach, rect.left + std::max(rect.width, 0.0) + kPixelReach,
          rect.top - kPixelReach, rect.top + std::max(rect.height, 0.0) + kPixelReach};
}
PixelPoint heldTo(const PixelBox& box, PixelPoint p) {
  return {within(p.x, box.left, box.right), within(p.y, box.top, box.bottom)};
}

// The part of the line a -> b inside the box (Liang and Barsky): a + t (b - a) for t from t0
// to t1, or nothing when the line misses it. A point inside gives t0 = 0 or t1 = 1 exactly.
std::optional<std::pair<double, double>> insideBox(PixelPoint a, PixelPoint b,
                                                   const PixelBox& box) {
  double t0 = 0.0, t1 = 1.0;
  // p t <= q along one edge.
  auto edge = [&](double p, double q) {
    if (p == 0.0) return q >= 0.0;  // along the edge: inside it or not at all
    const double t = q / p;
    if (p < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  const double dx = b.x - a.x, dy = b.y - a.y;
  if (edge(-dx, a.x - box.left) && edge(dx, box.right - a.x) && edge(-dy, a.y - box.top) &&
      edge(dy, box.bottom - a.y)) {
    return std::pair(t0, t1);
  }
  return std::nullopt;
}

}  // namespace

const ChartInfo& chartInfo(ChartKind kind) {
  for (const ChartInfo& c : kCharts) {
    if (c.kind == kind) return c;
  }
  return kCharts[0];
}

std::string runName(const ExportHeader& header) {
  std::string drawing = header.drawing;
  if (drawing.empty() || drawing == "-") drawing = std::string(kBuiltInDrawing);
  // "woofer.driver: Mms ..." names its file; a typed driver is only its values.
  std::string driver(kTypedDriver);
  const std::size_t colon = header.driver.find(": ");
  if (colon != std::string::npos && header.driver.compare(0, 4, "Mms ") != 0) {
    driver = header.driver.substr(0, colon);
  }
  return drawing + ", " + driver;
}

std::string positionText(const MicrophonePosition& cell, double cellSize) {
  return "r " + formatFixed(cell.radial * cellSize, kPositionDecimals) + " m, z " +
         formatFixed(cell.axial * cellSize, kPositionDecimals) + " m";
}

ResultsRun runFromSweep(const SweepResult& result, const ExportHeader& header, double cellSize,
                        const FarFieldResponse* farField) {
  ResultsRun run;
  run.name = runName(header);
  std::size_t channels = result.microphones.size() + 1;
  for (const SweepRow& row : result.rows) channels = std::min(channels, row.levelDb.size());
  run.channels = channelsFor(result.microphones, cellSize, channels);
  run.levelDb.assign(channels, {});
  const bool phases = !result.rows.empty() &&
                      std::all_of(result.rows.begin(), result.rows.end(), [&](const SweepRow& r) {
                        return r.hasPhases && r.phaseDeg.size() >= channels;
                      });
  if (phases) run.phaseDeg.assign(channels, {});
  for (const SweepRow& row : result.rows) {
    run.frequency.push_back(row.frequency);
    for (std::size_t c = 0; c < channels; ++c) {
      run.levelDb[c].push_back(row.levelDb[c]);
      if (phases) run.phaseDeg[c].push_back(row.phaseDeg[c]);
    }
    run.impedance.push_back(row.impedance);
    if (row.hasPhases) run.impedancePhaseDeg.push_back(row.impedancePhaseDeg);
    if (row.hasExcursion) run.excursionMm.push_back(row.excursionMm);
  }
  // A column known for some rows only is not shown at all.
  if (run.impedancePhaseDeg.size() != run.frequency.size()) run.impedancePhaseDeg.clear();
  if (run.excursionMm.size() != run.frequency.size()) run.excursionMm.clear();
  if (farField != nullptr) addFarField(run, *farField);
  return run;
}

ResultsRun runFromCsv(const ResponseCsv& csv, const std::string& name) {
  ResultsRun run;
  run.name = name;
  const std::size_t channels = kChannelCount + csv.extraMicrophones;
  run.channels = channelsFor({}, 0.0, channels);
  run.levelDb.assign(channels, {});
  for (const SweepRow& row : csv.rows) {
    run.frequency.push_back(row.frequency);
    for (std::size_t c = 0; c < channels; ++c) run.levelDb[c].push_back(row.levelDb[c]);
    run.impedance.push_back(row.impedance);
    if (csv.accurate) {
      run.impedancePhaseDeg.push_back(row.impedancePhaseDeg);
      run.excursionMm.push_back(row.excursionMm);
    }
  }
  if (csv.hasFarField) addFarField(run, csv.farField);
  return run;
}

void OverlayList::add(ResultsRun run) {
  runs_.push_back(std::move(run));
  if (runs_.size() > kMaxOverlayRuns) runs_.erase(runs_.begin());
}

void OverlayList::keepOnlyLatest() {
  if (runs_.size() > 1) runs_.erase(runs_.begin(), runs_.end() - 1);
}

CurveStyle runDash(std::size_t run) {
  return {runColour(run), kRunDashes[run % kRunDashes.size()]};
}

Rgb channelColour(std::size_t channel) {
  if (channel < kChannelColoursOnWhite.size()) return kChannelColoursOnWhite[channel];
  return kExtraColours[(channel - kChannelColoursOnWhite.size()) % kExtraColours.size()];
}

Rgb runColour(std::size_t run) {
  return kRunColours[run % kRunColours.size()];
}

Chart buildChart(ChartKind kind, const std::vector<ResultsRun>& runs) {
  Chart chart{kind, {}};
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const ResultsRun& run = runs[r];
    const std::vector<double>& f = run.frequency;
    switch (kind) {
      case ChartKind::kSpl:
        for (std::size_t c = 0; c < run.levelDb.size(); ++c) {
          chart.curves.push_back(curve(r, levelLabel(run.channels[c]), f, run.levelDb[c],
                                       styled(channelColour(c), r), shownLevel));
        }
        if (!run.onAxisDb.empty()) {
          chart.curves.push_back(
              curve(r, "far field on axis", f, run.onAxisDb, styled(kOnAxisColour, r), shownLevel));
          chart.curves.push_back(curve(r, "sound power (dB re 1 pW)", f, run.powerDb,
                                       styled(kPowerColour, r), shownLevel));
          chart.curves.push_back(curve(r, "directivity index", f, run.directivityDb,
                                       styled(kDirectivityColour, r), shownValue));
        }
        break;
      case ChartKind::kImpedance:
        chart.curves.push_back(curve(r, "|Z|", f, run.impedance, runDash(r), shownValue));
        break;
      case ChartKind::kImpedancePhase:
        if (!run.impedancePhaseDeg.empty()) {
          chart.curves.push_back(
              curve(r, "phase of Z", f, run.impedancePhaseDeg, runDash(r), shownValue));
        }
        break;
      case ChartKind::kExcursion:
        if (!run.excursionMm.empty()) {
          chart.curves.push_back(
              curve(r, "peak excursion", f, run.excursionMm, runDash(r), shownValue));
        }
        break;
      case ChartKind::kGroupDelay:
        if (!run.groupDelayMs.empty()) {
          chart.curves.push_back(curve(r, "far field on axis", f, run.groupDelayMs,
                                       styled(kOnAxisColour, r), shownValue));
        }
        for (std::size_t c = 0; c < run.phaseDeg.size(); ++c) {
          if (c == static_cast<std::size_t>(kMicrophoneCount)) continue;  // no phase
          chart.curves.push_back(curve(r, levelLabel(run.channels[c]), f,
                                       groupDelayFromPhase(f, run.phaseDeg[c]),
                                       styled(channelColour(c), r), shownValue));
        }
        break;
    }
  }
  return chart;
}

std::string frequencyText(double hz) {
  if (hz >= 1000.0) {
    const double k = hz / 1000.0;
    return formatSignificant(k, 4) + "k";
  }
  return formatSignificant(hz, 4);
}

std::vector<AxisTick> frequencyTicks(double lo, double hi) {
  std::vector<AxisTick> ticks;
  if (!(lo > 0.0) || !(hi > lo) || !std::isfinite(hi)) return ticks;
  const double decades = std::log10(hi / lo);
  const int first = static_cast<int>(std::floor(std::log10(lo)));
  const int last = static_cast<int>(std::ceil(std::log10(hi)));
  for (int e = first; e <= last; ++e) {
    const double decade = std::pow(10.0, e);
    for (int m = 1; m <= 9; ++m) {
      const double f = m * decade;
      if (f < lo * (1.0 - 1e-9) || f > hi * (1.0 + 1e-9)) continue;
      const bool labelled =
          m == 1 || (decades <= kFewDecades && (m == 2 || m == 5)) || decades < 1.0;
      ticks.push_back({f, m == 1, labelled ? frequencyText(f) : std::string()});
    }
  }
  return ticks;
}

std::vector<AxisTick> valueTicks(double lo, double hi, int maxTicks) {
  std::vector<AxisTick> ticks;
  if (!(hi > lo) || maxTicks < 2) return ticks;
  const double rough = (hi - lo) / (maxTicks - 1);
  const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
  // A span beyond the doubles, or one so small that a tenth of it is below them, has no round
  // step (a view never asks: its band and its least span keep both away).
  if (!std::isfinite(rough) || !(magnitude > 0.0)) return ticks;
  double step = magnitude * 10.0;
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (magnitude * m >= rough) {
      step = magnitude * m;
      break;
    }
  }
  const int decimals = stepDecimals(step);
  // Counted, not stepped to the end: far from zero k + 1 may equal k in a double.
  const double first = std::ceil(lo / step - 1e-9);
  for (int i = 0; i <= maxTicks; ++i) {
    double v = (first + i) * step;
    if (!std::isfinite(v) || v > hi + step * 1e-9) break;
    if (std::abs(v) < step * 1e-9) v = 0.0;
    // Where the step is below what a double holds of the values, ticks fall together: one.
    if (!ticks.empty() && !(v > ticks.back().value)) continue;
    ticks.push_back({v, true, formatFixed(v, decimals)});
  }
  return ticks;
}

PlotRange fittedRange(const Chart& chart) {
  double fLo = std::numeric_limits<double>::infinity(), fHi = 0.0;
  double yLo = std::numeric_limits<double>::infinity();
  double yHi = -std::numeric_limits<double>::infinity();
  for (const Curve& c : chart.curves) {
    for (std::size_t i = 0; i < c.frequency.size() && i < c.value.size(); ++i) {
      if (!(c.frequency[i] > 0.0)) continue;
      const double f = within(c.frequency[i], kLowestViewHz, kHighestViewHz);
      fLo = std::min(fLo, f);
      fHi = std::max(fHi, f);
      if (!std::isfinite(c.value[i])) continue;
      const double v = within(c.value[i], -kLargestFittedValue, kLargestFittedValue);
      yLo = std::min(yLo, v);
      yHi = std::max(yHi, v);
    }
  }
  PlotRange r;
  if (!(fHi > 0.0)) return r;
  // Out to the frequency lines around the data (1 .. 9 x 10^n), so that a sweep ending just
  // short of 1 kHz still shows its label.
  auto toLines = [&r](double lo, double hi) {
    const double loDecade = std::pow(10.0, std::floor(std::log10(lo) + 1e-9));
    const double hiDecade = std::pow(10.0, std::floor(std::log10(hi) + 1e-9));
    r.fLo = std::floor(lo / loDecade * (1.0 + 1e-9)) * loDecade;
    r.fHi = std::ceil(hi / hiDecade * (1.0 - 1e-9)) * hiDecade;
  };
  // One frequency, or two so close that they fall on one line: the lines around a point.
  if (!(fHi > fLo)) {
    toLines(fLo / 1.5, fHi * 1.5);
  } else {
    toLines(fLo, fHi);
    if (!(r.fHi > r.fLo)) toLines(fLo / 1.5, fHi * 1.5);
  }
  if (std::isfinite(yLo)) {
    double span = yHi - yLo;
    if (span < leastValueSpan(yLo, yHi)) span = std::max(1.0, std::abs(yHi) * 0.1);
    yLo -= span * kValuePadding;
    yHi += span * kValuePadding;
    // Out to the ticks around the data, so that the frame's edges carry a label.
    const std::vector<AxisTick> ticks = valueTicks(yLo, yHi);
    if (ticks.size() >= 2) {
      const double step = ticks[1].value - ticks[0].value;
      r.yLo = std::floor(yLo / step + 1e-9) * step;
      r.yHi = std::ceil(yHi / step - 1e-9) * step;
    } else {
      r.yLo = yLo;
      r.yHi = yHi;
    }
  }
  return heldRange(r);
}

double leastValueSpan(double lo, double hi) {
  return std::max(kMinimumValueSpan,
                  kLeastRelativeValueSpan * std::max(std::abs(lo), std::abs(hi)));
}

PlotRange heldRange(const PlotRange& r) {
  PlotRange h;
  h.fLo = within(r.fLo, kLowestViewHz, kHighestViewHz);
  h.fHi = within(r.fHi, kLowestViewHz, kHighestViewHz);
  if (!(std::log10(h.fHi / h.fLo) >= kMinimumDecades * (1.0 - kSpanRounding))) {
    // About the middle in log frequency, moved inside the band when it is at an edge.
    const double half = std::pow(10.0, kMinimumDecades / 2.0);
    const double middle =
        within(std::sqrt(h.fLo) * std::sqrt(h.fHi), kLowestViewHz * half, kHighestViewHz / half);
    h.fLo = std::max(middle / half, kLowestViewHz);
    h.fHi = std::min(middle * half, kHighestViewHz);
  }
  h.yLo = within(r.yLo, -kLargestViewValue, kLargestViewValue);
  h.yHi = within(r.yHi, -kLargestViewValue, kLargestViewValue);
  if (!(h.yHi - h.yLo >= leastValueSpan(h.yLo, h.yHi) * (1.0 - kSpanRounding))) {
    const double half = leastValueSpan(h.yLo, h.yHi) / 2.0;
    const double middle =
        within(h.yLo / 2.0 + h.yHi / 2.0, -kLargestViewValue + half, kLargestViewValue - half);
    h.yLo = std::max(middle - half, -kLargestViewValue);
    h.yHi = std::min(middle + half, kLargestViewValue);
  }
  return h;
}

double xOfFrequency(double hz, const PlotRange& r, const PlotRect& rect) {
  return heldPixel(rawX(hz, heldRange(r), rect), rect.left, rect.width);
}
double frequencyOfX(double x, const PlotRange& range, const PlotRect& rect) {
  const PlotRange r = heldRange(range);
  const double width = std::max(rect.width, kLeastPlotPixels);
  return within(r.fLo * std::exp((x - rect.left) / width * std::log(r.fHi / r.fLo)), kLowestViewHz,
                kHighestViewHz);
}
double yOfValue(double v, const PlotRange& r, const PlotRect& rect) {
  return heldPixel(rawY(v, heldRange(r), rect), rect.top, rect.height);
}
double valueOfY(double y, const PlotRange& range, const PlotRect& rect) {
  const PlotRange r = heldRange(range);
  const double height = std::max(rect.height, kLeastPlotPixels);
  return within(r.yHi - (y - rect.top) / height * (r.yHi - r.yLo), -kLargestViewValue,
                kLargestViewValue);
}

std::vector<std::vector<PixelPoint>> curvePixels(const Curve& c, const PlotRange& range,
                                                 const PlotRect& rect) {
  const PlotRange r = heldRange(range);
  const PixelBox box = reachOf(rect);
  const double far = kFarthestViewSpans * (r.yHi - r.yLo);
  std::vector<std::vector<PixelPoint>> lines;
  bool open = false;  // the last polyline goes on from `before`
  std::optional<PixelPoint> before;
  for (std::size_t i = 0; i < c.frequency.size() && i < c.value.size(); ++i) {
    const double hz = c.frequency[i], v = c.value[i];
    if (!(hz > 0.0) || !std::isfinite(v) || !std::isfinite(hz)) {
      open = false;
      before.reset();
      continue;
    }
    // Where the point is: exactly, or for one far off, as far along its direction as the
    // far limits allow (a frequency outside the band at its edge).
    const PixelPoint at{rawX(within(hz, kLowestViewHz, kHighestViewHz), r, rect),
                        rawY(within(v, r.yLo - far, r.yHi + far), r, rect)};
    if (!before) {
      if (heldTo(box, at) == at) {
        lines.push_back({at});
        open = true;
      }
      before = at;
      continue;
    }
    const std::optional<std::pair<double, double>> part = insideBox(*before, at, box);
    if (!part) {
      open = false;
    } else {
      const auto [t0, t1] = *part;
      const double dx = at.x - before->x, dy = at.y - before->y;
      const PixelPoint from =
          t0 == 0.0 ? *before : heldTo(box, {before->x + t0 * dx, before->y + t0 * dy});
      const PixelPoint to =
          t1 == 1.0 ? at : heldTo(box, {before->x + t1 * dx, before->y + t1 * dy});
      if (open && t0 == 0.0) {
        lines.back().push_back(to);
      } else {
        lines.push_back({from, to});
      }
      open = t1 == 1.0;
    }
    before = at;
  }
  return lines;
}

void PlotView::setFull(const PlotRange& full) {
  full_ = heldRange(full);
  visible_ = full_;
}

void PlotView::zoom(double factor, double anchorHz, double anchorValue) {
  if (!(factor > 0.0) || !std::isfinite(factor) || !(anchorHz > 0.0) || !std::isfinite(anchorHz) ||
      !std::isfinite(anchorValue)) {
    return;
  }
  PlotRange next = visible_;
  // The view stops at the band: out past it the anchor cannot stay where it is.
  const double bandLo = std::log(kLowestViewHz), bandHi = std::log(kHighestViewHz);
  const double a = std::log(within(anchorHz, kLowestViewHz, kHighestViewHz));
  const double lo = within(a + (std::log(visible_.fLo) - a) * factor, bandLo, bandHi);
  const double hi = within(a + (std::log(visible_.fHi) - a) * factor, bandLo, bandHi);
  if ((hi - lo) / std::log(10.0) >= kMinimumDecades) {
    next.fLo = std::exp(lo);
    next.fHi = std::exp(hi);
  }
  const double value = within(anchorValue, -kLargestViewValue, kLargestViewValue);
  const double yLo =
      within(value + (visible_.yLo - value) * factor, -kLargestViewValue, kLargestViewValue);
  const double yHi =
      within(value + (visible_.yHi - value) * factor, -kLargestViewValue, kLargestViewValue);
  if (yHi - yLo >= leastValueSpan(yLo, yHi)) {
    next.yLo = yLo;
    next.yHi = yHi;
  }
  visible_ = heldRange(next);
}

void PlotView::pan(double dx, double dy) {
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  // As far as the band's edges, no farther: the span stays.
  const double shift =
      within(-dx * std::log(visible_.fHi / visible_.fLo), std::log(kLowestViewHz / visible_.fLo),
             std::log(kHighestViewHz / visible_.fHi));
  visible_.fLo *= std::exp(shift);
  visible_.fHi *= std::exp(shift);
  const double lift = within(-dy * (visible_.yHi - visible_.yLo), -kLargestViewValue - visible_.yLo,
                             kLargestViewValue - visible_.yHi);
  visible_.yLo += lift;
  visible_.yHi += lift;
  visible_ = heldRange(visible_);
}

std::optional<double> valueAt(const Curve& c, double hz) {
  const std::size_t n = std::min(c.frequency.size(), c.value.size());
  if (n == 0 || !(hz > 0.0)) return std::nullopt;
  const auto upper = std::lower_bound(c.frequency.begin(), c.frequency.begin() + n, hz);
  const std::size_t i = static_cast<std::size_t>(upper - c.frequency.begin());
  if (i < n && c.frequency[i] == hz) {
    return std::isnan(c.value[i]) ? std::nullopt : std::optional(c.value[i]);
  }
  if (i == 0 || i == n) return std::nullopt;
  const double v0 = c.value[i - 1];
  const double v1 = c.value[i];
  if (std::isnan(v0) || std::isnan(v1)) return std::nullopt;
  // Between two rising positive frequencies only (a curve's are; the quotient needs them).
  if (!(c.frequency[i - 1] > 0.0) || !(c.frequency[i - 1] < hz && hz < c.frequency[i])) {
    return std::nullopt;
  }
  const double t =
      std::log(hz / c.frequency[i - 1]) / std::log(c.frequency[i] / c.frequency[i - 1]);
  const double v = v0 + (v1 - v0) * t;
  return std::isfinite(v) ? std::optional(v) : std::nullopt;
}

std::vector<CursorValue> cursorReadout(const Chart& chart, double hz) {
  std::vector<CursorValue> values;
  for (std::size_t i = 0; i < chart.curves.size(); ++i) {
    values.push_back({i, valueAt(chart.curves[i], hz)});
  }
  return values;
}

std::string cursorText(const Chart& chart, const std::vector<ResultsRun>& runs, double hz) {
  const std::string unit(chartInfo(chart.kind).unit);
  std::string text = "f = " + formatSignificant(hz, 4) + " Hz";
  for (const CursorValue& v : cursorReadout(chart, hz)) {
    const Curve& c = chart.curves[v.curve];
    const std::string run = c.run < runs.size() ? runs[c.run].name : std::string();
    text += "\n" + run + ": " + c.label + " = ";
    text += v.value ? formatFixed(*v.value, chartInfo(chart.kind).decimals) + " " + unit
                    : std::string("-");
  }
  return text;
}

}  // namespace zozava::app
