// The one PNG encoder: a 24-bit image (bottom-up, blue-green-red) written through libpng as
// a PNG file, rows top-down and red-green-blue as a picture viewer expects. The batch runner
// writes its --chart and --field pictures with it, the validation its plot.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/simulation_grids.h"

namespace zozava {

// The PNG file's bytes, with `comment` (when not empty) as its text chunk "Comment"; nullopt
// when there is no picture or the encoder fails.
std::optional<std::vector<std::uint8_t>> encodePng(const Image24& image,
                                                   const std::string& comment = {});

// Writes the PNG as writeOutputFile does ("-": `standardOutput`); returns the error text, or
// nullopt when the file has been written.
std::optional<std::string> writePng(const std::string& path, const Image24& image,
                                    std::ostream* standardOutput = nullptr);

}  // namespace zozava
