// The last enclosure drawing read from a BMP file, exactly as its pixel data stood in the
// file (bottom row first, blue-green-red, rowPadding filler bytes after each row). Written
// only by the BMP reader, read by the material map build.
#pragma once

#include <cstdint>
#include <vector>

namespace zozava {

struct ImportedImage {
  bool present = false;
  std::vector<std::uint8_t> pixels;
  std::uint32_t pixelByteCount = 0;  // bytes kept: the rows with their filler bytes
  int rowPadding = 0;
};

}  // namespace zozava
