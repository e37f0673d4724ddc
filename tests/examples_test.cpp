// The bundled examples: the committed files are what the generator makes, and they are the
// drawings and drivers they claim to be.
#include <gtest/gtest.h>

#include <filesystem>

#include "batch_test_support.h"
#include "example_files.h"
#include "geometry/enclosure_bitmap.h"
#include "geometry/material_map.h"
#include "settings/driver_file.h"
#include "support/number_text.h"

namespace zozava {
namespace {

std::string examplePath(const std::string& name) {
  return std::string(ZOZAVA_EXAMPLES_DIR) + "/" + name;
}

TEST(ExamplesTest, CommittedFilesEqualWhatTheGeneratorWrites) {
  const auto files = examples::exampleFiles();
  EXPECT_EQ(files.size(), 5u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(zozava::testing::readBytes(examplePath(file.name)), file.bytes)
        << "run `cmake --build build --target regenerate-examples` and commit examples/";
  }
}

TEST(ExamplesTest, TheBoxesReadAsDrawingsWithTheirDriverLine) {
  for (const char* name : {"closed_box.bmp", "ported_box.bmp"}) {
    SCOPED_TRACE(name);
    ModelSettings s = startupSettings();
    ImportedImage image;
    const BitmapReadResult read = readEnclosureBitmap(examplePath(name), s, image);
    ASSERT_EQ(read.status, BitmapReadStatus::kImported);
    EXPECT_EQ(s.imageWidth, examples::kDrawingWidth);
    EXPECT_EQ(s.imageHeight, examples::kDrawingHeight);
    EXPECT_EQ(image.rowPadding, 0);  // 28 x 3 bytes fill whole words
    layOutRoom(s, true);
    MaterialMap map;
    map.radialCount = s.radialCells;
    map.axialCount = s.axialCells;
    map.cells.assign(static_cast<std::size_t>(map.radialCount) * map.axialCount, kAir);
    RunGeometry g = captureRunGeometry(s);
    EXPECT_FALSE(buildMaterialMap(map, image, s, g).has_value());  // the driver is found
    // The red line from the axis to column 15 in the baffle's middle row, air on both faces.
    EXPECT_EQ(g.driverAxialIndex, examples::kDriverRow + 1);
    for (int j = 0; j <= examples::kDriverLastColumn; ++j) {
      EXPECT_EQ(map.at(j, examples::kDriverRow), kDriver) << j;
      EXPECT_EQ(map.at(j, examples::kDriverRow - 1), kAir) << j;
      EXPECT_EQ(map.at(j, examples::kDriverRow + 1), kAir) << j;
    }
    EXPECT_EQ(map.at(examples::kDriverLastColumn + 1, examples::kDriverRow), kWall);
    // Walls 3 cells thick around 20 x 37 cells of air: the side wall, the bottom.
    for (int j = examples::kInnerRadius; j < examples::kInnerRadius + 3; ++j) {
      EXPECT_EQ(map.at(j, 20), kWall) << j;
    }
    EXPECT_EQ(map.at(examples::kInnerRadius - 1, 20), kAir);
    EXPECT_EQ(map.at(examples::kInnerRadius + 3, 20), kAir);
    EXPECT_EQ(map.at(5, 2), kWall);
    EXPECT_EQ(map.at(5, 3), kAir);
    EXPECT_GE(s.driverRadiusCells, examples::kDriverLastColumn);
  }
}

TEST(ExamplesTest, DriverFilesHoldTheirDrivers) {
  ModelSettings defaults = startupSettings();
  ModelSettings loaded;
  loaded.mms = 1.0f;  // anything else, to see every field set
  loaded.bl = 1.0f;
  ASSERT_TRUE(loadDriverFile(examplePath("default.driver"), loaded));
  EXPECT_EQ(driverFileBytes(loaded), driverFileBytes(defaults));

  ModelSettings woofer;
  ASSERT_TRUE(loadDriverFile(examplePath("woofer.driver"), woofer));
  EXPECT_EQ(woofer.mms, 0.0236f);
  EXPECT_EQ(woofer.cms, 0.0006705f);
  EXPECT_EQ(woofer.rms, 1.1869f);
  EXPECT_EQ(woofer.sd, 0.032f);
  EXPECT_EQ(woofer.re, 6.0f);
  EXPECT_EQ(woofer.sourceResistance, 0.0f);
  EXPECT_EQ(woofer.bl, 9.435f);

  // The text file of the same woofer gives the same driver, as the dialog shows it, and a
  // coil with inductance in henries.
  ModelSettings coil = startupSettings();
  ASSERT_TRUE(loadDriverFile(examplePath("woofer_coil.driver"), coil));
  EXPECT_EQ(formatField(coil.mms, kFormat6_4), "0.0236");
  EXPECT_EQ(formatField(coil.cms * 1000.0, kFormat6_4), "0.6705");
  EXPECT_EQ(formatField(coil.rms, kFormat6_4), "1.1869");
  EXPECT_EQ(formatField(coil.bl, kFormat6_4), "9.4350");
  EXPECT_EQ(coil.sd, 0.032f);
  EXPECT_EQ(coil.le, static_cast<float>(0.9e-3));
  EXPECT_EQ(coil.l2, static_cast<float>(0.6e-3));
  EXPECT_EQ(coil.r2, 4.0f);
}

}  // namespace
}  // namespace zozava
