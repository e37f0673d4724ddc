// The one closed-box drawing: what its measures put where, and that the boxes the tests and
// the validation drew before they shared it still come out byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "content_hash.h"
#include "geometry/closed_box_drawing.h"
#include "test_drawings.h"
#include "validation/validation.h"

namespace zozava {
namespace {

std::uint32_t le32(const std::vector<unsigned char>& f, std::size_t at) {
  return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<std::uint32_t>(f[at + 3]) << 24;
}

// The BMP's pixels as text, top row first: '#' wall, 'R' driver, '.' air.
std::vector<std::string> picture(const std::vector<unsigned char>& bmp) {
  const int width = static_cast<int>(le32(bmp, 18));
  const int height = static_cast<int>(le32(bmp, 22));
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  std::vector<std::string> rows;
  for (int row = height - 1; row >= 0; --row) {
    std::string text;
    for (int col = 0; col < width; ++col) {
      const unsigned char* p = bmp.data() + le32(bmp, 10) + row * rowBytes + col * 3;
      const Rgb c{p[2], p[1], p[0]};
      text += c == kBlack ? '#' : c == kDriverRed ? 'R' : c == kWhite ? '.' : '?';
    }
    rows.push_back(text);
  }
  return rows;
}

TEST(ClosedBoxDrawingTest, MeasuresPutWallsBaffleAndDriverLine) {
  // A three-row baffle with the cut-out, air beside and above the box.
  ClosedBoxDrawing thick{.innerRadius = 3,
                         .innerHeight = 2,
                         .wallThickness = 1,
                         .baffleThickness = 3,
                         .driverCells = 2,
                         .cutOut = true,
                         .width = 6,
                         .height = 8};
  EXPECT_EQ(thick.driverRow(), 4);
  const std::vector<std::string> thickPicture = {
      "......",  // open air above the box
      "......",
      "..##..",  // the baffle, cut away over the driver
      "RR##..",  // the driver's line in the baffle's middle row
      "..##..",
      "...#..",  // the box's air inside the side wall
      "...#..",
      "####..",  // the bottom
  };
  EXPECT_EQ(picture(closedBoxBmp(thick)), thickPicture);
  // The same box with a solid one-row baffle that ends the drawing.
  ClosedBoxDrawing thin = thick;
  thin.baffleThickness = 1;
  thin.cutOut = false;
  thin.width = 4;
  thin.height = 4;
  EXPECT_EQ(thin.driverRow(), 3);
  EXPECT_EQ(picture(closedBoxBmp(thin)),
            (std::vector<std::string>{"RR##", "...#", "...#", "####"}));
  // A driver line wider than the box still shows whole.
  ClosedBoxDrawing wide = thin;
  wide.driverCells = 6;
  wide.width = 6;
  EXPECT_EQ(picture(closedBoxBmp(wide)).front(), "RRRRRR");
}

TEST(ClosedBoxDrawingTest, HeaderStatesSizeAndResolution) {
  const std::vector<unsigned char> bmp = closedBoxBmp(kBundledClosedBox);
  ASSERT_EQ(bmp.size(), 54u + 28u * 3u * 48u);  // 84-byte rows need no padding
  EXPECT_EQ(le32(bmp, 2), bmp.size());
  EXPECT_EQ(le32(bmp, 18), 28u);
  EXPECT_EQ(le32(bmp, 22), 48u);
  EXPECT_EQ(le32(bmp, 38), 2835u);
  EXPECT_EQ(le32(bmp, 42), 2835u);
  EXPECT_EQ(le32(closedBoxBmp(ClosedBoxDrawing{.width = 1, .height = 1}), 38), 0u);
}

// Digests of the drawings as the test helper and the validation made them with generators of
// their own, before the one drawing replaced them.
TEST(ClosedBoxDrawingTest, EveryFormerDrawingIsUnchanged) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* digest;
  };
  const Case cases[] = {
      {"makeBoxBmp(10, 12, 6, 4)", testing::makeBoxBmp(10, 12, 6, 4), "0x75d59c522c2dd231"},
      {"makeBoxBmp(12, 16, 8, 5)", testing::makeBoxBmp(12, 16, 8, 5), "0x9636b9dad81858ba"},
      {"makeBoxBmp(14, 16, 9, 5)", testing::makeBoxBmp(14, 16, 9, 5), "0x08d3c717304a75c0"},
      {"makeBoxBmp(123, 50, 40, 20)", testing::makeBoxBmp(123, 50, 40, 20), "0x45948d9ee29f79d3"},
      {"makeBoxBmp(60, 80, 50, 15)", testing::makeBoxBmp(60, 80, 50, 15), "0x39ea0fec9f800444"},
      {"makeBoxBmp(10, 12, 6, 0)", testing::makeBoxBmp(10, 12, 6, 0), "0x196e10a97b992025"},
      {"makeBoxBmp(40, 100, 60, 10)", testing::makeBoxBmp(40, 100, 60, 10), "0x57d6819a83a86788"},
      {"validation at 1 cm", closedBoxBitmap(ClosedBoxMeasures{}, 0.01), "0x8da2ba46df2d6b0b"},
      {"validation at 2 cm", closedBoxBitmap(ClosedBoxMeasures{}, 0.02), "0x507e397b5b964eaf"},
      {"validation at 3 cm", closedBoxBitmap(ClosedBoxMeasures{}, 0.03), "0x1e0427cfb30008a5"},
      {"validation at 4 cm", closedBoxBitmap(ClosedBoxMeasures{}, 0.04), "0x84b40f56b48c80c8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::hashText(testing::contentHash(c.bytes)), c.digest) << c.name;
  }
}

}  // namespace
}  // namespace zozava
