// The bundled example drawings and driver files, built from a few measures so that they can
// be checked and made again: tools/make_examples writes them into examples/, and a test
// compares the committed files with what this code makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zozava::examples {

struct ExampleFile {
  std::string name;  // file name inside examples/
  std::vector<std::uint8_t> bytes;
};

// closed_box.bmp, ported_box.bmp, default.driver and woofer.driver.
std::vector<ExampleFile> exampleFiles();

// The measures of the two drawings, in pixels (one pixel is one 1 cm cell).
inline constexpr int kDrawingWidth = 28;
inline constexpr int kDrawingHeight = 48;
inline constexpr int kInnerRadius = 20;       // air inside the box: columns 0 .. 19
inline constexpr int kWallThickness = 3;      // side wall, bottom and front baffle
inline constexpr int kInnerHeight = 37;       // air rows between bottom and baffle
inline constexpr int kDriverLastColumn = 15;  // the red line covers columns 0 .. 15

// Row of the red driver line (counted from the bottom): the middle row of the front baffle.
inline constexpr int kDriverRow = kWallThickness + kInnerHeight + 1;

}  // namespace zozava::examples
