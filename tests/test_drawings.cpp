#include "test_drawings.h"

#include "geometry/bitmap_writer.h"

namespace zozava::testing {

std::vector<unsigned char> makeBmp(int width, int height,
                                   const std::function<Rgb(int, int)>& paint) {
  return encodeBmp24(width, height, paint);
}

std::vector<unsigned char> makeBoxBmp(int width, int height, int driverRow, int driverCells) {
  return makeBmp(width, height, [=](int col, int row) -> Rgb {
    if (row == driverRow && col < driverCells) return kDriverRed;
    // Bottom and side walls up to the baffle; above the driver row the drawing is open air.
    const bool outerWall = (col >= width - 2 && row <= driverRow) || row < 2;
    const bool baffle = row == driverRow && col >= driverCells;
    return outerWall || baffle ? kBlack : kWhite;
  });
}

}  // namespace zozava::testing
