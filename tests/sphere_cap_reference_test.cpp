// The rigid sphere's cap series against what can be worked out by hand: the pulsating sphere
// (the cap the whole sphere), the monopole of the cap's volume velocity at small ka, a point
// source on a large sphere (a baffle: twice the free monopole on axis), the power through the
// sphere against the far-field power, and the series converged.
#include "references/sphere_cap_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;

SphereCap capOf(double halfAngle) {
  SphereCap c;
  c.sphereRadius = 0.3;
  c.halfAngle = halfAngle;
  c.velocity = 0.01;
  return c;
}
double frequencyOf(const SphereCap& c, double ka) {
  return ka * c.soundSpeed / (2.0 * kPi * c.sphereRadius);
}
// The free monopole of the cap's volume velocity Q: rho w Q / (4 pi) at 1 m.
double monopoleOf(const SphereCap& c, double f) {
  return c.airDensity * 2.0 * kPi * f * sphereCapVolumeVelocity(c) / (4.0 * kPi);
}

TEST(SphereCapReferenceTest, WholeSpherePulsatesExactly) {
  // u on all of it: |F| = rho c k a^2 u / sqrt(1 + (ka)^2) at every angle.
  const SphereCap c = capOf(kPi);
  for (double ka : {0.1, 0.5, 2.0, 5.0, 12.0}) {
    const double f = frequencyOf(c, ka), k = ka / c.sphereRadius;
    const double exact = c.airDensity * c.soundSpeed * k * c.sphereRadius * c.sphereRadius *
                         c.velocity / std::sqrt(1.0 + ka * ka);
    for (double theta : {0.0, 1.0, 2.0, kPi}) {
      EXPECT_NEAR(std::abs(sphereCapFarField(c, f, theta)) / exact, 1.0, 1e-10) << ka;
    }
  }
}

TEST(SphereCapReferenceTest, SmallSphereIsTheMonopoleOfTheCapsVolumeVelocity) {
  // ka = 0.01: every cap radiates as a point source of its volume velocity, in every
  // direction (the dipole term is ka smaller).
  for (double alpha : {0.05, 0.5, 1.5, 2.8}) {
    const SphereCap c = capOf(alpha);
    const double f = frequencyOf(c, 0.01);
    for (double theta : {0.0, 0.7, 1.6, kPi}) {
      EXPECT_NEAR(std::abs(sphereCapFarField(c, f, theta)) / monopoleOf(c, f), 1.0, 0.02 * 0.01)
          << alpha << " " << theta;
    }
  }
}

TEST(SphereCapReferenceTest, SmallCapOnALargeSphereIsABaffledPointSource) {
  // A cap much smaller than the wavelength on a sphere much larger: on axis the sphere is a
  // baffle, twice the free monopole (+6.02 dB); at ka -> 0 the same cap is the free monopole.
  const SphereCap c = capOf(0.002);
  EXPECT_NEAR(20.0 * std::log10(std::abs(sphereCapFarField(c, frequencyOf(c, 40.0), 0.0)) /
                                monopoleOf(c, frequencyOf(c, 40.0))),
              20.0 * std::log10(2.0), 0.05);
  EXPECT_NEAR(std::abs(sphereCapFarField(c, frequencyOf(c, 0.01), 0.0)) /
                  monopoleOf(c, frequencyOf(c, 0.01)),
              1.0, 1e-3);
}

TEST(SphereCapReferenceTest, PowerThroughTheSphereIsTheFarFieldPowerAndTheSeriesConverged) {
  // 1/2 Re(p u*) over the sphere uses h_n, the far field only h_n': they agree only when both
  // are right (their Wronskian). The series stops past ka once its terms are negligible: a
  // cap of a few degrees, whose own coefficients fall slowly, still needs only some ka + 10.
  for (double alpha : {0.05, 0.32, 1.2}) {
    const SphereCap c = capOf(alpha);
    for (double ka : {0.3, 1.0, 3.0, 5.0}) {
      const double f = frequencyOf(c, ka);
      EXPECT_NEAR(sphereCapSurfacePower(c, f) / sphereCapFarFieldPower(c, f), 1.0, 1e-9);
      int terms = 0;
      sphereCapFarField(c, f, 0.3, &terms);
      EXPECT_GT(terms, ka + 8);
      EXPECT_LT(terms, ka + 40);
    }
  }
}

}  // namespace
}  // namespace zozava
