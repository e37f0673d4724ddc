// The grid's added mass of a disc alone, at k = 0.
//
// Both solvers load the disc with the air's pressures: its faces' cells are driven at
// Sd v / A (A the faces' ring areas), and the diaphragm feels Sd times the area-mean of the
// pressures of the cells next to its faces plus the half cells of air between those cells'
// centres and the faces (DiscCoupling::faceAirMass). At e^(i w t) the air's rows read
//   sum over the open faces of w (p_i - p_neighbour) - (w h / c)^2 p_i = i w rho h (Sd / A) d_i
// (frequency_domain_solver.h; d_i = 1 in a cell whose lower face the disc drives). As w -> 0
// the pressure is i w rho h (Sd / A) phi with phi the solution of the same rows at k = 0, and
// the load Sd (p_above - p_below) is i w times the mass
//   M = faceAirMass + rho h Sd^2 / A * (mean of phi over the upper face - that over the lower).
// With rho = h = Sd = 1 that is the factor of disc_air_load.h.
//
// The disc alone is odd in z about its own row: phi below is minus phi above, the row's air
// beyond the rim holds phi = 0 (free air) and a baffle there carries no flow. So only the half
// above is solved, its unknowns the cells j = 0 .. D - 1, m = 1 .. D rows above the disc row,
// with phi = 0 in the cells beyond (j = D, m = D + 1) and, in free air, in the disc row beyond
// the rim. Scaled row by row by the cells' volume weights (j; 1/8 on the axis) the rows are
// symmetric and positive definite: the frequency solver's L L^T solves them.
//
// Truncation: with phi = 0 at D the mass comes out low. In free air the two faces make a
// dipole, whose field falls as 1/D^2 and its energy beyond D as 1/D^3; in a baffle each face
// is a source into its own half space, whose field falls as 1/D and its energy beyond D as 1/D.
// So the factor is extrapolated from two spans, D and 2 D, as M(D) = M - C / D^n with n = 3 in
// free air and 1 in the baffle: M = (2^n M(2D) - M(D)) / (2^n - 1). What it leaves is of the
// next order in a / D (the half-cell offset of the top boundary, the disc's next multipole);
// tests/disc_air_load_test.cpp measures it against spans twice as large.
#include "accuracy/disc_air_load.h"

#include <array>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <new>
#include <vector>

#include "accuracy/accurate_field.h"
#include "accuracy/accurate_plan.h"
#include "accuracy/frequency_domain_solver.h"
#include "accuracy/symmetric_factor.h"

namespace zozava {
namespace {

// The near span in disc radii, (R + 1/2) h each; the far one is twice it.
constexpr int kNearSpanRadii = 4;
// Richardson's weights for M(D) = M - C / D^n from D and 2 D: 2^n, n = 3 for the free disc's
// dipole, 1 for the baffled faces' sources.
constexpr double kFreeAirSpanWeight = 8.0;
constexpr double kBaffledSpanWeight = 2.0;
// A solution's residual in the scaled rows above which it is refined, at most kRefinements
// times (as the frequency solver's).
constexpr double kResidualTolerance = 1e-12;
constexpr int kRefinements = 3;
// The radii whose factors are kept: far beyond what a room can hold at a cell size that
// resolves a driver (a disc of 4096 cells would need a factorisation of 10^9 unknowns).
constexpr int kCachedRadii = 4096;

// The disc's coupling as the solvers build it (its face weights, its area, the faces' half
// cells), for the disc alone with air on both faces, in units where rho = h = Sd = 1.
DiscCoupling unitDiscCoupling(int radius) {
  AccurateRunPlan plan;
  plan.settings.sd = 1.0f;
  plan.settings.airDensity = 1.0f;
  plan.settings.cellSize = 1.0f;
  plan.map.radialCount = radius + 1;
  plan.map.axialCount = 3;
  plan.map.cells.assign(static_cast<std::size_t>(plan.map.radialCount) * plan.map.axialCount, kAir);
  for (int j = 0; j <= radius; ++j) plan.map.at(j, 1) = kDriver;
  plan.driverRow = 1;
  plan.radius = radius;
  AccurateField probe;
  probe.cellSize = 1.0;
  probe.axialCount = plan.map.axialCount;
  return buildDiscCoupling(plan, probe);
}

double volumeWeight(int j) {
  return j == 0 ? 0.125 : static_cast<double>(j);
}

// The k = 0 rows of the half above the disc, scaled symmetric, in the upper triangle by rows:
// unknown (j, m) is j D + m - 1.
struct HalfSpaceRows {
  SymmetricPattern pattern;
  std::vector<std::complex<double>> values;
  std::vector<std::complex<double>> rhs;
};

HalfSpaceRows halfSpaceRows(int radius, DiscSurround surround, int span) {
  HalfSpaceRows s;
  const std::int64_t n = static_cast<std::int64_t>(span) * span;
  s.pattern.size = n;
  s.pattern.rowStart.reserve(static_cast<std::size_t>(n) + 1);
  s.pattern.rowStart.push_back(0);
  s.pattern.column.reserve(static_cast<std::size_t>(3 * n));
  s.values.reserve(static_cast<std::size_t>(3 * n));
  s.rhs.assign(static_cast<std::size_t>(n), {});
  for (int j = 0; j < span; ++j) {
    const double v = volumeWeight(j);
    const double outer = v * outerRadialWeight(j);  // j + 1/2: the next row's inner one too
    const double inner = v * innerRadialWeight(j);
    for (int m = 1; m <= span; ++m) {
      const std::int64_t u = static_cast<std::int64_t>(j) * span + m - 1;
      // Every face of the cell is open (to air or to phi = 0 beyond) but its lower one in the
      // first row: the disc (driven) or, beyond the rim, the baffle (closed) or the row's air.
      double diagonal = outer + inner + v;
      if (m > 1 || (j > radius && surround == DiscSurround::kFreeAir)) diagonal += v;
      if (m == 1 && j <= radius) s.rhs[static_cast<std::size_t>(u)] = v;
      s.pattern.column.push_back(u);
      s.values.push_back(diagonal);
      if (m < span) {
        s.pattern.column.push_back(u + 1);
        s.values.push_back(-v);
      }
      if (j + 1 < span) {
        s.pattern.column.push_back(u + span);
        s.values.push_back(-outer);
      }
      s.pattern.rowStart.push_back(static_cast<std::int64_t>(s.pattern.column.size()));
    }
  }
  return s;
}

// The residual b - A x of the symmetric rows held as their upper triangle; its largest entry
// over the largest of b.
double residual(const HalfSpaceRows& s, const std::vector<std::complex<double>>& x,
                std::vector<std::complex<double>>& r) {
  r = s.rhs;
  for (std::int64_t i = 0; i < s.pattern.size; ++i) {
    for (std::int64_t e = s.pattern.rowStart[i]; e < s.pattern.rowStart[i + 1]; ++e) {
      const std::int64_t c = s.pattern.column[e];
      r[i] -= s.values[e] * x[c];
      if (c != i) r[c] -= s.values[e] * x[i];
    }
  }
  double largest = 0.0, rhs = 0.0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    largest = std::max(largest, std::abs(r[i]));
    rhs = std::max(rhs, std::abs(s.rhs[i]));
  }
  return largest / rhs;
}

std::optional<double> solveOnSpan(int radius, DiscSurround surround, int span) {
  if (radius < 0 || span <= radius) return std::nullopt;
  useOneBlasThread();
  const HalfSpaceRows rows = halfSpaceRows(radius, surround, span);
  SupernodalAnalysis analysis;
  // Minimum degree: the factor must not depend on what other threads are analysing.
  if (!analyseSymmetric(rows.pattern, analysis, SymmetricOrdering::kMinimumDegree)) {
    return std::nullopt;
  }
  SymmetricFactor factor;
  if (!factorSymmetric(analysis, rows.values, factor)) return std::nullopt;
  std::vector<std::complex<double>> phi = rows.rhs, correction;
  solveSymmetric(analysis, factor, phi);
  for (int step = 0; residual(rows, phi, correction) > kResidualTolerance; ++step) {
    if (step == kRefinements) return std::nullopt;
    solveSymmetric(analysis, factor, correction);
    for (std::size_t i = 0; i < phi.size(); ++i) phi[i] += correction[i];
  }
  const DiscCoupling disc = unitDiscCoupling(radius);
  double faceMean = 0.0;  // over the upper face; the lower one's is minus it
  for (int j = 0; j <= radius; ++j) {
    faceMean += disc.upperWeights[j] * phi[static_cast<std::size_t>(j) * span].real();
  }
  return disc.faceAirMass + 2.0 * faceMean / disc.upperArea;
}

// The kept factors, 0 until solved (a factor is always positive). Two threads that solve the
// same one at once store the same bits.
std::array<std::atomic<double>, kCachedRadii>& keptFactors(DiscSurround surround) {
  static std::array<std::atomic<double>, kCachedRadii> freeAir{};
  static std::array<std::atomic<double>, kCachedRadii> baffled{};
  return surround == DiscSurround::kFreeAir ? freeAir : baffled;
}

std::optional<double> extrapolated(int radius, DiscSurround surround) {
  const int near = nearSpanCells(radius);
  const std::optional<double> nearMass = solveOnSpan(radius, surround, near);
  const std::optional<double> farMass = solveOnSpan(radius, surround, 2 * near);
  if (!nearMass || !farMass) return std::nullopt;
  const double weight =
      surround == DiscSurround::kFreeAir ? kFreeAirSpanWeight : kBaffledSpanWeight;
  return (weight * *farMass - *nearMass) / (weight - 1.0);
}

}  // namespace

std::optional<DiscSurround> surroundOf(MovingMassConvention convention) {
  switch (convention) {
    case MovingMassConvention::kDatasheet:
      return DiscSurround::kFreeAir;
    case MovingMassConvention::kBaffled:
      return DiscSurround::kInfiniteBaffle;
    case MovingMassConvention::kBare:
      break;
  }
  return std::nullopt;
}

int nearSpanCells(int radiusCells) {
  // The disc's edge lies at R + 1/2 cells from the axis.
  return static_cast<int>(std::lround(kNearSpanRadii * (radiusCells + 0.5)));
}

std::optional<double> discAirMassFactorOnSpan(int radiusCells, DiscSurround surround,
                                              int spanCells) {
  try {
    return solveOnSpan(radiusCells, surround, spanCells);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<double> discAirMassFactor(int radiusCells, DiscSurround surround) {
  if (radiusCells < 0) return std::nullopt;
  const bool kept = radiusCells < kCachedRadii;
  if (kept) {
    const double known = keptFactors(surround)[radiusCells].load(std::memory_order_acquire);
    if (known > 0.0) return known;
  }
  std::optional<double> factor;
  try {
    factor = extrapolated(radiusCells, surround);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (factor && kept) keptFactors(surround)[radiusCells].store(*factor, std::memory_order_release);
  return factor;
}

std::optional<double> discAirMass(const ModelSettings& s, int radiusCells,
                                  MovingMassConvention convention) {
  const std::optional<DiscSurround> surround = surroundOf(convention);
  if (!surround) return 0.0;
  const std::optional<double> factor = discAirMassFactor(radiusCells, *surround);
  if (!factor) return std::nullopt;
  const double sd = s.sd;
  return *factor * static_cast<double>(s.airDensity) * sd * sd / static_cast<double>(s.cellSize);
}

}  // namespace zozava
