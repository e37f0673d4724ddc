// What the batch runner writes: the aligned table and the CSV, PNG files, the label font and
// the labelled chart picture.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "batch_test_support.h"
#include "display/labelled_chart.h"
#include "display/response_chart.h"
#include "display/text_raster.h"
#include "engine/simulation_run.h"
#include "io/png_file.h"
#include "io/response_tables.h"
#include "support/number_text.h"

namespace zozava::batch {
namespace {

using zozava::testing::PngPicture;
using zozava::testing::readPng;
using zozava::testing::TempFolder;

std::vector<ResponseEntry> sampleEntries() {
  ResponseEntry a;
  a.frequency = 10.0f;
  for (int c = 0; c < kChannelCount; ++c) a.levelDb[c] = 60.0f + 0.1f * c;
  a.impedance = 6.19493198f;
  ResponseEntry b;
  b.frequency = 11.2246208f;
  b.levelDb.fill(-std::numeric_limits<float>::infinity());
  b.levelDb[8] = -1000.0f;
  b.impedance = 81.25f;  // above the chart's top: kept as stored
  return {a, b};
}

TEST(BatchOutputTest, CsvHasTheHeaderAndNineSignificantDigits) {
  EXPECT_EQ(builtInCsv(rowsFromEntries(sampleEntries())),
            "frequency,L0,L1,L2,L3,L4,L5,L6,L7,L8,impedance\n"
            "10,60,60.0999985,60.2000008,60.2999992,60.4000015,60.5,60.5999985,60.7000008,"
            "60.7999992,6.19493198\n"
            "11.2246208,-inf,-inf,-inf,-inf,-inf,-inf,-inf,-inf,-1000,81.25\n");
}

TEST(BatchOutputTest, TableColumnsLineUp) {
  std::istringstream lines(builtInTable(rowsFromEntries(sampleEntries())));
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 4u);  // two header lines, two entries
  for (const std::string& row : rows) EXPECT_EQ(row.size(), rows[0].size()) << row;
  EXPECT_NE(rows[0].find("frequency"), std::string::npos);
  EXPECT_NE(rows[1].find("[Ohm]"), std::string::npos);
  EXPECT_EQ(rows[2].substr(0, 10), "     10.00");
  EXPECT_NE(rows[2].find("  6.195"), std::string::npos);
  EXPECT_NE(rows[3].find("    -inf"), std::string::npos);
  EXPECT_NE(rows[3].find("81.250"), std::string::npos);
  // -1000.00 fills the 8 characters of a level column: the column is widened, the cells
  // stay apart.
  EXPECT_NE(rows[3].find("    -inf -1000.00"), std::string::npos) << rows[3];
}

Image24 gradient(int width, int height) {
  Image24 image;
  image.width = width;
  image.height = height;
  image.bytes.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x);      // blue
      p[1] = static_cast<std::uint8_t>(y);      // green
      p[2] = static_cast<std::uint8_t>(x ^ y);  // red
    }
  }
  return image;
}

TEST(BatchOutputTest, PngRowsAreTopDownAndRedGreenBlue) {
  TempFolder folder;
  const Image24 image = gradient(12, 7);
  ASSERT_FALSE(writePng(folder.path("g.png"), image).has_value());
  const PngPicture p = readPng(folder.path("g.png"));
  ASSERT_EQ(p.width, 12);
  ASSERT_EQ(p.height, 7);
  for (int row = 0; row < p.height; ++row) {
    for (int x = 0; x < p.width; ++x) {
      const std::uint8_t* png = &p.rgb[(static_cast<std::size_t>(row) * p.width + x) * 3];
      const std::uint8_t* bmp = image.pixel(x, p.height - 1 - row);  // bottom-up
      EXPECT_EQ(png[0], bmp[2]);
      EXPECT_EQ(png[1], bmp[1]);
      EXPECT_EQ(png[2], bmp[0]);
    }
  }
  EXPECT_TRUE(writePng(folder.path("missing/g.png"), image).has_value());
  EXPECT_TRUE(writePng(folder.path("empty.png"), Image24{}).has_value());
}

Image24 blank(int width, int height, Rgb c) {
  Image24 image;
  image.width = width;
  image.height = height;
  image.bytes.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < image.bytes.size(); i += 3) {
    image.bytes[i] = c.b;
    image.bytes[i + 1] = c.g;
    image.bytes[i + 2] = c.r;
  }
  return image;
}

Rgb at(const Image24& image, int x, int topDownY) {
  const std::uint8_t* p = image.pixel(x, image.height - 1 - topDownY);
  return {p[2], p[1], p[0]};
}

TEST(TextRasterTest, GlyphsOnAnOpaqueBox) {
  Image24 image = blank(20, 12, kWhite);
  drawText(image, 1, 2, "1.", kBlack, kWindowGrey);
  // The box is two cells wide and one high, from (1, 2).
  EXPECT_EQ(textExtent("1.").width, 2 * kTextCellWidth);
  EXPECT_EQ(at(image, 0, 2), kWhite);
  EXPECT_EQ(at(image, 1 + 2 * kTextCellWidth, 2), kWhite);
  EXPECT_EQ(at(image, 1, 2 + kTextCellHeight), kWhite);
  EXPECT_EQ(at(image, 1 + 2 * kTextCellWidth - 1, 2 + kTextCellHeight - 1), kWindowGrey);
  // "1": the top row is the flag at column 2 only; the bottom row is the foot, columns 1..3.
  EXPECT_EQ(at(image, 1 + 1, 2), kWindowGrey);
  EXPECT_EQ(at(image, 1 + 2, 2), kBlack);
  for (int c = 0; c < kGlyphWidth; ++c) {
    EXPECT_EQ(at(image, 1 + c, 2 + 6), c >= 1 && c <= 3 ? kBlack : kWindowGrey) << c;
  }
  // ".": a 2 x 2 dot in the bottom two glyph rows.
  EXPECT_EQ(at(image, 1 + kTextCellWidth + 1, 2 + 5), kBlack);
  EXPECT_EQ(at(image, 1 + kTextCellWidth + 2, 2 + 6), kBlack);
  EXPECT_EQ(at(image, 1 + kTextCellWidth + 1, 2 + 4), kWindowGrey);
}

TEST(TextRasterTest, EveryLabelCharacterHasAGlyphAndTextIsClipped) {
  const ChartScale scale;
  std::string all = "Radius0Axis of Symmetry";
  for (const TextItem& t : chartLabels(20, 20, 376, scale)) all += t.text;
  all += "-1234567890.";
  for (char c : all) EXPECT_TRUE(hasGlyph(c)) << c;
  EXPECT_FALSE(hasGlyph('#'));
  // Drawn across every edge: nothing outside the image is touched (the sanitizer builds
  // would see it) and the visible part is drawn.
  Image24 image = blank(8, 8, kWhite);
  drawText(image, -3, -3, "#8", kBlack, kWindowGrey, 2);
  drawText(image, 5, 5, "Ohm", kBlack, kWindowGrey);
  EXPECT_EQ(at(image, 5, 3), kBlack);  // the right side of the missing-glyph box's frame
  EXPECT_EQ(at(image, 0, 3), kWindowGrey);
  EXPECT_EQ(at(image, 7, 7), kWindowGrey);
}

TEST(ChartPictureTest, ChartAndLabelsAtTheWindowsPlaces) {
  ModelSettings s = startupSettings();
  const int fieldWidth = 376;
  const Image24 chart = gradient(s.chartWidth, s.chartHeight);
  const Image24 picture = labelledChart(chart, s, fieldWidth);
  EXPECT_EQ(picture.width % 4, 0);
  // The window's chart corner is (20 + 376 + 80, 20); the leftmost label, "dB" and the dB
  // values at X0 + 50, and the topmost, the top values at y 10, decide the shift.
  const int shiftX = (20 + fieldWidth + 50) - kPictureMargin;
  const int shiftY = (20 - 10) - kPictureMargin;
  const int chartX = 20 + fieldWidth + 80 - shiftX;
  const int chartY = 20 - shiftY;
  for (int y = 0; y < chart.height; y += 7) {
    for (int x = 0; x < chart.width; x += 5) {
      const std::uint8_t* p = chart.pixel(x, chart.height - 1 - y);
      EXPECT_EQ(at(picture, chartX + x, chartY + y), (Rgb{p[2], p[1], p[0]})) << x << "," << y;
    }
  }
  // "Hz" is the lowest label: y + h + 30 and a text cell; then the margin.
  EXPECT_EQ(picture.height, (20 + 400 + 30 + kTextCellHeight + kPictureMargin) - shiftY);
  // Labels drawn: the "dB" box is red on grey at its place, the corner outside is grey.
  bool red = false;
  for (int x = 0; x < 2 * kTextCellWidth; ++x) {
    for (int y = 0; y < kTextCellHeight; ++y) {
      red = red || at(picture, chartX - 30 + x, chartY + 200 - 10 + y) == kLabelDbRed;
    }
  }
  EXPECT_TRUE(red);
  EXPECT_EQ(at(picture, 0, 0), kWindowGrey);
}

}  // namespace
}  // namespace zozava::batch
