// The rigid circular tube with viscous and thermal boundary-layer losses, the reference the
// solvers' wall losses will be held against: the air's complex density and modulus in the tube,
// a closed tube's resonances and Q factors, and the vented box whose port is such a tube. For
// the validation and its tests.
//
// Time goes as e^{iwt}. The low-reduced-frequency model (Zwikker and Kosten; Stinson, J. Acoust.
// Soc. Am. 89, 550, 1991): a tube of radius R much narrower than the wavelength (kR << 1) and
// longer than it is wide, so that the pressure is uniform over a section and the flow axial.
// The axial velocity obeys iw rho0 u = -dp/dx + eta lap_r u with u = 0 on the wall, the
// temperature iw rho0 cp tau = kappa lap_r tau + iw p with tau = 0 on the wall (the wall holds
// its temperature), and their means over the section give
//
//   rho_t = rho0 / (1 - F(kv R)),   K_t = gamma P0 / (1 + (gamma - 1) F(kt R)),
//   F(z) = 2 J1(z) / (z J0(z)),   kv^2 = -iw / nu,   kt^2 = -iw Pr / nu,   nu = eta / rho0,
//
// with iw rho_t <u> = -dp/dx and iw p = -K_t d<u>/dx, so kt_c = w sqrt(rho_t / K_t) and the
// characteristic (acoustic) impedance sqrt(rho_t K_t) / (pi R^2). F is even, so either root of
// kv^2 will do. Limits: for R >> delta_v = sqrt(2 nu / w) (delta_t = delta_v / sqrt(Pr))
// F(kR) -> (1 - i) delta / R, rho_t -> rho0 (1 + (1 - i) delta_v / R), K_t -> gamma P0 (1 -
// (gamma - 1)(1 - i) delta_t / R), so the wave decays as e^{-alpha x} with Kirchhoff's
//   alpha = (1 / (R c)) sqrt(w nu / 2) (1 + (gamma - 1) / sqrt(Pr));
// for R << delta, F(z) -> 1 + z^2 / 8: iw rho_t -> 8 eta / R^2 (Poiseuille's resistance) with
// Re rho_t -> 4 rho0 / 3, and K_t -> P0 (isothermal).
//
// An end wall across the tube (rigid, held at its temperature) has no viscous layer (the flow
// meets it normally) but a thermal one: the air within delta_t of it is compressed isothermally
// rather than adiabatically, an extra compliance. Integrating the excess density over the layer,
// tau = (p / (rho0 cp))(1 - e^{-(1 + i) y / delta_t}), the wall takes the normal velocity
//   v_n = Y p,   Y = (gamma - 1)(1 + i) k delta_t / (2 rho0 c),   k = w / c,
// Re Y > 0: it absorbs.
//
// The closed tube: length L, closed at x = L by such a wall and driven at x = 0 by a piston
// filling the section, whose face is such a wall too. Its input impedance (p over the volume
// velocity, Pa s/m^3) is the line's, Zin = Zc (ZL + i Zc tan(k L)) / (Zc + i ZL tan(k L)), with
// ZL = 1 / (S Y) at the far end, the piston's face S Y in parallel at the near end. Its modes
// are the poles of Zin: the complex frequencies w with 1 / Zin(w) = 0 (the fluid continued to
// complex w), the mode's frequency Re w / 2 pi and its Q = Re w / (2 Im w) (a free mode decays
// as e^{-Im w t}). For small losses the m-th mode (m >= 1) has, to first order,
//   1 / Q = (delta_v + (gamma - 1) delta_t) / R + 2 (gamma - 1) delta_t / L,
//   f = (m c / (2 L)) (1 - (delta_v + (gamma - 1) delta_t) / (2 R) - (gamma - 1) delta_t / L),
// the walls' share from the wave's attenuation and the ends' from their absorbed power against
// the stored energy. Assumed besides: linear acoustics, the air an ideal gas at rest, walls
// rigid and of a heat capacity large enough to hold their temperature, no mode but the plane
// one (below the first radial cut-off 1.84 c / (2 pi R)).
//
// The vented box (duct_references.h's VentedBox) whose port is such a tube: the port's mass
// iw rho0 Lp / Sp becomes the lossy tube's series impedance iw rho_t(w) Lp / Sp (a short tube,
// kLp << 1: its own compliance left out), the end corrections stay lossless air masses and the
// outer end keeps its radiation resistance; the box's own walls stay lossless. fb is then the
// real part of the box and port's complex resonance (1 / Zab = 0) and Qp its Q.
#pragma once

#include <complex>
#include <optional>

#include "references/duct_references.h"

namespace zozava {

// The air's constants the losses need, as named constants of this reference (the materials'
// are written apart).
inline constexpr double kTubeAirViscosity = 1.81e-5;  // Pa s
inline constexpr double kTubeAirPrandtl = 0.71;
inline constexpr double kTubeAirGamma = 1.4;

struct TubeAir {
  double density = 0;     // kg/m^3
  double soundSpeed = 0;  // m/s (adiabatic: gamma P0 = rho0 c^2)
  double viscosity = kTubeAirViscosity;
  double prandtl = kTubeAirPrandtl;
  double gamma = kTubeAirGamma;
};

// F(z) = 2 J1(z) / (z J0(z)), 1 at z = 0.
std::complex<double> narrowTubeFunction(std::complex<double> z);

struct TubeFluid {
  std::complex<double> density;  // rho_t, kg/m^3
  std::complex<double> modulus;  // K_t, Pa
};
// The tube's fluid at the angular frequency w (complex w allowed: a decaying mode's).
TubeFluid narrowTubeFluid(const TubeAir& air, double radius, std::complex<double> w);
// kc (rad/m, Im <= 0 for real w) and the acoustic characteristic impedance (Pa s/m^3).
std::complex<double> tubeWavenumber(const TubeFluid& fluid, std::complex<double> w);
std::complex<double> tubeAcousticImpedance(const TubeFluid& fluid, double radius);
// Y of a rigid end wall held at its temperature, m/(Pa s).
std::complex<double> endWallAdmittance(const TubeAir& air, std::complex<double> w);

struct ClosedLossyTube {
  TubeAir air;
  double radius = 0;          // m
  double length = 0;          // m
  bool endWallLosses = true;  // the thermal layers of both ends
};
// Zin at the piston, Pa s/m^3.
std::complex<double> closedTubeInputImpedance(const ClosedLossyTube& t, std::complex<double> w);

struct TubeMode {
  double frequency = 0;  // Hz
  double q = 0;
};
// The m-th axial mode (m >= 1), from the lossless m c / (2 L) by secant steps in complex w.
std::optional<TubeMode> closedTubeMode(const ClosedLossyTube& t, int m);

// The vented box of duct_references.h with its port a lossy tube.
struct LossyVentedBox {
  VentedBox box;
  TubeAir air;  // density and sound speed as the box's driver has them
};
LossyVentedBox lossyVentedBox(const VentedBox& box);
std::complex<double> lossyVentedBoxMechanicalImpedance(const LossyVentedBox& b, double frequency);
std::complex<double> lossyVentedBoxImpedance(const LossyVentedBox& b, double frequency);
struct LossyTuning {
  double frequency = 0;  // fb, Hz
  double q = 0;          // Qp of the box and port alone
  double impedance = 0;  // |Z| at fb, Ohm
};
std::optional<LossyTuning> lossyVentedBoxTuning(const LossyVentedBox& b);

}  // namespace zozava
