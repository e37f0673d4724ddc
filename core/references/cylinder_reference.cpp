// The closed cylinder's modal sum. The zeros of J1 by Newton's method from McMahon's
// expansion; the Bessel functions are the library's (std::cyl_bessel_j is good to about 1e-13
// out to arguments of 1e5, where J0 and J1 are still 2e-3: far more than the sum needs). Each
// mode's axial factor cot(x L) / x is taken from k_n^2 directly, so that no branch of k_n is ever
// chosen.
#include "references/cylinder_reference.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/material_map.h"

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kNewtonSteps = 30;
constexpr int kPhaseScanPoints = 600;                      // log steps of the phase-zero search
constexpr double kSearchBelow = 0.25, kSearchAbove = 2.0;  // of the lumped estimate
constexpr double kPeakSpan = 0.25;                         // around the phase zero

// cot(x L) / x for x^2 = kn2 of either sign: cot(x L) / x above the cut-off, -coth(q L) / q
// below (x = -iq). Both stay accurate as kn2 goes to 0 (sin(x L) x ~ x^2 L), and at kn2 = 0,
// the cavity mode itself, the load is infinite.
double axialFactor(double kn2, double depth) {
  if (kn2 > 0.0) {
    const double x = std::sqrt(kn2);
    return std::cos(x * depth) / (std::sin(x * depth) * x);
  }
  const double q = std::sqrt(-kn2);
  return -1.0 / (std::tanh(q * depth) * q);
}

double imaginaryImpedance(const CylinderBox& b, double f) {
  return cylinderBoxResponse(b, f).impedance.imag();
}

}  // namespace

std::optional<CylinderGeometry> cylinderGeometryFromCells(int innerRadiusCells,
                                                          int innerHeightCells, int discCells,
                                                          double cellSize) {
  if (!(cellSize > 0.0) || innerHeightCells < 1 || discCells < 2 || discCells > innerRadiusCells) {
    return std::nullopt;
  }
  CylinderGeometry g;
  g.boxRadius = (innerRadiusCells - 0.5) * cellSize;
  g.depth = innerHeightCells * cellSize;
  g.discRadius = (discCells - 0.5) * cellSize;
  return g;
}

std::optional<CylinderGeometry> cylinderGeometryFromDrawing(const ClosedBoxDrawing& d,
                                                            double cellSize) {
  if (d.baffleThickness != 1 || d.wallThickness < 1) return std::nullopt;
  return cylinderGeometryFromCells(d.innerRadius, d.innerHeight, d.driverCells, cellSize);
}

std::optional<CylinderGeometry> cylinderGeometryFromMap(const MaterialMap& map, int driverRow,
                                                        double cellSize) {
  const int nr = map.radialCount, nz = map.axialCount;
  if (driverRow < 1 || driverRow + 1 >= nz || nr < 3) return std::nullopt;
  auto air = [&](int j, int k) { return map.at(j, k) == kAir; };
  int height = 0;  // air rows on the axis below the driver row
  while (driverRow - 1 - height >= 0 && air(0, driverRow - 1 - height)) ++height;
  int radius = 0;  // air cells from the axis in the row below the disc
  while (radius < nr && air(radius, driverRow - 1)) ++radius;
  const int bottom = driverRow - height;  // the lowest air row
  if (height == 0 || bottom < 1 || radius == 0 || radius >= nr) return std::nullopt;
  // Every cell of the cylinder air, every cell around it solid.
  for (int k = bottom; k < driverRow; ++k) {
    for (int j = 0; j < radius; ++j) {
      if (!air(j, k)) return std::nullopt;
    }
    if (air(radius, k)) return std::nullopt;
  }
  for (int j = 0; j < radius; ++j) {
    if (air(j, bottom - 1) || air(j, driverRow)) return std::nullopt;
  }
  // The disc: driven below over the box's air, and its front face open.
  const int discCells = drawnDriverRadius(map, driverRow) + 1;
  if (discCells > radius) return std::nullopt;
  for (int j = 0; j < discCells; ++j) {
    if (!air(j, driverRow + 1)) return std::nullopt;
  }
  return cylinderGeometryFromCells(radius, height, discCells, cellSize);
}

std::vector<double> besselJ1Zeros(int count) {
  std::vector<double> zeros;
  zeros.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int m = 1; m <= count; ++m) {
    // McMahon: j = beta - (mu - 1)/(8 beta) - 4 (mu - 1)(7 mu - 31)/(3 (8 beta)^3), mu = 4.
    const double beta = (m + 0.25) * kPi;
    double x = beta - 0.375 / beta + 0.0234375 / (beta * beta * beta);
    for (int i = 0; i < kNewtonSteps; ++i) {
      const double j1 = std::cyl_bessel_j(1.0, x);
      const double slope = std::cyl_bessel_j(0.0, x) - j1 / x;  // J1'
      const double step = j1 / slope;
      x -= step;
      if (std::abs(step) <= 1e-16 * x) break;
    }
    zeros.push_back(x);
  }
  return zeros;
}

int defaultRadialModeCount(const CylinderGeometry& g) {
  // The zeros of J1 lie near (m + 1/4) pi: enough of them that g_N a reaches the reach.
  const double needed = kDefaultModalReach * g.boxRadius / (kPi * g.discRadius) + 2.0;
  if (!(needed < kMaximumRadialModes)) return kMaximumRadialModes;
  return std::max(kMinimumRadialModes, static_cast<int>(std::ceil(needed)));
}

CylinderModes cylinderModes(const CylinderGeometry& g, int count) {
  if (count <= 0) count = defaultRadialModeCount(g);
  CylinderModes m;
  m.geometry = g;
  const double a = g.discRadius, b = g.boxRadius;
  m.wavenumbers.push_back(0.0);
  m.weights.push_back(kPi * a * a * a * a / (b * b));  // A^2 / S
  for (double zero : besselJ1Zeros(count - 1)) {
    const double gamma = zero / b;
    const double j1 = std::cyl_bessel_j(1.0, gamma * a);
    const double j0 = std::cyl_bessel_j(0.0, zero);
    m.wavenumbers.push_back(gamma);
    m.weights.push_back(4.0 * kPi * a * a * j1 * j1 / (gamma * gamma * b * b * j0 * j0));
  }
  return m;
}

std::complex<double> cylinderRearLoad(const CylinderModes& m, double f, double rho, double c) {
  const double k = 2.0 * kPi * f / c;
  const double depth = m.geometry.depth;
  // The evanescent terms are the many small ones: added from the last, smallest, up.
  double sum = 0.0;
  for (std::size_t n = m.weights.size(); n-- > 0;) {
    const double gamma = m.wavenumbers[n];
    sum += m.weights[n] * axialFactor(k * k - gamma * gamma, depth);
  }
  return {0.0, -rho * c * k * sum};
}

CylinderBox cylinderBoxFromSettings(const ModelSettings& s, const CylinderGeometry& g,
                                    int radialModes) {
  CylinderBox b;
  b.lumped = closedBoxFromSettings(s, kPi * g.boxRadius * g.boxRadius * g.depth);
  b.modes = cylinderModes(g, radialModes);
  return b;
}

std::optional<CylinderBox> cylinderBoxForDrawing(const ModelSettings& s, const ClosedBoxDrawing& d,
                                                 int radialModes) {
  const std::optional<CylinderGeometry> g = cylinderGeometryFromDrawing(d, s.cellSize);
  if (!g) return std::nullopt;
  return cylinderBoxFromSettings(s, *g, radialModes);
}

CylinderResponse cylinderBoxResponse(const CylinderBox& b, double f) {
  const ClosedBox& d = b.lumped;
  const double a = b.modes.geometry.discRadius;
  const double area = kPi * a * a;
  const double scale = (d.sd / area) * (d.sd / area);
  const std::complex<double> jw(0.0, 2.0 * kPi * f);
  CylinderResponse r;
  r.frequency = f;
  r.frontLoad = scale * pistonRadiationImpedance(area, f, d.airDensity, d.soundSpeed);
  r.rearLoad = scale * cylinderRearLoad(b.modes, f, d.airDensity, d.soundSpeed);
  r.mechanicalImpedance = d.rms + jw * d.mms + 1.0 / (jw * d.cms) + r.frontLoad + r.rearLoad;
  r.impedance = d.re + d.bl * d.bl / r.mechanicalImpedance;
  const double loop = d.re + d.sourceResistance;
  r.velocity = (d.bl * d.sourceRmsVoltage / loop) / (r.mechanicalImpedance + d.bl * d.bl / loop);
  return r;
}

std::optional<double> cylinderBoxPhaseZero(const CylinderBox& b, double lo, double hi) {
  if (!(lo > 0.0) || !(hi > lo)) return std::nullopt;
  const double ratio = std::pow(hi / lo, 1.0 / kPhaseScanPoints);
  double below = lo, before = imaginaryImpedance(b, lo);
  for (int i = 1; i <= kPhaseScanPoints; ++i) {
    const double above = i == kPhaseScanPoints ? hi : lo * std::pow(ratio, i);
    const double now = imaginaryImpedance(b, above);
    if (before > 0.0 && now <= 0.0) {
      double x0 = below, x1 = above;
      for (int step = 0; step < 200 && x1 - x0 > 1e-14 * x1; ++step) {
        const double mid = 0.5 * (x0 + x1);
        (imaginaryImpedance(b, mid) > 0.0 ? x0 : x1) = mid;
      }
      return 0.5 * (x0 + x1);
    }
    below = above;
    before = now;
  }
  return std::nullopt;
}

std::optional<CylinderResonance> cylinderBoxResonance(const CylinderBox& b) {
  const ClosedBox& d = b.lumped;
  CylinderResonance r;
  const double stiffness =
      1.0 / d.cms + d.airDensity * d.soundSpeed * d.soundSpeed * d.sd * d.sd / d.boxVolume;
  r.lumpedEstimate = std::sqrt(stiffness / d.mms) / (2.0 * kPi);
  const std::optional<double> zero =
      cylinderBoxPhaseZero(b, kSearchBelow * r.lumpedEstimate, kSearchAbove * r.lumpedEstimate);
  if (!zero) return std::nullopt;
  r.phaseZero = *zero;
  // The |Z| peak on the span around the phase zero.
  const SpanMaximum peak =
      goldenSectionMaximum([&](double f) { return std::abs(cylinderBoxResponse(b, f).impedance); },
                           r.phaseZero * (1.0 - kPeakSpan), r.phaseZero * (1.0 + kPeakSpan), 1e-12);
  r.peakFrequency = peak.at;
  r.peakMagnitude = peak.value;
  return r;
}

}  // namespace zozava
