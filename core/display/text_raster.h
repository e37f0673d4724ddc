// Our one bitmap font (5 x 7 glyphs in 6 x 8 cells), drawn with an opaque background into a
// bottom-up 24-bit image where no window font exists: the window's labels in the batch
// runner's PNG pictures, the axis numbers and legend of the validation plot.
#pragma once

#include <string_view>

#include "geometry/simulation_grids.h"
#include "support/colours.h"

namespace zozava {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kTextCellWidth = 6;   // advance per character, one blank column
inline constexpr int kTextCellHeight = 8;  // line height, one blank row under the glyph

// Whether the font holds a picture for c (digits, '.', '-', '|', ' ' and the letters of the
// window's labels and the validation plot). Other characters are drawn as a hollow box.
bool hasGlyph(char c);

// Width and height in pixels of the opaque box that drawText fills for `text`.
struct TextExtent {
  int width = 0;
  int height = 0;
};
TextExtent textExtent(std::string_view text, int scale = 1);

// Draws `text` with its top-left corner at (x, y), counted from the image's top row as in
// the window's client area, each font pixel a scale x scale square. The whole cell box is
// filled with `background` first, as an opaque text background is. Pixels that fall outside
// the image are skipped.
void drawText(Image24& image, int x, int y, std::string_view text, Rgb foreground, Rgb background,
              int scale = 1);

}  // namespace zozava
