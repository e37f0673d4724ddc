// The one drawing of a closed box: a cylinder standing on its bottom, walls around its air,
// the driver's red line from the axis in the front baffle. The bundled example, the
// validation, the benchmarks and the tests all draw their boxes with it.
#pragma once

#include <vector>

#include "support/colours.h"

namespace zozava {

// A closed box as drawn, in pixels (one pixel is one grid cell), rows counted from the bottom
// as the grid counts them. The box fills columns 0 .. innerRadius + wallThickness - 1 and rows
// 0 .. baffleTop(); whatever of the width x height picture lies beyond it is air.
struct ClosedBoxDrawing {
  int innerRadius = 0;      // air columns 0 .. innerRadius - 1 inside the box
  int innerHeight = 0;      // air rows between the bottom and the baffle
  int wallThickness = 0;    // the bottom and the side wall
  int baffleThickness = 1;  // rows of the front baffle; the red line runs along its middle
  int driverCells = 0;      // red pixels from the axis
  // The baffle cut away over the driver's width above and below the red line, so that both
  // faces of a diaphragm in a thick baffle see air.
  bool cutOut = false;
  int width = 0;           // of the picture, at least innerRadius + wallThickness
  int height = 0;          // of the picture; rows above the baffle are open air
  int pixelsPerMetre = 0;  // the resolution the BMP header states (0: none)

  constexpr int baffleBottom() const { return wallThickness + innerHeight; }
  constexpr int baffleTop() const { return baffleBottom() + baffleThickness - 1; }
  constexpr int driverRow() const { return baffleBottom() + baffleThickness / 2; }
};

// The box of examples/closed_box.bmp, on which the validation command runs too: 20 cm radius
// and 37 cm height inside (about 46.5 litres), 3 cm walls and baffle, the driver's line 16
// cells from the axis in a cut-out, a little air beside and above, 72 dpi.
inline constexpr ClosedBoxDrawing kBundledClosedBox{
    .innerRadius = 20,
    .innerHeight = 37,
    .wallThickness = 3,
    .baffleThickness = 3,
    .driverCells = 16,
    .cutOut = true,
    .width = 28,
    .height = 48,
    .pixelsPerMetre = 2835,
};

// The colour of pixel (column, row), row 0 the bottom row: for drawings that add something
// of their own to the box, such as a port.
Rgb closedBoxColour(const ClosedBoxDrawing& box, int column, int row);

// The drawing as the bytes of a 24-bit BMP file (encodeBmp24).
std::vector<unsigned char> closedBoxBmp(const ClosedBoxDrawing& box);

}  // namespace zozava
