// Draws docs/drawing-rules.png, the README's picture of how a drawing is read: a small
// enclosure drawn by the rules (the axis at the left edge, wall, air, the red diaphragm row),
// magnified, standing on the room's floor, with the thresholds of core/geometry/material_map.cpp
// beside it. Written through the project's own PNG encoder and bitmap font.
//
//   zozava_drawing_rules OUT.png
#include <cstdio>
#include <string_view>

#include "display/text_raster.h"
#include "geometry/simulation_grids.h"
#include "io/png_file.h"
#include "support/colours.h"

namespace {

using zozava::Image24;
using zozava::Rgb;

constexpr int kWidth = 900;
constexpr int kHeight = 470;
constexpr int kScale = 10;     // screen pixels per drawn cell
constexpr int kTextScale = 2;  // screen pixels per font pixel

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kFloorGrey{110, 110, 110};
constexpr Rgb kGridGrey{215, 215, 215};
constexpr Rgb kAxisBlue{0, 90, 200};
constexpr Rgb kPanel{245, 245, 245};

// A rectangle with its top-left corner at (x, y), y counted from the picture's top row.
void fill(Image24& image, int x, int y, int w, int h, Rgb colour) {
  for (int row = y; row < y + h; ++row) {
    if (row < 0 || row >= image.height) continue;
    for (int col = x; col < x + w; ++col) {
      if (col < 0 || col >= image.width) continue;
      std::uint8_t* p = image.pixel(col, image.height - 1 - row);  // bottom-up rows
      p[0] = colour.b;
      p[1] = colour.g;
      p[2] = colour.r;
    }
  }
}

void frame(Image24& image, int x, int y, int w, int h, Rgb colour) {
  fill(image, x, y, w, 1, colour);
  fill(image, x, y + h - 1, w, 1, colour);
  fill(image, x, y, 1, h, colour);
  fill(image, x + w - 1, y, 1, h, colour);
}

// Text with its top-left corner at (x, y), in the one label font.
void text(Image24& image, int x, int y, std::string_view s, Rgb ink, Rgb paper) {
  zozava::drawText(image, x, y, s, ink, paper, kTextScale);
}

// The example drawing, cell by cell from its top row: '#' wall, '.' air, 'R' red. Half of a
// closed cylinder, its inside reaching the axis: 2-cell walls, the diaphragm in the top baffle.
constexpr const char* kDrawing[] = {
    "RRRRRRRRR##########..",  // the top baffle: the diaphragm's row
    ".........##########..",  // its second row, cut out behind the diaphragm
    ".................##..", ".................##..", ".................##..",
    ".................##..", ".................##..", ".................##..",
    ".................##..", ".................##..", ".................##..",
    ".................##..", ".................##..", ".................##..",
    ".................##..", ".................##..", "###################..",
    "###################..",
};
constexpr int kDrawingRows = sizeof kDrawing / sizeof kDrawing[0];

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zozava_drawing_rules OUT.png\n");
    return 2;
  }
  Image24 image;
  image.width = kWidth;
  image.height = kHeight;
  image.bytes.assign(static_cast<std::size_t>(kWidth) * kHeight * 3, 255);

  text(image, 20, 14, "How a drawing is read: one pixel is one 1 cm cell", kBlack, kWhite);

  // The drawing, its grid of cells and the room's air beside and above it.
  const int left = 60;
  const int top = 70;
  const int cols = 21;
  const int roomCols = 28;
  const int roomTop = top - 3 * kScale;
  for (int r = -3; r < kDrawingRows; ++r) {
    for (int c = 0; c < roomCols; ++c) {
      const char cell = r >= 0 && c < cols ? kDrawing[r][c] : '.';
      const Rgb colour = cell == '#' ? kBlack : cell == 'R' ? kRed : kWhite;
      fill(image, left + c * kScale, top + r * kScale, kScale, kScale, colour);
      if (cell == '.')
        frame(image, left + c * kScale, top + r * kScale, kScale + 1, kScale + 1, kGridGrey);
    }
  }
  frame(image, left - 1, top - 1, cols * kScale + 2, kDrawingRows * kScale + 2, kAxisBlue);
  // On the floor the room's row 0, the drawing's bottom row, is wall all across.
  const int floorTop = top + (kDrawingRows - 1) * kScale;
  fill(image, left + cols * kScale - 2 * kScale, floorTop, (roomCols - cols + 2) * kScale, kScale,
       kFloorGrey);
  // The axis: the drawing's left edge, and column 1 where the diaphragm's row is found.
  fill(image, left - 3, roomTop, 3, floorTop + kScale - roomTop + 14, kAxisBlue);
  text(image, left - 40, floorTop + kScale + 16, "axis", kAxisBlue, kWhite);
  fill(image, left + kScale, top - 14, kScale, 10, kAxisBlue);
  text(image, left + kScale - 6, top - 36, "column 1", kAxisBlue, kWhite);
  text(image, left + 14 * kScale, floorTop + kScale + 6, "floor", kFloorGrey, kWhite);
  text(image, left + cols * kScale + 4, top + 6 * kScale, "air", kBlack, kWhite);
  text(image, left + 5 * kScale, top + 9 * kScale, "air", kBlack, kWhite);

  // The rules.
  const int panelLeft = 370;
  const int panelTop = 50;
  fill(image, panelLeft, panelTop, kWidth - panelLeft - 14, kHeight - panelTop - 14, kPanel);
  int y = panelTop + 14;
  const int swatch = 22;
  const int textLeft = panelLeft + 16 + swatch + 12;
  auto rule = [&](Rgb colour, std::string_view first, std::string_view second) {
    fill(image, panelLeft + 16, y, swatch, swatch, colour);
    frame(image, panelLeft + 16, y, swatch, swatch, kBlack);
    text(image, textLeft, y, first, kBlack, kPanel);
    text(image, textLeft, y + 18, second, kBlack, kPanel);
    y += 52;
  };
  rule(kBlack, "wall: R + G + B < 382", "black and every dark colour");
  rule(kWhite, "air: R + G + B >= 382", "white and every light colour");
  rule(kRed, "diaphragm: R > 250, G < 10, B < 10", "all red pixels of its row");
  text(image, panelLeft + 16, y, "The diaphragm's row: the highest red", kBlack, kPanel);
  text(image, panelLeft + 16, y + 18, "pixel in column 1. Red elsewhere is wall.", kBlack, kPanel);
  y += 50;
  text(image, panelLeft + 16, y, "The left edge is the axis: the drawing", kBlack, kPanel);
  text(image, panelLeft + 16, y + 18, "is turned around it. 24-bit BMP only.", kBlack, kPanel);
  y += 50;
  fill(image, panelLeft + 16, y + 4, swatch, 10, kFloorGrey);
  text(image, textLeft, y, "floor (--floor, the default):", kBlack, kPanel);
  text(image, textLeft, y + 18, "room row 0 (the bottom row), rigid;", kBlack, kPanel);
  text(image, textLeft, y + 36, "--no-floor: 100 cells of air below", kBlack, kPanel);
  y += 66;
  text(image, panelLeft + 16, y, "Room: the width / 4 * 4 + 336 cells,", kBlack, kPanel);
  text(image, panelLeft + 16, y + 18, "the height + 200 (floating: +216, +300).", kBlack, kPanel);
  y += 50;
  text(image, panelLeft + 16, y, "Mics 0-2: 100 cells above the drawing;", kBlack, kPanel);
  text(image, panelLeft + 16, y + 18, "3-7: 100 cells beyond it; L8 their mean.", kBlack, kPanel);

  if (const auto problem = zozava::writePng(argv[1], image)) {
    std::fprintf(stderr, "zozava_drawing_rules: %s: %s\n", argv[1], problem->c_str());
    return 3;
  }
  return 0;
}
