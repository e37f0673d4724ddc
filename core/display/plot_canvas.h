// A white picture for plots and maps, addressed top-down, its pixels in the grids' bottom-up
// blue-green-red order: points, lines, dots, filled boxes and labels in the one label font on
// white boxes, so that grid lines do not run through the digits. Used by the far field's
// pictures and the validation plot.
#pragma once

#include <functional>
#include <string_view>

#include "geometry/simulation_grids.h"
#include "support/colours.h"

namespace zozava {

struct PlotCanvas {
  Image24 image;
  Rgb textColour;
  int textScale = 2;

  PlotCanvas(int width, int height, Rgb textColour, int textScale);
  void put(int x, int y, Rgb c);
  void line(double x0, double y0, double x1, double y1, Rgb c);
  void thickLine(double x0, double y0, double x1, double y1, Rgb c);  // two pixels high
  void dot(double x, double y, Rgb c);                                // five pixels square
  void fill(int x0, int y0, int x1, int y1, Rgb c);                   // corners included
  void text(int x, int y, std::string_view s);
  int textWidth(std::string_view s) const;
};

// The log-frequency grid of a panel from `top` to `bottom`: a line at every 1 to 9 x 10^n Hz
// within fLo .. fHi, placed by `x`, labelled at 1, 2 and 5 x 10^n, labelDrop pixels below.
void drawLogFrequencyGrid(PlotCanvas& c, int top, int bottom, double fLo, double fHi,
                          const std::function<double(double)>& x, Rgb grid, int labelDrop);

}  // namespace zozava
