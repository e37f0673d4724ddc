// The driver data file: seven little-endian 32-bit floats (mms, cms, rms, sd, re,
// sourceResistance, bl), 28 bytes, nothing else. Used by the driver file commands and the
// batch runner's --driver.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/model_settings.h"

namespace zozava {

inline constexpr std::size_t kDriverFileBytes = 28;

// The names of the file's fields, in file order, as the settings registry names them.
inline constexpr std::array<std::string_view, 7> kDriverFileFieldNames{
    "mms", "cms", "rms", "sd", "re", "sourceResistance", "bl"};

std::array<std::uint8_t, kDriverFileBytes> driverFileBytes(const ModelSettings& s);

// Sets, in file order, each field whose four bytes are all present; a trailing piece of one
// to three bytes is ignored and bytes after the 28th are never looked at. Returns the number
// of fields set.
int applyDriverFileBytes(const std::vector<std::uint8_t>& bytes, ModelSettings& s);

// What loading a driver file did: the seven fields set, or nothing set and why.
struct DriverFileLoad {
  bool loaded = false;
  bool unopened = false;  // no such file or no permission: the desktop stays silent
  std::string refusal;    // the path and why it is refused, when not loaded
  explicit operator bool() const { return loaded; }
};

// Sets the seven fields only from a regular file of exactly 28 bytes: a folder, a device, a
// FIFO, an empty or a text file is refused with a text and changes nothing.
DriverFileLoad loadDriverFile(const std::string& path, ModelSettings& s);

// False when the file cannot be written.
bool saveDriverFile(const std::string& path, const ModelSettings& s);

}  // namespace zozava
