// The header decides the layout; each data line must have as many cells as the header and
// every cell must be a whole number text (number_text, so the locale plays no part).
#include "io/response_csv_reader.h"

#include <array>
#include <cmath>
#include <filesystem>

#include "io/response_tables.h"
#include "support/input_file.h"
#include "support/number_text.h"

namespace zozava {
namespace {

// Turns the text of an exported table into sweep rows, and gathers the names a run's comment lines
// carry, from the table itself or from the ZMA beside it. The text goes line by line through a
// cursor: comments first, then the header, which fixes the column count and layout, then the data,
// read by position in that layout. Data rows are therefore reached only once a layout is known.
// The first broken rule ends the parse with a refusal that gives the line, and no partial table is
// returned. The pieces in between are views into the caller's text, which must outlive them.
constexpr std::size_t kQuotedLength = 40;  // of a cell or header shown in a refusal
constexpr std::string_view kZmaExtension = ".zma";

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "..." + std::string.
std::string quoted(std::string_view s) {
  // The count-and-character constructor starts the string with one quote mark. A cell of 41 bytes
  // shows its first 40 and "...", one of 40 is shown whole.
  std::string out(1, '"');
  out.append(s.substr(0, kQuotedLength));
  if (s.size() > kQuotedLength) out.append("...");
  out.push_back('"');
  return out;
}

// Plain cutting at commas, with no quoting rules. An empty line gives one empty cell and a
// trailing comma an empty last one, so "1,2," has three cells and fails the column count of a
// two-column table.
std::vector<std::string_view> splitCells(std::string_view line) {
  std::vector<std::string_view> cells;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    cells.push_back(line.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) return cells;
    start = comma + 1;
  }
}

// The lines of a text one by one, without their "\n" or "\r\n", the last one also without.
struct LineCursor {
  std::string_view text;
  std::size_t start = 0;
  // The returned view points into `text`. An empty text has no lines, and a final "\n" opens no
  // further one: "a\n" yields "a", then nullopt.
  std::optional<std::string_view> next() {
    if (start >= text.size()) return std::nullopt;
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Without a final line end this lands one past the size, which is why the tests on `start` use
    // >= and not ==.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }
  // Nothing but line ends after the line last read.
  bool onlyLineEndsLeft() const {
    return start >= text.size() || text.find_first_not_of("\r\n", start) == std::string_view::npos;
  }
};

// What the header says of the layout: the built-in table, or the accurate one with so many
// extra microphones and with or without the far field; nullopt when it is neither.
struct Layout {
  bool accurate = false;
  std::size_t extra = 0;
  bool farField = false;
};

// Matches the names strictly in order and must consume them all; a missing, reordered or surplus
// column gives nullopt. The parser later picks values by position, so a column added or moved here
// has to be changed there as well.
std::optional<Layout> layoutOf(const std::vector<std::string_view>& names) {
  std::size_t at = 0;
  // Moves on only when the name matches. The count of extra microphones relies on this: the first
  // name that is not the next channel stays in place for the settled check.
  auto next = [&](std::string_view expected) {
    if (at < names.size() && names[at] == expected) {
      ++at;
      return true;
    }
    return false;
  };
  if (!next("frequency")) return std::nullopt;
  for (std::size_t c = 0; c < static_cast<std::size_t>(kChannelCount); ++c) {
    if (!next(channelName(c))) return std::nullopt;
  }
  if (!next("impedance")) return std::nullopt;  // the last column of both
  if (at == names.size()) return Layout{};
  // From here only the accurate layout is possible. The middle columns are taken from index 1
  // because the impedance has already been matched above.
  Layout layout{true, 0, false};
  for (std::size_t i = 1; i < kAccurateCsvMiddle.size(); ++i) {
    if (!next(kAccurateCsvMiddle[i])) return std::nullopt;
  }
  while (next(channelName(kChannelCount + layout.extra))) ++layout.extra;
  if (!next(kSettledColumn)) return std::nullopt;
  if (at == names.size()) return layout;
  for (const char* name : kFarFieldCsvColumns) {
    if (!next(name)) return std::nullopt;
  }
  layout.farField = true;
  return at == names.size() ? std::optional(layout) : std::nullopt;
}

// Takes what a leading comment line names into `header`; false when the line is no comment
// (opened by `lead`).
bool readComment(std::string_view line, std::string_view lead, ExportHeader& header) {
  // The first character of `lead` alone makes a line a comment; one without the full lead is
  // skipped and names nothing. An empty line is no comment, so a blank line before the header is
  // judged as the header and refused.
  if (!line.starts_with(lead.substr(0, 1))) return false;
  if (!line.starts_with(lead)) return true;
  line.remove_prefix(lead.size());
  auto take = [&line](std::string_view key, std::string& field) {
    // The first non-empty value wins; a later line with the same key is ignored.
    if (line.starts_with(key) && field.empty()) field = line.substr(key.size());
  };
  take(kRunComment, header.runId);
  take(kDrawingComment, header.drawing);
  take(kDriverComment, header.driver);
  take(kMovingMassComment, header.movingMass);
  return true;
}

}  // namespace

// Checks a line completely for cell count, numbers, frequency order and size before adding its
// row; only the settled flag is checked afterwards, and a refusal there discards the whole table.
std::variant<ResponseCsv, Refusal> parseResponseCsv(std::string_view text,
                                                    const std::string& name) {
  auto refuse = [&name](std::size_t line, const std::string& what) {
    return makeRefusal(name + ", line " + std::to_string(line) + ": " + what);
  };
  ResponseCsv csv;
  std::optional<Layout> layout;
  std::size_t columns = 0;
  std::size_t lineNumber = 0;
  LineCursor lines{text};
  while (const std::optional<std::string_view> next = lines.next()) {
    const std::string_view line = *next;
    ++lineNumber;
    // The comment lines that name the run come before the header.
    if (!layout && readComment(line, kCsvCommentLead, csv.header)) continue;
    const std::vector<std::string_view> cells = splitCells(line);
    if (!layout) {
      layout = layoutOf(cells);
      if (!layout) {
        return refuse(lineNumber, "the header " + quoted(line) +
                                      " is neither the built-in sweep's (" + kCsvHeader +
                                      ") nor the accuracy mode's table");
      }
      columns = cells.size();
      csv.accurate = layout->accurate;
      csv.extraMicrophones = layout->extra;
      csv.hasFarField = layout->farField;
      continue;
    }
    if (line.empty()) {
      // Only the end of the file may be blank.
      if (lines.onlyLineEndsLeft()) break;
      return refuse(lineNumber, "is empty");
    }
    // Equal counts are what make the unchecked indexing into `values` below stay in range.
    if (cells.size() != columns) {
      return refuse(lineNumber, "has " + std::to_string(cells.size()) + " cells, the header " +
                                    std::to_string(columns));
    }
    std::vector<double> values;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const std::optional<double> v = parseDouble(cells[c]);
      if (!v) {
        return refuse(lineNumber, "cell " + std::to_string(c + 1) + " " + quoted(cells[c]) +
                                      " is not a number");
      }
      values.push_back(*v);
    }
    // Finiteness is tested as well as the sign, so an infinite or NaN frequency is refused here,
    // while in the level columns such values pass as gaps.
    if (!(std::isfinite(values[0]) && values[0] > 0.0)) {
      return refuse(lineNumber, "the frequency " + quoted(cells[0]) + " is not above 0 Hz");
    }
    if (!csv.rows.empty() && !(values[0] > csv.rows.back().frequency)) {
      return refuse(lineNumber,
                    "the frequency " + quoted(cells[0]) + " does not rise above the line before");
    }
    if (values[0] < kLowestShownHz || values[0] > kHighestShownHz) {
      return refuse(lineNumber, "the frequency " + quoted(cells[0]) + " lies outside " +
                                    formatG9(kLowestShownHz) + " to " + formatG9(kHighestShownHz) +
                                    " Hz, which a chart can show");
    }
    // The rise is relative, so the least step grows with the frequency: after 1000 Hz the next
    // line must reach about 1000.000001 Hz.
    if (!csv.rows.empty() && values[0] < csv.rows.back().frequency * (1.0 + kLeastFrequencyRise)) {
      return refuse(lineNumber, "the frequency " + quoted(cells[0]) +
                                    " lies within a billionth of the line before: one point "
                                    "on a chart's axis");
    }
    for (std::size_t c = 1; c < values.size(); ++c) {
      if (std::isfinite(values[c]) && std::abs(values[c]) > kLargestShownValue) {
        return refuse(lineNumber, "cell " + std::to_string(c + 1) + " " + quoted(cells[c]) +
                                      " is larger than " + formatG9(kLargestShownValue) +
                                      ", more than a chart can show");
      }
    }
    SweepRow& row = csv.rows.emplace_back();
    // `at` walks the columns in header order. With nine channels the levels are values 1 to 9 and
    // the impedance is 10; in the accurate layout phase and excursion are 11 and 12, then with two
    // extra microphones 13 and 14, settled 15 and the far field 16 to 21.
    std::size_t at = 0;
    row.frequency = values[at++];
    row.levelDb.assign(values.begin() + 1, values.begin() + 1 + kChannelCount);
    at += kChannelCount;
    row.impedance = values[at++];
    if (layout->accurate) {
      row.impedancePhaseDeg = values[at++];
      row.hasExcursion = true;
      row.excursionMm = values[at++];
      for (std::size_t e = 0; e < layout->extra; ++e) row.levelDb.push_back(values[at++]);
      const double settled = values[at++];
      // NaN differs from both numbers, so it is refused too. `at` has already moved on, hence the
      // `at - 1` in the message.
      if (settled != 0.0 && settled != 1.0) {
        return refuse(lineNumber, "settled " + quoted(cells[at - 1]) + " is neither 0 nor 1");
      }
      row.settled = settled == 1.0;
    }
    if (layout->farField) {
      FarFieldRow& f = csv.farField.rows.emplace_back();
      f.frequency = row.frequency;
      f.onAxisDb = values[at++];
      f.onAxisPhaseDeg = values[at++];
      f.groupDelayMs = values[at++];
      f.powerDb = values[at++];
      f.directivityIndexDb = values[at++];
      f.listeningWindowDb = values[at++];
    }
  }
  if (!layout) return refuse(1, "there is no header: the file is empty");
  if (csv.rows.empty()) return refuse(2, "there is no line of results after the header");
  return csv;
}

// The view covers bytes owned by `read`, which live until the parse returns; the result holds its
// own numbers and strings.
std::variant<ResponseCsv, Refusal> readResponseCsv(const std::string& path) {
  InputFileBytes read = readInputFile(path, kMaxResponseCsvBytes);
  if (read.problem) return makeRefusal(path + ": " + read.problem->text);
  const std::string_view text(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size());
  return parseResponseCsv(text, path);
}

// Stops at the first line that is no comment, so the data are never looked at. A text without
// leading comments gives a header with empty fields.
ExportHeader exportHeaderFromComments(std::string_view text) {
  ExportHeader header;
  LineCursor lines{text};
  while (const std::optional<std::string_view> next = lines.next()) {
    // The comments lead the file.
    if (!readComment(*next, kFileCommentLead, header)) break;
  }
  return header;
}

// For "run.csv" this looks at "run.zma". Any problem reading it gives nullopt and no error text,
// so the caller can't tell an absent file from an unreadable one.
std::optional<ExportHeader> exportHeaderBeside(const std::string& csvPath) {
  std::filesystem::path zma(csvPath);
  zma.replace_extension(kZmaExtension);
  InputFileBytes read = readInputFile(zma.string(), kMaxResponseZmaBytes);
  if (read.problem) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(read.bytes.data()), read.bytes.size());
  ExportHeader header = exportHeaderFromComments(text);
  // A drawing or a driver is enough; a file that names only the run or the moving mass counts as
  // naming nothing.
  if (header.drawing.empty() && header.driver.empty()) return std::nullopt;
  return header;
}

}  // namespace zozava
