// The references with damping material against independent facts: the fluid written twice
// (core/materials and the references) agreeing; the hard-backed layer against a chain of
// transfer matrices and its thin and thick limits; the filled and layered cylinders against the
// plain cylinder for air and against each other; the layered cylinder's first axial mode against
// the small-damping estimate of its Q from the layer's admittance.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <vector>

#include "materials/porous_material.h"
#include "references/cylinder_reference.h"
#include "references/filled_cylinder_reference.h"
#include "references/porous_layer_reference.h"
#include "settings/model_settings.h"

namespace zozava {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
const TubeAir kAir{1.204, 343.2};
constexpr Complex kI(0.0, 1.0);

double relativeError(Complex got, Complex expected) {
  return std::abs(got - expected) / std::abs(expected);
}

// A glass wool of the kind tabulated in Allard and Atalla's examples.
LayerMaterial glassWool(LayerModel model) {
  return {model, 25000.0, 0.98, 1.02, 90e-6, 180e-6, 30.0};
}
LayerMaterial boxFill(LayerModel model) {
  const PorousMaterial m = defaultBoxFill();
  return {model,           m.flowResistivity, m.porosity,    m.tortuosity,
          m.viscousLength, m.thermalLength,   m.frameDensity};
}
PorousMaterial asPorous(const LayerMaterial& m) {
  PorousMaterial p;
  p.model = static_cast<PorousModel>(static_cast<int>(m.model));
  p.flowResistivity = m.flowResistivity;
  p.porosity = m.porosity;
  p.tortuosity = m.tortuosity;
  p.viscousLength = m.viscousLength;
  p.thermalLength = m.thermalLength;
  p.frameDensity = m.frameDensity;
  return p;
}

const LayerModel kModels[] = {LayerModel::kDelanyBazley, LayerModel::kMiki, LayerModel::kRigidFrame,
                              LayerModel::kLimpFrame};

TEST(MaterialReferencesTest, TheFluidWrittenTwiceAgrees) {
  // The references' fluid and core/materials' come from the same published equations written
  // apart (Johnson's in characteristic frequencies here, the limp frame by Cramer's rule):
  // they agree to rounding.
  const Air air{kAir.density, kAir.soundSpeed};
  for (LayerModel model : kModels) {
    for (const LayerMaterial& m : {boxFill(model), glassWool(model)}) {
      for (double f : {10.0, 95.0, 1000.0, 20000.0}) {
        const LayerFluid reference = referenceLayerFluid(m, kAir, f);
        const EquivalentFluid solver = layerFluid(asPorous(m), air, f);
        EXPECT_LT(relativeError(reference.density, solver.density), 1e-12)
            << static_cast<int>(model) << " " << f;
        EXPECT_LT(relativeError(reference.modulus, solver.bulkModulus), 1e-12)
            << static_cast<int>(model) << " " << f;
      }
    }
  }
}

// p and v at the front of a stack of sections, each (fluid, thickness), the last on a rigid
// backing: p(0) = cos(kd) p(d) + i Zc sin(kd) v(d), v(0) = i sin(kd) p(d) / Zc + cos(kd) v(d).
Complex stackImpedance(const std::vector<std::pair<LayerFluid, double>>& sections, double f) {
  Complex p = 1.0, v = 0.0;
  for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
    const Complex k = layerWavenumber(it->first, f) * it->second;
    const Complex zc = layerImpedance(it->first);
    const Complex front = std::cos(k) * p + kI * zc * std::sin(k) * v;
    v = kI * std::sin(k) * p / zc + std::cos(k) * v;
    p = front;
  }
  return p / v;
}

TEST(MaterialReferencesTest, HardBackedLayerIsItsChainOfTransferMatrices) {
  // The layer cut into seven sections and chained, alone and behind an air gap (the layered
  // cylinder's plane mode with a = b, times the section: force over the disc's velocity).
  const double d = 0.04, gap = 0.25;
  const CylinderModes plane = cylinderModes(CylinderGeometry{0.05, gap + d, 0.05}, 1);
  const double section = kPi * 0.05 * 0.05;
  for (LayerModel model : kModels) {
    const LayerMaterial m = glassWool(model);
    for (double f : {50.0, 400.0, 3000.0}) {
      SCOPED_TRACE(f);
      const LayerFluid fluid = referenceLayerFluid(m, kAir, f);
      std::vector<std::pair<LayerFluid, double>> layer(7, {fluid, d / 7.0});
      const Complex zs = hardBackedSurfaceImpedance(fluid, d, f);
      EXPECT_LT(relativeError(zs, stackImpedance(layer, f)), 1e-11);
      layer.insert(layer.begin(), {airLayerFluid(kAir), gap});
      EXPECT_LT(relativeError(layeredCylinderRearLoad(plane, kAir, fluid, d, f),
                              section * stackImpedance(layer, f)),
                1e-10);
    }
  }
}

TEST(MaterialReferencesTest, ThinLayerIsItsComplianceAndAThickOneItsCharacteristicImpedance) {
  // |kc d| << 1: Zs = K_e / (iw d) + iw rho_e d / 3 + O((kc d)^4 of the first);
  // Im(kc) d << -1: Zs = Zc to e^{-2 |Im kc| d}. And every passive layer reflects |R| <= 1.
  for (LayerModel model : {LayerModel::kMiki, LayerModel::kRigidFrame, LayerModel::kLimpFrame}) {
    SCOPED_TRACE(static_cast<int>(model));
    const LayerMaterial m = boxFill(model);
    const double f = 60.0, d = 0.002;
    const LayerFluid fluid = referenceLayerFluid(m, kAir, f);
    const double w = 2.0 * kPi * f;
    const Complex lumped = fluid.modulus / (kI * w * d) + kI * w * fluid.density * d / 3.0;
    EXPECT_LT(relativeError(hardBackedSurfaceImpedance(fluid, d, f), lumped), 1e-8);
    const LayerFluid dense = referenceLayerFluid(glassWool(model), kAir, 8000.0);
    EXPECT_LT(relativeError(hardBackedSurfaceImpedance(dense, 1.0, 8000.0), layerImpedance(dense)),
              1e-12);
    for (double thickness : {0.01, 0.05}) {
      for (double g = 10.0; g <= 20000.0; g *= 1.25) {
        const Complex r = normalReflection(
            hardBackedSurfaceImpedance(referenceLayerFluid(m, kAir, g), thickness, g), kAir);
        EXPECT_LE(std::abs(r), 1.0) << g;
      }
    }
  }
  EXPECT_EQ(normalReflection(kAir.density * kAir.soundSpeed, kAir), 0.0);
}

TEST(MaterialReferencesTest, AirInTheCylinderIsThePlainCylinder) {
  // Filled with air, layered with air, or with a layer of no thickness: cylinderRearLoad, below
  // and above the first radial cut-off and through the evanescent modes' sum.
  const double rho = kAir.density, c = kAir.soundSpeed;
  for (const CylinderGeometry g :
       {CylinderGeometry{0.1, 0.3, 0.05}, CylinderGeometry{0.2, 0.15, 0.04}}) {
    const CylinderModes modes = cylinderModes(g, 400);
    for (double f : {20.0, 300.0, 1500.0}) {
      SCOPED_TRACE(f);
      const Complex plain = cylinderRearLoad(modes, f, rho, c);
      const LayerFluid air = airLayerFluid(kAir);
      EXPECT_LT(relativeError(filledCylinderRearLoad(modes, air, f), plain), 1e-12);
      EXPECT_LT(relativeError(layeredCylinderRearLoad(modes, kAir, air, 0.07, f), plain), 1e-12);
      const LayerFluid fill = referenceLayerFluid(boxFill(LayerModel::kLimpFrame), kAir, f);
      EXPECT_LT(relativeError(layeredCylinderRearLoad(modes, kAir, fill, 0.0, f), plain), 1e-12);
      EXPECT_LT(relativeError(layeredCylinderRearLoad(modes, kAir, fill, g.depth, f),
                              filledCylinderRearLoad(modes, fill, f)),
                1e-12);
    }
  }
}

TEST(MaterialReferencesTest, FilledCylinderIsTheLayerAndAtLowFrequencyTheFillsStiffness) {
  // With a = b only the plane mode is left: S times the hard-backed layer of the box's depth.
  // A small box at 0.5 Hz: the rear load is the stiffness K_e A^2 / (iw V) of its fill (close
  // to the isothermal P0 / phi there, not rho0 c0^2); the fill's mass, a third of it in the plane
  // mode and the evanescent modes' share, is below 1e-4 of it there (at 5 Hz 4e-3: the fill
  // moving with the air is ten times the air's mass).
  const LayerMaterial fill = boxFill(LayerModel::kLimpFrame);
  const CylinderModes plane = cylinderModes(CylinderGeometry{0.08, 0.4, 0.08}, 1);
  for (double f : {30.0, 700.0}) {
    const LayerFluid fluid = referenceLayerFluid(fill, kAir, f);
    EXPECT_LT(relativeError(filledCylinderRearLoad(plane, fluid, f),
                            kPi * 0.08 * 0.08 * hardBackedSurfaceImpedance(fluid, 0.4, f)),
              1e-12);
  }
  const CylinderGeometry g{0.1, 0.2, 0.05};
  const CylinderModes modes = cylinderModes(g);
  const double f = 0.5, w = 2.0 * kPi * f;
  const LayerFluid fluid = referenceLayerFluid(fill, kAir, f);
  const double area = kPi * g.discRadius * g.discRadius;
  const double volume = kPi * g.boxRadius * g.boxRadius * g.depth;
  const Complex stiffness = fluid.modulus * area * area / (kI * w * volume);
  EXPECT_LT(relativeError(filledCylinderRearLoad(modes, fluid, f), stiffness), 1e-4);
  EXPECT_LT(std::abs(fluid.modulus) / (kAir.density * kAir.soundSpeed * kAir.soundSpeed), 0.85);
}

TEST(MaterialReferencesTest, DriverInABoxWithoutMaterialIsThePlainCylinderBox) {
  // No layer: cylinderBoxResponse, every load and the terminals. Filled with the default fill:
  // the box's air is softer (towards the isothermal) and heavier (the fill moves with it), so
  // the impedance peak sits lower, and it is damped, so it is lower too.
  const ModelSettings s = startupSettings();
  const CylinderBox box = cylinderBoxFromSettings(s, CylinderGeometry{0.1, 0.2, 0.08});
  const LayerMaterial fill = boxFill(LayerModel::kLimpFrame);
  for (double f : {20.0, 80.0, 600.0, 2500.0}) {
    const CylinderResponse plain = cylinderBoxResponse(box, f);
    const CylinderResponse none = materialCylinderBoxResponse(box, fill, 0.0, f);
    EXPECT_LT(relativeError(none.rearLoad, plain.rearLoad), 1e-12) << f;
    EXPECT_LT(relativeError(none.impedance, plain.impedance), 1e-12) << f;
    EXPECT_LT(relativeError(none.velocity, plain.velocity), 1e-12) << f;
  }
  const std::optional<CylinderResonance> empty = cylinderBoxResonance(box);
  ASSERT_TRUE(empty);
  const double lo = 0.5 * empty->peakFrequency, hi = 1.5 * empty->peakFrequency;
  double peakAt = lo, peak = 0.0;
  for (double f = lo; f <= hi; f *= 1.0005) {
    const double z = std::abs(materialCylinderBoxResponse(box, fill, 0.2, f).impedance);
    if (z > peak) {
      peak = z;
      peakAt = f;
    }
  }
  EXPECT_LT(peakAt, empty->peakFrequency);
  EXPECT_LT(peak, empty->peakMagnitude);
}

TEST(MaterialReferencesTest, LayeredCylinderFirstModeHasTheSmallDampingQ) {
  // A layer thin against the wavelength at the far end's pressure antinode: its admittance
  // Y = i tan(kc d) / Zc acts as a compliance that lengthens the air's depth L1 = L - d by
  // dL = rho0 c^2 Im(Y) / w, so f = c / (2 (L1 + dL)), and takes the power |P|^2 S Re(Y) / 2
  // from the stored energy S (L1 + dL) |P|^2 / (4 rho0 c^2): Q = w (L1 + dL) / (2 rho0 c^2
  // Re Y). Both to first order in Y: what is left is of order dL / L1 of them (dL the layer's
  // own frequency slope and the mode's shape moved), here up to 2 % of 1 / Q (the 2 cm fill)
  // and 0.1 % of f. Without a layer: c / 2L, undamped.
  struct Case {
    LayerMaterial material;
    double thickness;
  };
  const double depth = 0.5, c = kAir.soundSpeed;
  for (const Case& k :
       {Case{boxFill(LayerModel::kLimpFrame), 0.01}, Case{boxFill(LayerModel::kLimpFrame), 0.02},
        Case{glassWool(LayerModel::kRigidFrame), 0.01},
        Case{glassWool(LayerModel::kMiki), 0.005}}) {
    SCOPED_TRACE(k.thickness);
    const std::optional<AxialMode> mode =
        layeredCylinderFirstAxialMode(depth, kAir, k.material, k.thickness);
    ASSERT_TRUE(mode);
    const double w = 2.0 * kPi * mode->frequency;
    const LayerFluid fluid = referenceLayerFluid(k.material, kAir, mode->frequency);
    const Complex y = kI * std::tan(layerWavenumber(fluid, mode->frequency) * k.thickness) /
                      layerImpedance(fluid);
    const double z = kAir.density * c * c;
    const double length = depth - k.thickness + z * y.imag() / w;
    const double q = w * length / (2.0 * z * y.real());
    EXPECT_NEAR(1.0 / mode->q, 1.0 / q, 0.03 / q);
    const double f = c / (2.0 * length);
    EXPECT_NEAR(mode->frequency, f, 2e-3 * f);
  }
  const std::optional<AxialMode> none =
      layeredCylinderFirstAxialMode(depth, kAir, boxFill(LayerModel::kLimpFrame), 0.0);
  ASSERT_TRUE(none);
  EXPECT_NEAR(none->frequency, c / (2.0 * depth), 1e-10 * c);
  EXPECT_GT(none->q, 1e10);
}

}  // namespace
}  // namespace zozava
