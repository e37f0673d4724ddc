/*
 * Measures the chart and its label boxes in window coordinates, then shifts them together so that
 * the top-left corner of their common rectangle, margin included, becomes the picture's origin.
 * The grey fill comes first, then the chart, then the labels, whose opaque boxes win where they
 * overlap it.
 */
#include "display/labelled_chart.h"

#include <algorithm>

#include "display/response_chart.h"
#include "display/text_raster.h"
#include "support/colours.h"

namespace zozava {

Image24 labelledChart(const Image24& chart, const ModelSettings& s, int fieldImageWidth) {
  const int originX = s.viewOriginX;
  const int originY = s.viewOriginY;
  const int chartLeft = originX + fieldImageWidth + kChartGapX;
  const int chartTop = originY;
  const auto labels = chartLabels(originX, originY, fieldImageWidth, chartScale(s));

  // The window area that the chart and its labels cover.
  int left = chartLeft, top = chartTop;
  // Both are one past the last pixel, so the differences below are sizes without a + 1.
  int right = chartLeft + chart.width, bottom = chartTop + chart.height;
  for (const TextItem& label : labels) {
    const TextExtent extent = textExtent(label.text);
    left = std::min(left, label.x);
    top = std::min(top, label.y);
    right = std::max(right, label.x + extent.width);
    bottom = std::max(bottom, label.y + extent.height);
  }
  left -= kPictureMargin;
  top -= kPictureMargin;
  right += kPictureMargin;
  bottom += kPictureMargin;

  Image24 picture;
  // Rounds up: 641 becomes 644, the extra columns staying grey at the right edge.
  picture.width = (right - left + 3) / 4 * 4;
  picture.height = bottom - top;
  picture.bytes.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  for (std::size_t i = 0; i < picture.bytes.size(); i += 3) {
    picture.bytes[i] = kWindowGrey.b;
    picture.bytes[i + 1] = kWindowGrey.g;
    picture.bytes[i + 2] = kWindowGrey.r;
  }
  // The chart, bottom-up like the picture: its row y lands on window row chartTop + h - 1 - y.
  const int offsetX = chartLeft - left;
  for (int y = 0; y < chart.height; ++y) {
    // Counted from the picture's top: with 400 chart rows starting 20 below top, y = 0 gives 419
    // and y = 399 gives 20.
    const int windowRow = chartTop + chart.height - 1 - y - top;
    std::copy_n(chart.pixel(0, y), static_cast<std::size_t>(chart.width) * 3,
                picture.pixel(offsetX, picture.height - 1 - windowRow));
  }
  for (const TextItem& label : labels) {
    drawText(picture, label.x - left, label.y - top, label.text, label.foreground,
             label.background);
  }
  return picture;
}

}  // namespace zozava
