// The damping materials' fluids against facts about their models that do not come from the
// code: the empirical fits' coefficients where their power laws are 1, Miki's construction from
// powers of iw, passivity, the rigid frame's static (Darcy, isothermal) and high-frequency
// (boundary-layer) asymptotes that define sigma, Lambda and Lambda', and the limp frame's limits.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "materials/porous_material.h"

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;
const Air kRoomAir{1.204, 343.2};

using Complex = std::complex<double>;

// A glass wool of the kind tabulated in Allard and Atalla's examples: much denser than a box's
// fill, so that the models are held on two quite different materials.
PorousMaterial glassWool() {
  PorousMaterial m;
  m.model = PorousModel::kRigidFrame;
  m.flowResistivity = 25000.0;
  m.porosity = 0.98;
  m.tortuosity = 1.02;
  m.viscousLength = 90e-6;
  m.thermalLength = 180e-6;
  m.frameDensity = 30.0;
  return m;
}

std::vector<double> logFrequencies(double lo, double hi, int perDecade) {
  std::vector<double> f;
  const int n = static_cast<int>(std::ceil(std::log10(hi / lo) * perDecade));
  for (int i = 0; i <= n; ++i) f.push_back(lo * std::pow(hi / lo, static_cast<double>(i) / n));
  return f;
}

void expectPassive(const EquivalentFluid& fluid, double f) {
  EXPECT_LT(fluid.density.imag(), 0.0) << f;
  EXPECT_GT(fluid.bulkModulus.imag(), 0.0) << f;
  EXPECT_GT(characteristicImpedance(fluid).real(), 0.0) << f;
  EXPECT_LT(characteristicWavenumber(fluid, f).imag(), 0.0) << f;
  EXPECT_GT(characteristicWavenumber(fluid, f).real(), 0.0) << f;
}

TEST(PorousMaterialTest, EmpiricalFitsGiveTheirCoefficientsWhereThePowerLawsAreOne) {
  // Delany and Bazley's at rho0 f / sigma = 1 and Miki's at f / sigma = 1: each power is 1, so
  // Zc / (rho0 c0) and kc / k0 are 1 plus the published coefficients.
  struct Case {
    const char* name;
    bool miki;
    double frequency;
    Complex impedance, wavenumber;
  };
  const double sigma = 2000.0;
  for (const Case& c :
       {Case{"Delany-Bazley", false, sigma / kRoomAir.density, {1.0571, -0.087}, {1.0978, -0.189}},
        Case{"Miki", true, sigma, {1.070, -0.107}, {1.109, -0.160}}}) {
    SCOPED_TRACE(c.name);
    const EquivalentFluid fluid = c.miki ? mikiFluid(sigma, kRoomAir, c.frequency)
                                         : delanyBazleyFluid(sigma, kRoomAir, c.frequency);
    const double z0 = kRoomAir.density * kRoomAir.soundSpeed;
    const double k0 = 2.0 * kPi * c.frequency / kRoomAir.soundSpeed;
    const Complex zc = characteristicImpedance(fluid) / z0;
    const Complex kc = characteristicWavenumber(fluid, c.frequency) / k0;
    EXPECT_NEAR(zc.real(), c.impedance.real(), 1e-12);
    EXPECT_NEAR(zc.imag(), c.impedance.imag(), 1e-12);
    EXPECT_NEAR(kc.real(), c.wavenumber.real(), 1e-12);
    EXPECT_NEAR(kc.imag(), c.wavenumber.imag(), 1e-12);
  }
}

TEST(PorousMaterialTest, MikisTermsArePowersOfIwAndTendToAirAtHighFrequency) {
  // Miki made each excess a real multiple of (i f / sigma)^-q, so its phase is -q pi / 2 at
  // every frequency (his coefficients are rounded to three figures: 3e-3 rad); far above the
  // fit the fluid is the air's.
  const double sigma = 5000.0;
  for (double f : {20.0, 200.0, 2000.0, 20000.0}) {
    SCOPED_TRACE(f);
    const EquivalentFluid fluid = mikiFluid(sigma, kRoomAir, f);
    const double z0 = kRoomAir.density * kRoomAir.soundSpeed;
    const double k0 = 2.0 * kPi * f / kRoomAir.soundSpeed;
    EXPECT_NEAR(std::arg(characteristicImpedance(fluid) / z0 - 1.0), -0.632 * kPi / 2.0, 3e-3);
    EXPECT_NEAR(std::arg(characteristicWavenumber(fluid, f) / k0 - 1.0), -0.618 * kPi / 2.0, 3e-3);
  }
  const EquivalentFluid far = mikiFluid(sigma, kRoomAir, 1e12);
  EXPECT_NEAR(far.density.real(), kRoomAir.density, 1e-3 * kRoomAir.density);
  EXPECT_NEAR(far.bulkModulus.real(), kRoomAir.density * kRoomAir.soundSpeed * kRoomAir.soundSpeed,
              1e-3 * 1.42e5);
}

TEST(PorousMaterialTest, EmpiricalValidityBandIsRho0FOverSigmaFromOneHundredthToOne) {
  struct Case {
    double frequency, sigma;
    bool valid;
  };
  // rho0 = 1.204: f = x sigma / 1.204 for x just inside or outside 0.01 and 1.
  for (const Case c :
       {Case{8.3, 1000.0, false}, Case{8.4, 1000.0, true}, Case{830.0, 1000.0, true},
        Case{831.0, 1000.0, false}, Case{20000.0, 30000.0, true}, Case{20.0, 30000.0, false},
        Case{99.0, 120.0, true}, Case{101.0, 120.0, false}}) {
    EXPECT_EQ(empiricalModelValid(c.sigma, kRoomAir, c.frequency), c.valid)
        << c.frequency << " Hz, " << c.sigma;
  }
}

TEST(PorousMaterialTest, PassiveFrom10HzTo20kHz) {
  // Miki's fit for the fill and for felts up to 12000 Pa s/m^2, both frame models for the fill
  // and for a glass wool; Delany and Bazley's only where it is causal (rho0 f / sigma >= 0.015),
  // and not at the band's lowest end, the defect Miki's form removes.
  const std::vector<double> band = logFrequencies(10.0, 20000.0, 24);
  for (double sigma : {1000.0, 5000.0, 12000.0}) {
    SCOPED_TRACE(sigma);
    for (double f : band) expectPassive(mikiFluid(sigma, kRoomAir, f), f);
  }
  for (const PorousMaterial& m : {defaultBoxFill(), glassWool()}) {
    SCOPED_TRACE(m.flowResistivity);
    for (double f : band) {
      expectPassive(rigidFrameFluid(m, kRoomAir, f), f);
      expectPassive(limpFrameFluid(m, kRoomAir, f), f);
    }
  }
  const double sigma = 5000.0;
  for (double x : logFrequencies(0.015, 1.0, 24)) {
    expectPassive(delanyBazleyFluid(sigma, kRoomAir, x * sigma / kRoomAir.density), x);
  }
  EXPECT_LT(delanyBazleyFluid(sigma, kRoomAir, 0.01 * sigma / kRoomAir.density).bulkModulus.imag(),
            0.0);
}

TEST(PorousMaterialTest, RigidFrameAtLowFrequencyIsDarcysResistanceAndTheIsothermalModulus) {
  // As w -> 0 the pores' air is held by the viscous flow: iw rho_eq -> sigma phi (Darcy, per unit
  // of pore volume), with the real part alpha rho0 (1 + 2 alpha eta / (sigma phi Lambda^2)) of
  // the expansion of the square root; and the frame holds the air at its temperature, K_eq ->
  // P0, with the layer's K_eq / phi.
  const double f = 1e-5;
  const double w = 2.0 * kPi * f;
  const double p0 = ambientPressure(kRoomAir);
  EXPECT_NEAR(p0, 101325.0, 200.0);  // the atmosphere's, from rho0 c0^2 / gamma
  for (const PorousMaterial& m : {defaultBoxFill(), glassWool()}) {
    SCOPED_TRACE(m.flowResistivity);
    const EquivalentFluid pores = rigidFramePoreFluid(m, kRoomAir, f);
    const double phi = m.porosity, alpha = m.tortuosity, sigma = m.flowResistivity;
    EXPECT_NEAR(-w * pores.density.imag(), sigma * phi, 1e-9 * sigma);
    const double staticReal =
        alpha * kRoomAir.density *
        (1.0 + 2.0 * alpha * kAirViscosity / (sigma * phi * m.viscousLength * m.viscousLength));
    EXPECT_NEAR(pores.density.real(), staticReal, 1e-6 * staticReal);
    EXPECT_NEAR(std::abs(pores.bulkModulus - p0), 0.0, 1e-5 * p0);
    const EquivalentFluid layer = rigidFrameFluid(m, kRoomAir, f);
    EXPECT_NEAR(std::abs(layer.bulkModulus - p0 / phi), 0.0, 1e-5 * p0);
  }
}

TEST(PorousMaterialTest, RigidFrameAtHighFrequencyIsTheAirWithItsBoundaryLayers) {
  // Far above the viscous and thermal transitions the layers on the pores' walls are thin:
  // rho_eq = alpha rho0 (1 + (1 - i) delta_v / Lambda) and K_eq = gamma P0 (1 - (gamma - 1)
  // (1 - i) delta_t / Lambda'), delta_v = sqrt(2 eta / (rho0 w)), delta_t = delta_v / sqrt(Pr):
  // the definitions of the two lengths (Johnson; Champoux and Allard). The next order is
  // (delta / Lambda)^2, below 1e-5 here against first-order terms of 1e-3.
  const double f = 2e6;
  const double w = 2.0 * kPi * f;
  const double gamma = kAirHeatCapacityRatio, p0 = ambientPressure(kRoomAir);
  const double deltaV = std::sqrt(2.0 * kAirViscosity / (kRoomAir.density * w));
  const double deltaT = deltaV / std::sqrt(kAirPrandtlNumber);
  for (const PorousMaterial& m : {defaultBoxFill(), glassWool()}) {
    SCOPED_TRACE(m.flowResistivity);
    const EquivalentFluid pores = rigidFramePoreFluid(m, kRoomAir, f);
    const Complex viscous = pores.density / (m.tortuosity * kRoomAir.density) - 1.0;
    const Complex expectedViscous = Complex(1.0, -1.0) * deltaV / m.viscousLength;
    EXPECT_LT(std::abs(viscous - expectedViscous), 0.03 * std::abs(expectedViscous));
    const Complex thermal = pores.bulkModulus / (gamma * p0) - 1.0;
    const Complex expectedThermal = -(gamma - 1.0) * Complex(1.0, -1.0) * deltaT / m.thermalLength;
    EXPECT_LT(std::abs(thermal - expectedThermal), 0.03 * std::abs(expectedThermal));
  }
}

TEST(PorousMaterialTest, LimpFrameMovesWithTheAirBelowAndStandsStillAbove) {
  // Low: frame and air one mass rho_t = rho1 + phi rho0 at the isothermal modulus P0 / phi, so
  // the sound speed sqrt(P0 / (phi rho_t)), well below the air's (for the fill about a third).
  // High: the frame stands still and the limp fluid tends to the rigid one; what is left is the
  // frame's share, of the order (rho_e - rho0)^2 / rho_t, rho_e the rigid layer density: at
  // 20 kHz 1e-4 of it for the fill, 3e-3 for the denser wool, whose viscous term is still large.
  // A frame of infinite mass is the rigid frame at every frequency.
  const double p0 = ambientPressure(kRoomAir);
  struct Case {
    PorousMaterial material;
    double highTolerance;
  };
  for (const Case& c : {Case{defaultBoxFill(), 2e-4}, Case{glassWool(), 5e-3}}) {
    PorousMaterial m = c.material;
    SCOPED_TRACE(m.flowResistivity);
    m.model = PorousModel::kLimpFrame;
    const double total = m.frameDensity + m.porosity * kRoomAir.density;
    const double fLow = 1e-5;
    const EquivalentFluid low = limpFrameFluid(m, kRoomAir, fLow);
    EXPECT_NEAR(std::abs(low.density - total), 0.0, 1e-6 * total);
    EXPECT_NEAR(std::abs(low.bulkModulus - p0 / m.porosity), 0.0, 1e-5 * p0);
    const double speed = 2.0 * kPi * fLow / characteristicWavenumber(low, fLow).real();
    EXPECT_NEAR(speed, std::sqrt(p0 / (m.porosity * total)), 1e-5 * speed);
    EXPECT_LT(speed, 0.4 * kRoomAir.soundSpeed);

    const double fHigh = 20000.0;
    const EquivalentFluid limp = limpFrameFluid(m, kRoomAir, fHigh);
    const EquivalentFluid rigid = rigidFrameFluid(m, kRoomAir, fHigh);
    EXPECT_LT(std::abs(limp.density / rigid.density - 1.0), c.highTolerance);
    EXPECT_EQ(limp.bulkModulus, rigid.bulkModulus);

    m.frameDensity = 1e12;
    for (double f : {1.0, 100.0, 10000.0}) {
      const EquivalentFluid heavy = limpFrameFluid(m, kRoomAir, f);
      const EquivalentFluid still = rigidFrameFluid(m, kRoomAir, f);
      EXPECT_LT(std::abs(heavy.density / still.density - 1.0), 1e-8) << f;
    }
  }
}

}  // namespace
}  // namespace zozava
