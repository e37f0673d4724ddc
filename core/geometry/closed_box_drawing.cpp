// The red line is painted over everything, the wall over the box's air, and what lies
// outside the box stays air, so that a driver line wider than the box still shows whole.
#include "geometry/closed_box_drawing.h"

#include "geometry/bitmap_writer.h"

namespace zozava {

Rgb closedBoxColour(const ClosedBoxDrawing& box, int column, int row) {
  if (row == box.driverRow() && column < box.driverCells) return kDriverRed;
  if (column >= box.innerRadius + box.wallThickness || row > box.baffleTop()) return kWhite;
  if (row < box.wallThickness || column >= box.innerRadius) return kBlack;
  if (row >= box.baffleBottom()) return box.cutOut && column < box.driverCells ? kWhite : kBlack;
  return kWhite;
}

std::vector<unsigned char> closedBoxBmp(const ClosedBoxDrawing& box) {
  return encodeBmp24(
      box.width, box.height,
      [&box](int column, int row) { return closedBoxColour(box, column, row); },
      box.pixelsPerMetre);
}

}  // namespace zozava
