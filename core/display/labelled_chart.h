// The response chart with its axis labels around it, as the window shows it after a sweep:
// the ChartImage on the window's grey with the ten labels at their places. Written by
// `zozava-batch sweep --chart OUT.png --labels`.
#pragma once

#include "geometry/simulation_grids.h"
#include "settings/model_settings.h"

namespace zozava {

// Blank border kept around the chart and its labels.
inline constexpr int kPictureMargin = 10;

// The picture covers the chart and every label with kPictureMargin to spare; its width is a
// multiple of 4 so that it is also a valid 24-bit bitmap. Positions are the window's
// (chart at viewOriginX + fieldImageWidth + 80, viewOriginY), shifted as a whole.
Image24 labelledChart(const Image24& chart, const ModelSettings& s, int fieldImageWidth);

}  // namespace zozava
