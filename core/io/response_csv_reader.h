// Reading back the CSV tables both modes write (the built-in sweep's writeResponseCsv and the
// accuracy mode's accurateCsv), one reader for both told apart by the header, and the drawing
// and driver named by the comment lines of the ZMA written beside them. Used by the desktop
// program's "Open results…" to show an earlier run as an overlay.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "io/response_files.h"
#include "support/refusal.h"
#include "sweep/far_field_response.h"
#include "sweep/sweep_row.h"

namespace zozava {

// Far more than any sweep's table (a 1000-row accurate table with far field is ~200 kB).
inline constexpr std::uintmax_t kMaxResponseCsvBytes = 64u << 20;
inline constexpr std::uintmax_t kMaxResponseZmaBytes = 16u << 20;
// What the results window can show: frequencies on a log axis between these (Hz), each at
// least this fraction above the one before (closer ones are one point on the axis), and
// values of at most this size (a level, an Ohm, a degree); NaN and infinities are gaps.
inline constexpr double kLowestShownHz = 1e-3;
inline constexpr double kHighestShownHz = 1e7;
inline constexpr double kLeastFrequencyRise = 1e-9;
inline constexpr double kLargestShownValue = 1e12;

struct ResponseCsv {
  ExportHeader header;    // what the comment lines before the header name, if any
  bool accurate = false;  // the accuracy mode's layout (phases, excursion, settled)
  // Per line: the levels L0 .. L8 and the extra microphones' L9 ...; the impedance; when
  // accurate also its phase, the excursion and the settled flag (hasPhases stays false: the
  // CSV has no phase per microphone). A built-in table's numbers are its floats exactly.
  std::vector<SweepRow> rows;
  std::size_t extraMicrophones = 0;
  // The far field's columns, when the table has them: one row per line with the on-axis
  // level and phase, the group delay, the power, the DI and the listening window (no polar).
  bool hasFarField = false;
  FarFieldResponse farField;
};

// The table in `text`; a refusal names `name` and the line (1: the header) and says what is
// wrong with it.
std::variant<ResponseCsv, Refusal> parseResponseCsv(std::string_view text, const std::string& name);

// The same from a file: bounded (kMaxResponseCsvBytes), judged by its type before it is opened.
std::variant<ResponseCsv, Refusal> readResponseCsv(const std::string& path);

// The drawing and the driver a FRD or ZMA file's comment lines name ("* drawing: ...",
// "* driver: ..."); empty fields for those it does not have.
ExportHeader exportHeaderFromComments(std::string_view text);

// The header of `<base>.zma` beside `<base>.csv`, when that file is there and names them.
std::optional<ExportHeader> exportHeaderBeside(const std::string& csvPath);

}  // namespace zozava
