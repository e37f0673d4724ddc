// The bundled example drawings and driver files, built from a few measures so that they can
// be checked and made again: tools/make_examples writes them into examples/, and a test
// compares the committed files with what this code makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/closed_box_drawing.h"

namespace zozava::examples {

struct ExampleFile {
  std::string name;  // file name inside examples/
  std::vector<std::uint8_t> bytes;
};

// closed_box.bmp, ported_box.bmp, default.driver, woofer.driver and woofer_coil.driver (text).
std::vector<ExampleFile> exampleFiles();

// The measures of the two drawings, in pixels (one pixel is one 1 cm cell): the bundled
// closed box, which the core draws.
inline constexpr int kDrawingWidth = kBundledClosedBox.width;
inline constexpr int kDrawingHeight = kBundledClosedBox.height;
inline constexpr int kInnerRadius = kBundledClosedBox.innerRadius;      // air: columns 0 .. 19
inline constexpr int kWallThickness = kBundledClosedBox.wallThickness;  // side, bottom, baffle
inline constexpr int kInnerHeight = kBundledClosedBox.innerHeight;  // air between bottom and baffle
inline constexpr int kDriverLastColumn = kBundledClosedBox.driverCells - 1;  // red: 0 .. 15

// Row of the red driver line (counted from the bottom): the middle row of the front baffle.
inline constexpr int kDriverRow = kBundledClosedBox.driverRow();

}  // namespace zozava::examples
