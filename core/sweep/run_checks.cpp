/*
 * Turns settings and geometry that a run cannot work with into a refusal carrying the text to
 * show; an empty optional lets the run go on. checkRunSettings returns at the first broken rule,
 * and its order matters, since the time step near its end divides by the sound speed tested at its
 * start. The grid functions only word the reason for a failure that has already happened.
 */
#include "sweep/run_checks.h"

#include <cmath>
#include <string>

#include "geometry/microphone_layout.h"
#include "settings/run_limits.h"
#include "settings/settings_registry.h"
#include "sweep/frequency_plan.h"

namespace zozava {
std::optional<Refusal> checkSpeakerInRoom(const RunGeometry& g) {
  // The far edge must have an index below the room's count: in a room of 100 radial cells an image
  // width of 99 passes and 100 is refused.
  if (g.imageWidth >= g.radialCells || g.imageAxialOffset + g.imageHeight >= g.axialCells ||
      g.imageAxialOffset < 0 || g.imageWidth < 0 || g.imageHeight < 0) {
    return makeRefusal("Speaker is outside the room.");
  }
  return std::nullopt;
}

std::optional<Refusal> checkRunSettings(const ModelSettings& s, const RunGeometry& g, bool sweep,
                                        int tableCapacity) {
  // The rules the settings registry states for every front end, in the run's own words.
  const auto accepted = [&s](auto member) { return settingsField(member).accepts(s.*member); };
  if (!accepted(&ModelSettings::cellSize) || !accepted(&ModelSettings::soundSpeed)) {
    return makeRefusal("The cell size and the speed of sound must be positive numbers.");
  }
  for (SharedFloat ModelSettings::*member :
       {&ModelSettings::mms, &ModelSettings::cms, &ModelSettings::rms, &ModelSettings::sd,
        &ModelSettings::re, &ModelSettings::bl, &ModelSettings::sourceResistance,
        &ModelSettings::sourceRmsVoltage, &ModelSettings::airDensity}) {
    // This asks only isNumber, not accepts, so a value can pass here and still meet the stricter
    // test of mms, cms and the resistances below.
    if (!settingsField(member).isNumber(s.*member)) {
      return makeRefusal("A driver or amplifier value is not a number.");
    }
  }
  if (!accepted(&ModelSettings::mms) || !accepted(&ModelSettings::cms) ||
      !coilResistancePositive(s.re, s.sourceResistance)) {
    return makeRefusal("Mms, Cms and Re + Rg of the driver must be greater than zero.");
  }
  if (!driverRadiusFits(g.driverRadiusCells, g.radialCells)) {
    return makeRefusal("The driver radius must be at least one cell and smaller than the room.");
  }
  if (g.radialCells < kMinGridSide || g.axialCells < kMinGridSide) {
    return makeRefusal("The room must be at least " + std::to_string(kMinGridSide) +
                       " cells in each direction.");
  }
  const MicrophonePositions mics =
      microphonePositions(g.imageWidth, g.imageHeight, g.imageAxialOffset);
  for (const MicrophonePosition& m : mics) {
    if (m.radial < 0 || m.radial >= g.radialCells || m.axial < 0 || m.axial >= g.axialCells) {
      return makeRefusal(
          "A microphone lies outside the room. Import the drawing again to lay out the room.");
    }
  }
  // The recording window must end within a bounded number of steps, counted with the time
  // step the run derives.
  const double dtSeconds =
      1000.0 * std::sqrt(0.3) * static_cast<double>(s.cellSize) / s.soundSpeed * 0.001;
  // With cells of 0.01 m and 340 m/s, dtSeconds is 0.5477 * 0.01 / 340, about 1.61e-5 s.
  const double steps = recordingWindowSteps(s.switchOffTime, dtSeconds);
  // (A single-frequency run goes on until Stop whatever the window.)
  if (sweep && (!std::isfinite(s.switchOffTime) || !recordingWindowEnds(steps))) {
    return makeRefusal("The recording window is too long: a frequency would need more than " +
                       std::to_string(kMaxStepsPerFrequency) + " time steps.");
  }
  if (!sweep && !accepted(&ModelSettings::sineFrequency)) {
    return makeRefusal("The signal frequency must be a positive number.");
  }
  // A ratio of 1 never passes the end frequency; sweepFrequencies then stops at kResponseCapacity
  // + 1 entries, which is enough to exceed a table of that capacity.
  if (sweep &&
      sweepFrequencies(s.sweepStepRatio).size() > static_cast<std::size_t>(tableCapacity)) {
    return makeRefusal("The sweep has more frequencies than the response table can hold.");
  }
  return std::nullopt;
}

Refusal gridRefusal(long long nr, long long nz) {
  if (nr < kMinGridSide || nz < kMinGridSide) {
    return makeRefusal("The room must be at least " + std::to_string(kMinGridSide) +
                       " cells in each direction.");
  }
  // The product is taken in long long: 100000 by 100000 cells is 10^10, more than a 32-bit int
  // holds.
  if (nr * nz > kMaxGridCells) {
    return makeRefusal("The room is too large: a run can hold at most " +
                       std::to_string(kMaxGridCells) + " cells. Use larger cells.");
  }
  // Both size limits are met here, which leaves memory as the reason.
  return noGridMemory();
}

Refusal noGridMemory() {
  return makeRefusal("Not enough memory for the grids of this room.");
}

}  // namespace zozava
