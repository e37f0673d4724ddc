// Both pictures share one frame: a log-frequency axis with the 1-2-5 labels, a value axis,
// the labels in the label font at twice its size on white boxes so grid lines do not run
// through them.
#include "display/far_field_pictures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "display/plot_canvas.h"
#include "display/text_raster.h"
#include "support/number_text.h"

namespace zozava {
namespace {

constexpr int kMapWidth = 900, kMapHeight = 560;
constexpr int kPlotWidth = 900, kPlotHeight = 720;
// Margins in pixels. kScaleBand is the strip right of the polar map: the map ends at column 790
// and the colour scale takes columns 850 to 870, which leaves the gap between them for the scale's
// labels.
constexpr int kLeft = 80, kRight = 20, kScaleBand = 110, kTop = 40, kBottom = 60, kGap = 50;
constexpr int kTextScale = 2;
constexpr int kTextHeight = kGlyphHeight * kTextScale;
constexpr int kLabelDrop = 10;
constexpr int kLegendRow = 20;
constexpr Rgb kGridColour{210, 210, 210};
constexpr Rgb kAxisColour{60, 60, 60};
constexpr Rgb kContourColour{0, 0, 0};
constexpr Rgb kAxisCurve{220, 30, 30};
constexpr Rgb kWindowCurve{230, 140, 0};
constexpr Rgb kPowerCurve{0, 60, 220};

// What each picture needs, and the words of its rule.
constexpr std::size_t kLeastFrequencies = 2;
constexpr std::size_t kLeastAngles = 2;
constexpr int kMapFirstAngleDeg = 0;
constexpr const char* kMapNeedsFrequencies = "a polar map needs two frequencies or more";
constexpr const char* kPlotNeedsFrequencies = "the far-field plot needs two frequencies or more";
constexpr const char* kMapNeedsAngles =
    "a polar map needs two far-field angles or more from 0 degrees (the on-axis level it is "
    "drawn against)";
constexpr const char* kTheRunHas = "; the run has ";
constexpr const char* kTheRunHasNone = "; the run has none";
constexpr const char* kFirstAt = ", the first at ";
constexpr const char* kDegrees = " degrees";
constexpr Rgb kIndexCurve{0, 140, 60};

// From the bottom of the scale to its top.
constexpr Rgb kScaleStops[] = {{20, 20, 90},  {0, 90, 230},  {0, 190, 200},
                               {60, 200, 60}, {250, 220, 0}, {220, 30, 30}};

// The canvas of both pictures.
struct Canvas : PlotCanvas {
  Canvas(int width, int height) : PlotCanvas(width, height, kAxisColour, kTextScale) {}
};

// Maps frequencies and values to pixels inside a rectangle. Both mappings divide by the axis span,
// so fLo and fHi must be positive and differ, and lo and hi must differ.
struct Frame {
  int left, right, top, bottom;
  double fLo, fHi, lo, hi;  // the value axis runs from lo (bottom) to hi (top)
  double x(double f) const {
    // Equal frequency ratios take equal widths: on an axis from 20 to 20000 Hz, 200 Hz lies one
    // third of the way across.
    return left + (std::log(f) - std::log(fLo)) / (std::log(fHi) - std::log(fLo)) * (right - left);
  }
  // Pixel rows grow downward here, so the offset is taken from the bottom edge; v = lo gives
  // bottom and v = hi gives top.
  double y(double v) const { return bottom - (v - lo) / (hi - lo) * (bottom - top); }
};

void drawFrequencyAxis(Canvas& c, const Frame& p) {
  drawLogFrequencyGrid(
      c, p.top, p.bottom, p.fLo, p.fHi, [&](double f) { return p.x(f); }, kGridColour, kLabelDrop);
  c.text((p.left + p.right) / 2 - c.textWidth("Hz") / 2, p.bottom + kLabelDrop + 22, "Hz");
}

void drawValueAxis(Canvas& c, const Frame& p, double step, bool gridLines) {
  // Starts at the first multiple of step at or above lo. The 1e-9 keeps the top label when
  // repeated addition overshoots hi by a rounding error.
  for (double v = std::ceil(p.lo / step) * step; v <= p.hi + 1e-9; v += step) {
    const double y = p.y(v);
    if (gridLines) c.line(p.left, y, p.right, y, kGridColour);
    const std::string label = formatFixed(v, 0);
    // Right-aligned to end 8 pixels left of the frame, and centred on the height of its value.
    c.text(p.left - 8 - c.textWidth(label), static_cast<int>(y) - kTextHeight / 2, label);
  }
}

void drawBox(Canvas& c, const Frame& p) {
  c.line(p.left, p.top, p.right, p.top, kAxisColour);
  c.line(p.left, p.bottom, p.right, p.bottom, kAxisColour);
  c.line(p.left, p.top, p.left, p.bottom, kAxisColour);
  c.line(p.right, p.top, p.right, p.bottom, kAxisColour);
}

// Linear interpolation in log frequency between the rows around f.
double levelAt(const FarFieldResponse& r, double f, std::size_t angle) {
  // Needs two rows or more in ascending frequency. The search stops at the last but one row at the
  // latest, so row i + 1 exists.
  const std::vector<FarFieldRow>& rows = r.rows;
  std::size_t i = 0;
  while (i + 2 < rows.size() && rows[i + 1].frequency < f) ++i;
  // Between rows at 100 and 400 Hz, 200 Hz gives t = 0.5. The clamp holds a frequency that
  // rounding has put just outside the rows to the end row's level.
  const double t = std::clamp((std::log(f) - std::log(rows[i].frequency)) /
                                  (std::log(rows[i + 1].frequency) - std::log(rows[i].frequency)),
                              0.0, 1.0);
  // Each row is taken relative to its own on-axis level before the interpolation, so entry 0 of
  // levelDb must be the 0 degree one; polarMapProblem checks this for the map. Angle index 0
  // therefore comes out as 0 dB.
  auto relative = [&](std::size_t k) { return rows[k].levelDb[angle] - rows[k].levelDb[0]; };
  return (1.0 - t) * relative(i) + t * relative(i + 1);
}

// Step of a value axis that gives about six labels.
double niceStep(double span) {
  for (double step : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0}) {
    // The first step that cuts the span into at most eight intervals: a span of 40 dB gets 5, one
    // of 50 dB gets 10.
    if (span / step <= 8.0) return step;
  }
  return 100.0;
}

}  // namespace

Rgb polarMapColour(double relativeDb) {
  const double t =
      std::clamp((relativeDb - kPolarMapBottomDb) / (kPolarMapTopDb - kPolarMapBottomDb), 0.0, 1.0);
  constexpr int segments = static_cast<int>(std::size(kScaleStops)) - 1;
  // At the top of the scale t * segments equals segments, which would make i + 1 run past the last
  // stop. The limit keeps that case in the last segment with u = 1, which gives the top colour
  // itself.
  const int i = std::min(static_cast<int>(t * segments), segments - 1);
  // Position within the segment. At -12 dB t is 0.5, so i = 2 and u = 0.5, and the colour is
  // halfway between the third and fourth stops: 30, 195, 130.
  const double u = t * segments - i;
  auto mix = [&](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::lround(a + u * (b - a)));
  };
  const Rgb a = kScaleStops[i], b = kScaleStops[i + 1];
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

std::optional<std::string> polarMapProblem(std::size_t frequencies,
                                           const std::vector<int>& anglesDeg) {
  if (frequencies < kLeastFrequencies) {
    // The inner sum comes first because it makes a std::string; two plain character pointers could
    // not be added.
    return kMapNeedsFrequencies + (kTheRunHas + std::to_string(frequencies));
  }
  // Tested before the next check, which reads front() and so needs at least one angle.
  if (anglesDeg.empty()) return kMapNeedsAngles + std::string(kTheRunHasNone);
  if (anglesDeg.size() < kLeastAngles || anglesDeg.front() != kMapFirstAngleDeg) {
    // Angles 10 and 20, for example, end the message with "; the run has 2, the first at 10
    // degrees".
    return kMapNeedsAngles + (kTheRunHas + std::to_string(anglesDeg.size()) + kFirstAt +
                              std::to_string(anglesDeg.front()) + kDegrees);
  }
  return std::nullopt;
}

std::optional<std::string> farFieldPlotProblem(std::size_t frequencies) {
  if (frequencies < kLeastFrequencies) {
    return kPlotNeedsFrequencies + (kTheRunHas + std::to_string(frequencies));
  }
  return std::nullopt;
}

Image24 polarMapImage(const FarFieldResponse& r) {
  if (polarMapProblem(r.rows.size(), r.anglesDeg)) return {};
  Canvas c(kMapWidth, kMapHeight);
  const double aLo = r.anglesDeg.front(), aHi = r.anglesDeg.back();
  // Angles downward from 0 at the top: the value axis runs from -aHi at the bottom.
  const Frame p{kLeft,
                kMapWidth - kScaleBand,
                kTop,
                kMapHeight - kBottom,
                r.rows.front().frequency,
                r.rows.back().frequency,
                -aHi,
                -aLo};
  const int w = p.right - p.left, h = p.bottom - p.top;
  // One value for each pixel of the map, both borders included, stored column by column. All are
  // computed before any is coloured, since the contour test looks at the neighbours to the right
  // and below.
  std::vector<double> value(static_cast<std::size_t>(w + 1) * (h + 1));
  for (int px = 0; px <= w; ++px) {
    // The inverse of Frame::x: equal pixel steps multiply the frequency by an equal factor, from
    // fLo at px = 0 to fHi at px = w.
    const double f = p.fLo * std::pow(p.fHi / p.fLo, static_cast<double>(px) / w);
    for (int py = 0; py <= h; ++py) {
      const double angle = aLo + (aHi - aLo) * py / h;
      std::size_t k = 0;
      while (k + 2 < r.anglesDeg.size() && r.anglesDeg[k + 1] < angle) ++k;
      const double t =
          std::clamp((angle - r.anglesDeg[k]) / (r.anglesDeg[k + 1] - r.anglesDeg[k]), 0.0, 1.0);
      value[static_cast<std::size_t>(px) * (h + 1) + py] =
          (1.0 - t) * levelAt(r, f, k) + t * levelAt(r, f, k + 1);
    }
  }
  // floor, not truncation: 3 dB falls in band 0 and -3 dB in band -1. Truncation would put both in
  // band 0 and lose the contour at 0 dB.
  auto band = [](double v) { return static_cast<int>(std::floor(v / kPolarMapContourDb)); };
  for (int px = 0; px <= w; ++px) {
    for (int py = 0; py <= h; ++py) {
      const double v = value[static_cast<std::size_t>(px) * (h + 1) + py];
      // A contour where the 6 dB band changes to the right or below.
      const bool edge =
          (px < w && band(value[static_cast<std::size_t>(px + 1) * (h + 1) + py]) != band(v)) ||
          (py < h && band(value[static_cast<std::size_t>(px) * (h + 1) + py + 1]) != band(v));
      c.put(p.left + px, p.top + py, edge ? kContourColour : polarMapColour(v));
    }
  }
  // Comes after the map's pixels, which fill the whole frame and would otherwise cover the grid
  // lines.
  drawFrequencyAxis(c, p);
  // Seven labels for 0 to 90 degrees in steps of 15, and seven for 0 to 180 in steps of 30.
  for (double a = aLo; a <= aHi + 1e-9; a += aHi - aLo > 90 ? 30 : 15) {
    const std::string label = formatFixed(a, 0);
    const double y = p.y(-a);
    c.text(p.left - 8 - c.textWidth(label), static_cast<int>(y) - kTextHeight / 2, label);
  }
  c.text(8, kTop - 30, "deg");
  drawBox(c, p);
  c.text(p.left, kTop - 30, "Level re on axis dB, 6 dB contours");
  // The colour scale beside the map.
  const Frame scale{p.right + 60, p.right + 80,      p.top,         p.bottom, 1.0,
                    10.0,         kPolarMapBottomDb, kPolarMapTopDb};
  // Coloured by the same function as the map, so the two agree. Only the edges and the value axis
  // of this frame are used; its frequencies 1 and 10 merely fill the fields.
  for (int py = scale.top; py <= scale.bottom; ++py) {
    const double v = kPolarMapTopDb - (kPolarMapTopDb - kPolarMapBottomDb) * (py - scale.top) /
                                          static_cast<double>(scale.bottom - scale.top);
    for (int px = scale.left; px <= scale.right; ++px) c.put(px, py, polarMapColour(v));
  }
  drawBox(c, scale);
  for (double v = kPolarMapBottomDb; v <= kPolarMapTopDb + 1e-9; v += kPolarMapContourDb) {
    const std::string label = formatFixed(v, 0);
    const double y = scale.y(v);
    c.line(scale.left - 4, y, scale.left, y, kAxisColour);
    c.text(scale.left - 8 - c.textWidth(label), static_cast<int>(y) - kTextHeight / 2, label);
  }
  return c.image;
}

Image24 farFieldPlotImage(const FarFieldResponse& r) {
  if (farFieldPlotProblem(r.rows.size())) return {};
  Canvas c(kPlotWidth, kPlotHeight);
  // The directivity range starts from 0, not from the extremes, so its axis includes 0 dB whatever
  // the rows hold.
  double lo = 1e300, hi = -1e300, diLo = 0.0, diHi = 0.0;
  for (const FarFieldRow& row : r.rows) {
    lo = std::min({lo, row.onAxisDb, row.powerDb, row.listeningWindowDb});
    hi = std::max({hi, row.onAxisDb, row.powerDb, row.listeningWindowDb});
    diLo = std::min(diLo, row.directivityIndexDb);
    diHi = std::max(diHi, row.directivityIndexDb);
  }
  // Rounded outward to whole tens, so levels from 73 to 97 dB get an axis from 70 to 100.
  lo = std::floor(lo / 10.0) * 10.0;
  hi = std::ceil(hi / 10.0) * 10.0;
  // Levels that all lie on one multiple of 10 dB still get a scale of their own.
  if (!(hi > lo)) hi = lo + 10.0;
  diLo = std::floor(diLo / 5.0) * 5.0;
  // The extra 5 dB leaves room above the curve, and gives the axis a span even when the index is 0
  // throughout: 12 dB gives a top of 20, and 0 dB a top of 5.
  diHi = std::ceil(diHi / 5.0) * 5.0 + 5.0;
  // Three fifths of the 570 rows left after the margins and the gap: 342 for the levels, 228 for
  // the directivity index.
  const int upperHeight = (kPlotHeight - kTop - kGap - kBottom) * 3 / 5;
  const double fLo = r.rows.front().frequency, fHi = r.rows.back().frequency;
  // Frame::x would divide by zero if both ends were the same frequency.
  if (!(fHi > fLo)) return {};  // no frequency axis to draw on
  const Frame levels{kLeft, kPlotWidth - kRight, kTop, kTop + upperHeight, fLo, fHi, lo, hi};
  const Frame index{
      kLeft, kPlotWidth - kRight, kTop + upperHeight + kGap, kPlotHeight - kBottom, fLo, fHi, diLo,
      diHi};
  // Grids and boxes of both frames go down first, so that the curves lie on top of them.
  for (const Frame* f : {&levels, &index}) {
    drawFrequencyAxis(c, *f);
    drawValueAxis(c, *f, niceStep(f->hi - f->lo), true);
    drawBox(c, *f);
  }
  // Joins neighbouring rows with straight segments; value selects which field of the row is drawn,
  // so one routine serves all four curves.
  auto curve = [&](const Frame& f, Rgb colour, double FarFieldRow::*value) {
    for (std::size_t i = 1; i < r.rows.size(); ++i) {
      c.thickLine(f.x(r.rows[i - 1].frequency), f.y(r.rows[i - 1].*value), f.x(r.rows[i].frequency),
                  f.y(r.rows[i].*value), colour);
    }
  };
  // Later curves cover earlier ones, so the on-axis curve stays visible where the three levels
  // coincide.
  curve(levels, kPowerCurve, &FarFieldRow::powerDb);
  curve(levels, kWindowCurve, &FarFieldRow::listeningWindowDb);
  curve(levels, kAxisCurve, &FarFieldRow::onAxisDb);
  curve(index, kIndexCurve, &FarFieldRow::directivityIndexDb);
  // A distance of zero or less is labelled as 1 m.
  const std::string where = r.distance > 0.0 ? formatG9(r.distance) + " m" : "1 m";
  const std::string title = "dB at " + formatG9(r.voltage) + " V, " + where;
  c.text(levels.left, kTop - 26, title);
  const int legendX = levels.right - 330;
  const struct {
    Rgb colour;
    std::string label;
  } legend[] = {{kAxisCurve, "On axis dB SPL"},
                {kWindowCurve, "Listening window dB SPL"},
                {kPowerCurve, "Power dB re 1 pW"}};
  // Stacked up from the bottom of the levels frame: that edge is row 382, so three entries of 20
  // rows start at row 314.
  int y = levels.bottom - 8 - static_cast<int>(std::size(legend)) * kLegendRow;
  // On its own white box, so that the curves do not run through it.
  c.fill(legendX - 6, y - 4, levels.right - 2, levels.bottom - 6, kWhite);
  for (const auto& l : legend) {
    c.thickLine(legendX, y + kTextHeight / 2, legendX + 20, y + kTextHeight / 2, l.colour);
    c.text(legendX + 26, y, l.label);
    y += kLegendRow;
  }
  // The directivity index has its own legend entry at the top of the lower frame, in line with the
  // column of the upper legend.
  c.thickLine(legendX, index.top + 8 + kTextHeight / 2, legendX + 20,
              index.top + 8 + kTextHeight / 2, kIndexCurve);
  c.text(legendX + 26, index.top + 8, "DI dB");
  return c.image;
}

}  // namespace zozava
