// The last guard on a sweep's numbers: a level that is NaN or +inf, or an impedance that is
// NaN or infinite, means the values the run was given broke it down; the guard finds the
// first such frequency and names the setting most likely to blame. A -inf level (no sound
// reached the microphone within the recording window) is a result and passes. Used by the
// batch runner, which refuses such a run, and by the desktop program, which says so once.
#pragma once

#include <optional>
#include <string>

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

}  // namespace zozava
