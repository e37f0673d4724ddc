// The series of sphere_cap_reference.h: Legendre polynomials by their three-term recurrence,
// spherical Bessel and Neumann functions from the standard library.
#include "references/sphere_cap_reference.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zozava {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr int kTermsPastKa = 8;  // at least this many terms past n = ka before stopping

// P_0 .. P_count-1 at x.
std::vector<double> legendre(int count, double x) {
  // p[1] is written whatever the count, so the vector holds at least two entries and may be longer
  // than asked.
  std::vector<double> p(static_cast<std::size_t>(std::max(count, 2)));
  p[0] = 1.0;
  p[1] = x;
  for (int n = 1; n + 1 < count; ++n) {
    p[n + 1] = ((2.0 * n + 1.0) * x * p[n] - n * p[n - 1]) / (n + 1.0);
  }
  return p;
}

Complex hankel(int n, double x) {
  return {std::sph_bessel(static_cast<unsigned>(n), x),
          std::sph_neumann(static_cast<unsigned>(n), x)};
}

// h_n'(x) = h_{n-1}(x) - (n + 1) h_n(x) / x, with h_{-1}' taken as h_0' = -h_1.
Complex hankelDerivative(int n, double x) {
  // Order 0 needs its own branch, since hankel(-1, x) would turn the order into a huge unsigned
  // number.
  if (n == 0) return -hankel(1, x);
  return hankel(n - 1, x) - (n + 1.0) / x * hankel(n, x);
}

// The series' velocity coefficients u_n and Hankel derivatives h_n'(ka), as many as it needs.
struct Series {
  // The three vectors are filled together, so index n is the order in each and their lengths
  // agree.
  std::vector<double> velocity;
  std::vector<Complex> derivative;
  std::vector<Complex> hankelAtSurface;
};

Series seriesOf(const SphereCap& cap, double frequency) {
  const double k = 2.0 * kPi * frequency / cap.soundSpeed, ka = k * cap.sphereRadius;
  const double c = std::cos(cap.halfAngle);
  // The coefficient u_n reads p[n + 1], so the last possible order, 399, needs P_400.
  const std::vector<double> p = legendre(kSeriesMaximumTerms + 2, c);
  Series s;
  double largest = 0.0;
  for (int n = 0; n < kSeriesMaximumTerms; ++n) {
    // Order 0 has no p[n - 1]. For a half angle of pi, c = -1 gives u_0 = u and the other
    // coefficients vanish.
    const double un =
        n == 0 ? cap.velocity * (1.0 - c) / 2.0 : cap.velocity * (p[n - 1] - p[n + 1]) / 2.0;
    const Complex d = hankelDerivative(n, ka);
    if (!std::isfinite(std::abs(d))) break;  // y_n has overflowed: every later term is zero
    s.velocity.push_back(un);
    s.derivative.push_back(d);
    s.hankelAtSurface.push_back(hankel(n, ka));
    const double size = std::abs(un / d);
    largest = std::max(largest, size);
    // A small term alone does not prove convergence: a half angle of pi/2 makes u_2 practically
    // zero though u_3 is not. Hence the stop also waits until n is well past ka.
    if (n > ka + kTermsPastKa && size <= kSeriesTolerance * largest) break;
  }
  return s;
}

}  // namespace

double sphereCapVolumeVelocity(const SphereCap& cap) {
  return 2.0 * kPi * cap.sphereRadius * cap.sphereRadius * (1.0 - std::cos(cap.halfAngle)) *
         cap.velocity;
}

std::complex<double> sphereCapFarField(const SphereCap& cap, double frequency, double theta,
                                       int* terms) {
  const Series s = seriesOf(cap, frequency);
  const double k = 2.0 * kPi * frequency / cap.soundSpeed;
  const std::vector<double> p = legendre(static_cast<int>(s.velocity.size()), std::cos(theta));
  Complex sum = 0.0;
  Complex turn = 1.0;  // (-i)^n
  for (std::size_t n = 0; n < s.velocity.size(); ++n) {
    sum += turn * s.velocity[n] * p[n] / s.derivative[n];
    // Multiplying by -i each round steps the factor through 1, -i, -1, i without a power function.
    turn *= Complex(0.0, -1.0);
  }
  if (terms) *terms = static_cast<int>(s.velocity.size());
  return cap.airDensity * cap.soundSpeed / k * sum;
}

double sphereCapFarFieldPower(const SphereCap& cap, double frequency) {
  const Series s = seriesOf(cap, frequency);
  const double rc = cap.airDensity * cap.soundSpeed, k = 2.0 * kPi * frequency / cap.soundSpeed;
  double sum = 0.0;
  for (std::size_t n = 0; n < s.velocity.size(); ++n) {
    // The Legendre polynomials are orthogonal, with the integral of P_n^2 over cos theta equal to
    // 2 / (2n + 1), so cross terms drop out and no integration over angle is needed. The factor
    // (-i)^n has magnitude 1 and is left out.
    sum += std::norm(rc / k * s.velocity[n] / s.derivative[n]) / (2.0 * n + 1.0);
  }
  return 2.0 * kPi / rc * sum;
}

double sphereCapSurfacePower(const SphereCap& cap, double frequency) {
  const Series s = seriesOf(cap, frequency);
  const double rc = cap.airDensity * cap.soundSpeed, a = cap.sphereRadius;
  double sum = 0.0;
  for (std::size_t n = 0; n < s.velocity.size(); ++n) {
    // This is the order's surface pressure over rho c u_n. Only its real part, in phase with the
    // velocity, carries power; by the Wronskian it equals 1 / ((ka)^2 |h_n'|^2), which makes this
    // sum agree with sphereCapFarFieldPower.
    const Complex ratio = Complex(0.0, 1.0) * s.hankelAtSurface[n] / s.derivative[n];
    sum += s.velocity[n] * s.velocity[n] * ratio.real() / (2.0 * n + 1.0);
  }
  return 2.0 * kPi * a * a * rc * sum;
}

}  // namespace zozava
