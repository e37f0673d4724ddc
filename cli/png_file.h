// Writing the run's 24-bit images (bottom-up, blue-green-red) as PNG files, rows top-down
// and red-green-blue as a picture viewer expects. Used for --chart and --field.
#pragma once

#include <optional>
#include <string>

#include "geometry/simulation_grids.h"

namespace zozava::batch {

// Returns the error text, or nullopt when the file has been written.
std::optional<std::string> writePng(const std::string& path, const Image24& image);

}  // namespace zozava::batch
