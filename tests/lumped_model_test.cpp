// The lumped closed-box reference: Bessel J1 and Struve H1 against independent values, the
// baffled piston's radiation limits, and the box volume as the grid holds it.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "geometry/simulation_grids.h"
#include "references/lumped_model.h"

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;

double struveByIntegral(double x) {
  // H1(x) = (2x/pi) integral_0^1 sqrt(1 - t^2) sin(x t) dt, Simpson on a fine grid.
  const int n = 20000;
  double sum = 0.0;
  for (int i = 0; i <= n; ++i) {
    const double t = static_cast<double>(i) / n;
    const double w = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
    sum += w * std::sqrt(1.0 - t * t) * std::sin(x * t);
  }
  return 2.0 * x / kPi * sum / (3.0 * n);
}

TEST(LumpedModelTest, BesselAndStruveAgainstIndependentValues) {
  for (double x : {0.05, 0.5, 1.0, 2.0, 3.7, 7.5, 12.0, 19.5, 20.5, 35.0, 80.0}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(besselJ1(x), std::cyl_bessel_j(1.0, x), 2e-8);
    // The integral's square-root end point limits it to about 1e-7.
    EXPECT_NEAR(struveH1(x), struveByIntegral(x), 3e-6);
  }
  EXPECT_EQ(besselJ1(0.0), 0.0);
  EXPECT_EQ(struveH1(0.0), 0.0);
}

TEST(LumpedModelTest, PistonRadiationLimits) {
  const double area = 0.032, rho = 1.26, c = 340.0;
  const double a = std::sqrt(area / kPi);
  // Low ka: R = rho c S (ka)^2 / 2, X = rho c S 8 ka / (3 pi) (mass 8 rho a^3 / 3).
  const double f = 5.0, k = 2.0 * kPi * f / c;
  const std::complex<double> low = pistonRadiationImpedance(area, f, rho, c);
  EXPECT_NEAR(low.real() / (rho * c * area * (k * a) * (k * a) / 2.0), 1.0, 1e-3);
  EXPECT_NEAR(low.imag() / (rho * c * area * 8.0 * k * a / (3.0 * kPi)), 1.0, 1e-3);
  // High ka: the resistance tends to rho c S.
  EXPECT_NEAR(pistonRadiationImpedance(area, 20000.0, rho, c).real() / (rho * c * area), 1.0, 2e-2);
}

TEST(LumpedModelTest, BoxVolumeIsTheCylinderTheGridHolds) {
  // Air cells j = 0 .. 6, k = 2 .. 5 inside walls: exactly pi (7 - 1/2)^2 4 h^3.
  MaterialMap map;
  map.radialCount = 12;
  map.axialCount = 10;
  map.cells.assign(120, kWall);
  for (int j = 0; j < 7; ++j) {
    for (int k = 2; k < 6; ++k) map.at(j, k) = kAir;
  }
  const double h = 0.02;
  EXPECT_NEAR(enclosedAirVolume(map, 0, 3, h), kPi * 6.5 * 6.5 * 4 * h * h * h, 1e-15);
  map.at(7, 3) = kAir;                               // a hole toward ...
  for (int j = 8; j < 12; ++j) map.at(j, 3) = kAir;  // ... the room's edge
  EXPECT_LT(enclosedAirVolume(map, 0, 3, h), 0.0);
  EXPECT_LT(enclosedAirVolume(map, 0, 0, h), 0.0);  // a wall cell is no box
}

}  // namespace
}  // namespace zozava
