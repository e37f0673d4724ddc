// The validation plot: |Z| (top) and its phase (bottom) against log frequency, the lumped
// model as a blue line, the accuracy mode as red points joined by a thin line, the axis
// numbers and the legend in the core's label font at twice its size. Written as PNG.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "display/plot_canvas.h"
#include "display/text_raster.h"
#include "io/png_file.h"
#include "references/lumped_model.h"
#include "support/colours.h"
#include "support/number_text.h"
#include "validation/validation.h"

namespace zozava {
namespace {

constexpr int kWidth = 900, kHeight = 720;
constexpr int kLeft = 70, kRight = 20, kTop = 30, kGap = 50, kBottom = 56;
constexpr Rgb kModelColour{0, 60, 220};
constexpr Rgb kSimColour{220, 30, 30};
constexpr Rgb kGridColour{210, 210, 210};
constexpr Rgb kAxisColour{60, 60, 60};
constexpr int kModelSamples = 600;
// The label font is 5 x 7 pixels; doubled, the numbers read on a plot this size.
constexpr int kTextScale = 2;
constexpr int kTextGlyphHeight = kGlyphHeight * kTextScale;
constexpr int kLegendRow = 20;  // from one legend line to the next
// Frequencies sit this far below a panel, clear of the value at its bottom corner.
constexpr int kLabelDrop = 10;

// The plot in an image of the grids' kind (bottom-up, blue-green-red), addressed top-down.
struct Canvas : PlotCanvas {
  Canvas() : PlotCanvas(kWidth, kHeight, kAxisColour, kTextScale) {}
};

struct Panel {
  int top, bottom;
  double lo, hi;  // value range
  double fLo, fHi;
  double x(double f) const {
    return kLeft + (std::log(f) - std::log(fLo)) / (std::log(fHi) - std::log(fLo)) *
                       (kWidth - kLeft - kRight);
  }
  double y(double v) const { return bottom - (v - lo) / (hi - lo) * (bottom - top); }
};

void drawFrame(Canvas& c, const Panel& p, double step, const std::string& title) {
  drawLogFrequencyGrid(
      c, p.top, p.bottom, p.fLo, p.fHi, [&](double f) { return p.x(f); }, kGridColour, kLabelDrop);
  for (double v = std::ceil(p.lo / step) * step; v <= p.hi + 1e-9; v += step) {
    const double y = p.y(v);
    c.line(kLeft, y, kWidth - kRight, y, kGridColour);
    const std::string label = formatFixed(v, 0);
    c.text(kLeft - 8 - c.textWidth(label), static_cast<int>(y) - kTextGlyphHeight / 2, label);
  }
  c.line(kLeft, p.top, kLeft, p.bottom, kAxisColour);
  c.line(kLeft, p.bottom, kWidth - kRight, p.bottom, kAxisColour);
  c.line(kWidth - kRight, p.top, kWidth - kRight, p.bottom, kAxisColour);
  c.line(kLeft, p.top, kWidth - kRight, p.top, kAxisColour);
  c.text(kLeft + 8, p.top + 8, title);
}

}  // namespace

Image24 validationPlotImage(const ValidationReport& r) {
  if (r.impedance.empty()) return {};
  Canvas c;
  const double fLo = r.impedance.front().frequency, fHi = r.impedance.back().frequency;
  double zMax = 0.0;
  for (const ImpedanceCheck& k : r.impedance)
    zMax = std::max({zMax, k.magnitude, std::abs(k.model)});
  const double zTop = std::ceil(zMax / 50.0) * 50.0;
  const int panelHeight = (kHeight - kTop - kGap - kBottom) * 3 / 5;
  const Panel mag{kTop, kTop + panelHeight, 0.0, zTop, fLo, fHi};
  const Panel phase{kTop + panelHeight + kGap, kHeight - kBottom, -90.0, 90.0, fLo, fHi};
  drawFrame(c, mag, 50.0, "|Z| Ohm");
  drawFrame(c, phase, 30.0, "Phase deg");

  // The model as a dense line.
  auto modelAt = [&](double f) { return closedBoxImpedance(r.model, f); };
  double px = 0, pm = 0, pp = 0;
  for (int i = 0; i <= kModelSamples; ++i) {
    const double f = fLo * std::pow(fHi / fLo, static_cast<double>(i) / kModelSamples);
    const std::complex<double> z = modelAt(f);
    const double x = mag.x(f), ym = mag.y(std::abs(z)),
                 yp = phase.y(std::arg(z) * 180.0 / std::numbers::pi);
    if (i > 0) {
      c.line(px, pm, x, ym, kModelColour);
      c.line(px, pp, x, yp, kModelColour);
    }
    px = x;
    pm = ym;
    pp = yp;
  }
  for (std::size_t i = 0; i < r.impedance.size(); ++i) {
    const ImpedanceCheck& k = r.impedance[i];
    const double x = mag.x(k.frequency);
    c.dot(x, mag.y(k.magnitude), kSimColour);
    c.dot(x, phase.y(k.phaseDeg), kSimColour);
    if (i > 0) {
      const ImpedanceCheck& a = r.impedance[i - 1];
      c.line(mag.x(a.frequency), mag.y(a.magnitude), x, mag.y(k.magnitude), kSimColour);
      c.line(phase.x(a.frequency), phase.y(a.phaseDeg), x, phase.y(k.phaseDeg), kSimColour);
    }
  }
  const int legendX = kWidth - kRight - 200;
  const int legendTop = kTop + 8;
  const int legendMiddle = legendTop + kTextGlyphHeight / 2;
  c.line(legendX, legendMiddle, legendX + 20, legendMiddle, kModelColour);
  c.text(legendX + 26, legendTop, "Lumped model");
  c.dot(legendX + 10, legendMiddle + kLegendRow, kSimColour);
  c.text(legendX + 26, legendTop + kLegendRow, "Simulation");
  c.text(kWidth / 2 - c.textWidth("Hz") / 2, kHeight - 6 - kTextCellHeight * kTextScale, "Hz");
  return c.image;
}

std::optional<std::string> writeValidationPlot(const ValidationReport& r, const std::string& path,
                                               std::ostream* standardOutput) {
  if (r.impedance.empty()) return path + ": " + kNoImpedanceToPlot;
  return writePng(path, validationPlotImage(r), standardOutput);
}

}  // namespace zozava
