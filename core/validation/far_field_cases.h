// The far-field stage's cases, each a drawing run with the frequency-domain solver and a
// surface around it, its far field set against a reference written apart from the solver: a
// piston flush in a floor (the baffled piston), a rigid sphere driven by a cap at its pole
// (the exact series), a closed box built into the floor (the half-space monopole of its volume
// velocity) and the same box standing on the floor (that monopole and its floor image). Used by
// the validation table and the far-field tests.
#pragma once

#include <optional>
#include <vector>

#include "settings/model_settings.h"
#include "support/refusal.h"
#include "validation/validation.h"

namespace zozava {

// The targets.
inline constexpr double kPistonPolarToleranceDb = 0.5;  // where 2 J1(x)/x is above -20 dB
inline constexpr double kPistonAxisToleranceDb = 0.2;
inline constexpr double kPistonPowerTolerance = 0.02;   // relative
inline constexpr double kSpherePolarToleranceDb = 0.5;  // where the series is above -20 dB
inline constexpr double kFlushBoxToleranceDb = 0.05;
inline constexpr double kStandingBoxToleranceDb = 0.3;
inline constexpr double kPolarFloorDb = -20.0;  // polar points below this (re the maximum) unjudged
inline constexpr int kPolarStepDeg = 5;

// A rigid disc of `cells` (j = 0 .. cells - 1) flush in a floor that fills the room to its
// edge, sealed behind: a baffled piston radiating into half space.
std::vector<unsigned char> flushPistonBitmap(int cells);

// A rigid sphere drawn as the grid holds it: a cell is solid where its centre lies within
// `radius` of the sphere's centre. The diaphragm is a flat disc of N cells (radius
// (N - 1/2) h = capRadius) in the plane where the sphere's surface meets that radius; the
// dome above the disc is air. The drawing ends at the disc's row.
struct SphereMeasures {
  double radius = 1.0;
  double capRadius = 0.055;
};
std::vector<unsigned char> sphereBitmap(const SphereMeasures& m, double cellSize);

// One frequency of a case: its error against the reference (simulated minus reference).
struct FarFieldCasePoint {
  double frequency = 0.0;
  double ka = 0.0;  // of the piston's or the sphere's radius; 0 for the boxes
  double onAxisErrorDb = 0.0;
  double worstPolarErrorDb = 0.0;  // over the angles where the reference is above kPolarFloorDb
  double powerError = 0.0;         // relative, the piston only
  bool judged = true;              // false: shown without a target
};

struct FarFieldCaseResult {
  std::optional<Refusal> refusal;
  std::vector<FarFieldCasePoint> points;
  double radius = 0.0;        // m: the piston's sqrt(A / pi), the sphere's a
  double capHalfAngle = 0.0;  // radians, the sphere's reference cap
  double sourceHeight = 0.0;  // m above the floor, the standing box's monopole
  bool halfSpace = false;     // the surface was closed by the floor
  double lowerArea = 0.0;     // m^2 the disc drives below (0 when sealed behind)
  // Over the judged points, absolute.
  double worstOnAxisDb = 0.0, worstPolarDb = 0.0, worstPower = 0.0;
  long long frequenciesSolved = 0;
};

// Each case lays its drawing out (on the floor or floating) with the settings' driver and air,
// solves the frequencies on `threads` and compares. `base` supplies the driver.

// The piston of `cells` at `cellSize` against the baffled piston at these ka.
FarFieldCaseResult flushPistonCase(const ModelSettings& base, int cells, double cellSize,
                                   const std::vector<double>& ka, int threads);

// The sphere against the series for the cap of half angle asin(b / a), b the disc's radius, of
// the disc's volume velocity, at these ka.
FarFieldCaseResult sphereCase(const ModelSettings& base, const SphereMeasures& m, double cellSize,
                              const std::vector<double>& ka, int threads);

// The closed box built into a floor raised to its front face, on axis against the half-space
// monopole of its volume velocity Sd v: |F| = w rho |Sd v| / (2 pi).
FarFieldCaseResult flushBoxCase(const ModelSettings& base, const ClosedBoxMeasures& m,
                                double cellSize, const std::vector<double>& frequencies,
                                int threads);

// The closed box standing on the floor, on axis against that monopole at the diaphragm's
// front face plus its image in the floor: |F| = w rho |Sd v| / (2 pi) |cos(k hs)|, hs the
// face's height. Frequencies up to `judgedUpTo` are judged, the rest shown.
FarFieldCaseResult standingBoxCase(const ModelSettings& base, const ClosedBoxMeasures& m,
                                   double cellSize, const std::vector<double>& frequencies,
                                   double judgedUpTo, int threads);

}  // namespace zozava
