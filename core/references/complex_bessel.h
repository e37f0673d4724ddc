// Bessel functions J0 and J1 of a complex argument, for the references with boundary layers
// (the narrow tube's viscous and thermal functions); libstdc++'s std::cyl_bessel_j takes real
// arguments only, and no Debian library that has them is part of the build.
//
// For |z| < kBesselSeriesReach the power series J_n(z) = sum_k (-1)^k (z/2)^(2k+n) /
// (k! (k+n)!), summed until a term no longer changes the sum; its terms grow to about e^|z|
// while J_n is about e^|Im z| / sqrt|z|, so it loses at most e^10 of its 1e-16 (2e-12). Up to
// kBesselRecurrenceReach Miller's backward recurrence from order |z| + 40, scaled by
// e^(-+iz) = J0 + 2 sum (-+i)^k J_k (the sign whose terms keep one size, with no
// cancellation), good to about 1e-14.
// Beyond it Hankel's asymptotic expansion (Abramowitz and Stegun 9.2.5-9.2.10),
//   J_n(z) = sqrt(2 / (pi z)) (P_n(z) cos chi - Q_n(z) sin chi),   chi = z - n pi / 2 - pi / 4,
// |arg z| < pi, its series in 1 / z cut at its smallest term, which at |z| >= 25 is below
// e^(-2 |z|) of the sum. The ratio J1 / J0 is formed from the same expansion with tan chi, so
// it stays finite where J0 and J1 themselves overflow (|Im z| > 700).
#pragma once

#include <complex>

namespace zozava {

inline constexpr double kBesselSeriesReach = 10.0;
inline constexpr double kBesselRecurrenceReach = 25.0;

std::complex<double> complexBesselJ0(std::complex<double> z);
std::complex<double> complexBesselJ1(std::complex<double> z);
// J1(z) / J0(z), finite for any z off J0's zeros.
std::complex<double> complexBesselJ1OverJ0(std::complex<double> z);

// tan z that stays finite where sin and cos overflow (|Im z| > 700): beyond |Im z| = 20 from
// e^(2iz) or e^(-2iz), whichever is small; it tends to +-i.
std::complex<double> complexTan(std::complex<double> z);

}  // namespace zozava
