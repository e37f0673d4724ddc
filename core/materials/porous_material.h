// Porous damping material as an equivalent fluid: the complex density and bulk modulus of the
// layer at a frequency, from which its characteristic impedance and wavenumber follow. The
// solvers put these in the cells of a material's colour; the validation's references compute
// their own fluid from the same published equations, written again apart from these.
//
// Time goes as e^{iwt} (a mass is +iwM). A homogeneous layer carries plane waves
// p ~ e^{i(wt - kc x)} with
//
//   iw rho_e v = -grad p,   iw p = -K_e div v,   kc = w sqrt(rho_e / K_e),   Zc = sqrt(rho_e K_e),
//
// v the macroscopic (Darcy) velocity, volume flow per unit area of the whole layer. rho_e and K_e
// are the layer's ("effective") fluid, what the grid holds. The rigid-frame models give the fluid
// in the pores, rho_eq and K_eq; the layer's is rho_eq / phi and K_eq / phi (phi the porosity:
// only a fraction phi of a section carries the flow). A passive fluid has Im rho_e <= 0 (a
// resistance: Re(iw rho_e) >= 0) and Im K_e >= 0 (a lossy compliance: Im(1/K_e) <= 0), and
// then Im kc <= 0 (the wave decays along its way) and Re Zc >= 0.
//
// The models:
// - Delany and Bazley (Applied Acoustics 3, 105, 1970), fibrous materials, one parameter, the
//   flow resistivity sigma (Pa s/m^2), X = rho0 f / sigma:
//     Zc = rho0 c0 (1 + 0.0571 X^-0.754 - i 0.087 X^-0.732),
//     kc = (w / c0) (1 + 0.0978 X^-0.700 - i 0.189 X^-0.595).
//   A fit to measurements for 0.01 <= X <= 1 (`empiricalModelValid`). It is not causal: below
//   X = 0.014, inside the band's lowest end, Im K_e turns negative (the layer's compliance
//   would give energy back), and below X = 0.0025 Re rho_e does too.
// - Miki (1990, J. Acoust. Soc. Jpn (E) 11, 19-24), the same fit re-made to be positive-real:
//   with Y = f / sigma (f in Hz, sigma in Pa s/m^2, as Miki wrote it),
//     Zc = rho0 c0 (1 + 0.070 Y^-0.632 - i 0.107 Y^-0.632),
//     kc = (w / c0) (1 + 0.109 Y^-0.618 - i 0.160 Y^-0.618).
//   Each term is a power of iw to Miki's three figures (0.107 / 0.070 = 1.529 against
//   tan(0.632 pi / 2) = 1.533, 0.160 / 0.109 = 1.468 against tan(0.618 pi / 2) = 1.462), so
//   Zc is positive-real and kc causal as far as those figures go; its fluid stays passive down
//   to f / sigma = 0.0008 (Im K_e turns negative only below), 10 Hz for sigma up to 12500
//   Pa s/m^2. We take Miki's over Komatsu's correction (2008), which aims at materials of
//   high flow resistivity (well above a box's fill), and over Allard and Champoux's, which
//   needs the rigid-frame model's other parameters: Miki's needs only sigma, as Delany and
//   Bazley's does, and keeps their accuracy inside their band. The empirical models' layer
//   fluid is theirs as measured (no porosity to divide by).
// - Johnson, Koplik and Dashen's dynamic density with Champoux and Allard's modulus
//   (Allard and Atalla, Propagation of Sound in Porous Media, 2nd ed., 2009, ch. 5), a rigid
//   frame of porosity phi, tortuosity alpha (alpha_inf), flow resistivity sigma, viscous and
//   thermal characteristic lengths L (Lambda) and L' (Lambda'); eta the air's viscosity, Pr
//   its Prandtl number, gamma its ratio of heat capacities, P0 its pressure:
//     rho_eq = alpha rho0 [1 + (sigma phi / (iw rho0 alpha)) sqrt(1 + i 4 alpha^2 eta rho0 w /
//                                                               (sigma^2 L^2 phi^2))],
//     K_eq = gamma P0 / [gamma - (gamma - 1) / (1 + (8 eta / (i L'^2 Pr w rho0))
//                                                  sqrt(1 + i rho0 w Pr L'^2 / (16 eta)))].
//   Limits: at low frequency rho_eq -> sigma phi / (iw) (Darcy's flow resistance) plus the real
//   alpha rho0 (1 + 2 alpha eta / (sigma phi L^2)), and K_eq -> P0 (isothermal: the frame holds
//   the air at its temperature); at high frequency rho_eq -> alpha rho0 and K_eq -> gamma P0
//   (adiabatic). P0 is taken as rho0 c0^2 / gamma, so that the high-frequency modulus is the
//   grid air's own rho0 c0^2 exactly.
// - The same with a limp frame (Panneton, J. Acoust. Soc. Am. 122, EL217, 2007), for light
//   fill whose fibres have no stiffness of their own but a mass: bulk density rho1 of the frame
//   (kg per m^3 of layer), rho_t = rho1 + phi rho0 the layer's whole mass. Per unit volume of
//   layer, with v_s the frame's velocity and W = phi (v_f - v_s) the air's flow through it, the
//   whole layer's momentum (the frame carries no stress, so -grad p acts on all of it) and the
//   air's flow relative to the moving frame (the rigid-frame law in the frame's own reference,
//   where the air also feels the frame's acceleration) are
//     -grad p = iw (rho_t v_s + rho0 W),   -grad p = iw (rho0 v_s + rho_e W),
//   rho_e = rho_eq / phi the rigid frame's layer density. The volume flow through a fixed plane
//   is v_s + W (the solid itself incompressible); eliminating v_s and W,
//     rho_limp = -grad p / (iw (v_s + W)) = (rho_t rho_e - rho0^2) / (rho_t + rho_e - 2 rho0),
//   and the modulus stays K_eq / phi. At low frequency rho_e -> infinity and rho_limp -> rho_t:
//   frame and air move together, and with the isothermal modulus the layer's sound speed tends
//   to sqrt(P0 / (phi rho_t)), the slower sound that makes stuffing enlarge a box. At high
//   frequency the frame stands still against the air (rho_e - rho0 << rho_t) and rho_limp ->
//   rho_e. A heavy frame (rho1 -> infinity) is the rigid one.
#pragma once

#include <complex>

namespace zozava {

// The air's constants at 20 degrees C and 1 atm, besides its density and speed of sound,
// which the caller gives (the run's settings).
inline constexpr double kAirHeatCapacityRatio = 1.4;  // gamma
inline constexpr double kAirPrandtlNumber = 0.71;
inline constexpr double kAirViscosity = 1.81e-5;  // eta, Pa s

// The empirical models' band of rho0 f / sigma.
inline constexpr double kEmpiricalLowestParameter = 0.01;
inline constexpr double kEmpiricalHighestParameter = 1.0;

struct Air {
  double density = 0;     // rho0, kg/m^3
  double soundSpeed = 0;  // c0, m/s
  double heatCapacityRatio = kAirHeatCapacityRatio;
  double prandtlNumber = kAirPrandtlNumber;
  double viscosity = kAirViscosity;
};
// P0 = rho0 c0^2 / gamma, Pa.
double ambientPressure(const Air& air);

enum class PorousModel { kDelanyBazley, kMiki, kRigidFrame, kLimpFrame };

// A material as the user names it: the model and its parameters. The empirical models read
// only flowResistivity; the rigid frame all but frameDensity; the limp frame all.
struct PorousMaterial {
  PorousModel model = PorousModel::kLimpFrame;
  double flowResistivity = 0;  // sigma, Pa s/m^2
  double porosity = 1;         // phi
  double tortuosity = 1;       // alpha_inf
  double viscousLength = 0;    // Lambda, m
  double thermalLength = 0;    // Lambda', m
  double frameDensity = 0;     // rho1, kg/m^3 of layer
};

// The default fill of a loudspeaker box: loose polyester fibre of 12 kg/m^3, fibres of about
// 30 um (radius r = 15 um, polyester 1380 kg/m^3), limp. Porosity 1 - 12 / 1380 = 0.991; flow
// resistivity 1000 Pa s/m^2, of the order measured for such fill; tortuosity 1 (fibres
// across a nearly free flow); the characteristic lengths of fibres across the flow (Allard
// and Atalla, 5.5): Lambda = r / (2 (1 - phi)) = 0.86 mm and Lambda' = 2 Lambda = 1.72 mm.
PorousMaterial defaultBoxFill();

// The fluid: for the layer (what the grid holds) or, from the rigid-frame model, in the pores.
struct EquivalentFluid {
  std::complex<double> density;      // kg/m^3
  std::complex<double> bulkModulus;  // Pa
};
// Zc = sqrt(rho K) (Re >= 0) and kc = w sqrt(rho / K) (Im <= 0) of a passive fluid; for the
// pores' fluid Zc is the pores' own (the layer's is Zc / phi).
std::complex<double> characteristicImpedance(const EquivalentFluid& fluid);
std::complex<double> characteristicWavenumber(const EquivalentFluid& fluid, double frequency);

// rho0 f / sigma, and whether it lies within the empirical models' band.
double empiricalParameter(double flowResistivity, const Air& air, double frequency);
bool empiricalModelValid(double flowResistivity, const Air& air, double frequency);

// The layer's fluid from the empirical models.
EquivalentFluid delanyBazleyFluid(double flowResistivity, const Air& air, double frequency);
EquivalentFluid mikiFluid(double flowResistivity, const Air& air, double frequency);

// The rigid frame: the pores' fluid (rho_eq, K_eq), and the layer's (divided by phi).
EquivalentFluid rigidFramePoreFluid(const PorousMaterial& m, const Air& air, double frequency);
EquivalentFluid rigidFrameFluid(const PorousMaterial& m, const Air& air, double frequency);
// The limp frame's layer fluid (rho_limp, K_eq / phi).
EquivalentFluid limpFrameFluid(const PorousMaterial& m, const Air& air, double frequency);

// The layer's fluid of a material by its model.
EquivalentFluid layerFluid(const PorousMaterial& m, const Air& air, double frequency);

}  // namespace zozava
