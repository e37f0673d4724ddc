// The narrow tube's fluid from the complex Bessel functions, the closed tube's line, and the
// complex resonances by secant steps on the reciprocal of the impedance (analytic in w, with a
// simple zero where the impedance has its pole).
#include "references/lossy_tube_reference.h"

#include <cmath>
#include <functional>
#include <numbers>

#include "references/complex_bessel.h"

namespace zozava {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr Complex kI(0.0, 1.0);
constexpr int kSecantSteps = 100;

double area(double radius) {
  return kPi * radius * radius;
}

// A simple zero of g near `start`, by the secant method in the complex plane.
std::optional<Complex> complexZero(const std::function<Complex(Complex)>& g, Complex start) {
  Complex x0 = start, x1 = start * Complex(1.0 + 1e-4, 1e-4);
  Complex g0 = g(x0), g1 = g(x1);
  for (int i = 0; i < kSecantSteps; ++i) {
    if (g1 == g0) break;
    const Complex x2 = x1 - g1 * (x1 - x0) / (g1 - g0);
    x0 = x1;
    g0 = g1;
    x1 = x2;
    g1 = g(x1);
    if (std::abs(x1 - x0) <= 1e-14 * std::abs(x1)) return x1;
  }
  if (std::abs(x1 - x0) <= 1e-10 * std::abs(x1)) return x1;
  return std::nullopt;
}

// 1 / Zin: the near end's wall in parallel with the line closed by the far end's wall.
Complex inputAdmittance(const ClosedLossyTube& t, Complex w) {
  const TubeFluid fluid = narrowTubeFluid(t.air, t.radius, w);
  const Complex k = tubeWavenumber(fluid, w);
  const Complex zc = tubeAcousticImpedance(fluid, t.radius);
  const Complex tangent = std::tan(k * t.length);
  const double s = area(t.radius);
  const Complex wall = t.endWallLosses ? s * endWallAdmittance(t.air, w) : Complex(0.0);
  // (Zc YL + i tan) / (Zc (1 + i Zc YL tan)), YL = S Y the far end's admittance.
  const Complex line = (zc * wall + kI * tangent) / (zc * (1.0 + kI * zc * wall * tangent));
  return wall + line;
}

// The port's series impedance at w (acoustic): the lossy tube's own length, the lossless end
// corrections.
Complex lossyPortImpedance(const LossyVentedBox& b, Complex w) {
  const double a = b.box.portRadius, sp = area(a);
  const TubeFluid fluid = narrowTubeFluid(b.air, a, w);
  const double ends = (kUnflangedEndCorrection + kFlangedEndCorrection) * a;
  return kI * w * (fluid.density * b.box.portLength + b.air.density * ends) / sp;
}

double boxCompliance(const LossyVentedBox& b) {
  return b.box.driver.boxVolume / (b.air.density * b.air.soundSpeed * b.air.soundSpeed);
}

}  // namespace

Complex narrowTubeFunction(Complex z) {
  if (std::abs(z) < 1e-4) return 1.0 + z * z / 8.0;  // the series' first terms, exact to 1e-17
  return 2.0 * complexBesselJ1OverJ0(z) / z;
}

TubeFluid narrowTubeFluid(const TubeAir& air, double radius, Complex w) {
  const double nu = air.viscosity / air.density;
  const Complex kv = std::sqrt(-kI * w / nu);
  const Complex kt = std::sqrt(-kI * w * air.prandtl / nu);
  const double adiabatic = air.density * air.soundSpeed * air.soundSpeed;  // gamma P0
  TubeFluid f;
  f.density = air.density / (1.0 - narrowTubeFunction(kv * radius));
  f.modulus = adiabatic / (1.0 + (air.gamma - 1.0) * narrowTubeFunction(kt * radius));
  return f;
}

Complex tubeWavenumber(const TubeFluid& fluid, Complex w) {
  return w * std::sqrt(fluid.density / fluid.modulus);
}

Complex tubeAcousticImpedance(const TubeFluid& fluid, double radius) {
  return std::sqrt(fluid.density * fluid.modulus) / area(radius);
}

Complex endWallAdmittance(const TubeAir& air, Complex w) {
  const double nu = air.viscosity / air.density;
  // delta_t = sqrt(2 nu / (w Pr)); k delta_t = (w / c) delta_t, continued to complex w.
  const Complex deltaT = std::sqrt(2.0 * nu / (w * air.prandtl));
  const Complex k = w / air.soundSpeed;
  return (air.gamma - 1.0) * Complex(1.0, 1.0) * k * deltaT / (2.0 * air.density * air.soundSpeed);
}

Complex closedTubeInputImpedance(const ClosedLossyTube& t, Complex w) {
  return 1.0 / inputAdmittance(t, w);
}

std::optional<TubeMode> closedTubeMode(const ClosedLossyTube& t, int m) {
  if (m < 1 || !(t.length > 0.0) || !(t.radius > 0.0)) return std::nullopt;
  const Complex start = m * kPi * t.air.soundSpeed / t.length;
  const std::optional<Complex> w =
      complexZero([&](Complex x) { return inputAdmittance(t, x); }, start);
  if (!w || !(w->imag() >= 0.0)) return std::nullopt;
  return TubeMode{w->real() / (2.0 * kPi), w->real() / (2.0 * w->imag())};
}

LossyVentedBox lossyVentedBox(const VentedBox& box) {
  LossyVentedBox b;
  b.box = box;
  b.air.density = box.driver.airDensity;
  b.air.soundSpeed = box.driver.soundSpeed;
  return b;
}

Complex lossyVentedBoxMechanicalImpedance(const LossyVentedBox& b, double f) {
  // As ventedBoxMechanicalImpedance, the port's mass now the lossy tube's.
  const ClosedBox& d = b.box.driver;
  const double rho = d.airDensity, c = d.soundSpeed;
  const double w = 2.0 * kPi * f;
  const Complex jw(0.0, w);
  const double discArea = area(b.box.discRadius);
  const double scale = (d.sd / discArea) * (d.sd / discArea);
  const double sp = area(b.box.portRadius);
  const Complex port =
      lossyPortImpedance(b, w) + pistonRadiationImpedance(sp, f, rho, c).real() / (sp * sp);
  const Complex box = 1.0 / (jw * boxCompliance(b));
  const Complex rear = 1.0 / (1.0 / box + 1.0 / port);
  const Complex front = pistonRadiationImpedance(discArea, f, rho, c);
  const Complex own = d.rms + jw * d.mms + 1.0 / (jw * d.cms);
  return own + scale * (front + jw * b.box.innerMass) + d.sd * d.sd * rear;
}

Complex lossyVentedBoxImpedance(const LossyVentedBox& b, double f) {
  const ClosedBox& d = b.box.driver;
  return d.re + d.bl * d.bl / lossyVentedBoxMechanicalImpedance(b, f);
}

std::optional<LossyTuning> lossyVentedBoxTuning(const LossyVentedBox& b) {
  const double cab = boxCompliance(b);
  // 1 / Zab = iw Cab + 1 / Zport = 0, times Zport: iw Cab Zport + 1 (no pole at the port's).
  const std::optional<Complex> w =
      complexZero([&](Complex x) { return kI * x * cab * lossyPortImpedance(b, x) + 1.0; },
                  2.0 * kPi * ventedBoxTuning(b.box));
  if (!w || !(w->imag() >= 0.0)) return std::nullopt;  // lossless: an infinite Qp
  LossyTuning t;
  t.frequency = w->real() / (2.0 * kPi);
  t.q = w->real() / (2.0 * w->imag());
  t.impedance = std::abs(lossyVentedBoxImpedance(b, t.frequency));
  return t;
}

}  // namespace zozava
