// The closed cylinder of cylinder_reference.h with damping material in it: filled completely,
// or with a layer across its far end. The rear load on the disc and the first axial mode's
// frequency and Q, for the validation of the solvers' materials and for its tests.
//
// Time goes as e^{iwt}. The fluids are the layer fluids of porous_layer_reference.h (computed
// there from the models' equations, apart from core/materials): density rho_e and modulus K_e,
// kc = w sqrt(rho_e / K_e), with iw rho_e v = -grad p for the Darcy velocity v (volume flow per
// unit area), so the rigid side wall and bottom still ask v . n = 0 and the disc's face still
// moves the fluid at its own velocity u. The cylinder's derivation then holds word for word
// with rho -> rho_e and k -> kc, and the radial modes J0(g_n r) (J1(g_n b) = 0) are the same:
//
//   filled:   Z_rear = -i w rho_e sum_n W_n cot(k_n L) / k_n,   k_n^2 = kc^2 - g_n^2,
//
// W_n the cylinder's weights (cylinderModes). cot(x L) / x is even in x, so no root of k_n^2
// is chosen; for air (rho_e = rho0, kc = w / c) it is cylinderRearLoad.
//
// Layered: air over 0 < z < L - d, material of thickness d over L - d < z < L (sealed to the
// wall, a rigid bottom behind it). Each radial mode keeps its J0(g_n r) in both fluids (the side
// wall's condition is the same), so the modes stay apart and each is a line of two sections:
// pressure and axial volume velocity continuous at the interface, mode by mode. The material's
// section seen from the interface is, for mode n, z_Ln = -i (w rho_e / kappa_n) cot(kappa_n d)
// (kappa_n^2 = kc^2 - g_n^2), carried through the air (k_n^2 = k^2 - g_n^2, modal impedance
// zc_n = w rho0 / k_n) to the disc:
//
//   z_n = zc_n (z_Ln + i zc_n tan(k_n (L - d))) / (zc_n + i z_Ln tan(k_n (L - d))),
//   Z_rear = sum_n W_n z_n,
//
// which for d = L is the filled cylinder and for an air layer the plain one. Both forms are even
// in k_n and in kappa_n. For the plane mode with a = b this is the tube closed by the
// hard-backed layer of porous_layer_reference.h.
//
// The first axial mode: the plane mode's pole, where 1 / z_0 = 0 near w = pi c / L. The
// fluids' models are fits at real frequencies (the empirical ones have no continuation to
// complex w), so the pole is found from real frequencies only: at each real w the zero of the
// tangent of D(w) = 1 / z_0(w), w_c = w - D(w) / D'(w), and w moved to Re w_c until it stands;
// then f = Re w_c / 2 pi and Q = Re w_c / (2 Im w_c). For a mode of small damping this is the
// complex pole to within terms of order 1 / Q^2. Assumed besides: the cylinder's (lossless air
// outside the material, rigid walls, linear acoustics), the material homogeneous.
#pragma once

#include <complex>
#include <optional>

#include "references/cylinder_reference.h"
#include "references/porous_layer_reference.h"

namespace zozava {

// Z_rear (N s/m, on the disc's own face velocity) of the cylinder filled with `fluid`.
std::complex<double> filledCylinderRearLoad(const CylinderModes& m, const LayerFluid& fluid,
                                            double frequency);

// Z_rear with a layer of `fluid`, `thickness` thick (0 <= d <= L), across the far end.
std::complex<double> layeredCylinderRearLoad(const CylinderModes& m, const TubeAir& air,
                                             const LayerFluid& fluid, double thickness,
                                             double frequency);

// The driver of a cylinder box (cylinder_reference.h) with a layer of `material`, `thickness`
// thick (0: none, the box's depth: filled), across the box's far end: cylinderBoxResponse with
// this rear load, the air's constants the box's own.
CylinderResponse materialCylinderBoxResponse(const CylinderBox& b, const LayerMaterial& material,
                                             double thickness, double frequency);

struct AxialMode {
  double frequency = 0;  // Hz
  double q = 0;
};
// The first axial mode of the cylinder of depth `depth` with a layer of `material` across its
// far end (thickness 0: none, the mode lossless).
std::optional<AxialMode> layeredCylinderFirstAxialMode(double depth, const TubeAir& air,
                                                       const LayerMaterial& material,
                                                       double thickness);

}  // namespace zozava
