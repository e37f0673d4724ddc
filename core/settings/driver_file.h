// The driver data file in its two forms: seven little-endian 32-bit floats (mms, cms, rms, sd,
// re, sourceResistance, bl), 28 bytes, and the readable text of `name = value` lines in
// datasheet units. Used by the driver file commands and the batch runner's --driver.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "settings/model_settings.h"

namespace zozava {

inline constexpr std::size_t kDriverFileBytes = 28;
// A text driver file is a few lines; anything far longer is no driver file.
inline constexpr std::size_t kMaxDriverTextBytes = 65536;

// The names of the binary file's fields, in file order, as the settings registry names them.
inline constexpr std::array<std::string_view, 7> kDriverFileFieldNames{
    "mms", "cms", "rms", "sd", "re", "sourceResistance", "bl"};

std::array<std::uint8_t, kDriverFileBytes> driverFileBytes(const ModelSettings& s);

// Sets, in file order, each field whose four bytes are all present; a trailing piece of one
// to three bytes is ignored and bytes after the 28th are never looked at. Returns the number
// of fields set.
int applyDriverFileBytes(const std::vector<std::uint8_t>& bytes, ModelSettings& s);

// Whether `bytes` are read as the binary file: exactly 28 of them, unless every one is a
// printable character, a tab or a line break and one is '=' (a text of a whole driver is at
// least 32 bytes, so such a file is a text cut short, refused by the text reader).
bool isBinaryDriverFile(std::string_view bytes);

// ---- The text file ----------------------------------------------------------------------
//
// One `name = value` per line; `#` starts a comment to the end of the line; blank lines and
// blanks around names and values are skipped; names ignore case; '\r' before a line break is
// dropped. Units (as a datasheet gives them):
//   sd cm^2, re Ohm, and either mms g, cms mm/N, rms kg/s, bl T m,
//   or fs Hz, vas litres and two of qts, qms, qes (all three when they agree; turned into
//   the four as --driver-ts does);
//   optional: le mH, l2 mH, r2 Ohm (0 when left out), rg Ohm (the amplifier's output
//   resistance; left as it is when left out).

// What a text driver file gives: the registry's fields with their values as stored, or why
// it is refused ("line 3: ..."; `line` is 1 for the first line).
struct DriverTextRead {
  std::vector<std::pair<std::string_view, float>> fields;
  int line = 0;         // of the refusal; 0 when accepted
  std::string refusal;  // empty when accepted
  explicit operator bool() const { return refusal.empty(); }
};

// Reads the text; the small-signal values become mms, cms, rms and bl with the air density
// and the speed of sound of `air`. Every value given is finite and in its field's range.
DriverTextRead readDriverText(std::string_view text, const ModelSettings& air);

// The text of the driver in `s` (sd, re, mms, cms, rms, bl, le, l2, r2, rg), each number the
// shortest that reads back as the same float.
std::string driverText(const ModelSettings& s);

// One value as a line of the text gives it: `number` for the name (sd, le, rg, ...) in its
// unit, read and checked as readDriverText reads it, as the record stores it; or why it is
// refused ("le = -1 mH: must be at least 0 ...", "'x' is not a number"). For the dialogs that
// show a driver's values in the text file's units.
std::variant<float, std::string> readDriverTextValue(std::string_view name,
                                                     std::string_view number);
// The stored value as driverText writes it for that name: the shortest text in the file's
// unit that reads back as the same float.
std::string driverTextNumber(std::string_view name, float stored);
// The unit of that name in the text ("mH" for le); empty for a ratio or an unknown name.
std::string_view driverTextUnit(std::string_view name);

// What loading a driver file did: the fields set, or nothing set and why.
struct DriverFileLoad {
  bool loaded = false;
  bool unopened = false;                 // no such file or no permission: the desktop stays silent
  std::string refusal;                   // the path and why it is refused, when not loaded
  std::vector<std::string_view> fields;  // set by the file, as the registry names them
  explicit operator bool() const { return loaded; }
};

// Sets the fields from a regular file, the binary one or the text: a folder, a device, a
// FIFO, an empty file or a text that is refused changes nothing and says why.
DriverFileLoad loadDriverFile(const std::string& path, ModelSettings& s);

// The same for a text driver file only: its bytes are read as text whatever their length, so
// a binary file is refused by the text reader with the line it stops at.
DriverFileLoad loadDriverTextFile(const std::string& path, ModelSettings& s);

// Writes the binary file. False when the file cannot be written.
bool saveDriverFile(const std::string& path, const ModelSettings& s);

}  // namespace zozava
