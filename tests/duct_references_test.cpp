// The vented box's circuit and the driven pipe's line against what can be worked out by hand:
// the Helmholtz tuning, the closed box a shut port leaves, Thiele's two-peak relations, the
// quarter-wave minima, and the short tube's mass.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "references/cylinder_reference.h"
#include "references/duct_references.h"
#include "references/lumped_model.h"
#include "settings/model_settings.h"

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;

// A 6.5" midwoofer (Fs 45 Hz, Qms 4, Qes 0.45, Vas 25 L, Sd 132 cm^2, Re 5.6 Ohm): a motor
// strong enough that |Z| has clear extremes, BL^2 / Re well above the moving mass's reactance.
ClosedBox midwooferDriver() {
  ModelSettings s = startupSettings();
  ClosedBox d = closedBoxFromSettings(s, 0.0);
  d.mms = 0.0123;
  d.cms = 1.016e-3;
  d.rms = 0.87;
  d.sd = 0.0132;
  d.re = 5.6;
  d.bl = 6.6;
  return d;
}

VentedBox ventedBox(double portRadius, double portLength) {
  VentedBox b;
  b.driver = midwooferDriver();
  b.driver.boxVolume = 0.020;
  b.discRadius = std::sqrt(b.driver.sd / kPi);
  b.boxRadius = 0.145;
  b.boxDepth = 0.32;
  b.portRadius = portRadius;
  b.portLength = portLength;
  b.innerMass = discInnerMass(b);
  return b;
}

TEST(DuctReferencesTest, VentedBoxStandsStillAtTheHelmholtzTuning) {
  // Lossless box: at 1 / (2 pi sqrt(Map Cab)) the port and the box's air resonate in parallel,
  // their impedance runs through infinity (a mass below, a stiffness above), the diaphragm
  // stands still and Z falls to Re; only the port's small radiation resistance keeps it
  // finite. Map = rho (L + (0.6133 + 0.8216) a) / (pi a^2) by hand. (The |Z| minimum itself lies
  // a little off, where the driver's own reactance pulls it.)
  struct Case {
    double radius, length;
  };
  for (const Case c : {Case{0.035, 0.15}, Case{0.02, 0.05}, Case{0.05, 0.3}}) {
    SCOPED_TRACE(c.length);
    const VentedBox b = ventedBox(c.radius, c.length);
    const double rho = b.driver.airDensity, sound = b.driver.soundSpeed;
    const double mass = rho * (c.length + 1.4349 * c.radius) / (kPi * c.radius * c.radius);
    const double compliance = 0.020 / (rho * sound * sound);
    const double fb = 1.0 / (2.0 * kPi * std::sqrt(mass * compliance));
    EXPECT_NEAR(ventedBoxTuning(b) / fb, 1.0, 1e-12);
    const double scale = std::abs(ventedBoxMechanicalImpedance(b, 0.9 * fb));
    EXPECT_GT(ventedBoxMechanicalImpedance(b, fb * (1 - 1e-3)).imag(), 10 * scale);
    EXPECT_LT(ventedBoxMechanicalImpedance(b, fb * (1 + 1e-3)).imag(), -10 * scale);
    EXPECT_NEAR(std::abs(ventedBoxImpedance(b, fb)) / b.driver.re, 1.0, 0.02);
    // And the minimum between the peaks is near it.
    const std::vector<Extreme> minima = ventedBoxExtremes(b, 0.7 * fb, 1.4 * fb, true);
    ASSERT_EQ(minima.size(), 1u);
    EXPECT_NEAR(minima[0].frequency / fb, 1.0, 0.02);
  }
}

TEST(DuctReferencesTest, ShutPortLeavesTheClosedBox) {
  // A port of tiny bore carries no flow below its tuning: the box is closed, and the model is the
  // lumped closed box with the disc's inner mass on the diaphragm.
  const VentedBox b = ventedBox(1e-4, 0.5);  // tuned to about 0.1 Hz
  ClosedBox closed = b.driver;
  closed.mms += b.innerMass;  // disc of Sd's own area: no rescaling
  for (double f : {20.0, 50.0, 90.0, 200.0}) {
    SCOPED_TRACE(f);
    EXPECT_LT(std::abs(ventedBoxImpedance(b, f) / closedBoxImpedance(closed, f) - 1.0), 1e-4);
  }
}

TEST(DuctReferencesTest, TwoPeaksFollowThieleRelations) {
  // The mechanical reactance of the lossless vented box is zero where
  //   w^4 - w^2 (ws^2 (1 + alpha) + wb^2) + ws^2 wb^2 = 0,
  // ws^2 = 1 / (Cms M), wb the tuning, alpha = rho c^2 Sd^2 Cms / Vb (Thiele 1961), M the
  // diaphragm's mass with the air it carries. That mass is the radiation's reactance over w,
  // which changes little across the band for a small disc: taken at each root.
  const VentedBox b = ventedBox(0.035, 0.15);
  const ClosedBox& d = b.driver;
  const double wb = 2.0 * kPi * ventedBoxTuning(b);
  const double alpha = d.airDensity * d.soundSpeed * d.soundSpeed * d.sd * d.sd * d.cms / 0.020;
  const std::vector<Extreme> peaks = ventedBoxExtremes(b, 10.0, 400.0, false);
  ASSERT_EQ(peaks.size(), 2u);
  for (const Extreme& p : peaks) {
    SCOPED_TRACE(p.frequency);
    const double w = 2.0 * kPi * p.frequency;
    const double area = kPi * b.discRadius * b.discRadius;
    const double airMass =
        pistonRadiationImpedance(area, p.frequency, d.airDensity, d.soundSpeed).imag() / w +
        b.innerMass;
    const double ws2 = 1.0 / (d.cms * (d.mms + airMass));
    const double sum = ws2 * (1 + alpha) + wb * wb, product = ws2 * wb * wb;
    const double root = p.frequency < ventedBoxTuning(b)
                            ? std::sqrt((sum - std::sqrt(sum * sum - 4 * product)) / 2)
                            : std::sqrt((sum + std::sqrt(sum * sum - 4 * product)) / 2);
    // The |Z| peak sits on the reactance zero to within the damping's pull, below 1e-3 here.
    EXPECT_NEAR(w / root, 1.0, 1e-3);
  }
}

TEST(DuctReferencesTest, PipeBlocksTheDiaphragmAtTheOddQuarterWaves) {
  // Closed at the disc, open at the other end: the line's input impedance tan(k L') runs through
  // infinity at k L' = (2m - 1) pi / 2, L' = L + 0.6133 a (a mass below, a stiffness above),
  // the diaphragm stands still and |Z| falls to about Re. The |Z| minima lie next to these, a
  // little below, where the driver's own reactance pulls them: within a few per cent.
  for (const double radius : {0.03, 0.055}) {
    SCOPED_TRACE(radius);
    DrivenPipe p;
    p.driver = midwooferDriver();
    p.radius = radius;
    p.length = 1.0;
    const double effective = 1.0 + 0.6133 * radius;
    const std::vector<Extreme> minima = pipeExtremes(p, 40.0, 700.0, true);
    ASSERT_GE(minima.size(), 4u);
    for (int m = 1; m <= 4; ++m) {
      SCOPED_TRACE(m);
      const double quarter = (2 * m - 1) * p.driver.soundSpeed / (4.0 * effective);
      // The line's own load (Zm less the driver and the front end, by hand) runs through
      // infinity from + to - within +-0.5 % (the end's resistance, rho c A (ka)^2 / 4, rounds
      // the pole off; kL' and the exact tan(kL) = 1 / (k 0.6133 a) differ by < 0.2 %).
      auto line = [&](double f) {
        const double w = 2 * kPi * f, rho = p.driver.airDensity, c = p.driver.soundSpeed;
        const double area = kPi * radius * radius, ka = w / c * radius;
        const std::complex<double> jw(0.0, w);
        const std::complex<double> end(rho * c * area * ka * ka / 4,
                                       w * rho * area * 0.6133 * radius);
        const double scale = std::pow(p.driver.sd / area, 2);
        return pipeMechanicalImpedance(p, f) - p.driver.rms - jw * p.driver.mms -
               1.0 / (jw * p.driver.cms) - scale * end;
      };
      EXPECT_GT(line(quarter * 0.995).imag(), 0.0);
      EXPECT_LT(line(quarter * 1.005).imag(), 0.0);
      EXPECT_GT(std::abs(line(quarter)), 5 * std::abs(line(0.9 * quarter)));
      EXPECT_LT(std::abs(pipeImpedance(p, quarter)) / p.driver.re, 1.1);
      EXPECT_NEAR(minima[m - 1].frequency / quarter, 1.0, 0.05);
      EXPECT_LT(minima[m - 1].frequency, quarter);
    }
  }
}

TEST(DuctReferencesTest, ShortPipeIsItsAirPlugWithBothEnds) {
  // A tube short against the wavelength, open at the far end: its air and the open end's mass,
  // rho A (L + 0.6133 a), on the disc's rear; the front carries the same end's 0.6133 a.
  DrivenPipe p;
  p.driver = midwooferDriver();
  p.radius = 0.05;
  p.length = 0.02;
  p.driver.sd = static_cast<double>(kPi * p.radius * p.radius);  // no rescaling
  const double f = 20.0, w = 2.0 * kPi * f;
  const std::complex<double> jw(0.0, w);
  const std::complex<double> own = p.driver.rms + jw * p.driver.mms + 1.0 / (jw * p.driver.cms);
  const std::complex<double> air = pipeMechanicalImpedance(p, f) - own;
  const double area = kPi * p.radius * p.radius;
  const double expected = p.driver.airDensity * area * (p.length + 2 * 0.6133 * p.radius);
  EXPECT_NEAR(air.imag() / w / expected, 1.0, 1e-3);
  // The open end's resistance, rho c A (ka)^2 / 4 on both faces, is all that is real.
  const double ka = w / p.driver.soundSpeed * p.radius;
  EXPECT_NEAR(air.real() / (2 * p.driver.airDensity * p.driver.soundSpeed * area * ka * ka / 4),
              1.0, 0.01);
}

}  // namespace
}  // namespace zozava
