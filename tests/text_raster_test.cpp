// The label font against a stored picture of every glyph: a stroke drawn wrong (as a '3'
// that reads as a '2') fails here, not in a plot somebody has to look at.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "display/text_raster.h"

namespace zozava {
namespace {

// One expected glyph, kept as text so that a failing comparison can be read by eye. The rows are
// bare pointers that expectedCell indexes up to kGlyphHeight and kGlyphWidth without checking
// their length, so an entry needs every row at full width: a left-out row would be a null pointer,
// a short one would be read past its end.
struct GlyphPicture {
  char character;
  std::array<const char*, kGlyphHeight> rows;  // top row first, '#' a drawn pixel
};

// The order of entries does not matter, since the tests either walk the whole table or search it
// from end to end. A glyph added to the font needs its picture here too, or
// TheTableHoldsEveryCharacterTheFontHas fails.
constexpr GlyphPicture kFont[] = {
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'|', {"..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'f', {"..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."}},
    {'g', {".....", ".....", ".####", "#...#", ".####", "....#", ".###."}},
    {'h', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#...#", "#...#"}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'p', {".....", ".....", "####.", "#...#", "####.", "#....", "#...."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'s', {".....", ".....", ".###.", "#....", ".###.", "....#", "####."}},
    {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
    {'y', {".....", ".....", "#...#", "#...#", ".####", "....#", ".###."}},
    {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
};

// What drawText makes of one character at `scale`: its cell read back, top row first, '#'
// for the foreground and '.' for the background.
std::vector<std::string> drawnCell(char c, int scale) {
  // The image is exactly one scaled cell, so the text drawn at 0, 0 has to fill it.
  Image24 image;
  image.width = kTextCellWidth * scale;
  image.height = kTextCellHeight * scale;
  // Three bytes a pixel, all zero to begin with. Zero reads back as '#' below, so a background
  // pixel that drawText failed to paint would show up as ink and fail the comparison.
  image.bytes.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
  drawText(image, 0, 0, std::string(1, c), kBlack, kWhite, scale);
  std::vector<std::string> rows;
  for (int y = 0; y < image.height; ++y) {
    std::string row;
    for (int x = 0; x < image.width; ++x) {
      // Pixel rows are counted from the bottom while the pictures start at the top, hence the
      // flip: y = 0 reads row height - 1. The first colour byte is enough to tell the two colours
      // apart.
      row += image.pixel(x, image.height - 1 - y)[0] == 0 ? '#' : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

// The stored picture in its whole cell (the blank column and row included), each pixel a
// scale x scale square.
std::vector<std::string> expectedCell(const GlyphPicture& g, int scale) {
  std::vector<std::string> rows;
  for (int r = 0; r < kTextCellHeight; ++r) {
    std::string row;
    for (int c = 0; c < kTextCellWidth; ++c) {
      // The bounds are tested before the lookup, so the cell's blank column and row never index
      // outside the picture.
      const bool ink = r < kGlyphHeight && c < kGlyphWidth && g.rows[r][c] == '#';
      // Widens each pixel to `scale` characters; the loop below repeats the row `scale` times. At
      // scale 2, "#...#" becomes "##......##" plus the blank column's dots, and is stored twice.
      row.append(scale, ink ? '#' : '.');
    }
    for (int s = 0; s < scale; ++s) rows.push_back(row);
  }
  return rows;
}

// Goes from the table to the font; the next test goes the other way, and together they hold the
// two character sets equal.
TEST(LabelFontTest, EveryGlyphIsItsStoredPictureAtEachScale) {
  for (const GlyphPicture& g : kFont) {
    SCOPED_TRACE(std::string("character '") + g.character + "'");
    EXPECT_TRUE(hasGlyph(g.character));
    for (int scale : {1, 2, 3}) EXPECT_EQ(drawnCell(g.character, scale), expectedCell(g, scale));
  }
}

TEST(LabelFontTest, TheTableHoldsEveryCharacterTheFontHas) {
  // The counter is an int because a char could not reach 256 and the loop would not end.
  for (int i = 0; i < 256; ++i) {
    const char c = static_cast<char>(i);
    if (!hasGlyph(c)) continue;
    bool stored = false;
    for (const GlyphPicture& g : kFont) stored = stored || g.character == c;
    // Reports the number rather than the character, which may not be printable.
    EXPECT_TRUE(stored) << "no stored picture of character " << i;
  }
}

TEST(LabelFontTest, ACharacterWithoutAGlyphIsAHollowBox) {
  // Only the rows matter here: expectedCell does not look at the character.
  const GlyphPicture box{'#', {"#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"}};
  // An assertion that stops the test: once the font has a '#', comparing it with the hollow box
  // would mean nothing, and another character without a glyph is needed.
  ASSERT_FALSE(hasGlyph('#'));
  EXPECT_EQ(drawnCell('#', 1), expectedCell(box, 1));
}

}  // namespace
}  // namespace zozava
