// The power series near the origin, Miller's recurrence further out, Hankel's expansion far.
#include "references/complex_bessel.h"

#include <cmath>
#include <numbers>

namespace zozava {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr int kMostTerms = 200;
constexpr int kMillerMargin = 40;

Complex series(int n, Complex z) {
  const Complex q = -0.25 * z * z;
  Complex term = n == 0 ? Complex(1.0) : 0.5 * z;  // (z/2)^n / n!
  Complex sum = term;
  for (int k = 1; k < kMostTerms; ++k) {
    term *= q / (static_cast<double>(k) * (k + n));
    const Complex next = sum + term;
    if (next == sum) break;
    sum = next;
  }
  return sum;
}

// J0 and J1 by Miller's backward recurrence J_(n-1) = (2n / z) J_n - J_(n+1) from far above
// |z| (there J_n is the recurrence's minimal solution, so the start's error dies away),
// scaled by e^(-+iz) = J0 + 2 sum (-+i)^k J_k, the sign that keeps the sum's terms of one size
// with e^|Im z| and free of cancellation.
struct Pair {
  Complex j0, j1;
};
Pair miller(Complex z) {
  const int top = 2 * (static_cast<int>(std::abs(z)) / 2) + kMillerMargin;
  const Complex unit = z.imag() > 0.0 ? Complex(0.0, -1.0) : Complex(0.0, 1.0);
  Complex above = 0.0, here = 1e-30;  // f_(n+1), f_n at n = top
  Complex power = std::pow(unit, top);
  Complex norm = 2.0 * power * here;
  for (int n = top; n >= 1; --n) {
    const Complex below = (2.0 * n / z) * here - above;  // f_(n-1)
    above = here;
    here = below;
    power /= unit;
    norm += (n - 1 == 0 ? 1.0 : 2.0) * power * here;
    if (std::abs(here) > 1e250) {  // rescale all that is kept
      above *= 1e-250;
      here *= 1e-250;
      norm *= 1e-250;
    }
  }
  const Complex scale = std::exp(unit * z) / norm;  // here is f_0, above f_1
  return {here * scale, above * scale};
}

// Hankel's P_n and Q_n: a_k = (mu - 1)(mu - 9)...(mu - (2k - 1)^2) / (k! 8^k), mu = 4 n^2;
// P = sum (-1)^j a_2j / z^2j, Q = sum (-1)^j a_(2j+1) / z^(2j+1), cut before the terms grow.
struct Hankel {
  Complex p, q;
};
Hankel hankel(int n, Complex z) {
  const double mu = 4.0 * n * n;
  Hankel h{1.0, 0.0};
  Complex term = 1.0;  // a_k / z^k
  double last = 1.0;
  for (int k = 1; k < kMostTerms; ++k) {
    const double odd = 2.0 * k - 1.0;
    term *= (mu - odd * odd) / (8.0 * k) / z;
    const double size = std::abs(term);
    if (size == 0.0 || size > last) break;
    last = size;
    // k odd: Q gets (-1)^((k-1)/2) a_k / z^k; k even: P gets (-1)^(k/2) a_k / z^k.
    const double sign = ((k / 2) % 2 == 0) ? 1.0 : -1.0;
    if (k % 2 == 1) {
      h.q += sign * term;
    } else {
      h.p += sign * term;
    }
    if (size < 1e-17) break;
  }
  return h;
}

// The expansions hold for |arg z| < pi; J_n(-z) = (-1)^n J_n(z) brings z into Re z >= 0.
Complex asymptotic(int n, Complex z) {
  if (z.real() < 0.0) return (n == 0 ? 1.0 : -1.0) * asymptotic(n, -z);
  const Hankel h = hankel(n, z);
  const Complex chi = z - (0.5 * n + 0.25) * kPi;
  return std::sqrt(2.0 / (kPi * z)) * (h.p * std::cos(chi) - h.q * std::sin(chi));
}

}  // namespace

Complex complexTan(Complex x) {
  if (std::abs(x.imag()) > 20.0) {
    const Complex e = std::exp(Complex(0.0, 2.0) * (x.imag() > 0.0 ? x : -x));  // small
    const Complex t = Complex(0.0, 1.0) * (1.0 - e) / (1.0 + e);                // tan(x), Im x > 0
    return x.imag() > 0.0 ? t : -t;
  }
  return std::tan(x);
}

Complex complexBesselJ0(Complex z) {
  if (std::abs(z) < kBesselSeriesReach) return series(0, z);
  return std::abs(z) < kBesselRecurrenceReach ? miller(z).j0 : asymptotic(0, z);
}

Complex complexBesselJ1(Complex z) {
  if (std::abs(z) < kBesselSeriesReach) return series(1, z);
  return std::abs(z) < kBesselRecurrenceReach ? miller(z).j1 : asymptotic(1, z);
}

Complex complexBesselJ1OverJ0(Complex z) {
  if (std::abs(z) < kBesselSeriesReach) return series(1, z) / series(0, z);
  if (std::abs(z) < kBesselRecurrenceReach) {
    const Pair p = miller(z);
    return p.j1 / p.j0;
  }
  if (z.real() < 0.0) return -complexBesselJ1OverJ0(-z);  // J1 odd, J0 even
  // chi_1 = chi_0 - pi/2: cos chi_1 = sin chi_0, sin chi_1 = -cos chi_0, so with t = tan chi_0
  // J1 / J0 = (P1 t + Q1) / (P0 - Q0 t).
  const Hankel h0 = hankel(0, z), h1 = hankel(1, z);
  const Complex t = complexTan(z - 0.25 * kPi);
  return (h1.p * t + h1.q) / (h0.p - h0.q * t);
}

}  // namespace zozava
