// The one PNG encoder: a 24-bit image (bottom-up, blue-green-red) written through libpng as
// a PNG file, rows top-down and red-green-blue as a picture viewer expects. The batch runner
// writes its --chart and --field pictures with it, the validation its plot.
#pragma once

#include <optional>
#include <string>

#include "geometry/simulation_grids.h"

namespace zozava {

// Returns the error text, or nullopt when the file has been written.
std::optional<std::string> writePng(const std::string& path, const Image24& image);

}  // namespace zozava
