// Writing one pixel of a bottom-up BGR image in an (r, g, b) colour: shared by the field
// view and the chart.
#pragma once

#include "geometry/simulation_grids.h"
#include "support/colours.h"

namespace zozava {

inline void paintPixel(Image24& image, int x, int y, Rgb c) {
  std::uint8_t* p = image.pixel(x, y);
  p[0] = c.b;
  p[1] = c.g;
  p[2] = c.r;
}

}  // namespace zozava
