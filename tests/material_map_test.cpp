// Drawing pixels to cells: thresholds, floor, driver row search and marking.
#include <gtest/gtest.h>

#include "geometry/enclosure_bitmap.h"
#include "geometry/material_map.h"
#include "test_drawings.h"

namespace zozava {
namespace {

using testing::makeBmp;

struct Built {
  MaterialMap map;
  std::optional<Refusal> message;
  RunGeometry geometry;
  int driverAxialIndex;
};

Built build(const std::vector<unsigned char>& bmp, int offset, int onFloor, int nr = 16,
            int nz = 20) {
  ModelSettings s = startupSettings();
  ImportedImage image;
  if (!bmp.empty()) {
    EXPECT_EQ(readEnclosureBitmapBytes(bmp, s, image).status, BitmapReadStatus::kImported);
  }
  s.radialCells = nr;
  s.axialCells = nz;
  s.imageAxialOffset = offset;
  s.speakerOnFloor = onFloor;
  Built b;
  b.map.cells.assign(static_cast<std::size_t>(nr) * nz, 7);
  b.map.radialCount = nr;
  b.map.axialCount = nz;
  b.geometry = captureRunGeometry(s);
  b.message = buildMaterialMap(b.map, image, s, b.geometry);
  b.driverAxialIndex = s.driverAxialIndex;
  return b;
}

TEST(MaterialMapTest, ColourThresholds) {
  struct Case {
    Rgb colour;
    std::uint8_t material;
  };
  // Sum of the three bytes below 382 is wall; any dark colour, red included.
  for (const Case c :
       {Case{{127, 127, 127}, kWall}, Case{{127, 127, 128}, kAir}, Case{{255, 0, 0}, kWall},
        Case{{0, 0, 0}, kWall}, Case{{255, 255, 255}, kAir}, Case{{200, 200, 0}, kAir}}) {
    const auto b = build(makeBmp(3, 3,
                                 [&](int col, int row) {
                                   if (col == 1 && row == 1) return kDriverRed;  // a driver row
                                   return col == 2 && row == 2 ? c.colour : kWhite;
                                 }),
                         4, 0);
    EXPECT_EQ(b.map.at(2, 4 + 2), c.material) << int(c.colour.r) << "," << int(c.colour.b);
  }
}

TEST(MaterialMapTest, DriverRowSearchAndMarking) {
  // Two red lines crossing column 1 (rows 2 and 5); the upper one is the driver row, of the
  // lower only the column-1 cell is driver and the rest stays wall.
  const auto bmp = makeBmp(6, 8, [](int col, int row) {
    if ((row == 2 || row == 5) && col < 4) return kDriverRed;
    if (row == 6 && col == 5) return kDriverRed;  // not on column 1: plain wall
    return kWhite;
  });
  const auto b = build(bmp, 3, 1);
  EXPECT_FALSE(b.message.has_value());
  EXPECT_EQ(b.driverAxialIndex, 5 + 1 + 3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.map.at(i, 3 + 5), kDriver) << i;
  EXPECT_EQ(b.map.at(0, 3 + 2), kWall);
  EXPECT_EQ(b.map.at(1, 3 + 2), kDriver);
  EXPECT_EQ(b.map.at(2, 3 + 2), kWall);
  EXPECT_EQ(b.map.at(5, 3 + 6), kWall);
  EXPECT_EQ(b.map.at(4, 3 + 5), kAir);
  // The floor and air everywhere else; untouched cells were cleared.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b.map.at(i, 0), kWall);
  EXPECT_EQ(b.map.at(10, 10), kAir);
}

TEST(MaterialMapTest, DriverNotFoundCases) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bmp;
    int expectedK;     // driverAxialIndex with offset 0
    int redCellsRow0;  // driver cells left in image row 0
  };
  const std::vector<Case> cases = {
      {"line in the bottom row",
       makeBmp(5, 4, [](int c, int r) { return r == 0 && c < 3 ? kDriverRed : kWhite; }), 1, 3},
      {"line not reaching column 1",
       makeBmp(5, 4, [](int c, int r) { return r == 2 && c >= 2 ? kDriverRed : kWhite; }), 1, 0},
      {"one pixel wide drawing",
       makeBmp(1, 4, [](int, int r) { return r == 2 ? kDriverRed : kWhite; }), 1, 0},
      {"no image imported", {}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto b = build(c.bmp, 0, 0);
    ASSERT_TRUE(b.message.has_value());
    EXPECT_EQ(b.message->text, "ERROR");
    EXPECT_EQ(b.message->caption, "Driver (in red color) is not found in the BMP image");
    EXPECT_EQ(b.driverAxialIndex, c.expectedK);
    int driverCells = 0;
    for (int i = 0; i < 16; ++i) driverCells += b.map.at(i, 0) == kDriver;
    EXPECT_EQ(driverCells, c.redCellsRow0);
  }
}

TEST(MaterialMapTest, FloorOverwritesBottomRowExceptDriverRow) {
  // Driver in the bottom row on the floor: the floor is written first, marking comes after.
  const auto bmp =
      makeBmp(5, 4, [](int c, int r) { return r == 0 && c < 2 ? kDriverRed : kWhite; });
  const auto b = build(bmp, 0, 1);
  EXPECT_EQ(b.map.at(0, 0), kDriver);
  EXPECT_EQ(b.map.at(1, 0), kDriver);
  EXPECT_EQ(b.map.at(2, 0), kWall);
  EXPECT_EQ(b.map.at(2, 1), kAir);
}

}  // namespace
}  // namespace zozava

namespace zozava {
namespace {

// A white 12 x 8 drawing whose red pixels are the listed (column, row from the bottom) cells,
// imported; false when the import refused it.
bool importRedCells(const std::vector<std::pair<int, int>>& red, ModelSettings& s,
                    ImportedImage& image) {
  const std::vector<unsigned char> bmp = testing::makeBmp(12, 8, [&](int i, int j) {
    for (const auto& [ri, rj] : red) {
      if (ri == i && rj == j) return Rgb{255, 0, 0};
    }
    return Rgb{255, 255, 255};
  });
  return readEnclosureBitmapBytes(bmp, s, image).status == BitmapReadStatus::kImported;
}

// The cells of image row `j` from column `from` to `to`, and two lists of cells as one.
std::vector<std::pair<int, int>> row(int j, int from, int to) {
  std::vector<std::pair<int, int>> cells;
  for (int i = from; i <= to; ++i) cells.push_back({i, j});
  return cells;
}
std::vector<std::pair<int, int>> both(std::vector<std::pair<int, int>> a,
                                      const std::vector<std::pair<int, int>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The accuracy mode's rules for the red line, on a 12 x 8 drawing whose red pixels are the
// listed (column, row from the bottom) cells; the refusal must name the rule and the rows or
// columns as a paint program counts them (rows from the top).
TEST(MaterialMapTest, TheDiaphragmLineIsOneRowFromTheAxisWithoutAGap) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> red;
    const char* expected;  // a part of the refusal; empty: the line is sound
  };
  const std::vector<Case> cases = {
      {"a sound line from column 0", row(5, 0, 4), ""},
      {"a sound line from column 1", row(5, 1, 4), ""},
      {"no red at all (the run refuses that itself)", {}, ""},
      {"two rows thick, as a doubled drawing is", both(row(5, 0, 4), row(4, 0, 4)),
       "is 2 rows thick (image rows 2, 3 from the top)"},
      {"two lines", both(row(6, 0, 4), row(2, 0, 3)),
       "has red in 2 rows apart (image rows 1, 5 from the top)"},
      {"off the axis", row(5, 3, 6), "starts at column 3, off the axis"},
      {"a gap", both(row(5, 0, 3), row(5, 6, 7)), "has a gap: columns 4 to 5 are not red"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelSettings s = startupSettings();
    ImportedImage image;
    ASSERT_TRUE(importRedCells(c.red, s, image));
    const std::optional<Refusal> problem = diaphragmLineProblem(image, s);
    if (std::string(c.expected).empty()) {
      EXPECT_FALSE(problem) << problem->text;
    } else {
      ASSERT_TRUE(problem);
      EXPECT_NE(problem->text.find(c.expected), std::string::npos) << problem->text;
      EXPECT_NE(problem->text.find("one red line, one pixel row thick"), std::string::npos);
    }
  }
}

// Where the built-in sweep finds no diaphragm although red is drawn, what is wrong is said in
// the accuracy mode's own words: the top red line starts off the axis. A line from the axis
// (or no red at all) leaves the run's own "driver not found".
TEST(MaterialMapTest, ARedLineOffTheAxisIsSaidWhereItStarts) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> red;
    const char* expected;  // the start of the text; empty: no such problem
    bool oneLine = true;   // which the accuracy mode refuses in the very same words
  };
  const std::vector<Case> cases = {
      {"one line from column 3", row(5, 3, 6),
       "The red line in image row 2 from the top starts at column 3, off the axis: the diaphragm "
       "is one red line, one pixel row thick, from the axis (column 0 or 1) without a gap."},
      {"two lines off the axis: the top one", both(row(6, 4, 6), row(2, 2, 5)),
       "The red line in image row 1 from the top starts at column 4, off the axis: the diaphragm "
       "is one red line, one pixel row thick, from the axis (column 0 or 1) without a gap.",
       false},
      {"a line from column 2", row(5, 2, 6),
       "The red line in image row 2 from the top starts at "
       "column 2, off the axis"},
      {"a line from column 1", row(5, 1, 4), ""},
      {"a line from column 0 in the bottom row", row(0, 0, 4), ""},
      {"no red at all", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelSettings s = startupSettings();
    ImportedImage image;
    ASSERT_TRUE(importRedCells(c.red, s, image));
    const std::optional<Refusal> problem = offAxisLineProblem(image, s);
    if (std::string(c.expected).empty()) {
      EXPECT_FALSE(problem) << problem->text;
      continue;
    }
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->text.rfind(c.expected, 0), 0u) << problem->text;
    if (c.oneLine) {
      EXPECT_EQ(diaphragmLineProblem(image, s)->text, problem->text);
    }
  }
}

}  // namespace
}  // namespace zozava
