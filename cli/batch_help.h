// How the batch runner's texts fit a terminal: the width to write to (the terminal's, else
// $COLUMNS, else 80) and long lines wrapped with a hanging indent. Used by the options' help,
// the `fields` listing and the validation's progress line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zozava::batch {

inline constexpr int kDefaultTextWidth = 80;
// Below this a hanging indent leaves no room for words; a narrower terminal gets this width.
inline constexpr int kNarrowestTextWidth = 20;

// The width to wrap to: the terminal's columns when stdout is one, else $COLUMNS when it is a
// whole number, else kDefaultTextWidth; never below kNarrowestTextWidth.
int textWidth(std::optional<int> terminalColumns, const char* columnsVariable);
// textWidth of this process's stdout or stderr (ioctl TIOCGWINSZ) and environment.
int stdoutTextWidth();
int stderrTextWidth();

// `text` broken at spaces into lines of at most `width` characters: the first line continues
// after `firstColumn` characters the caller has already written, each further line starts
// with `hangingIndent` spaces. A newline in `text` starts a new line; a word longer than a
// line is cut. No newline at the end.
std::string wrapText(std::string_view text, int width, int firstColumn, int hangingIndent);

// "  LEFT      RIGHT..." with RIGHT wrapped from `column` on; LEFT on a line of its own when
// it reaches the column. Ends with a newline.
std::string twoColumnEntry(std::string_view left, std::string_view right, int width, int column);

// Every line of `text` longer than `width` cut into pieces that fit, the pieces after the
// first indented as the line was: the last guard that nothing is wider than the terminal.
std::string fitLines(std::string_view text, int width);

}  // namespace zozava::batch
