/*
 * Turns sweep and far-field results into text, either as columns lined up for reading or as
 * comma-separated values. Each table function first turns its numbers into rows of strings and
 * then hands them to alignedTable or csvTable, which do the layout and know nothing of what the
 * cells mean. Headings and cells are built in separate steps and matched by position alone, so a
 * column added to one must be added at the same place in the other.
 */
#include "io/response_tables.h"

#include <algorithm>

#include "support/number_text.h"

namespace zozava {
namespace {

// Least widths, in characters: alignedTable widens a column whose heading or cells need more.
constexpr std::size_t kFrequencyWidth = 10;
constexpr std::size_t kLevelWidth = 8;
constexpr std::size_t kImpedanceWidth = 11;
constexpr std::size_t kAccurateImpedanceWidth = 10;
constexpr std::size_t kPhaseWidth = 9;
constexpr std::size_t kExcursionWidth = 9;
constexpr int kFrequencyDecimals = 4;
constexpr int kValueDecimals = 4;
constexpr int kPhaseDecimals = 3;

std::size_t extraMicrophones(const SweepResult& r) {
  // The sizes are unsigned, so subtracting without the test would wrap round to a huge count when
  // there are fewer microphones than kMicrophoneCount.
  return r.microphones.size() > kMicrophoneCount ? r.microphones.size() - kMicrophoneCount : 0;
}

}  // namespace

std::string channelName(std::size_t c) {
  return std::string("L").append(std::to_string(c));
}

std::string alignedTable(const std::vector<TableColumn>& columns,
                         const std::vector<std::vector<std::string>>& rows,
                         const std::vector<std::string>& notes) {
  // A column is widened where a cell would fill it (a number of any size fits), so that
  // every cell still stands apart from the one before it and the columns still line up.
  std::vector<std::size_t> widths;
  bool units = false;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    std::size_t width = columns[c].width;
    // Every column but the first reserves one character for the gap before it. A cell "123456.78"
    // in a column of width 8 needs 9 + 1, so the whole column becomes 10 wide.
    const std::size_t apart = c > 0 ? 1 : 0;
    width = std::max({width, columns[c].name.size() + apart, columns[c].unit.size() + apart});
    for (const std::vector<std::string>& row : rows) {
      if (c < row.size()) width = std::max(width, row[c].size() + apart);
    }
    widths.push_back(width);
    // One column with a unit is enough for the unit line to be printed; if none has one, the line
    // is left out.
    units = units || !columns[c].unit.empty();
  }
  std::string out;
  for (std::size_t c = 0; c < columns.size(); ++c) out.append(padLeft(columns[c].name, widths[c]));
  out.push_back('\n');
  if (units) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      out.append(padLeft(columns[c].unit, widths[c]));
    }
    out.push_back('\n');
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // A short row simply ends early, and cells beyond the last column are not printed.
    for (std::size_t c = 0; c < rows[r].size() && c < columns.size(); ++c) {
      out.append(padLeft(rows[r][c], widths[c]));
    }
    // The note follows the last cell as it is and plays no part in the widths. There may be fewer
    // notes than rows.
    if (r < notes.size()) out.append(notes[r]);
    out.push_back('\n');
  }
  return out;
}

// Cells are written without quoting, so none may hold a comma, a quote or a line break; the
// callers here pass numbers and fixed names.
std::string csvTable(const std::vector<std::string>& names,
                     const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "," + std::string.
  auto line = [&out](const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) out.push_back(',');
      out.append(cells[i]);
    }
    out.push_back('\n');
  };
  line(names);
  for (const std::vector<std::string>& row : rows) line(row);
  return out;
}

std::string builtInTable(const std::vector<SweepRow>& rows) {
  std::vector<TableColumn> columns{{"frequency", "[Hz]", kFrequencyWidth}};
  for (int c = 0; c < kChannelCount; ++c) columns.push_back({channelName(c), "[dB]", kLevelWidth});
  columns.push_back({"impedance", "[Ohm]", kImpedanceWidth});
  std::vector<std::vector<std::string>> cells;
  for (const SweepRow& r : rows) {
    std::vector<std::string>& row = cells.emplace_back();
    // The values are narrowed to float before they are formatted, here and in builtInCsv, so both
    // show the same single-precision numbers.
    row.push_back(formatFixed(static_cast<float>(r.frequency), 2));
    for (int c = 0; c < kChannelCount; ++c) {
      row.push_back(formatFixed(static_cast<float>(r.levelDb[c]), 2));
    }
    row.push_back(formatFixed(static_cast<float>(r.impedance), 3));
  }
  return alignedTable(columns, cells);
}

// The same columns as builtInTable without the units, but written through formatG9 instead of
// being cut to two or three decimals.
std::string builtInCsv(const std::vector<SweepRow>& rows) {
  std::vector<std::string> names{"frequency"};
  for (int c = 0; c < kChannelCount; ++c) names.push_back(channelName(c));
  names.push_back("impedance");
  std::vector<std::vector<std::string>> cells;
  for (const SweepRow& r : rows) {
    std::vector<std::string>& row = cells.emplace_back();
    row.push_back(formatG9(static_cast<float>(r.frequency)));
    for (int c = 0; c < kChannelCount; ++c)
      row.push_back(formatG9(static_cast<float>(r.levelDb[c])));
    row.push_back(formatG9(static_cast<float>(r.impedance)));
  }
  return csvTable(names, cells);
}

// The cells below follow the headings one for one: kAccurateCsvMiddle has to name impedance, its
// phase and excursion, and kFarFieldCsvColumns the six far-field values, in that order.
std::string accurateCsv(const SweepResult& r, const FarFieldResponse* farField) {
  std::vector<std::string> names{"frequency"};
  for (int c = 0; c < kChannelCount; ++c) names.push_back(channelName(c));
  for (const char* name : kAccurateCsvMiddle) names.push_back(name);
  const std::size_t extra = extraMicrophones(r);
  // Extra microphones are numbered on from kChannelCount, past the side channels' mean, and their
  // levels are read at the same index, so each row must hold kChannelCount + extra levels.
  for (std::size_t e = 0; e < extra; ++e) names.push_back(channelName(kChannelCount + e));
  // Last, so that the columns before it keep their places: 1 for a steady state reached (or
  // extrapolated), 0 for a frequency that gave up waiting for it.
  names.push_back(kSettledColumn);
  // The far field's columns come after it, so that the microphones' keep their places.
  const bool far = farField != nullptr && farField->rows.size() == r.rows.size();
  if (far) {
    for (const char* name : kFarFieldCsvColumns) names.push_back(name);
  }
  std::vector<std::vector<std::string>> rows;
  for (const SweepRow& row : r.rows) {
    std::vector<std::string>& cells = rows.emplace_back();
    cells.push_back(formatFixed(row.frequency, kFrequencyDecimals));
    for (int c = 0; c < kChannelCount; ++c) {
      cells.push_back(formatFixed(row.levelDb[c], kValueDecimals));
    }
    cells.push_back(formatFixed(row.impedance, kValueDecimals));
    cells.push_back(formatFixed(row.impedancePhaseDeg, kPhaseDecimals));
    cells.push_back(formatFixed(row.excursionMm, kValueDecimals));
    for (std::size_t e = 0; e < extra; ++e) {
      cells.push_back(formatFixed(row.levelDb[kChannelCount + e], kValueDecimals));
    }
    cells.push_back(row.settled ? "1" : "0");
    if (far) {
      // The current row has already been added to rows, so its index is the size less one.
      const FarFieldRow& f = farField->rows[rows.size() - 1];
      cells.push_back(formatFixed(f.onAxisDb, kValueDecimals));
      cells.push_back(formatFixed(f.onAxisPhaseDeg, kPhaseDecimals));
      cells.push_back(formatFixed(f.groupDelayMs, kValueDecimals));
      cells.push_back(formatFixed(f.powerDb, kValueDecimals));
      cells.push_back(formatFixed(f.directivityIndexDb, kValueDecimals));
      cells.push_back(formatFixed(f.listeningWindowDb, kValueDecimals));
    }
  }
  return csvTable(names, rows);
}

// One line for each pair of frequency and angle: 2 frequencies at 3 angles give 6 lines below the
// heading.
std::string polarCsv(const FarFieldResponse& farField) {
  std::vector<std::vector<std::string>> rows;
  for (const FarFieldRow& f : farField.rows) {
    // Angles for which the row holds no level are skipped; the phases must be as many as the
    // levels.
    for (std::size_t a = 0; a < farField.anglesDeg.size() && a < f.levelDb.size(); ++a) {
      rows.push_back(
          {formatFixed(f.frequency, kFrequencyDecimals), std::to_string(farField.anglesDeg[a]),
           formatFixed(f.levelDb[a], kValueDecimals), formatFixed(f.phaseDeg[a], kPhaseDecimals)});
    }
  }
  return csvTable({"frequency", "angleDeg", "levelDb", "phaseDeg"}, rows);
}

std::string accurateTable(const SweepResult& r) {
  const std::size_t channels = r.microphones.size() + 1;
  // The units stand in the headings and the unit fields stay empty, so alignedTable prints no unit
  // line.
  std::vector<TableColumn> columns{{"f/Hz", "", kFrequencyWidth}};
  for (std::size_t c = 0; c < channels; ++c) columns.push_back({channelName(c), "", kLevelWidth});
  columns.push_back({"|Z|/Ohm", "", kAccurateImpedanceWidth});
  columns.push_back({"phase", "", kPhaseWidth});
  columns.push_back({"x/mm", "", kExcursionWidth});
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> notes;
  for (const SweepRow& row : r.rows) {
    std::vector<std::string>& cells = rows.emplace_back();
    cells.push_back(formatFixed(row.frequency, 2));
    // A row with fewer levels than channels keeps its later columns aligned with blanks.
    for (std::size_t c = 0; c < channels; ++c) {
      cells.push_back(c < row.levelDb.size() ? formatFixed(row.levelDb[c], 2) : "");
    }
    cells.push_back(formatFixed(row.impedance, 3));
    cells.push_back(formatFixed(row.impedancePhaseDeg, 2));
    cells.push_back(formatFixed(row.excursionMm, 3));
    // Each row adds a note, even an empty one, because alignedTable pairs notes with rows by
    // index.
    notes.push_back(row.settled ? "" : "  not settled");
  }
  return alignedTable(columns, rows, notes);
}

}  // namespace zozava
