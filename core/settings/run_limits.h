// The limits a run works within: the sizes of its grids and pictures, the length of one
// frequency and of a sweep. Stated once for the settings registry's ranges, the grids, the
// response table, the run's start checks and the batch runner, and for the messages naming them.
#pragma once

namespace zozava {

// The grid, in cells along either index.
inline constexpr int kMinGridSide = 3;  // the smallest room a run works on
inline constexpr int kMaxGridSide = 20000;
// The most cells one run's grids may have (three float levels, the map and the picture come
// to about 0.6 GB): beyond it a run is refused rather than left to the system's memory.
inline constexpr long long kMaxGridCells = 1LL << 25;

// The field picture and the chart have one byte a pixel, and each row fills whole 4-byte words.
inline constexpr int kPictureRowMultiple = 4;  // pixels

// The chart's picture and scales.
inline constexpr int kMaxChartSide = 4000;         // pixels
inline constexpr double kMaxChartDbSpan = 2000.0;  // dB between top and bottom
inline constexpr double kMinChartDbSpan = 1.0;
inline constexpr double kMaxChartLimit = 1.0e6;  // |dB| and |Ohm| at the edges
inline constexpr double kMinChartOhmSpan = 0.01;

// A frequency and a sweep must end.
inline constexpr long long kMaxStepsPerFrequency = 20'000'000;  // refuse longer windows
inline constexpr int kResponseCapacity = 200;       // entries of each column of the response table
inline constexpr double kMinSweepStepRatio = 1.02;  // below: hundreds of frequencies

}  // namespace zozava
