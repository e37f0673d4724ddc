/*
 * Writes the same entries in two forms: padded columns with rounded numbers for reading, and
 * comma-separated rows with nine significant digits for other programs. Both go row by row in the
 * order of the entries and leave the stream open for the caller.
 */
#include "response_output.h"

#include <iomanip>
#include <string>

#include "support/number_text.h"

namespace zozava::batch {
namespace {

constexpr int kFrequencyWidth = 10;
constexpr int kLevelWidth = 8;
constexpr int kImpedanceWidth = 11;

// The width holds for one output only, so it is set again for each cell. Longer text is not cut
// but pushes the rest of its row to the right.
void cell(std::ostream& out, const std::string& text, int width) {
  out << std::setw(width) << text;
}

}  // namespace

void writeResponseTable(std::ostream& out, const std::vector<ResponseEntry>& entries) {
  cell(out, "frequency", kFrequencyWidth);
  for (int c = 0; c < kChannelCount; ++c) {
    std::string name(1, 'L');
    name += std::to_string(c);
    cell(out, name, kLevelWidth);
  }
  cell(out, "impedance", kImpedanceWidth);
  out << '\n';
  cell(out, "[Hz]", kFrequencyWidth);
  for (int c = 0; c < kChannelCount; ++c) cell(out, "[dB]", kLevelWidth);
  cell(out, "[Ohm]", kImpedanceWidth);
  out << '\n';
  for (const ResponseEntry& e : entries) {
    cell(out, formatFixed(e.frequency, 2), kFrequencyWidth);
    for (float level : e.levelDb) cell(out, formatFixed(level, 2), kLevelWidth);
    cell(out, formatFixed(e.impedance, 3), kImpedanceWidth);
    out << '\n';
  }
}

void writeResponseCsv(std::ostream& out, const std::vector<ResponseEntry>& entries) {
  out << kCsvHeader << '\n';
  for (const ResponseEntry& e : entries) {
    out << formatG9(e.frequency);
    // The header is a fixed text naming L0 to L8, so the levels must stay nine and in that order
    // for the columns to match.
    for (float level : e.levelDb) out << ',' << formatG9(level);
    out << ',' << formatG9(e.impedance) << '\n';
  }
}

}  // namespace zozava::batch
