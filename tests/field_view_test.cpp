// The field picture, the microphone markers, the status lines and the field labels.
#include <gtest/gtest.h>

#include <cmath>

#include "display/field_view.h"
#include "recording_host.h"

namespace zozava {
namespace {

Rgb pixelAt(const Image24& image, int x, int y) {
  const std::uint8_t* p = image.pixel(x, y);
  // Image24 keeps blue first in memory, so the three bytes are read back in reverse to compare
  // with Rgb values.
  return Rgb{p[2], p[1], p[0]};
}

TEST(FieldViewTest, GreyLevelTruncatesTowardZero) {
  struct Case {
    float p;
    int grey;
  };
  // The cases fit 127 + 20 * p, cut to an integer only after the 127 is added: 0.04 gives 127.8
  // and so 127, while -0.04 gives 126.2 and so 126. Results stay within 0 to 255, and NaN maps to
  // 0; C++ leaves converting NaN or an out-of-range float to an integer undefined.
  for (const Case c :
       {Case{0.0f, 127}, Case{1.0f, 147}, Case{-1.0f, 107}, Case{0.04f, 127}, Case{-0.04f, 126},
        Case{6.4f, 255}, Case{100.0f, 255}, Case{-6.35f, 0}, Case{-1e30f, 0}, Case{NAN, 0}}) {
    EXPECT_EQ(fieldGrey(c.p), c.grey) << c.p;
  }
}

TEST(FieldViewTest, RenderColoursAirWallAndDriverBottomUp) {
  SimulationGrids g;
  ASSERT_TRUE(allocateGrids(g, 8, 5, 4, 4));
  g.levels.next->at(2, 3) = 1.0f;
  // The wall and driver cells also get a pressure of 1, which would show as grey 147 in air, so
  // the checks below prove that the material colour wins over the pressure.
  g.levels.next->at(4, 1) = 1.0f;
  g.levels.next->at(5, 1) = 1.0f;
  g.materialMap.at(4, 1) = kWall;
  g.materialMap.at(5, 1) = kDriver;
  renderFieldImage(g.fieldImage, *g.levels.next, g.materialMap);
  // Pixel (i, j) at byte (j * width + i) * 3, blue first.
  EXPECT_EQ(g.fieldImage.bytes[(3 * 8 + 2) * 3], 147);
  EXPECT_EQ(pixelAt(g.fieldImage, 2, 3), (Rgb{147, 147, 147}));
  EXPECT_EQ(pixelAt(g.fieldImage, 0, 0), (Rgb{127, 127, 127}));
  EXPECT_EQ(pixelAt(g.fieldImage, 4, 1), kWallBlue);
  EXPECT_EQ(pixelAt(g.fieldImage, 5, 1), kDriverRed);
  EXPECT_EQ(g.fieldImage.bytes[(1 * 8 + 4) * 3], 255);  // blue byte of the wall pixel
}

TEST(FieldViewTest, MarkerBlocksAndClipping) {
  Image24 image;
  image.width = 160;
  image.height = 310;
  // The background is the grey of zero pressure, so a pixel still at 127 was not painted.
  image.bytes.assign(160 * 310 * 3, 127);
  drawMicrophoneMarkers(image, 40, 100, 100);
  // Channel 3 covers columns 138 to 142 and rows 128 to 132.
  EXPECT_EQ(pixelAt(image, 138, 128), kChannelColours[3]);
  EXPECT_EQ(pixelAt(image, 142, 132), kChannelColours[3]);
  // One column right of the block and, next, one row before it: both must keep the background,
  // which pins the block's edges.
  EXPECT_EQ(pixelAt(image, 143, 130), (Rgb{127, 127, 127}));
  EXPECT_EQ(pixelAt(image, 140, 127), (Rgb{127, 127, 127}));
  // Channel 0 lies beside the axis, columns 0 to 4.
  EXPECT_EQ(pixelAt(image, 0, 300), kChannelColours[0]);
  // Column 4 is still coloured, so this block is moved inward to keep its full width instead of
  // being centred on column 0 and cut.
  EXPECT_EQ(pixelAt(image, 4, 302), kChannelColours[0]);
  EXPECT_EQ(pixelAt(image, 5, 300), (Rgb{127, 127, 127}));
  EXPECT_EQ(pixelAt(image, 42, 298), kChannelColours[1]);
  EXPECT_EQ(pixelAt(image, 80, 300), kChannelColours[2]);
  EXPECT_EQ(pixelAt(image, 140, 250), kChannelColours[7]);

  // A room too small for the markers: what falls outside is not written.
  Image24 small;
  // The last column is 140 and the last row 300, so channel 3 loses columns 141 and 142. In this
  // row-by-row layout an unclipped write there would land at the start of the next row.
  small.width = 141;
  small.height = 301;
  small.bytes.assign(141 * 301 * 3, 127);
  drawMicrophoneMarkers(small, 40, 100, 100);
  EXPECT_EQ(small.bytes.size(), 141u * 301 * 3);
  EXPECT_EQ(pixelAt(small, 140, 130), kChannelColours[3]);
  EXPECT_EQ(pixelAt(small, 0, 300), kChannelColours[0]);
}

TEST(FieldViewTest, StatusLinesPositionsAndTexts) {
  testing::RecordingHost host;
  drawStatusLines(host, 20, 400, 0.0123456f, true);
  drawFrequencyLine(host, 20, 400, 10.0f);
  // Stops the test here on a wrong count, since the loop below indexes five entries.
  ASSERT_EQ(host.texts.size(), 5u);
  // Entries are compared in drawing order. The time goes in as seconds and comes out as rounded
  // milliseconds, 0.0123456 to 12.35, and the trailing spaces are part of the expected text.
  const testing::RecordedText expected[] = {{50, 510, "Time= 12.35 ms   "},
                                            {50, 570, "White : RMS of 5 side mics"},
                                            {50, 590, "Blue: Impedance "},
                                            {50, 530, "Done"},
                                            {50, 530, "f= 10.00 Hz"}};
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(host.texts[n].x, expected[n].x);
    EXPECT_EQ(host.texts[n].y, expected[n].y);
    EXPECT_EQ(host.texts[n].text, expected[n].text);
  }
}

TEST(FieldViewTest, FieldLabels) {
  const auto labels = fieldLabels(20, 20, 376, 300);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0], (TextItem{386, 335, "Radius", kWhite, kWindowGrey}));
  EXPECT_EQ(labels[1], (TextItem{37, 335, "0", kWhite, kWindowGrey}));
  EXPECT_EQ(labels[2], (TextItem{20, 5, "Axis of Symmetry", kWhite, kWindowGrey}));
}

}  // namespace
}  // namespace zozava
