// The driver data file: seven little-endian 32-bit floats (mms, cms, rms, sd, re,
// sourceResistance, bl), 28 bytes, nothing else. Used by the driver file commands and the
// batch runner's --driver.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/model_settings.h"

namespace zozava {

inline constexpr std::size_t kDriverFileBytes = 28;

std::array<std::uint8_t, kDriverFileBytes> driverFileBytes(const ModelSettings& s);

// Sets, in file order, each field whose four bytes are all present; a trailing piece of one
// to three bytes is ignored and bytes after the 28th are never looked at. Returns the number
// of fields set.
int applyDriverFileBytes(const std::vector<std::uint8_t>& bytes, ModelSettings& s);

// False when the file cannot be opened or read (nothing set) or written.
bool loadDriverFile(const std::string& path, ModelSettings& s);
bool saveDriverFile(const std::string& path, const ModelSettings& s);

}  // namespace zozava
