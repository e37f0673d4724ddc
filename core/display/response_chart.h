// The response chart: level (dB) and impedance (Ohm) against log frequency, 10 Hz to 1 kHz,
// redrawn by the worker after every sweep frequency with one new segment per curve; and the
// axis labels that the window's paint handling draws around it.
#pragma once

#include <vector>

#include "display/text_item.h"
#include "geometry/simulation_grids.h"
#include "settings/model_settings.h"
#include "sweep/response_table.h"

namespace zozava {

inline constexpr int kChartGapX = 80;       // chart's left edge: viewOriginX + W + 80
inline constexpr int kSegmentPoints = 200;  // points of one segment, t = 0 .. 0.995
inline constexpr double kSegmentStep = 0.005;

struct ChartScale {
  int width = 400;
  int height = 400;
  float topDb = 130.0f;
  float bottomDb = 70.0f;
  float topOhm = 60.0f;
  float bottomOhm = 0.0f;
};
ChartScale chartScale(const ModelSettings& s);

int chartColumn(double frequency, const ChartScale& scale);
int chartRowDb(double level, const ChartScale& scale);
int chartRowOhm(double impedance, const ChartScale& scale);

// Grid, then (from the second entry on) one segment per curve from entry n-1 to entry n.
// Lowers table.impedance[n] to the chart's top (limitImpedanceToChart), as the stored
// table has it.
void drawResponseChart(Image24& chart, ResponseTable& table, int frequencyIndex,
                       const ChartScale& scale);

// The ten axis labels in the order and colours the window draws them.
std::vector<TextItem> chartLabels(int viewOriginX, int viewOriginY, int fieldImageWidth,
                                  const ChartScale& scale);

}  // namespace zozava
