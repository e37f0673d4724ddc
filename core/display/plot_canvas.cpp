// The plot canvas's drawing: lines as the points of their longer extent, rounded.
#include "display/plot_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "display/text_raster.h"
#include "support/number_text.h"

namespace zozava {

// Every byte starts at 255, so the picture is white. The cast comes first so that the byte count
// is multiplied in size_t, not int.
PlotCanvas::PlotCanvas(int width, int height, Rgb textColour, int textScale)
    : image{std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, 255), width,
            height},
      textColour(textColour),
      textScale(textScale) {}

// Points outside the picture are dropped, so callers need not clip. Row 0 is the top here but the
// last row of the image: with height 100, y = 0 goes to image row 99.
void PlotCanvas::put(int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  std::uint8_t* p = image.pixel(x, image.height - 1 - y);
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
}

void PlotCanvas::line(double x0, double y0, double x1, double y1, Rgb c) {
  // The extra 1 keeps n above zero for a single point and each step below one pixel: an extent of
  // 10 gives 11 steps of 10/11, so no gaps.
  const int n = static_cast<int>(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
  for (int i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    put(static_cast<int>(std::lround(x0 + t * (x1 - x0))),
        static_cast<int>(std::lround(y0 + t * (y1 - y0))), c);
  }
}

void PlotCanvas::thickLine(double x0, double y0, double x1, double y1, Rgb c) {
  line(x0, y0, x1, y1, c);
  line(x0, y0 + 1, x1, y1 + 1, c);
}

void PlotCanvas::dot(double x, double y, Rgb c) {
  for (int dx = -2; dx <= 2; ++dx) {
    for (int dy = -2; dy <= 2; ++dy) {
      put(static_cast<int>(std::lround(x)) + dx, static_cast<int>(std::lround(y)) + dy, c);
    }
  }
}

void PlotCanvas::fill(int x0, int y0, int x1, int y1, Rgb c) {
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) put(x, y, c);
  }
}

// The white box covers what lies under it, so labels go in after the lines they cross.
void PlotCanvas::text(int x, int y, std::string_view s) {
  drawText(image, x, y, s, textColour, kWhite, textScale);
}

int PlotCanvas::textWidth(std::string_view s) const {
  return textExtent(s, textScale).width;
}

void drawLogFrequencyGrid(PlotCanvas& c, int top, int bottom, double fLo, double fHi,
                          const std::function<double(double)>& x, Rgb grid, int labelDrop) {
  for (double decade = 1; decade <= 1e5; decade *= 10) {
    for (int m = 1; m <= 9; ++m) {
      const double f = decade * m;
      // The 0.1 % margin keeps a line at the very limit despite rounding: 20 to 1000 accepts 19.98
      // to 1001.
      if (f < fLo * 0.999 || f > fHi * 1.001) continue;
      const double at = x(f);
      c.line(at, top, at, bottom, grid);
      if (m == 1 || m == 2 || m == 5) {
        const std::string label = formatFixed(f, 0);
        // Half the text width is taken off to centre the label on its line.
        c.text(static_cast<int>(at) - c.textWidth(label) / 2, bottom + labelDrop, label);
      }
    }
  }
}

}  // namespace zozava
