// The cylinder's modal sums with complex fluids, and the layered plane mode's pole.
#include "references/filled_cylinder_reference.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "references/complex_bessel.h"

namespace zozava {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr Complex kI(0.0, 1.0);
constexpr int kPoleSteps = 60;

// cot(x L) / x for x^2 = kn2 (any complex value off the poles), even in x.
Complex axialFactor(Complex kn2, double depth) {
  // Either root serves, since a change of sign in x also changes the tangent's. For kn2 = -g^2 the
  // root is i g and the result is -1 / (g tanh(g L)), a mode that decays along the axis and loads
  // the disc as a mass.
  const Complex x = std::sqrt(kn2);
  return 1.0 / (complexTan(x * depth) * x);
}

// z_n at the disc for one mode: the layer of thickness d behind air of depth `airDepth`.
Complex layeredModeImpedance(Complex kAir2, Complex kLayer2, double w, double rho0,
                             Complex rhoLayer, double airDepth, double d) {
  const Complex k = std::sqrt(kAir2);
  const Complex zc = w * rho0 / k;
  // Leaves before the layer's density and wavenumber are used, so with no layer they have no
  // effect on the result.
  if (d <= 0.0) return -kI * w * rho0 * axialFactor(kAir2, airDepth);
  // z_L = -i w rho_e cot(kappa d) / kappa.
  const Complex zl = -kI * w * rhoLayer * axialFactor(kLayer2, d);
  // The layer reaches the disc, so there is no air section to carry its impedance through.
  if (airDepth <= 0.0) return zl;
  const Complex t = complexTan(k * airDepth);
  return zc * (zl + kI * zc * t) / (zc + kI * zl * t);
}

// The radial wavenumber is zero here, so both squared axial wavenumbers are the fluids' own. The
// result is per unit area, without a modal weight.
Complex planeModeImpedance(double depth, const TubeAir& air, const LayerFluid& fluid, double d,
                           double w) {
  const Complex k2 = std::pow(w / air.soundSpeed, 2);
  const Complex kc = w * std::sqrt(fluid.density / fluid.modulus);
  return layeredModeImpedance(k2, kc * kc, w, air.density, fluid.density, depth - d, d);
}

}  // namespace

// Every mode counts here, n = 0 included, unlike in discInnerMass. The squared wavenumber goes to
// axialFactor unrooted, so modes above and below their cut-off need no separate case.
Complex filledCylinderRearLoad(const CylinderModes& m, const LayerFluid& fluid, double f) {
  const double w = 2.0 * kPi * f;
  const Complex kc = w * std::sqrt(fluid.density / fluid.modulus);
  Complex sum = 0.0;
  for (std::size_t n = m.weights.size(); n-- > 0;) {
    const double g = m.wavenumbers[n];
    sum += m.weights[n] * axialFactor(kc * kc - g * g, m.geometry.depth);
  }
  return -kI * w * fluid.density * sum;
}

Complex layeredCylinderRearLoad(const CylinderModes& m, const TubeAir& air, const LayerFluid& fluid,
                                double thickness, double f) {
  const double w = 2.0 * kPi * f;
  const double k = w / air.soundSpeed;
  const Complex kc = w * std::sqrt(fluid.density / fluid.modulus);
  // The thickness is not checked here; the caller keeps it between 0 and the cylinder's depth.
  const double airDepth = m.geometry.depth - thickness;
  Complex sum = 0.0;
  for (std::size_t n = m.weights.size(); n-- > 0;) {
    const double g = m.wavenumbers[n];
    sum += m.weights[n] * layeredModeImpedance(k * k - g * g, kc * kc - g * g, w, air.density,
                                               fluid.density, airDepth, thickness);
  }
  return sum;
}

CylinderResponse materialCylinderBoxResponse(const CylinderBox& b, const LayerMaterial& material,
                                             double thickness, double f) {
  const ClosedBox& d = b.lumped;
  TubeAir air;
  air.density = d.airDensity;
  air.soundSpeed = d.soundSpeed;
  // The material's density and modulus depend on frequency, so the fluid is worked out anew at
  // each call.
  const LayerFluid fluid =
      thickness > 0.0 ? referenceLayerFluid(material, air, f) : airLayerFluid(air);
  const double a = b.modes.geometry.discRadius;
  const double area = kPi * a * a;
  const double scale = (d.sd / area) * (d.sd / area);
  const Complex jw(0.0, 2.0 * kPi * f);
  CylinderResponse r;
  r.frequency = f;
  r.frontLoad = scale * pistonRadiationImpedance(area, f, d.airDensity, d.soundSpeed);
  r.rearLoad = scale * layeredCylinderRearLoad(b.modes, air, fluid, thickness, f);
  r.mechanicalImpedance = d.rms + jw * d.mms + 1.0 / (jw * d.cms) + r.frontLoad + r.rearLoad;
  r.impedance = d.re + d.bl * d.bl / r.mechanicalImpedance;
  // The velocity sees the source's resistance in series with the coil, while the impedance above
  // is that at the driver's terminals and uses re alone. With bl = 6, re = 6 and a source of 2
  // ohm, the electrical damping is 36 / 8 = 4.5 N s/m and not 6.
  const double loop = d.re + d.sourceResistance;
  r.velocity = (d.bl * d.sourceRmsVoltage / loop) / (r.mechanicalImpedance + d.bl * d.bl / loop);
  return r;
}

std::optional<AxialMode> layeredCylinderFirstAxialMode(double depth, const TubeAir& air,
                                                       const LayerMaterial& material,
                                                       double thickness) {
  if (!(depth > 0.0) || thickness < 0.0 || thickness > depth) return std::nullopt;
  auto admittance = [&](double w) {
    const LayerFluid fluid =
        thickness > 0.0 ? referenceLayerFluid(material, air, w / (2.0 * kPi)) : airLayerFluid(air);
    return 1.0 / planeModeImpedance(depth, air, fluid, thickness, w);
  };
  // The start is the half-wave resonance of the air alone: a depth of 0.343 m at 343 m/s gives 500
  // Hz.
  double w = kPi * air.soundSpeed / depth;
  Complex pole = w;
  for (int i = 0; i < kPoleSteps; ++i) {
    // A central difference along the real axis, its step relative to w so that it suits any depth.
    const double h = 1e-6 * w;
    const Complex slope = (admittance(w + h) - admittance(w - h)) / (2.0 * h);
    // A Newton step whose result is complex. Only its real part moves w, so the material's model
    // is asked for real frequencies alone; the imaginary part is kept for the damping.
    pole = w - admittance(w) / slope;
    const double next = pole.real();
    if (!(next > 0.0)) return std::nullopt;
    const bool stood = std::abs(next - w) <= 1e-13 * w;
    w = next;
    if (stood) break;
  }
  // With time as e^{iwt} a positive imaginary part decays, so a negative one, which would grow,
  // gives no mode; the negation rejects NaN too.
  if (!(pole.imag() >= 0.0)) return std::nullopt;
  // No layer: the pole on the real axis, an undamped mode.
  const double q = pole.imag() > 0.0 ? pole.real() / (2.0 * pole.imag())
                                     : std::numeric_limits<double>::infinity();
  return AxialMode{pole.real() / (2.0 * kPi), q};
}

}  // namespace zozava
