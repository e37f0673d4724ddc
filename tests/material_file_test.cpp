// The damping materials' colours, the material file and its one-line form, and the cells of a
// drawing that hold a listed colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "geometry/enclosure_bitmap.h"
#include "geometry/material_cells.h"
#include "geometry/material_map.h"
#include "materials/material_file.h"
#include "scratch_path.h"
#include "test_drawings.h"

namespace zozava {
namespace {

// A complete limp section, shared by the tests of the text, the disk file and the one-line form.
// The two lengths are written in millimetres, and a test below expects 0.1 to come back as 0.1e-3
// metres. The closing newline matters, because one test appends further lines straight after it.
constexpr const char* kLimpSection =
    "[material]\n"
    "colour = #F0E68C\n"
    "model = limp\n"
    "flow_resistivity = 1000\n"
    "porosity = 0.99\n"
    "tortuosity = 1.0\n"
    "viscous_length = 0.1\n"
    "thermal_length = 0.2\n"
    "bulk_density = 12\n";

// The table pins both sides of each boundary. A channel sum of 382 passes and 381 is dark, and
// only exact 255, 255, 255 is white. Pure red sums to 255, which would be dark too, yet the
// diaphragm is the problem reported, so that answer takes precedence. {251, 9, 9} is still the
// diaphragm, while one step less red leaves it merely dark.
TEST(MaterialColourTest, AMaterialIsAnAirBrightColourThatIsNeitherWhiteNorTheDiaphragm) {
  struct Case {
    Rgb colour;
    ColourProblem problem;
  };
  for (const Case c : {
           Case{{240, 230, 140}, ColourProblem::kNone},
           Case{kDefaultFillColour, ColourProblem::kNone},
           Case{{127, 127, 128}, ColourProblem::kNone},  // sum 382: air to the built-in sweep
           Case{{127, 127, 127}, ColourProblem::kDark},  // 381: wall
           Case{{0, 0, 255}, ColourProblem::kDark},
           Case{{0, 0, 0}, ColourProblem::kDark},
           Case{{255, 255, 255}, ColourProblem::kWhite},
           Case{{255, 255, 254}, ColourProblem::kNone},
           Case{{255, 0, 0}, ColourProblem::kDiaphragm},
           Case{{251, 9, 9}, ColourProblem::kDiaphragm},
           Case{{250, 9, 9}, ColourProblem::kDark},  // not the diaphragm, but dark
           Case{{255, 10, 200}, ColourProblem::kNone},
       }) {
    EXPECT_EQ(materialColourProblem(c.colour), c.problem) << colourText(c.colour);
  }
  // The hex digits come out in upper case. The default fill test also builds a one-line option
  // from this text, so the form must stay one that the reader accepts.
  EXPECT_EQ(colourText({240, 230, 140}), "#F0E68C");
}

TEST(MaterialFileTest, AcceptedFormsGiveTheModelInSi) {
  // The text opens with a UTF-8 byte order mark, which has to be skipped before the comment on the
  // same line can be recognised.
  const MaterialFileRead limp =
      readMaterialText(std::string("\xEF\xBB\xBF# a lined box\n") + kLimpSection);
  ASSERT_TRUE(limp) << limp.refusal;
  ASSERT_EQ(limp.materials.size(), 1U);
  const ListedMaterial& m = limp.materials[0];
  EXPECT_EQ(m.colour, (Rgb{240, 230, 140}));
  EXPECT_EQ(m.line, 2);
  EXPECT_EQ(m.name, "line 2");
  EXPECT_EQ(m.material.model, PorousModel::kLimpFrame);
  EXPECT_EQ(m.material.flowResistivity, 1000);
  EXPECT_EQ(m.material.porosity, 0.99);
  // Lengths are scaled from millimetres to metres, so they are compared with a rounding tolerance.
  // The other numbers are kept as written and can be compared exactly.
  EXPECT_DOUBLE_EQ(m.material.viscousLength, 0.1e-3);
  EXPECT_DOUBLE_EQ(m.material.thermalLength, 0.2e-3);
  EXPECT_EQ(m.material.frameDensity, 12);
  EXPECT_TRUE(limp.warnings.empty());

  // Names ignore case, comments after a blank, CRLF, the decimal colour, two materials.
  const MaterialFileRead two = readMaterialText(
      "[Material]   # the first\r\n"
      "NAME = dense wool\r\n"
      "Color = 240, 230 ,140   # khaki\r\n"
      "MODEL = Miki\r\n"
      "Flow_Resistivity = 2e4 # Pa s/m^2\r\n"
      "\r\n"
      "[material]\n"
      "colour = #ffffc0\n"
      "model = default\n");
  ASSERT_TRUE(two) << two.refusal;
  ASSERT_EQ(two.materials.size(), 2U);
  EXPECT_EQ(two.materials[0].name, "dense wool");
  EXPECT_EQ(two.materials[0].material.model, PorousModel::kMiki);
  EXPECT_EQ(two.materials[0].material.flowResistivity, 2e4);
  // In this section the # follows a blank but begins the value, so it is read as a colour and not
  // as a comment. Lower-case digits are accepted: ffffc0 gives 255, 255, 192.
  EXPECT_EQ(two.materials[1].colour, (Rgb{255, 255, 192}));
  // The model "default" needs no numbers of its own, as its values come from defaultBoxFill().
  EXPECT_EQ(two.materials[1].material.frameDensity, defaultBoxFill().frameDensity);
  EXPECT_EQ(two.materials[1].material.viscousLength, defaultBoxFill().viscousLength);

  // The same syntax with no blanks around the equals signs, for the rigid model, which is complete
  // without a bulk_density.
  const MaterialFileRead rigid = readMaterialText(
      "[material]\ncolour=#E0E0FF\nmodel=rigid\nflow_resistivity=5000\nporosity=0.95\n"
      "tortuosity=1.2\nviscous_length=0.05\nthermal_length=0.15\n");
  ASSERT_TRUE(rigid) << rigid.refusal;
  EXPECT_EQ(rigid.materials[0].material.model, PorousModel::kRigidFrame);
  EXPECT_EQ(rigid.materials[0].material.tortuosity, 1.2);
}

TEST(MaterialFileTest, EachRefusalNamesItsLineAndRule) {
  const std::string limpBody =
      "model = limp\nflow_resistivity = 1000\nporosity = 0.99\ntortuosity = 1\n"
      "viscous_length = 0.1\nthermal_length = 0.2\nbulk_density = 12\n";
  struct Case {
    std::string text;
    // A fault in a setting is reported on that setting's line. Something the section lacks has no
    // line of its own and is reported on the section's header, as with the missing colour, model
    // or flow_resistivity.
    int line;
    std::string says;
  };
  const std::vector<Case> cases{
      {"", 1, "lists no material"},
      {"# only a comment\n", 1, "lists no material"},
      {"colour = #F0E68C\n", 1, "before the first [material]"},
      {"[materials]\n", 1, "is not a section"},
      {"[material]\ncolour #F0E68C\n", 2, "NAME = VALUE"},
      {"[material]\nfoo = 1\n", 2, "is not a setting of a material"},
      {"[material]\ncolour =\n", 2, "has no value"},
      {"[material]\ncolour = #F0E68\n", 2, "neither #RRGGBB"},
      {"[material]\ncolour = 240,230\n", 2, "neither #RRGGBB"},
      {"[material]\ncolour = 240,230,256\n", 2, "neither #RRGGBB"},
      {"[material]\ncolour = #FFFFFF\n", 2, "is plain air"},
      {"[material]\ncolour = #FF0000\n", 2, "diaphragm"},
      {"[material]\ncolour = 100,100,100\n", 2, "is read as wall"},
      {"[material]\ncolour = #F0E68C\ncolour = #F0E68D\n", 3, "colour is given twice"},
      {"[material]\ncolour = #F0E68C\nmodel = foam\n", 3, "is not delany-bazley"},
      {"[material]\nmodel = miki\nflow_resistivity = 1000\n", 1, "has no colour"},
      {"[material]\ncolour = #F0E68C\n", 1, "has no model"},
      {"[material]\ncolour = #F0E68C\nmodel = miki\n", 1, "lacks flow_resistivity"},
      {"[material]\ncolour = #F0E68C\nmodel = miki\nflow_resistivity = 1000\nporosity = 0.9\n", 5,
       "takes no porosity"},
      {"[material]\ncolour = #F0E68C\nmodel = rigid\nflow_resistivity = 1000\n", 1,
       "lacks porosity"},
      {"[material]\ncolour = #F0E68C\n" + limpBody + "porosity = 0.9\n", 10,
       "porosity is given twice"},
      {"[material]\ncolour = #F0E68C\nmodel = miki\nflow_resistivity = 1e3x\n", 4,
       "not a finite decimal number"},
      {"[material]\ncolour = #F0E68C\nmodel = miki\nflow_resistivity = inf\n", 4,
       "not a finite decimal number"},
      {"[material]\ncolour = #F0E68C\nmodel = miki\nflow_resistivity = 1000#x\n", 4,
       "not a finite decimal number"},
      {"[material]\ncolour = #F0E68C\nmodel = miki\nflow_resistivity = 0\n", 4, "not above 0"},
      {"[material]\ncolour = #F0E68C\nmodel = limp\nflow_resistivity = 1000\nporosity = 1.01\n"
       "tortuosity = 1\nviscous_length = 0.1\nthermal_length = 0.2\nbulk_density = 12\n",
       5, "not in (0, 1]"},
      {"[material]\ncolour = #F0E68C\nmodel = limp\nflow_resistivity = 1000\nporosity = 0.9\n"
       "tortuosity = 0.99\nviscous_length = 0.1\nthermal_length = 0.2\nbulk_density = 12\n",
       6, "below 1"},
      {"[material]\ncolour = #F0E68C\nmodel = limp\nflow_resistivity = 1000\nporosity = 0.9\n"
       "tortuosity = 1\nviscous_length = -0.1\nthermal_length = 0.2\nbulk_density = 12\n",
       7, "not above 0"},
      {"[material]\ncolour = #F0E68C\nmodel = default\nbulk_density = 12\n", 4,
       "takes no bulk_density"},
      {"[material]\ncolour = #F0E68C\nmodel = default\n[material]\ncolour = #f0e68c\n"
       "model = default\n",
       5, "is already the material \"line 1\""},
      {"[material]\ncolour = #F0E68C\nname = a\x01\n", 3, "control character"},
  };
  for (const Case& c : cases) {
    const MaterialFileRead read = readMaterialText(c.text);
    EXPECT_FALSE(read) << c.text;
    // A refused text yields no materials at all, not even those read before the fault.
    EXPECT_TRUE(read.materials.empty());
    EXPECT_EQ(read.line, c.line) << c.text << " -> " << read.refusal;
    EXPECT_EQ(read.refusal.rfind("line " + std::to_string(c.line) + ": ", 0), 0U) << read.refusal;
    EXPECT_NE(read.refusal.find(c.says), std::string::npos) << c.text << " -> " << read.refusal;
  }
}

TEST(MaterialFileTest, LimitsOfCountAndSize) {
  std::string many;
  // The loop runs to the limit inclusive, which makes one material too many. The changing blue
  // value keeps each colour distinct, and with red and green at 255 each is bright enough, so the
  // count is the only reason to refuse.
  for (std::size_t n = 0; n <= kMaterialFileMaxMaterials; ++n) {
    many += "[material]\ncolour = 255,255," + std::to_string(n) + "\nmodel = default\n";
  }
  const MaterialFileRead tooMany = readMaterialText(many);
  EXPECT_FALSE(tooMany);
  EXPECT_EQ(tooMany.line, static_cast<int>(3 * kMaterialFileMaxMaterials + 1));
  EXPECT_NE(tooMany.refusal.find("at most 32 materials"), std::string::npos);
  // Cutting the text at its last header drops just the extra section and leaves exactly the
  // permitted number.
  const MaterialFileRead most = readMaterialText(many.substr(0, many.rfind("[material]")));
  ASSERT_TRUE(most) << most.refusal;
  EXPECT_EQ(most.materials.size(), kMaterialFileMaxMaterials);

  // The padding is made of comment lines, which add no settings, so the size alone causes the
  // refusal. The loop stops once the text is at least one byte over the limit.
  std::string big = kLimpSection;
  while (big.size() <= kMaterialFileMaxBytes) big += "# xxxxxxx\n";
  const MaterialFileRead tooBig = readMaterialText(big);
  EXPECT_FALSE(tooBig);
  EXPECT_NE(tooBig.refusal.find("beyond 65536 bytes"), std::string::npos) << tooBig.refusal;
  // The line that holds the byte past the limit.
  const auto limit = static_cast<std::ptrdiff_t>(kMaterialFileMaxBytes);
  // The byte at index limit is the first one past the allowance. Counting the newlines before it
  // and adding 1 gives the line it stands on.
  EXPECT_EQ(tooBig.line, std::count(big.begin(), big.begin() + limit, '\n') + 1);
}

TEST(MaterialFileTest, ValuesOutsideRealFillsAreWarnedNotRefused) {
  const MaterialFileRead read = readMaterialText(
      "[material]\ncolour = #F0E68C\nmodel = limp\nflow_resistivity = 150\nporosity = 0.5\n"
      "tortuosity = 4\nviscous_length = 10\nthermal_length = 0.001\nbulk_density = 500\n");
  ASSERT_TRUE(read) << read.refusal;
  const std::vector<std::string> lines{"line 4: flow_resistivity", "line 5: porosity",
                                       "line 6: tortuosity",       "line 7: viscous_length",
                                       "line 8: thermal_length",   "line 9: bulk_density"};
  // This has to stop the test on a mismatch, since the loop below indexes the warnings by the
  // length of the expected list.
  ASSERT_EQ(read.warnings.size(), lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ(read.warnings[k].rfind(lines[k], 0), 0U) << read.warnings[k];
    EXPECT_NE(read.warnings[k].find("of real fills"), std::string::npos);
  }
  // A value that draws a warning is still used as given: 10 mm becomes 10e-3 m and is not pulled
  // into the usual range.
  EXPECT_DOUBLE_EQ(read.materials[0].material.viscousLength, 10e-3);
}

TEST(MaterialFileTest, TheOneLineFormReadsAsTheFileDoes) {
  const MaterialFileRead limp = readMaterialOption(
      "#F0E68C=limp:flow_resistivity=1000,porosity=0.99,tortuosity=1,viscous_length=0.1,"
      "thermal_length=0.2,bulk_density=12");
  ASSERT_TRUE(limp) << limp.refusal;
  const MaterialFileRead fromFile = readMaterialText(kLimpSection);
  ASSERT_EQ(limp.materials.size(), 1U);
  EXPECT_EQ(limp.materials[0].colour, fromFile.materials[0].colour);
  // Exact equality is intended, because both forms should convert the same written number in the
  // same way.
  EXPECT_EQ(limp.materials[0].material.viscousLength, fromFile.materials[0].material.viscousLength);
  EXPECT_EQ(limp.materials[0].material.frameDensity, 12);
  // With no header line to name it after, the material takes its colour text as its name.
  EXPECT_EQ(limp.materials[0].name, "#F0E68C");

  // The decimal colour contains commas, which also separate settings, so the colour must be split
  // off at the equals sign first. The default model needs no colon or settings after it.
  const MaterialFileRead fill = readMaterialOption("255,255,192=Default");
  ASSERT_TRUE(fill) << fill.refusal;
  EXPECT_EQ(fill.materials[0].material.porosity, defaultBoxFill().porosity);

  const MaterialFileRead warned = readMaterialOption("#F0E68C=miki:flow_resistivity=150");
  ASSERT_TRUE(warned);
  ASSERT_EQ(warned.warnings.size(), 1U);
  // Positions are counted as items: the colour is 1, the model 2, and the first setting 3.
  EXPECT_EQ(warned.warnings[0].rfind("item 3: flow_resistivity", 0), 0U);

  // Each expected text is the beginning of the refusal. A setting that is missing altogether is
  // charged to item 1, where the material begins, just as a file charges it to the header.
  struct Case {
    const char* option;
    const char* says;
  };
  for (const Case c : {
           Case{"#F0E68C", "item 1: a material is COLOUR=MODEL"},
           Case{"#FFFFFF=default", "item 1: the colour #FFFFFF is plain air"},
           Case{"#F0E68C=cotton", "item 2: the model \"cotton\""},
           Case{"#F0E68C=miki", "item 1: the material begun here lacks flow_resistivity"},
           Case{"#F0E68C=miki:flow_resistivity", "item 3: \"flow_resistivity\" is not name=value"},
           Case{"#F0E68C=miki:flow_resistivity=1000,porosity=0.9",
                "item 4: the model on item 2 "
                "takes no porosity"},
           Case{"#F0E68C=miki:flow_resistivity=-1", "item 3: flow_resistivity -1 is not above 0"},
       }) {
    const MaterialFileRead read = readMaterialOption(c.option);
    EXPECT_FALSE(read) << c.option;
    // The one-line form has no lines, so the number stays 0 and the place is told only by the item
    // in the message.
    EXPECT_EQ(read.line, 0);
    EXPECT_EQ(read.refusal.rfind(c.says, 0), 0U) << c.option << " -> " << read.refusal;
  }
}

TEST(MaterialFileTest, ReadsAFileFromDiskAndSaysWhyOneCannotBe) {
  const std::string path = testing::scratchPath("materials.txt").string();
  {
    // Binary mode keeps the newlines as written on platforms that would otherwise translate them.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(kLimpSection, f);
    // Closing flushes the buffered text, so this must come before the file is read back.
    std::fclose(f);
  }
  const MaterialFileRead read = readMaterialFile(path);
  ASSERT_TRUE(read) << read.refusal;
  EXPECT_EQ(read.materials.size(), 1U);
  const MaterialFileRead missing = readMaterialFile(path + ".none");
  EXPECT_FALSE(missing);
  // A file that cannot be read has no line to blame, and the refusal keeps the usual prefix with 0
  // in it.
  EXPECT_EQ(missing.refusal.rfind("line 0: ", 0), 0U);
  std::remove(path.c_str());
}

TEST(MaterialFileTest, TheDefaultFillJoinsUnlessItsColourIsTaken) {
  // An empty list gains the default fill as its sole entry.
  const auto alone = withDefaultFill({});
  ASSERT_EQ(alone.size(), 1U);
  EXPECT_EQ(alone[0].colour, kDefaultFillColour);
  EXPECT_EQ(alone[0].material.flowResistivity, defaultBoxFill().flowResistivity);
  EXPECT_EQ(materialColourProblem(kDefaultFillColour), ColourProblem::kNone);

  // The user's material takes the very colour of the default fill but a different model, so the
  // result shows which of the two was kept.
  const MaterialFileRead own =
      readMaterialOption(colourText(kDefaultFillColour) + "=miki:flow_resistivity=3000");
  ASSERT_TRUE(own) << own.refusal;
  const auto kept = withDefaultFill(own.materials);
  // The default is left out when its colour is taken, which keeps each colour tied to one
  // material.
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(kept[0].material.model, PorousModel::kMiki);
  EXPECT_EQ(listedColours(kept), std::vector<Rgb>{kDefaultFillColour});
}

// The cells of a small drawing: wall frame, the diaphragm in row 1, a listed colour inside.
struct Classified {
  MaterialMap map;
  // Holds for each grid cell the index of its colour in the listed colours, or kNoMaterial. It is
  // addressed by the same radial and axial indices as the map, so the two can be compared cell by
  // cell.
  MaterialCells cells;
};
// Paints a bitmap 6 pixels wide and 5 high, imports it and derives both grids from the one image
// and geometry. The paint function receives column and row, and a column corresponds to a radial
// cell.
Classified classify(const std::function<Rgb(int, int)>& paint, std::span<const Rgb> colours,
                    int onFloor = 0) {
  ModelSettings s = startupSettings();
  ImportedImage image;
  // An EXPECT is used because the ASSERT macros return without a value, which a function returning
  // Classified does not allow.
  EXPECT_EQ(readEnclosureBitmapBytes(zozava::testing::makeBmp(6, 5, paint), s, image).status,
            BitmapReadStatus::kImported);
  // The reader is also handed these settings, so the grid and placement are set after it and
  // before the geometry is captured from them. The 10 by 12 grid is larger than the picture, which
  // leaves cells outside the image to check.
  s.radialCells = 10;
  s.axialCells = 12;
  // Image row 0 lands on axial cell 3 in the free case and on cell 0 when the speaker stands on
  // the floor.
  s.imageAxialOffset = onFloor == 1 ? 0 : 3;
  s.speakerOnFloor = onFloor;
  Classified c;
  RunGeometry g = captureRunGeometry(s);
  c.map.radialCount = g.radialCells;
  c.map.axialCount = g.axialCells;
  // The map needs its dimensions and full storage before it is built, and it starts out as air
  // throughout.
  c.map.cells.assign(static_cast<std::size_t>(g.radialCells) * g.axialCells, kAir);
  buildMaterialMap(c.map, image, s, g);
  c.cells = drawingMaterialCells(image, g, colours);
  return c;
}

TEST(MaterialCellsTest, OnlyExactlyListedColoursOfAirPixelsBecomeMaterial) {
  constexpr Rgb kKhaki{240, 230, 140};
  constexpr Rgb kNearKhaki{240, 230, 141};
  // The order of the tests decides the picture. Red must come before the wall and white, and the
  // near-khaki pixel at column 2, row 3 must come before the khaki block that surrounds it. That
  // pixel differs by 1 in blue and so must not become material.
  const auto paint = [&](int col, int row) -> Rgb {
    if (row == 1 && col <= 2) return kDriverRed;
    if (col == 5 || row == 0) return kWallBlue;
    if (row == 3 && col == 2) return kNearKhaki;
    if (row >= 2 && col >= 1 && col <= 3) return kKhaki;
    if (row == 4 && col == 4) return kDefaultFillColour;
    return kWhite;
  };
  // The order gives the indices expected below: 0 for the default fill colour and 1 for khaki.
  const std::vector<Rgb> listed{kDefaultFillColour, kKhaki};
  const Classified c = classify(paint, listed);
  // Nothing listed: nothing is material, and the map is the same map.
  const Classified none = classify(paint, {});
  // Listing colours must not alter the map, since material is recorded beside it and not in it.
  EXPECT_EQ(none.map.cells, c.map.cells);
  for (const std::int16_t v : none.cells.cells) EXPECT_EQ(v, kNoMaterial);
  // A colour listed by mistake as wall or the diaphragm's changes nothing there.
  const std::vector<Rgb> wrong{kWallBlue, kDriverRed};
  for (const std::int16_t v : classify(paint, wrong).cells.cells) EXPECT_EQ(v, kNoMaterial);

  for (int i = 0; i < 10; ++i) {
    for (int k = 0; k < 12; ++k) {
      // Undoes the axial offset of 3: cell 3 is image row 0 and cell 7 is row 4. Cells outside
      // that span, or at radius 6 and beyond, have no pixel and must hold no material.
      const int row = k - 3;
      const bool inImage = i < 6 && row >= 0 && row < 5;
      std::int16_t expected = kNoMaterial;
      if (inImage) {
        const Rgb p = paint(i, row);
        if (p == kKhaki) expected = 1;
        if (p == kDefaultFillColour) expected = 0;
      }
      EXPECT_EQ(c.cells.at(i, k), expected) << i << "," << k;
      if (expected != kNoMaterial) {
        // A cell with material stays air in the map, so code that reads only the map sees no
        // difference.
        EXPECT_EQ(c.map.at(i, k), kAir);
      }
    }
  }
  // Spot checks that the red and blue pixels really became driver and wall, written as the offset
  // plus the image row.
  EXPECT_EQ(c.map.at(1, 3 + 1), kDriver);
  EXPECT_EQ(c.map.at(5, 3 + 2), kWall);
}

TEST(MaterialCellsTest, TheFloorRowHoldsNoMaterial) {
  constexpr Rgb kKhaki{240, 230, 140};
  const std::vector<Rgb> listed{kKhaki};
  // Everything is khaki except the red diaphragm at row 2, columns 0 and 1, so the bottom row has
  // a listed colour too. The last argument puts the speaker on the floor.
  const Classified c =
      classify([&](int col, int row) -> Rgb { return row == 2 && col <= 1 ? kDriverRed : kKhaki; },
               listed, 1);
  for (int i = 0; i < 6; ++i) {
    // With no offset, axial cell 0 is image row 0. Its pixels are khaki, but the map makes this
    // row wall, and the wall wins over the listed colour. The row above it is material again, with
    // index 0.
    EXPECT_EQ(c.cells.at(i, 0), kNoMaterial);
    EXPECT_EQ(c.map.at(i, 0), kWall);
    EXPECT_EQ(c.cells.at(i, 1), 0);
  }
}

}  // namespace
}  // namespace zozava
