// The last guard on a sweep's numbers: a level that is NaN or +inf, or an impedance that is
// NaN or infinite, means the values the run was given broke it down; the guard finds the
// first such frequency and names the setting most likely to blame. A -inf level (no sound
// reached the microphone within the recording window) is a result and passes. Used by the
// batch runner, which refuses such a run, and by the desktop program, which says so once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "geometry/imported_image.h"
#include "settings/model_settings.h"
#include "support/refusal.h"
#include "sweep/sweep_row.h"

namespace zozava {

// What of a row is not a number: its frequency, the quantity as the table heads it ("level
// L3", "impedance") and the value.
struct BrokenResult {
  double frequency = 0.0;
  std::string quantity;
  double value = 0.0;
};

std::optional<BrokenResult> brokenResult(const SweepRow& row);

// The setting most likely to blame, with the figures that point to it. drawnLastColumn is the
// last column of the drawn diaphragm when known.
std::string likelySetting(const ModelSettings& s, std::optional<int> drawnLastColumn);

// "At 640 Hz the level L3 is inf: ..., most likely driverRadiusCells (...)."
Refusal brokenResultRefusal(const BrokenResult& broken, const ModelSettings& s,
                            std::optional<int> drawnLastColumn);

// The last column of the diaphragm drawn in `image`, as a run of `settings` finds it; nullopt
// when the drawing has none or a run would refuse it anyway (it then says why itself).
std::optional<int> drawnDriverRadius(const ModelSettings& settings, const ImportedImage& image);

// The refusal of the first row whose numbers broke down, or nullopt.
std::optional<Refusal> brokenRowsRefusal(const std::vector<SweepRow>& rows,
                                         const ModelSettings& settings, const ImportedImage& image);

}  // namespace zozava
