// The hard-backed porous layer at normal incidence, the reference for damping material in a
// tube below its cut-on: the layer's fluid, its surface impedance and reflection. For the
// validation and its tests, and for the cylinder references with material in them.
//
// The fluid is computed here from the published models' equations, written again apart from
// core/materials (which the solvers use and which a reference may not lean on): the empirical
// fits of Delany and Bazley (X = rho0 f / sigma) and of Miki (f / sigma) for Zc and kc; the
// rigid frame of Johnson, Koplik and Dashen and of Champoux and Allard, written here with its
// two characteristic angular frequencies, the viscous w_v = sigma phi / (alpha rho0) and the
// thermal w_t = 8 eta / (rho0 Pr L'^2), and Johnson's shape factor M = 8 alpha eta /
// (sigma phi L^2):
//   rho_eq = alpha rho0 (1 + (w_v / (iw)) sqrt(1 + i (M / 2)(w / w_v))),
//   K_eq = gamma P0 / (gamma - (gamma - 1) / (1 + (w_t / (iw)) sqrt(1 + i w / (2 w_t)))),
// the layer's fluid rho_eq / phi, K_eq / phi, P0 = rho0 c0^2 / gamma; and the limp frame by
// solving its two momentum equations (the layer's whole mass rho_t = rho1 + phi rho0 and the
// flow relative to the frame, see core/materials' header for their derivation) for the volume
// flow by Cramer's rule. Time goes as e^{iwt}.
//
// The layer: thickness d on a rigid backing (v = 0 at x = d), the wave arriving at x = 0.
// In the layer p = A e^{-i kc x} + B e^{i kc x} and v = (A e^{-i kc x} - B e^{i kc x}) / Zc,
// so v(d) = 0 gives B = A e^{-2 i kc d} and
//   Zs = p(0) / v(0) = Zc (1 + e^{-2 i kc d}) / (1 - e^{-2 i kc d}) = -i Zc cot(kc d),
// Zc = sqrt(rho_e K_e) the layer's characteristic impedance (Pa s/m, per unit area of the
// whole section) and kc its wavenumber (Im kc <= 0). The plane wave in the tube's air meets it
// with the reflection coefficient R = (Zs - rho0 c0) / (Zs + rho0 c0) (pressure, at x = 0) and
// the layer absorbs 1 - |R|^2. A thin layer (|kc d| << 1) is the compliance of its volume,
// Zs = K_e / (iw d) + iw rho_e d / 3 + ..., a thick one (Im kc d << -1) the characteristic
// impedance Zc. Assumed: plane waves only (the tube below its first cut-on, the layer
// homogeneous and filling the section, its edge sealed to the wall), the frame rigid or limp as
// the model says, linear acoustics.
#pragma once

#include <complex>

#include "references/lossy_tube_reference.h"

namespace zozava {

enum class LayerModel { kDelanyBazley, kMiki, kRigidFrame, kLimpFrame };

struct LayerMaterial {
  LayerModel model = LayerModel::kLimpFrame;
  double flowResistivity = 0;  // sigma, Pa s/m^2
  double porosity = 1;         // phi
  double tortuosity = 1;       // alpha_inf
  double viscousLength = 0;    // Lambda, m
  double thermalLength = 0;    // Lambda', m
  double frameDensity = 0;     // rho1, kg/m^3 of layer
};

// The layer's fluid (what fills the tube's section): density and modulus.
struct LayerFluid {
  std::complex<double> density;
  std::complex<double> modulus;
};
LayerFluid referenceLayerFluid(const LayerMaterial& m, const TubeAir& air, double frequency);
// The air itself as a layer fluid.
LayerFluid airLayerFluid(const TubeAir& air);

std::complex<double> layerWavenumber(const LayerFluid& fluid, double frequency);  // kc, rad/m
std::complex<double> layerImpedance(const LayerFluid& fluid);                     // Zc, Pa s/m

// Zs = -i Zc cot(kc d), Pa s/m, and R against the air's rho0 c0.
std::complex<double> hardBackedSurfaceImpedance(const LayerFluid& fluid, double thickness,
                                                double frequency);
std::complex<double> normalReflection(std::complex<double> surfaceImpedance, const TubeAir& air);

}  // namespace zozava
