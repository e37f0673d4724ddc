// Writing a 24-bit uncompressed bottom-up BMP in memory, the format the enclosure reader
// takes: for the drawings the validation, the benchmarks, the tests and the bundled examples
// build in code.
#pragma once

#include <functional>
#include <vector>

#include "support/colours.h"

namespace zozava {

// A width x height picture, pixel (column, row) coloured by paint, row 0 the bottom row;
// rows padded to whole 4-byte words, no colour table. The resolution is left at 0 unless
// given: the bundled examples carry 2835 pixels per metre (72 dpi), as paint programs
// write it.
std::vector<unsigned char> encodeBmp24(int width, int height,
                                       const std::function<Rgb(int column, int row)>& paint,
                                       int pixelsPerMetre = 0);

}  // namespace zozava
