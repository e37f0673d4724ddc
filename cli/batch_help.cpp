/*
 * Finds the column width for a stream and lays text out to it. The width comes from the terminal
 * or the environment and is then passed by callers to the layout functions, which keep no state.
 * wrapText breaks at spaces and drops surplus ones, and twoColumnEntry calls it once per column;
 * fitLines instead cuts at fixed positions and keeps spacing. Lengths are counted in bytes.
 */
#include "batch_help.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "support/number_text.h"

namespace zozava::batch {

int textWidth(std::optional<int> terminalColumns, const char* columnsVariable) {
  int width = kDefaultTextWidth;
  // A width of zero or less counts as unknown and falls through to the variable. A terminal of 12
  // columns is taken, then raised to 20 at the end.
  if (terminalColumns && *terminalColumns > 0) {
    width = *terminalColumns;
  } else if (columnsVariable != nullptr) {
    if (const std::optional<std::int32_t> columns = parseInt(columnsVariable);
        columns && *columns > 0) {
      width = *columns;
    }
  }
  return std::max(width, kNarrowestTextWidth);
}

namespace {

int streamTextWidth(int fd) {
  std::optional<int> columns;
  winsize size{};
  // A terminal can answer the query with 0 columns; `columns` then stays empty so that COLUMNS can
  // decide.
  if (isatty(fd) == 1 && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    columns = size.ws_col;
  }
  return textWidth(columns, std::getenv("COLUMNS"));
}

}  // namespace

int stdoutTextWidth() {
  return streamTextWidth(STDOUT_FILENO);
}

int stderrTextWidth() {
  return streamTextWidth(STDERR_FILENO);
}

std::string wrapText(std::string_view text, int width, int firstColumn, int hangingIndent) {
  const std::size_t lineWidth = static_cast<std::size_t>(std::max(width, 1));
  // Kept below the line width so that a new line has room for at least one character; without this
  // the cutting loop below would never end.
  const std::size_t indent =
      std::min(static_cast<std::size_t>(std::max(hangingIndent, 0)), lineWidth - 1);
  std::string out;
  std::size_t column = static_cast<std::size_t>(std::max(firstColumn, 0));
  bool lineHasWord = false;
  auto newLine = [&] {
    out += '\n';
    out.append(indent, ' ');
    column = indent;
    lineHasWord = false;
  };
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '\n') {
      newLine();
      ++at;
      continue;
    }
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
    std::string_view word = text.substr(at, end - at);
    at = end;
    // The 1 is the joining space: at width 20 and column 14, a 5-letter word just fits and a
    // 6-letter one moves down.
    if (lineHasWord && column + 1 + word.size() > lineWidth) newLine();
    if (lineHasWord) {
      out += ' ';
      ++column;
    }
    // A word wider than a whole line is cut where the line ends.
    while (column + word.size() > lineWidth) {
      // Room is 0 when the caller's own text already fills the line. At width 10 and indent 2, a
      // 20-letter word from column 0 is cut into 10, 8 and 2.
      const std::size_t room = lineWidth > column ? lineWidth - column : 0;
      if (room == 0) {
        newLine();
        continue;
      }
      out.append(word.substr(0, room));
      word.remove_prefix(room);
      newLine();
    }
    out.append(word);
    column += word.size();
    lineHasWord = true;
  }
  return out;
}

std::string twoColumnEntry(std::string_view left, std::string_view right, int width, int column) {
  constexpr int kMargin = 2;
  std::string out(kMargin, ' ');
  out += wrapText(left, width, kMargin, kMargin + 4);
  if (!right.empty()) {
    // LEFT may have wrapped, so its last line alone decides whether RIGHT can start beside it.
    const std::size_t lastLine = out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1;
    const std::size_t used = out.size() - lastLine;
    // At least one space must separate the two: with column 24, a used length of 23 fits and 24
    // does not.
    if (used + 1 > static_cast<std::size_t>(column)) {
      out += '\n';
      out.append(static_cast<std::size_t>(column), ' ');
    } else {
      out.append(static_cast<std::size_t>(column) - used, ' ');
    }
    out += wrapText(right, width, column, column);
  }
  return out + '\n';
}

std::string fitLines(std::string_view text, int width) {
  const std::size_t lineWidth = static_cast<std::size_t>(std::max(width, 1));
  std::string out;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // At most half the width, so deep indents still leave room for text; a blank line counts as 0.
    // At width 20, a 50-character line indented by 4 becomes pieces of 20, 16 and 14.
    const std::size_t indent = std::min(
        line.find_first_not_of(' ') == std::string_view::npos ? 0 : line.find_first_not_of(' '),
        lineWidth / 2);
    out.append(line.substr(0, std::min(line.size(), lineWidth)));
    line.remove_prefix(std::min(line.size(), lineWidth));
    while (!line.empty()) {
      out += '\n';
      out.append(indent, ' ');
      const std::size_t piece = std::min(line.size(), lineWidth - indent);
      out.append(line.substr(0, piece));
      line.remove_prefix(piece);
    }
    // Written only where the input had one, so a missing final newline stays missing.
    if (end < text.size()) out += '\n';
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return out;
}

}  // namespace zozava::batch
