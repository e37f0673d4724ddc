// Drawing the response chart into its image, and the positions of its labels.
#include "display/response_chart.h"

#include "display/pixel.h"

#include <cmath>
#include <limits>

#include "support/number_text.h"

namespace zozava {
namespace {

constexpr double kLogLow = 1.0;   // log10 10 Hz
constexpr double kLogHigh = 3.0;  // log10 1000 Hz
constexpr int kMinorLevelStep = 2;
constexpr int kMajorLevelStep = 10;

// A coordinate of the chart: truncation toward zero. Values that no int can hold (minus
// infinity, not a number) come out far outside the image, so their points are skipped one by
// one, exactly as an ordinary far-away point is.
int toPixel(double v) {
  constexpr double kFar = 1e6;
  if (!(v > -kFar)) return static_cast<int>(-kFar);
  if (v > kFar) return static_cast<int>(kFar);
  return static_cast<int>(std::trunc(v));
}

// 200 points from (x0, y0) toward (x1, y1); the end point itself is the next segment's start.
void drawSegment(Image24& image, int x0, int y0, int x1, int y1, Rgb colour) {
  const double dx = static_cast<double>(x1) - x0;
  const double dy = static_cast<double>(y1) - y0;
  for (double t = 0.0; t < 1.0; t += kSegmentStep) {
    const double fx = std::trunc(x0 + t * dx);
    const double fy = std::trunc(y0 + t * dy);
    if (fx >= 0 && fx < image.width && fy >= 0 && fy < image.height) {
      paintPixel(image, static_cast<int>(fx), static_cast<int>(fy), colour);
    }
  }
}

void drawGrid(Image24& chart, const ChartScale& scale) {
  std::vector<int> frequencyColumns;
  for (int g = 10; g <= 90; g += 10) frequencyColumns.push_back(chartColumn(g, scale));
  for (int g = 100; g <= 1000; g += 100) frequencyColumns.push_back(chartColumn(g, scale));
  struct LevelLine {
    int row;
    Rgb colour;
  };
  std::vector<LevelLine> levelLines;
  for (int d = static_cast<int>(std::trunc(scale.bottomDb)); d <= scale.topDb;
       d += kMinorLevelStep) {
    levelLines.push_back(
        {chartRowDb(d, scale), d % kMajorLevelStep == 0 ? kWhite : kLevelMinorGrey});
  }
  // Vertical lines over the full height, then level lines over the full width: a crossing
  // takes the level line's colour.
  for (int x : frequencyColumns) {
    if (x < 0 || x >= chart.width) continue;
    for (int y = 0; y < chart.height; ++y) paintPixel(chart, x, y, kBlack);
  }
  for (const LevelLine& line : levelLines) {
    if (line.row < 0 || line.row >= chart.height) continue;
    for (int x = 0; x < chart.width; ++x) paintPixel(chart, x, line.row, line.colour);
  }
}

}  // namespace

ChartScale chartScale(const ModelSettings& s) {
  return ChartScale{s.chartWidth,    s.chartHeight, s.chartTopDb,
                    s.chartBottomDb, s.chartTopOhm, s.chartBottomOhm};
}

int chartColumn(double frequency, const ChartScale& scale) {
  return toPixel((std::log10(frequency) - kLogLow) * scale.width / (kLogHigh - kLogLow));
}

int chartRowDb(double level, const ChartScale& scale) {
  return toPixel((level - scale.bottomDb) * scale.height /
                 (static_cast<double>(scale.topDb) - scale.bottomDb));
}

int chartRowOhm(double impedance, const ChartScale& scale) {
  return toPixel((impedance - scale.bottomOhm) * scale.height /
                 (static_cast<double>(scale.topOhm) - scale.bottomOhm));
}

void drawResponseChart(Image24& chart, ResponseTable& table, int frequencyIndex,
                       const ChartScale& scale) {
  if (!chart.allocated()) return;
  drawGrid(chart, scale);
  if (frequencyIndex < 2) return;
  const int n = frequencyIndex - 1;
  const int m = n - 1;
  const int x0 = chartColumn(table.frequency[m], scale);
  const int x1 = chartColumn(table.frequency[n], scale);
  // Channel 8 (the side-line mean) has no curve: white already belongs to channel 2.
  for (int c = 0; c < kMicrophoneCount; ++c) {
    drawSegment(chart, x0, chartRowDb(table.levelDb[c][m], scale), x1,
                chartRowDb(table.levelDb[c][n], scale), kChannelColours[c]);
  }
  limitImpedanceToChart(table, frequencyIndex, scale.topOhm);
  drawSegment(chart, x0, chartRowOhm(table.impedance[m], scale), x1,
              chartRowOhm(table.impedance[n], scale), kImpedanceBlue);
}

std::vector<TextItem> chartLabels(int viewOriginX, int viewOriginY, int fieldImageWidth,
                                  const ChartScale& scale) {
  const int x0 = viewOriginX + fieldImageWidth;
  const int y0 = viewOriginY;
  const int w = scale.width;
  const int h = scale.height;
  // Formatted without the process locale: the desktop runs in the user's.
  auto fixed = [](FieldFormat format, float v) { return formatField(v, format); };
  return {
      {x0 + 80 + w, y0 + h / 2 - 10, "Ohm", kImpedanceBlue, kWindowGrey},
      {x0 + 50, y0 + h / 2 - 10, "dB", kLabelDbRed, kWindowGrey},
      {x0 + 50, y0 - 10, fixed({4, 0}, scale.topDb), kBlack, kWindowGrey},
      {x0 + 50, y0 + h - 10, fixed({4, 0}, scale.bottomDb), kBlack, kWindowGrey},
      {x0 + 90 + w, y0 - 10, fixed(kFormat4_2, scale.topOhm), kBlack, kWindowGrey},
      {x0 + 90 + w, y0 + h - 10, fixed(kFormat4_2, scale.bottomOhm), kBlack, kWindowGrey},
      {x0 + 75, y0 + h + 10, "10", kBlack, kWindowGrey},
      {x0 + 75 + w / 2, y0 + h + 10, "100", kBlack, kWindowGrey},
      {x0 + 75 + w / 2, y0 + h + 30, "Hz", kBlack, kWindowGrey},
      {x0 + 75 + w, y0 + h + 10, "1000", kBlack, kWindowGrey},
  };
}

}  // namespace zozava
