// The complex Bessel functions and the lossy tube against independent facts: Bessel's integral
// and the library's real-argument and modified functions; Kirchhoff's wide-tube attenuation
// and Poiseuille's narrow-tube flow; the closed tube's modes against the small-damping estimate
// of their Q; the lossless tube and vented box against the lossless formulas and references;
// and the materials' rigid-frame model of straight circular pores against the exact tube.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "materials/porous_material.h"
#include "references/complex_bessel.h"
#include "references/duct_references.h"
#include "references/lossy_tube_reference.h"
#include "settings/model_settings.h"

namespace zozava {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
const TubeAir kAir{1.204, 343.2};

// Bessel's integral J_n(z) = (1 / 2 pi) int_0^2pi cos(n t - z sin t) dt, valid for every complex
// z; the trapezoidal rule over a whole period converges geometrically.
Complex besselIntegral(int n, Complex z) {
  constexpr int kPoints = 4096;
  Complex sum = 0.0;
  for (int i = 0; i < kPoints; ++i) {
    const double t = 2.0 * kPi * i / kPoints;
    sum += std::cos(static_cast<double>(n) * t - z * std::sin(t));
  }
  return sum / static_cast<double>(kPoints);
}

double relativeError(Complex got, Complex expected) {
  return std::abs(got - expected) / std::abs(expected);
}

double viscousDepth(double f) {
  return std::sqrt(2.0 * kAir.viscosity / (kAir.density * 2.0 * kPi * f));
}

TEST(ComplexBesselTest, RealAndImaginaryArgumentsAgreeWithTheLibrary) {
  // Real x: std::cyl_bessel_j; z = i x: J0 = I0(x), J1 = i I1(x) (std::cyl_bessel_i). Each on
  // both sides of the switch from the series to Hankel's expansion at |z| = 25.
  for (double x : {0.3, 4.7, 13.0, 24.9, 25.1, 40.0, 100.0}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(complexBesselJ0(x).real(), std::cyl_bessel_j(0.0, x), 1e-13);
    EXPECT_NEAR(complexBesselJ1(x).real(), std::cyl_bessel_j(1.0, x), 1e-13);
    EXPECT_NEAR(complexBesselJ0(x).imag(), 0.0, 1e-13);
  }
  for (double x : {0.5, 8.0, 20.0, 24.9, 26.0, 60.0}) {
    SCOPED_TRACE(x);
    const Complex z(0.0, x);
    EXPECT_LT(relativeError(complexBesselJ0(z), std::cyl_bessel_i(0.0, x)), 1e-12);
    EXPECT_LT(relativeError(complexBesselJ1(z), Complex(0.0, std::cyl_bessel_i(1.0, x))), 1e-12);
  }
}

TEST(ComplexBesselTest, BoundaryLayerDiagonalAgreesWithBesselsIntegral) {
  // z = (1 - i) s is kv R of a tube of radius s delta_v, through both switches (|z| = 10 and
  // 25); then a few other directions.
  for (const Complex z :
       {Complex(0.5, -0.5), Complex(3.0, -3.0), Complex(7.2, -7.2), Complex(10.0, -10.0),
        Complex(17.6, -17.6), Complex(17.8, -17.8), Complex(30.0, -30.0), Complex(-12.0, 21.0),
        Complex(40.0, 5.0), Complex(2.0, 28.0)}) {
    SCOPED_TRACE(z);
    const Complex j0 = besselIntegral(0, z), j1 = besselIntegral(1, z);
    EXPECT_LT(relativeError(complexBesselJ0(z), j0), 1e-10);
    EXPECT_LT(relativeError(complexBesselJ1(z), j1), 1e-10);
    EXPECT_LT(relativeError(complexBesselJ1OverJ0(z), j1 / j0), 1e-10);
  }
}

TEST(ComplexBesselTest, DerivativeOfJ0IsMinusJ1AndTheRatioStaysFiniteFarOut) {
  // J0' = -J1 by a central difference (error h^2 J''' / 6); far down the diagonal, where J0 and
  // J1 overflow, J1 / J0 = -i + 1 / (2z) + O(1 / z^2) from the expansions' first terms.
  const double h = 1e-5;
  for (const Complex z : {Complex(1.0, -1.0), Complex(20.0, -20.0), Complex(30.0, 3.0)}) {
    const Complex slope = (complexBesselJ0(z + h) - complexBesselJ0(z - h)) / (2.0 * h);
    EXPECT_LT(relativeError(slope, -complexBesselJ1(z)), 1e-8) << z;
  }
  const Complex far(800.0, -800.0);
  const Complex ratio = complexBesselJ1OverJ0(far);
  EXPECT_LT(std::abs(ratio - (Complex(0.0, -1.0) + 1.0 / (2.0 * far))), 1e-6);
}

TEST(LossyTubeTest, WideTubeDecaysAtKirchhoffsRate) {
  // R >> delta: alpha = (1 / (R c)) sqrt(w nu / 2)(1 + (gamma - 1) / sqrt(Pr)); the next order
  // is delta / R of it (here 1e-3 to 4e-3), and the phase speed falls by the same order.
  struct Case {
    double radius, frequency;
  };
  for (const Case c : {Case{0.02, 1000.0}, Case{0.05, 300.0}, Case{0.01, 3000.0}}) {
    SCOPED_TRACE(c.frequency);
    const double w = 2.0 * kPi * c.frequency;
    const Complex k = tubeWavenumber(narrowTubeFluid(kAir, c.radius, w), w);
    const double nu = kAir.viscosity / kAir.density;
    const double alpha = std::sqrt(w * nu / 2.0) / (c.radius * kAir.soundSpeed) *
                         (1.0 + (kAir.gamma - 1.0) / std::sqrt(kAir.prandtl));
    EXPECT_NEAR(-k.imag(), alpha, 0.01 * alpha);
    EXPECT_NEAR(k.real() - w / kAir.soundSpeed, alpha, 0.01 * alpha);  // same first order
  }
}

TEST(LossyTubeTest, NarrowTubeIsPoiseuillesFlowAtTheIsothermalModulus) {
  // R << delta: iw rho_t -> 8 eta / R^2, Re rho_t -> 4 rho0 / 3, K_t -> P0 = rho0 c^2 / gamma;
  // the corrections are of order (R / delta)^2, here 2e-4.
  const double radius = 1e-5, f = 10.0;
  ASSERT_LT(radius / viscousDepth(f), 0.015);
  const double w = 2.0 * kPi * f;
  const TubeFluid fluid = narrowTubeFluid(kAir, radius, w);
  const double poiseuille = 8.0 * kAir.viscosity / (radius * radius);
  EXPECT_LT(relativeError(Complex(0.0, w) * fluid.density, poiseuille), 1e-3);
  EXPECT_NEAR(fluid.density.real(), 4.0 * kAir.density / 3.0, 1e-3 * kAir.density);
  const double p0 = kAir.density * kAir.soundSpeed * kAir.soundSpeed / kAir.gamma;
  EXPECT_LT(relativeError(fluid.modulus, p0), 1e-3);
}

TEST(LossyTubeTest, RigidFrameModelOfStraightPoresFollowsTheExactTube) {
  // Straight circular pores of radius R are a rigid frame with phi = 1, alpha = 1,
  // sigma = 8 eta / R^2 and Lambda = Lambda' = R (Johnson, Koplik and Dashen built their
  // function on this case, Johnson's shape factor M = 1): exact in both limits (0.2 %), in
  // between its density within 5.1 % (the worst near R / delta_v = 2.6) and its modulus within
  // 1.3 %, over ten octaves on both sides.
  const double radius = 2e-4;
  PorousMaterial pores;
  pores.model = PorousModel::kRigidFrame;
  pores.porosity = 1.0;
  pores.tortuosity = 1.0;
  pores.flowResistivity = 8.0 * kAir.viscosity / (radius * radius);
  pores.viscousLength = radius;
  pores.thermalLength = radius;
  const Air air{kAir.density, kAir.soundSpeed};
  for (double f = 0.01; f < 4e6; f *= 1.1) {
    SCOPED_TRACE(f);
    const TubeFluid exact = narrowTubeFluid(kAir, radius, 2.0 * kPi * f);
    const EquivalentFluid model = rigidFramePoreFluid(pores, air, f);
    const bool limit = f < 0.02 || f > 2e6;
    EXPECT_LT(relativeError(model.density, exact.density), limit ? 2e-3 : 0.052);
    EXPECT_LT(relativeError(model.bulkModulus, exact.modulus), limit ? 2e-3 : 0.014);
  }
}

TEST(LossyTubeTest, ClosedTubeModesHaveTheSmallDampingQ) {
  // 1 / Q = (delta_v + (gamma - 1) delta_t) / R + 2 (gamma - 1) delta_t / L and f = f_m (1 -
  // (delta_v + (gamma - 1) delta_t) / (2R) - (gamma - 1) delta_t / L), at the mode's own
  // frequency; the estimate leaves out terms of order delta / R of its own (here < 4e-3). The
  // ends' share, with and without their walls, is held on its own.
  struct Case {
    double radius, length;
    int mode;
  };
  for (const Case c :
       {Case{0.02, 0.5, 1}, Case{0.02, 0.5, 3}, Case{0.005, 0.2, 1}, Case{0.04, 1.2, 2}}) {
    SCOPED_TRACE(c.mode);
    ClosedLossyTube tube{kAir, c.radius, c.length, true};
    const std::optional<TubeMode> mode = closedTubeMode(tube, c.mode);
    ASSERT_TRUE(mode);
    const double f0 = c.mode * kAir.soundSpeed / (2.0 * c.length);
    const double dv = viscousDepth(mode->frequency), dt = dv / std::sqrt(kAir.prandtl);
    const double walls = (dv + (kAir.gamma - 1.0) * dt) / c.radius;
    const double ends = 2.0 * (kAir.gamma - 1.0) * dt / c.length;
    EXPECT_NEAR(1.0 / mode->q, walls + ends, 0.01 * (walls + ends));
    EXPECT_NEAR(mode->frequency, f0 * (1.0 - walls / 2.0 - ends / 2.0), 0.02 * f0 * walls);
    tube.endWallLosses = false;
    const std::optional<TubeMode> open = closedTubeMode(tube, c.mode);
    ASSERT_TRUE(open);
    EXPECT_NEAR(1.0 / mode->q - 1.0 / open->q, ends, 0.01 * ends);
  }
}

TEST(LossyTubeTest, WithoutViscosityTheTubeAndTheVentedBoxAreTheLosslessOnes) {
  // A viscosity of 1e-30 Pa s leaves boundary layers 1e-14 of the radius: the closed tube's
  // -i (rho c / S) cot(kL), and the vented box of duct_references.h.
  TubeAir still = kAir;
  still.viscosity = 1e-30;
  const ClosedLossyTube tube{still, 0.03, 0.7, true};
  const double s = kPi * 0.03 * 0.03;
  for (double f : {37.0, 240.0, 1100.0}) {
    const double w = 2.0 * kPi * f, k = w / still.soundSpeed;
    const Complex lossless(0.0, -still.density * still.soundSpeed / s / std::tan(k * 0.7));
    // Against the line's own impedance: near its zeros a relative error says nothing.
    EXPECT_LT(std::abs(closedTubeInputImpedance(tube, w) - lossless),
              1e-10 * still.density * still.soundSpeed / s)
        << f;
  }

  ModelSettings settings = startupSettings();
  VentedBox box;
  box.driver = closedBoxFromSettings(settings, 0.02);
  box.discRadius = std::sqrt(box.driver.sd / kPi);
  box.boxRadius = 0.145;
  box.boxDepth = 0.32;
  box.portRadius = 0.025;
  box.portLength = 0.12;
  box.innerMass = discInnerMass(box);
  LossyVentedBox lossy = lossyVentedBox(box);
  lossy.air.viscosity = 1e-30;
  for (double f : {15.0, 40.0, 95.0, 400.0}) {
    EXPECT_LT(relativeError(lossyVentedBoxImpedance(lossy, f), ventedBoxImpedance(box, f)), 1e-10)
        << f;
  }
  const std::optional<LossyTuning> tuning = lossyVentedBoxTuning(lossy);
  ASSERT_TRUE(tuning);
  EXPECT_NEAR(tuning->frequency, ventedBoxTuning(box), 1e-10 * tuning->frequency);
  EXPECT_NEAR(tuning->impedance, std::abs(ventedBoxImpedance(box, ventedBoxTuning(box))),
              1e-9 * tuning->impedance);
}

TEST(LossyTubeTest, VentedBoxPortLossesGiveTheSmallDampingQ) {
  // The port's walls add the resistance w rho0 Lp delta_v / (R Sp) to its mass
  // rho0 Leff / Sp (Leff with the end corrections): Qp = R Leff / (delta_v Lp) at fb, and fb
  // falls by fb / (2 Qp) from the lossless tuning, to terms of order delta_v / R (1e-3 here).
  ModelSettings settings = startupSettings();
  for (const double radius : {0.01, 0.025}) {
    SCOPED_TRACE(radius);
    VentedBox box;
    box.driver = closedBoxFromSettings(settings, 0.02);
    box.discRadius = std::sqrt(box.driver.sd / kPi);
    box.boxRadius = 0.145;
    box.boxDepth = 0.32;
    box.portRadius = radius;
    box.portLength = 0.1;
    box.innerMass = discInnerMass(box);
    const std::optional<LossyTuning> tuning = lossyVentedBoxTuning(lossyVentedBox(box));
    ASSERT_TRUE(tuning);
    const double dv = viscousDepth(tuning->frequency);
    const double effective =
        box.portLength + (kUnflangedEndCorrection + kFlangedEndCorrection) * radius;
    const double q = radius * effective / (dv * box.portLength);
    EXPECT_NEAR(tuning->q, q, 0.02 * q);
    const double f0 = ventedBoxTuning(box);
    EXPECT_NEAR(tuning->frequency, f0 * (1.0 - 1.0 / (2.0 * q)), 0.05 * f0 / (2.0 * q));
    EXPECT_GT(tuning->impedance, box.driver.re);
  }
}

}  // namespace
}  // namespace zozava
