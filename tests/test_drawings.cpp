#include "test_drawings.h"

#include "geometry/bitmap_writer.h"
#include "geometry/closed_box_drawing.h"

namespace zozava::testing {

std::vector<unsigned char> makeBmp(int width, int height,
                                   const std::function<Rgb(int, int)>& paint) {
  return encodeBmp24(width, height, paint);
}

std::vector<unsigned char> makeBoxBmp(int width, int height, int driverRow, int driverCells) {
  // Two-cell walls and a one-row baffle: the box's air fills the rest below the driver row.
  constexpr int kWall = 2;
  ClosedBoxDrawing box;
  box.innerRadius = width - kWall;
  box.innerHeight = driverRow - kWall;
  box.wallThickness = kWall;
  box.driverCells = driverCells;
  box.width = width;
  box.height = height;
  return closedBoxBmp(box);
}

}  // namespace zozava::testing
