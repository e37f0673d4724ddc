// Small enclosure drawings for the tests, built in memory as BMP files.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "support/colours.h"

namespace zozava::testing {

// A 24-bit bottom-up BMP of width x height, each pixel coloured by paint(column, row) with
// row 0 the bottom row; rows padded to 4 bytes.
std::vector<unsigned char> makeBmp(int width, int height,
                                   const std::function<Rgb(int column, int row)>& paint);

// A small closed box (closedBoxBmp): two-cell bottom and side walls up to a one-row baffle
// in `driverRow`, whose first `driverCells` columns from the axis are the red driver line;
// open air above it.
std::vector<unsigned char> makeBoxBmp(int width, int height, int driverRow, int driverCells);

}  // namespace zozava::testing
