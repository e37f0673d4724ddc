// The lumped closed box. J1 and H1 by their power series up to x = 20 (where the series
// still keeps nine digits) and by the leading Hankel expansions beyond.
#include "references/lumped_model.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;
// At x = 20 the largest term of the J1 series is about 7.6e6 (m = 9) while the sum stays below 1,
// so a double keeps only about nine digits. Raising the limit loses more to this cancellation.
constexpr double kSeriesLimit = 20.0;
// The root of g^2 = 1 - g. Only this ratio lets goldenSectionMaximum carry one inner point over to
// the shrunken bracket.
constexpr double kGolden = 0.6180339887498949;

// The Hankel expansions of J1 and Y1 (mu = 4 nu^2 = 4) to the fifth power of 1 / (8x); beyond
// x = 20 the next term is below 1e-8.
void hankelOrderOne(double x, double& j1, double& y1) {
  const double mu = 4.0;
  const double e = 8.0 * x;
  // With mu = 4 these are a2 = -15, a3 = 315 and a4 = -14175. Even products go into p and odd ones
  // into q, over 2!, 3!, 4! and 5!.
  const double a2 = (mu - 1) * (mu - 9), a3 = a2 * (mu - 25), a4 = a3 * (mu - 49);
  const double a5 = a4 * (mu - 81);
  const double p = 1.0 - a2 / (2.0 * e * e) + a4 / (24.0 * e * e * e * e);
  const double q = (mu - 1) / e - a3 / (6.0 * e * e * e) + a5 / (120.0 * e * e * e * e * e);
  const double chi = x - 0.75 * kPi;
  const double a = std::sqrt(2.0 / (kPi * x));
  j1 = a * (p * std::cos(chi) - q * std::sin(chi));
  y1 = a * (p * std::sin(chi) + q * std::cos(chi));
}

}  // namespace

double besselJ1(double x) {
  // J1 is odd, so the sign comes out here and the branches below see only x >= 0.
  if (x < 0) return -besselJ1(-x);
  if (x > kSeriesLimit) {
    double j1, y1;
    hankelOrderOne(x, j1, y1);
    return j1;
  }
  const double q = -0.25 * x * x;
  double term = 0.5 * x;  // m = 0: (x/2) / (0! 1!)
  double sum = term;
  for (int m = 0; m < 80; ++m) {
    // The ratio of successive terms saves computing factorials: at x = 2, q = -1 and the terms run
    // 1, -1/2, 1/12.
    term *= q / ((m + 1.0) * (m + 2.0));
    sum += term;
    // The test is relative to the sum. At x = 0 both sides are zero, so it never fires and the
    // loop ends at its bound with 0.
    if (std::abs(term) < 1e-17 * std::abs(sum)) break;
  }
  return sum;
}

double struveH1(double x) {
  if (x < 0) return struveH1(-x);  // H1 is even
  if (x > kSeriesLimit) {
    double j1, y1;
    hankelOrderOne(x, j1, y1);
    // For large x, H1 is Y1 plus this algebraic tail, so it settles about 2 / pi rather than about
    // zero; j1 is not needed.
    return y1 + 2.0 / kPi * (1.0 + 1.0 / (x * x) - 3.0 / (x * x * x * x));
  }
  const double q = -0.25 * x * x;
  // m = 0: (x/2)^2 / (Gamma(3/2) Gamma(5/2)) = (x/2)^2 / (3 pi / 8).
  double term = 0.25 * x * x / (3.0 * kPi / 8.0);
  double sum = term;
  for (int m = 0; m < 80; ++m) {
    term *= q / ((m + 1.5) * (m + 2.5));
    sum += term;
    if (std::abs(term) < 1e-17 * std::abs(sum)) break;
  }
  return sum;
}

std::complex<double> pistonRadiationImpedance(double area, double frequency, double rho, double c) {
  const double a = std::sqrt(area / kPi);
  const double x = 2.0 * (2.0 * kPi * frequency / c) * a;
  // At 0 Hz the quotients below would be 0/0; their limits, J1(x)/x = 1/2 and H1(x)/x = 0, give
  // zero impedance.
  if (x == 0.0) return {0.0, 0.0};
  const double resistance = 1.0 - 2.0 * besselJ1(x) / x;
  const double reactance = 2.0 * struveH1(x) / x;
  return rho * c * area * std::complex<double>(resistance, reactance);
}

ClosedBox closedBoxFromSettings(const ModelSettings& s, double boxVolume) {
  ClosedBox b;
  b.mms = s.mms;
  b.cms = s.cms;
  b.rms = s.rms;
  b.bl = s.bl;
  b.sd = s.sd;
  b.re = s.re;
  b.sourceResistance = s.sourceResistance;
  b.sourceRmsVoltage = s.sourceRmsVoltage;
  b.airDensity = s.airDensity;
  b.soundSpeed = s.soundSpeed;
  b.boxVolume = boxVolume;
  return b;
}

std::complex<double> closedBoxMechanicalImpedance(const ClosedBox& b, double f) {
  const double w = 2.0 * kPi * f;
  const std::complex<double> jw(0.0, w);
  // The enclosed air acts as a spring beside the suspension: 1.2 kg/m^3, 343 m/s, Sd = 0.01 m^2
  // and Vb = 0.01 m^3 add about 1412 N/m. Both cms and boxVolume must be nonzero.
  const double stiffness =
      1.0 / b.cms + b.airDensity * b.soundSpeed * b.soundSpeed * b.sd * b.sd / b.boxVolume;
  return b.rms + jw * b.mms + stiffness / jw +
         pistonRadiationImpedance(b.sd, f, b.airDensity, b.soundSpeed);
}

std::complex<double> closedBoxImpedance(const ClosedBox& b, double f) {
  return b.re + b.bl * b.bl / closedBoxMechanicalImpedance(b, f);
}

std::complex<double> closedBoxVelocity(const ClosedBox& b, double f) {
  const double loop = b.re + b.sourceResistance;
  // This is the force with the coil held still; the back-EMF enters below as the damping BL^2 /
  // loop, which includes the source's resistance.
  const std::complex<double> force = b.bl * b.sourceRmsVoltage / loop;
  return force / (closedBoxMechanicalImpedance(b, f) + b.bl * b.bl / loop);
}

double closedBoxFarFieldLevel(const ClosedBox& b, double f, double sourceHeight, double micRadius,
                              double micHeight) {
  const double w = 2.0 * kPi * f;
  const double k = w / b.soundSpeed;
  const std::complex<double> q = b.sd * closedBoxVelocity(b, f);
  const double r1 = std::hypot(micRadius, micHeight - sourceHeight);
  // The floor is replaced by an image source at -sourceHeight. With the source at 1 m and the
  // microphone at radius 4 m, height 4 m, r1 = 5 m and r2 = 6.4 m.
  const double r2 = std::hypot(micRadius, micHeight + sourceHeight);
  const std::complex<double> j(0.0, 1.0);
  const std::complex<double> spread = std::exp(-j * k * r1) / r1 + std::exp(-j * k * r2) / r2;
  const std::complex<double> p = j * w * b.airDensity * q / (4.0 * kPi) * spread;
  return 20.0 * std::log10(std::abs(p) / 20e-6);
}

SpanMaximum goldenSectionMaximum(const std::function<double(double)>& f, double lo, double hi,
                                 double relativeWidth) {
  double a = lo, d = hi;
  double x1 = d - kGolden * (d - a), x2 = a + kGolden * (d - a);
  double f1 = f(x1), f2 = f(x2);
  // Each step keeps 0.618 of the bracket, so 10 to 100 with a peak near 50 takes about 45 steps at
  // 1e-9; the count of 200 bounds the loop otherwise.
  for (int i = 0; i < 200 && d - a > relativeWidth * d; ++i) {
    if (f1 < f2) {
      // The maximum cannot lie left of x1. From [0, 1] the bracket becomes [0.382, 1], the old x2
      // = 0.618 serves as x1, and only x2 = 0.764 needs a new evaluation.
      a = x1;
      x1 = x2;
      f1 = f2;
      x2 = a + kGolden * (d - a);
      f2 = f(x2);
    } else {
      d = x2;
      x2 = x1;
      f2 = f1;
      x1 = d - kGolden * (d - a);
      f1 = f(x1);
    }
  }
  const double middle = 0.5 * (a + d);
  return {middle, f(middle)};
}

ImpedancePeak closedBoxPeak(const ClosedBox& b, double lo, double hi) {
  // The search needs a single maximum of |Z| between lo and hi.
  const SpanMaximum m = goldenSectionMaximum(
      [&](double f) { return std::abs(closedBoxImpedance(b, f)); }, lo, hi, 1e-9);
  return {m.at, m.value};
}

double enclosedAirVolume(const MaterialMap& map, int startRadial, int startAxial, double cellSize) {
  const int nr = map.radialCount, nz = map.axialCount;
  if (startRadial < 0 || startRadial >= nr || startAxial < 0 || startAxial >= nz ||
      map.at(startRadial, startAxial) != kAir) {
    return -1.0;
  }
  std::vector<std::uint8_t> seen(map.cells.size(), 0);
  std::vector<std::pair<int, int>> stack{{startRadial, startAxial}};
  // Cells are marked when pushed, not when popped, so a cell reached from several neighbours is
  // counted once.
  seen[static_cast<std::size_t>(startRadial) * nz + startAxial] = 1;
  double units = 0.0;  // volume in h^3
  while (!stack.empty()) {
    const auto [j, k] = stack.back();
    stack.pop_back();
    // Returning here also keeps the neighbours in range: beyond this line only j - 1 can leave the
    // grid, at the axis.
    if (j == nr - 1 || k == 0 || k == nz - 1) return -1.0;  // open to the room's edge
    // Cell j spans radii j - 1/2 to j + 1/2 in units of h. Cells 0 and 1 give pi/4 + 2 pi = 2.25
    // pi, the disc of radius 1.5.
    units += j == 0 ? kPi / 4.0 : 2.0 * kPi * j;
    const std::pair<int, int> around[] = {{j + 1, k}, {j - 1, k}, {j, k + 1}, {j, k - 1}};
    for (const auto& [a, c] : around) {
      if (a < 0) continue;
      const std::size_t i = static_cast<std::size_t>(a) * nz + c;
      if (seen[i] || map.at(a, c) != kAir) continue;
      seen[i] = 1;
      stack.push_back({a, c});
    }
  }
  return units * cellSize * cellSize * cellSize;
}

}  // namespace zozava
