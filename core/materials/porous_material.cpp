// The equivalent-fluid models as their authors wrote them; the empirical ones give Zc and kc,
// turned into the fluid by rho = Zc kc / w and K = Zc w / kc.
#include "materials/porous_material.h"

#include <cmath>
#include <numbers>

namespace zozava {
namespace {

// Computes a porous layer as an equivalent fluid, a complex density and bulk modulus at one
// frequency, all in SI units. layerFluid picks the model: the two empirical fits share
// powerLawFluid, while the limp frame builds on the rigid frame, which builds on the fluid in the
// pores. The characteristic functions turn such a fluid back into an impedance and a wavenumber.
// Frequency and flow resistivity must be above zero, since the models divide by them.
constexpr double kPi = std::numbers::pi;
constexpr std::complex<double> kI(0.0, 1.0);

// The fit's coefficients: Zc / (rho0 c0) = 1 + a X^-p - i b X^-q, kc / k0 = 1 + c X^-r - i d X^-s.
struct PowerLawFit {
  double a, p, b, q, c, r, d, s;
};
constexpr PowerLawFit kDelanyBazley{0.0571, 0.754, 0.087, 0.732, 0.0978, 0.700, 0.189, 0.595};
constexpr PowerLawFit kMiki{0.070, 0.632, 0.107, 0.632, 0.109, 0.618, 0.160, 0.618};

// `x` is the fit's own variable, which differs between the two fits. At x = 1 each power is 1, so
// the first fit gives Zc = z0 (1.0571 - 0.087i).
EquivalentFluid powerLawFluid(const PowerLawFit& fit, double x, const Air& air, double f) {
  const double w = 2.0 * kPi * f;
  const double z0 = air.density * air.soundSpeed;
  const std::complex<double> zc =
      z0 * std::complex<double>(1.0 + fit.a * std::pow(x, -fit.p), -fit.b * std::pow(x, -fit.q));
  const std::complex<double> kc =
      (w / air.soundSpeed) *
      std::complex<double>(1.0 + fit.c * std::pow(x, -fit.r), -fit.d * std::pow(x, -fit.s));
  return {zc * kc / w, zc * w / kc};
}

}  // namespace

// Follows from c^2 = gamma P0 / rho0, so pressure, density and sound speed cannot disagree. With
// 1.2 kg/m^3, 343 m/s and 1.4 it gives about 100842 Pa.
double ambientPressure(const Air& air) {
  return air.density * air.soundSpeed * air.soundSpeed / air.heatCapacityRatio;
}

// Already in SI units, unlike the file's millimetres: 0.86e-3 m is 0.86 mm.
PorousMaterial defaultBoxFill() {
  PorousMaterial m;
  m.model = PorousModel::kLimpFrame;
  m.flowResistivity = 1000.0;
  m.porosity = 0.991;
  m.tortuosity = 1.0;
  m.viscousLength = 0.86e-3;
  m.thermalLength = 1.72e-3;
  m.frameDensity = 12.0;
  return m;
}

std::complex<double> characteristicImpedance(const EquivalentFluid& fluid) {
  // For an empirical fluid the product is (Zc kc / w)(Zc w / kc) = Zc^2, so the root recovers the
  // fit's Zc.
  return std::sqrt(fluid.density * fluid.bulkModulus);
}

std::complex<double> characteristicWavenumber(const EquivalentFluid& fluid, double f) {
  // The principal root has Re >= 0 and, for Im rho <= 0 <= Im K, Im <= 0: the decaying wave.
  return 2.0 * kPi * f * std::sqrt(fluid.density / fluid.bulkModulus);
}

double empiricalParameter(double flowResistivity, const Air& air, double f) {
  return air.density * f / flowResistivity;
}

bool empiricalModelValid(double flowResistivity, const Air& air, double f) {
  const double x = empiricalParameter(flowResistivity, air, f);
  return x >= kEmpiricalLowestParameter && x <= kEmpiricalHighestParameter;
}

EquivalentFluid delanyBazleyFluid(double flowResistivity, const Air& air, double f) {
  return powerLawFluid(kDelanyBazley, empiricalParameter(flowResistivity, air, f), air, f);
}

EquivalentFluid mikiFluid(double flowResistivity, const Air& air, double f) {
  // This fit takes f / sigma without the air's density, so empiricalParameter must not be used
  // here.
  return powerLawFluid(kMiki, f / flowResistivity, air, f);
}

EquivalentFluid rigidFramePoreFluid(const PorousMaterial& m, const Air& air, double f) {
  const double w = 2.0 * kPi * f;
  const double rho0 = air.density, eta = air.viscosity, pr = air.prandtlNumber;
  const double gamma = air.heatCapacityRatio, p0 = ambientPressure(air);
  const double sigma = m.flowResistivity, phi = m.porosity, alpha = m.tortuosity;
  const double lv = m.viscousLength, lt = m.thermalLength;
  const std::complex<double> viscous = std::sqrt(
      1.0 + kI * (4.0 * alpha * alpha * eta * rho0 * w / (sigma * sigma * lv * lv * phi * phi)));
  const std::complex<double> density =
      alpha * rho0 * (1.0 + sigma * phi / (kI * w * rho0 * alpha) * viscous);
  const std::complex<double> thermal =
      std::sqrt(1.0 + kI * (rho0 * w * pr * lt * lt / (16.0 * eta)));
  // At low frequency the 8 eta term grows and the modulus tends to p0, the isothermal value; at
  // high frequency it vanishes and the modulus tends to gamma * p0, the adiabatic one.
  const std::complex<double> modulus =
      gamma * p0 /
      (gamma - (gamma - 1.0) / (1.0 + 8.0 * eta / (kI * lt * lt * pr * w * rho0) * thermal));
  return {density, modulus};
}

EquivalentFluid rigidFrameFluid(const PorousMaterial& m, const Air& air, double f) {
  const EquivalentFluid pores = rigidFramePoreFluid(m, air, f);
  // Goes from the pores to the whole layer, of which only the porosity's share carries flow. The
  // impedance rises by 1 / porosity, while the wavenumber, which depends on the ratio, is
  // unchanged.
  return {pores.density / m.porosity, pores.bulkModulus / m.porosity};
}

EquivalentFluid limpFrameFluid(const PorousMaterial& m, const Air& air, double f) {
  const EquivalentFluid rigid = rigidFrameFluid(m, air, f);
  const double rho0 = air.density;
  const double total = m.frameDensity + m.porosity * rho0;  // rho_t
  // The frame moves with the air, so its mass enters the density. As `total` grows, the result
  // tends to the rigid frame's density.
  const std::complex<double> density =
      (total * rigid.density - rho0 * rho0) / (total + rigid.density - 2.0 * rho0);
  return {density, rigid.bulkModulus};
}

EquivalentFluid layerFluid(const PorousMaterial& m, const Air& air, double f) {
  switch (m.model) {
    case PorousModel::kDelanyBazley:
      return delanyBazleyFluid(m.flowResistivity, air, f);
    case PorousModel::kMiki:
      return mikiFluid(m.flowResistivity, air, f);
    case PorousModel::kRigidFrame:
      return rigidFrameFluid(m, air, f);
    case PorousModel::kLimpFrame:
      break;
  }
  return limpFrameFluid(m, air, f);
}

}  // namespace zozava
