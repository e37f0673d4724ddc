// The exact far field of a rigid sphere driven by a cap at its pole: the series in Legendre
// polynomials and spherical Hankel functions that the far-field stage's sphere case is judged
// against. Used by the far-field validation cases and their tests.
//
// What it assumes: a rigid sphere of radius a in free field (no floor, no room); on the cap
// 0 <= theta < alpha about the +z pole the surface moves radially at one uniform velocity u
// (the cap is curved, part of the sphere), elsewhere it is rigid. Time goes as e^{-iwt} here
// (the solvers' e^{iwt} conjugates F; the cases compare magnitudes, where it does not show). With
// the radial velocity expanded as u(theta) = sum_n u_n P_n(cos theta),
//
//   u_n = (2n + 1)/2 u int_{cos alpha}^1 P_n(x) dx
//       = u (P_{n-1}(cos alpha) - P_{n+1}(cos alpha)) / 2,     u_0 = u (1 - cos alpha) / 2,
//
// and the outgoing field p = sum_n A_n h_n(kr) P_n(cos theta) matched to it at r = a through
// Euler's equation (A_n = i rho c u_n / h_n'(ka)), the far field r e^{-ikr} p is
//
//   F(theta) = (rho c / k) sum_n (-i)^n u_n P_n(cos theta) / h_n'(ka),
//
// h_n = j_n + i y_n, h_n' = h_{n-1} - (n + 1) h_n / x. The terms fall off faster than
// geometrically once n exceeds ka; the sum runs until they are negligible (kSeriesTolerance
// of the largest) past n = ka.
#pragma once

#include <complex>

namespace zozava {

inline constexpr double kSeriesTolerance = 1e-14;
inline constexpr int kSeriesMaximumTerms = 400;

struct SphereCap {
  double sphereRadius = 0.0;  // a, m
  double halfAngle = 0.0;     // alpha, radians (pi: the whole sphere pulsates)
  double velocity = 1.0;      // u, m/s (peak) on the cap
  double airDensity = 1.2;
  double soundSpeed = 343.0;
};

// The cap's volume velocity 2 pi a^2 (1 - cos alpha) u, m^3/s.
double sphereCapVolumeVelocity(const SphereCap& cap);

// F at angle theta from the pole (radians): Pa at 1 m for the cap's velocity (peak m/s);
// `terms` (if given) receives how many terms the series took.
std::complex<double> sphereCapFarField(const SphereCap& cap, double frequency, double theta,
                                       int* terms = nullptr);

// The radiated power (W) from the series: (2 pi / (rho c)) sum |c_n|^2 / (2n + 1) with c_n the
// far-field coefficients; and the same as 1/2 Re of the pressure on the sphere times the
// velocity over it (a check of the Hankel functions through their Wronskian).
double sphereCapFarFieldPower(const SphereCap& cap, double frequency);
double sphereCapSurfacePower(const SphereCap& cap, double frequency);

}  // namespace zozava
