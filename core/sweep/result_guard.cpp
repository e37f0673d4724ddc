// The checks run from the plainest cause to the most general: a disc wider than the drawn
// driver, then the cone's explicit step against the time step (its spring, its damping, the
// air's load), then an area that does not match the disc.
#include "sweep/result_guard.h"

#include <cmath>

#include "geometry/material_map.h"
#include "support/number_text.h"
#include "sweep/run_checks.h"

namespace zozava {
namespace {

// The explicit step of a mass follows a rate r (1/s) only while r dt stays well below 1.
constexpr double kStableRateSteps = 1.0;
// An Sd this many times larger or smaller than the disc that stands for it.
constexpr double kDiscAreaMismatch = 10.0;
constexpr double kTwoPiExact = 6.283185307179586;

bool brokenLevel(double db) {
  return std::isnan(db) || db == std::numeric_limits<double>::infinity();
}

}  // namespace

std::optional<BrokenResult> brokenResult(const SweepRow& row) {
  for (std::size_t c = 0; c < row.levelDb.size(); ++c) {
    if (brokenLevel(row.levelDb[c])) {
      return BrokenResult{row.frequency, "level L" + std::to_string(c), row.levelDb[c]};
    }
  }
  if (!std::isfinite(row.impedance)) return BrokenResult{row.frequency, "impedance", row.impedance};
  return std::nullopt;
}

std::string likelySetting(const ModelSettings& s, std::optional<int> drawnLastColumn) {
  const int disc = s.driverRadiusCells;
  if (drawnLastColumn && *drawnLastColumn < disc) {
    return "driverRadiusCells (the disc of " + std::to_string(disc) +
           " cells is wider than the drawn driver, " + std::to_string(*drawnLastColumn + 1) +
           " cells)";
  }
  const double mms = s.mms, cms = s.cms, rms = s.rms, sd = s.sd, bl = s.bl;
  const double dx = s.cellSize;
  const double c = s.soundSpeed;
  const double dt = std::sqrt(0.3) * dx / c;
  const std::string timeStep = "the time step of " + formatG9(dt * 1000.0) + " ms";
  const double resonance = 1.0 / std::sqrt(mms * cms);
  if (!(resonance * dt < kStableRateSteps)) {
    return "mms or cms (the cone's resonance, " + formatG9(resonance / kTwoPiExact) +
           " Hz, is too fast for " + timeStep + ")";
  }
  const double damping = rms + bl * bl / (static_cast<double>(s.re) + s.sourceResistance);
  if (!(damping / mms * dt < kStableRateSteps)) {
    return "mms, bl or rms (a cone of " + formatG9(mms) + " kg is too light for its damping of " +
           formatG9(damping) + " N s/m at " + timeStep + ")";
  }
  const double discArea = static_cast<double>(disc) * disc * kStoredPi * dx * dx;
  const double airLoad = s.airDensity * c * sd * (sd / discArea) / mms;
  if (!(airLoad * dt < kStableRateSteps)) {
    return "sd, mms or airDensity (the air's load on " + formatG9(sd) +
           " m^2 is too heavy for a cone of " + formatG9(mms) + " kg at " + timeStep + ")";
  }
  if (!(sd / discArea < kDiscAreaMismatch && discArea / sd < kDiscAreaMismatch)) {
    return "sd (" + formatG9(sd) + " m^2 on a disc of " + formatG9(discArea) +
           " m^2, driverRadiusCells x cellSize)";
  }
  return "the driver's values (mms, cms, rms, sd, re, bl) against the grid's (cellSize, "
         "soundSpeed)";
}

Refusal brokenResultRefusal(const BrokenResult& broken, const ModelSettings& s,
                            std::optional<int> drawnLastColumn) {
  return makeRefusal("At " + formatG9(broken.frequency) + " Hz the " + broken.quantity + " is " +
                     formatG9(broken.value) +
                     ": the run's numbers broke down. The setting most likely to blame: " +
                     likelySetting(s, drawnLastColumn) + ".");
}

std::optional<int> drawnDriverRadius(const ModelSettings& settings, const ImportedImage& image) {
  ModelSettings s = settings;
  RunGeometry g = captureRunGeometry(s);
  if (checkSpeakerInRoom(g) || g.radialCells < 2 || g.axialCells < 1) return std::nullopt;
  MaterialMap map;
  if (!makeAirMap(map, g)) return std::nullopt;                 // the run says so itself
  if (buildMaterialMap(map, image, s, g)) return std::nullopt;  // its own notice
  const int row = g.driverAxialIndex - 1;
  if (row < 0 || row >= map.axialCount) return std::nullopt;
  return drawnDriverRadius(map, row);
}

std::optional<Refusal> brokenRowsRefusal(const std::vector<SweepRow>& rows,
                                         const ModelSettings& settings,
                                         const ImportedImage& image) {
  for (const SweepRow& row : rows) {
    if (const std::optional<BrokenResult> broken = brokenResult(row)) {
      return brokenResultRefusal(*broken, settings, drawnDriverRadius(settings, image));
    }
  }
  return std::nullopt;
}

}  // namespace zozava
