// The far field's two pictures for the batch runner: the polar map (the level against the
// on-axis level over log frequency and angle, a colour scale and 6 dB contours) and the
// curves of the on-axis level, the listening window, the sound power and the directivity
// index. Drawn with the core's label font into bottom-up 24-bit images; io writes them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "geometry/simulation_grids.h"
#include "support/colours.h"
#include "sweep/far_field_response.h"

namespace zozava {

inline constexpr double kPolarMapTopDb = 6.0;       // above the on-axis level
inline constexpr double kPolarMapBottomDb = -30.0;  // below it
inline constexpr double kPolarMapContourDb = 6.0;

// Why the picture cannot be drawn from a far field of so many frequencies at these angles
// (the rule and what the run has), or nullopt: the map needs two frequencies or more and two
// angles or more from 0 degrees (the on-axis level it is drawn against), the plot two
// frequencies or more. The pictures below keep to it; the front ends say it before a run.
std::optional<std::string> polarMapProblem(std::size_t frequencies,
                                           const std::vector<int>& anglesDeg);
std::optional<std::string> farFieldPlotProblem(std::size_t frequencies);

// Empty (not allocated) where the problems above say why.
Image24 polarMapImage(const FarFieldResponse& farField);
Image24 farFieldPlotImage(const FarFieldResponse& farField);

// The polar map's colour of a level relative to on axis (clamped to the scale).
Rgb polarMapColour(double relativeDb);

}  // namespace zozava
