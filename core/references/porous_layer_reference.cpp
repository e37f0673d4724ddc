// The layer's fluid from the models as written in the header, and the hard-backed layer.
#include "references/porous_layer_reference.h"

#include <cmath>
#include <numbers>

#include "references/complex_bessel.h"

namespace zozava {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr Complex kI(0.0, 1.0);

// Zc / (rho0 c0) and kc / k0 of a fit with terms C X^-e: {real coefficient, its exponent,
// imaginary coefficient, its exponent}.
struct FitTerms {
  double re, reExponent, im, imExponent;
};
Complex fitted(const FitTerms& t, double x) {
  return {1.0 + t.re * std::pow(x, -t.reExponent), -t.im * std::pow(x, -t.imExponent)};
}
constexpr FitTerms kDelanyBazleyImpedance{0.0571, 0.754, 0.087, 0.732};
constexpr FitTerms kDelanyBazleyWavenumber{0.0978, 0.700, 0.189, 0.595};
constexpr FitTerms kMikiImpedance{0.070, 0.632, 0.107, 0.632};
constexpr FitTerms kMikiWavenumber{0.109, 0.618, 0.160, 0.618};

LayerFluid fromImpedanceAndWavenumber(Complex zc, Complex kc, double w) {
  // Zc = sqrt(rho K), kc = w sqrt(rho / K): rho = Zc kc / w, K = Zc w / kc.
  return {zc * kc / w, zc * w / kc};
}

LayerFluid rigidFrame(const LayerMaterial& m, const TubeAir& air, double w) {
  const double rho0 = air.density, eta = air.viscosity;
  const double p0 = rho0 * air.soundSpeed * air.soundSpeed / air.gamma;
  const double phi = m.porosity, alpha = m.tortuosity, sigma = m.flowResistivity;
  const double wv = sigma * phi / (alpha * rho0);
  const double wt = 8.0 * eta / (rho0 * air.prandtl * m.thermalLength * m.thermalLength);
  const double shape = 8.0 * alpha * eta / (sigma * phi * m.viscousLength * m.viscousLength);
  const Complex iw = kI * w;
  const Complex rhoEq =
      alpha * rho0 * (1.0 + (wv / iw) * std::sqrt(1.0 + kI * (shape / 2.0) * (w / wv)));
  const Complex kEq =
      air.gamma * p0 /
      (air.gamma - (air.gamma - 1.0) / (1.0 + (wt / iw) * std::sqrt(1.0 + kI * w / (2.0 * wt))));
  return {rhoEq / phi, kEq / phi};
}

LayerFluid limpFrame(const LayerMaterial& m, const TubeAir& air, double w) {
  const LayerFluid rigid = rigidFrame(m, air, w);
  // G = rho_t v_s + rho0 W and G = rho0 v_s + rho_e W (G = -grad p / iw): v_s and W by Cramer,
  // the density G / (v_s + W).
  const double rho0 = air.density, total = m.frameDensity + m.porosity * rho0;
  const Complex determinant = total * rigid.density - rho0 * rho0;
  const Complex frame = (rigid.density - rho0) / determinant;  // v_s / G
  const Complex flow = (total - rho0) / determinant;           // W / G
  return {1.0 / (frame + flow), rigid.modulus};
}

}  // namespace

LayerFluid referenceLayerFluid(const LayerMaterial& m, const TubeAir& air, double f) {
  const double w = 2.0 * kPi * f;
  const double z0 = air.density * air.soundSpeed, k0 = w / air.soundSpeed;
  switch (m.model) {
    case LayerModel::kDelanyBazley: {
      const double x = air.density * f / m.flowResistivity;
      return fromImpedanceAndWavenumber(z0 * fitted(kDelanyBazleyImpedance, x),
                                        k0 * fitted(kDelanyBazleyWavenumber, x), w);
    }
    case LayerModel::kMiki: {
      const double y = f / m.flowResistivity;
      return fromImpedanceAndWavenumber(z0 * fitted(kMikiImpedance, y),
                                        k0 * fitted(kMikiWavenumber, y), w);
    }
    case LayerModel::kRigidFrame:
      return rigidFrame(m, air, w);
    case LayerModel::kLimpFrame:
      break;
  }
  return limpFrame(m, air, w);
}

LayerFluid airLayerFluid(const TubeAir& air) {
  return {air.density, air.density * air.soundSpeed * air.soundSpeed};
}

Complex layerWavenumber(const LayerFluid& fluid, double f) {
  return 2.0 * kPi * f * std::sqrt(fluid.density / fluid.modulus);
}

Complex layerImpedance(const LayerFluid& fluid) {
  return std::sqrt(fluid.density * fluid.modulus);
}

Complex hardBackedSurfaceImpedance(const LayerFluid& fluid, double thickness, double f) {
  return -kI * layerImpedance(fluid) / complexTan(layerWavenumber(fluid, f) * thickness);
}

Complex normalReflection(Complex zs, const TubeAir& air) {
  const double z0 = air.density * air.soundSpeed;
  return (zs - z0) / (zs + z0);
}

}  // namespace zozava
