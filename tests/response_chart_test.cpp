// The response chart: axis mappings, grid lines, segments and the impedance clamp.
#include <gtest/gtest.h>

#include <cmath>

#include "display/response_chart.h"

namespace zozava {
namespace {

Rgb pixelAt(const Image24& image, int x, int y) {
  const std::uint8_t* p = image.pixel(x, y);
  return Rgb{p[2], p[1], p[0]};
}

Image24 greyChart() {
  Image24 c;
  c.width = 400;
  c.height = 400;
  c.bytes.assign(400 * 400 * 3, 127);
  return c;
}

TEST(ResponseChartTest, AxisMappings) {
  const ChartScale s;
  struct Case {
    double f;
    int column;
  };
  for (const Case c :
       {Case{10, 0}, Case{20, 60}, Case{100, 200}, Case{500, 339}, Case{1000, 400}}) {
    EXPECT_EQ(chartColumn(c.f, s), c.column) << c.f;
  }
  EXPECT_EQ(chartRowDb(70, s), 0);
  EXPECT_EQ(chartRowDb(80, s), 66);
  EXPECT_EQ(chartRowDb(130, s), 400);
  EXPECT_EQ(chartRowDb(69.9, s), 0);  // truncation toward zero
  EXPECT_EQ(chartRowDb(-1000, s), -7133);
  EXPECT_EQ(chartRowOhm(30, s), 200);
  EXPECT_LT(chartRowDb(-INFINITY, s), -100000);
  EXPECT_LT(chartRowOhm(NAN, s), -100000);
}

TEST(ResponseChartTest, GridLinesAndTheirColours) {
  ResponseTable table;
  Image24 chart = greyChart();
  drawResponseChart(chart, table, 1, ChartScale{});
  for (int row : {0, 66, 133, 200, 266, 333}) EXPECT_EQ(pixelAt(chart, 10, row), kWhite) << row;
  EXPECT_EQ(pixelAt(chart, 10, 13), kLevelMinorGrey);  // 72 dB
  EXPECT_EQ(pixelAt(chart, 60, 5), kBlack);            // 20 Hz
  EXPECT_EQ(pixelAt(chart, 200, 5), kBlack);           // 100 Hz
  EXPECT_EQ(pixelAt(chart, 60, 66), kWhite);           // crossings take the level line's colour
  EXPECT_EQ(pixelAt(chart, 61, 5), (Rgb{127, 127, 127}));
  // With the bottom at 71 dB every level line is at an odd value: all dark grey.
  Image24 odd = greyChart();
  ChartScale s;
  s.bottomDb = 71;
  drawResponseChart(odd, table, 1, s);
  EXPECT_EQ(pixelAt(odd, 10, 0), kLevelMinorGrey);
  for (int y = 0; y < 400; ++y) EXPECT_NE(pixelAt(odd, 10, y), kWhite);
}

TEST(ResponseChartTest, SegmentsAndImpedanceClamp) {
  ResponseTable table;
  table.frequency[0] = 10.0f;
  table.frequency[1] = 100.0f;
  for (int c = 0; c < 9; ++c) {
    table.levelDb[c][0] = 100.0f;
    table.levelDb[c][1] = 100.0f;
  }
  table.levelDb[3][1] = -1000.0f;  // an empty recording window: runs steeply off the bottom
  table.levelDb[4][1] = -INFINITY;
  table.impedance[0] = 80.0f;  // the run's first entry is never limited
  table.impedance[1] = 80.0f;
  Image24 chart = greyChart();
  drawResponseChart(chart, table, 2, ChartScale{});
  EXPECT_EQ(table.impedance[1], 60.0f);
  EXPECT_EQ(table.impedance[0], 80.0f);
  // The level 100 dB is row 200; channel 7 is drawn last of the levels over the same line.
  EXPECT_EQ(pixelAt(chart, 1, 200), kChannelColours[7]);
  // The end point is not painted: the last point is x = trunc(0 + 0.995 * 200) = 199.
  EXPECT_EQ(pixelAt(chart, 199, 200), kChannelColours[7]);
  EXPECT_EQ(pixelAt(chart, 200, 200), kWhite);  // the 100 Hz column is grid (level line wins)
  // Channel 3 starts at row 200 and leaves through the bottom edge.
  EXPECT_EQ(pixelAt(chart, 0, 200), kChannelColours[7]);
  // The impedance (80 -> 60 Ohm, rows 533 -> 400) lies entirely above the top row.
  for (int x = 0; x < 400; ++x) EXPECT_NE(pixelAt(chart, x, 399), kImpedanceBlue);
}

TEST(ResponseChartTest, LongSegmentHasGapsAndPointSegmentOnePixel) {
  ResponseTable table;
  table.frequency[0] = 10.0f;
  table.frequency[1] = 999.0f;  // nearly 400 columns in 200 points
  for (int c = 0; c < 9; ++c) table.levelDb[c][0] = table.levelDb[c][1] = 71.0f;
  table.impedance[0] = table.impedance[1] = 1.0f;
  Image24 chart = greyChart();
  drawResponseChart(chart, table, 2, ChartScale{});
  int painted = 0;
  for (int x = 0; x < 400; ++x) painted += pixelAt(chart, x, 6) == kImpedanceBlue;
  EXPECT_GT(painted, 150);
  EXPECT_LE(painted, 200);
}

TEST(ResponseChartTest, LabelPositions) {
  const auto labels = chartLabels(20, 20, 376, ChartScale{});
  ASSERT_EQ(labels.size(), 10u);
  const int x0 = 20 + 376;
  EXPECT_EQ(labels[0], (TextItem{x0 + 480, 210, "Ohm", kImpedanceBlue, kWindowGrey}));
  EXPECT_EQ(labels[1], (TextItem{x0 + 50, 210, "dB", kLabelDbRed, kWindowGrey}));
  EXPECT_EQ(labels[2], (TextItem{x0 + 50, 10, " 130", kBlack, kWindowGrey}));
  EXPECT_EQ(labels[3], (TextItem{x0 + 50, 410, "  70", kBlack, kWindowGrey}));
  EXPECT_EQ(labels[4], (TextItem{x0 + 490, 10, "60.00", kBlack, kWindowGrey}));
  EXPECT_EQ(labels[5], (TextItem{x0 + 490, 410, "0.00", kBlack, kWindowGrey}));
  EXPECT_EQ(labels[6], (TextItem{x0 + 75, 430, "10", kBlack, kWindowGrey}));
  EXPECT_EQ(labels[7], (TextItem{x0 + 275, 430, "100", kBlack, kWindowGrey}));
  EXPECT_EQ(labels[8], (TextItem{x0 + 275, 450, "Hz", kBlack, kWindowGrey}));
  EXPECT_EQ(labels[9], (TextItem{x0 + 475, 430, "1000", kBlack, kWindowGrey}));
}

}  // namespace
}  // namespace zozava
