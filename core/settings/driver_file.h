// The driver data file in its two forms: 28 bytes of little-endian floats (mms, cms, rms, sd,
// re, sourceResistance, bl), and `name = value` lines in datasheet units, also read as
// --driver-ts's list. Used by the driver commands, the driver extras dialog, the batch runner.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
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
//   the four as dialog 124's Calculate does), with mms and bl beside them as checks;
//   optional: le mH, l2 mH, r2 Ohm, xmax mm, pe W (0 when left out), rg Ohm (the amplifier's
//   output resistance; left as it is when left out).
// Values that over-determine the driver may disagree by 2 % silently, by up to 20 % with a
// warning naming the value that wins (qms and qes over qts, mms over vas, qes over bl), and
// are refused beyond. A value unlike any real driver's gets a warning naming the likely unit
// slip (driver_plausibility.h).

// What a text driver file gives: the registry's fields with their values as stored, or why
// it is refused ("line 3: ..."; `line` is 1 for the first line); and what it warns of, each
// by its line (when refused, of the values before the refusal).
struct DriverTextRead {
  std::vector<std::pair<std::string_view, float>> fields;
  int line = 0;         // of the refusal; 0 when accepted
  std::string refusal;  // empty when accepted
  std::vector<std::string> warnings;
  explicit operator bool() const { return refusal.empty(); }
};

// Reads the text; the small-signal values become mms, cms, rms and bl with the air density
// and the speed of sound of `air`. Every value given is finite and in its field's range.
DriverTextRead readDriverText(std::string_view text, const ModelSettings& air);

// The same names, units and rules as NAME=VALUE items separated by commas, as --driver-ts
// gives them ("fs=40,vas=100,qts=0.37,qes=0.4,le=0.9"): sd and re may be left out, and are
// then taken from `base` (and not among the fields); the air is `base`'s. A refusal and a
// warning name no line (`line` is the item's place).
DriverTextRead readDriverList(std::string_view text, const ModelSettings& base);

// What readDriverList refuses in the text alone, whatever the settings: an item that is no
// NAME=VALUE, an unknown or repeated name, a value out of its bounds, a missing one, Qs that
// cannot be. nullopt when the text reads.
std::optional<std::string> driverListProblem(std::string_view text);

// The text of the driver in `s` (sd, re, mms, cms, rms, bl, le, l2, r2, xmax, pe, rg), each
// number the shortest that reads back as the same float.
std::string driverText(const ModelSettings& s);

// One value as a line of the text gives it: `number` for the name (sd, le, rg, ...) in its
// unit, read and checked as readDriverText reads it, as the record stores it; or why it is
// refused ("le = -1 mH: must be at least 0 ...", "'x' is not a number"). For the dialogs that
// show a driver's values in the text file's units.
std::variant<float, std::string> readDriverTextValue(std::string_view name,
                                                     std::string_view number);
// The warning on that value, read as `stored`, when it is unlike any real driver's ("le = 900
// mH: did you mean uH? ..."); nullopt when it is not.
std::optional<std::string> driverTextValueWarning(std::string_view name, std::string_view number,
                                                  float stored);
// The stored value as driverText writes it for that name: the shortest text in the file's
// unit that reads back as the same float.
std::string driverTextNumber(std::string_view name, float stored);
// The unit of that name in the text ("mH" for le); empty for a ratio or an unknown name.
std::string_view driverTextUnit(std::string_view name);

// The built-in run's coil is a plain resistor: it runs a driver with a coil inductance (le, l2,
// r2, for the accuracy mode) as Re alone, and the front ends say so before it runs. The notice
// names the values in the text file's units, then this text, then where the accuracy mode is
// (" with --accurate only"); nullopt when all three are 0.
inline constexpr std::array<std::string_view, 3> kCoilInductanceFields{"le", "l2", "r2"};
inline constexpr std::string_view kBuiltInSweepIgnoresTheCoil =
    ": the built-in sweep ignores them, its coil is Re alone; le, l2 and r2 are modelled";
std::optional<std::string> builtInCoilNotice(const ModelSettings& s, std::string_view where);

// What loading a driver file did: the fields set, or nothing set and why.
struct DriverFileLoad {
  bool loaded = false;
  bool unopened = false;                 // no such file or no permission: the desktop stays silent
  std::string refusal;                   // the path and why it is refused, when not loaded
  std::vector<std::string_view> fields;  // set by the file, as the registry names them
  std::vector<std::string> warnings;     // of a text file, each "PATH: line 3: ..." (also
                                         // when refused)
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
