// The exact reference for a closed cylinder box: the lumped moving-coil driver loaded behind
// by the modal sum of a piston on the end of a rigid closed cylinder and in front by the
// baffled piston, both for the disc the accuracy mode drives. For the validation and its tests.
//
// The rear load. Time goes as e^{iwt} (as in lumped_model.h: a mass is +iwM, a stiffness
// K/(iw)); rho, c the air, k = w/c. Box air fills 0 < z < L, r < b (b = a_box); the disc of
// radius a <= b sits in the end z = 0 and moves its face into the air at the uniform velocity
// u; the rest of that end (a < r < b), the side wall r = b and the bottom z = L are rigid.
// With rho iw v = -grad p, the pressure that meets the rigid side and bottom is
//
//   p(r, z) = sum_n P_n J0(g_n r) cos(k_n (L - z)),   J1(g_n b) = 0 (g_0 = 0),
//   k_n^2 = k^2 - g_n^2,
//
// and its axial velocity at z = 0 is (i / (w rho)) sum_n P_n k_n sin(k_n L) J0(g_n r). Matching
// that to u on r < a and 0 beyond, mode by mode (the J0(g_n r) are orthogonal with weight r),
//
//   P_n = -i w rho u Q_n / (N_n k_n sin(k_n L)),
//   Q_n = int_0^a J0(g_n r) r dr = a J1(g_n a) / g_n    (Q_0 = a^2 / 2),
//   N_n = int_0^b J0(g_n r)^2 r dr = b^2 J0(g_n b)^2 / 2,
//
// and the force on the disc, 2 pi int_0^a p(r, 0) r dr, over u is the disc's rear load
//
//   Z_rear = -i w rho sum_n W_n cot(k_n L) / k_n,    W_n = 2 pi Q_n^2 / N_n
//          = -i rho c k sum_n W_n cot(k_n L) / k_n,  W_n = 4 pi a^2 J1(g_n a)^2 /
//                                                           (g_n^2 b^2 J0(g_n b)^2),
//   W_0 = A^2 / S,  A = pi a^2 the disc, S = pi b^2 the box's section.
//
// cot(x L) / x is even in x, so no branch of k_n has to be chosen: below its cut-off (k < g_n)
// a mode's term is -coth(q L) / q with q = sqrt(g_n^2 - k^2), +i w rho W_n coth(q L) / q in
// Z_rear, a mass. The plane mode alone (n = 0) is -i rho c (A^2 / S) cot(kL): the box's
// stiffness rho c^2 A^2 / (iw V) (V = S L) with a third of the air's mass, rho L A^2 / (3 S),
// at the next order of kL; the evanescent modes add the mass of the flow that squeezes from the
// disc into the wider box (for a << b and L >~ b: the baffled piston's 8 rho a^3 / 3). For
// a = b every W_n (n >= 1) is 0 and the plane-wave formula is all there is. Poles: k^2 = g_n^2 +
// (m pi / L)^2, the box's own modes, for every n with W_n != 0; Z_rear is purely reactive.
//
// The diaphragm. The accuracy mode drives the drawn disc's faces at Sd v / A, so that each face
// moves the volume Sd v, and pushes the diaphragm with Sd times the area-mean face pressure (its
// cells' pressures, half a cell out, plus the half cell of air they leave out: see DiscCoupling
// in accurate_plan.h); the air's loads on the disc therefore reach the diaphragm scaled by
// (Sd / A)^2:
//
//   Zm = Rms + iw Mms + 1 / (iw Cms) + (Sd / A)^2 (Zrad(A) + Z_rear),
//   Z  = Re + BL^2 / Zm,   v = (BL V / (Re + Rg)) / (Zm + BL^2 / (Re + Rg)),
//
// Zrad the baffled-piston radiation impedance of the disc (pistonRadiationImpedance), V the
// amplifier's rms voltage and v the diaphragm's rms velocity in the voltage's phase.
// Assumed: lossless air and linear acoustics, rigid walls, a plane disc of uniform velocity,
// the front an infinite baffle into a half-space, no coupling between front and back (the box
// is rigid and closed), the driver a lumped mass, spring and damper.
//
// The geometry as the grid holds it: a cell spans (j - 1/2) h .. (j + 1/2) h radially (the
// axis cell 0 .. h/2), so N air cells from the axis reach (N - 1/2) h, and D red cells are a
// disc of radius (D - 1/2) h. Axially both ends of the box are faces: the bottom wall's top
// face and the disc's lower face (the driver row's bottom, where the run drives the disc) lie
// exactly the drawn air rows apart, L = innerHeight h. The plain cylinder is a box whose
// one-row baffle is the driver row; a thicker baffle puts a neck below the disc.
#pragma once

#include <complex>
#include <optional>
#include <vector>

#include "geometry/closed_box_drawing.h"
#include "geometry/simulation_grids.h"
#include "references/lumped_model.h"
#include "settings/model_settings.h"

namespace zozava {

// The modal sum keeps modes up to g_N a = kDefaultModalReach. Beyond it a mode's weight falls
// as W_n / g_n ~ g^-3, and the modes left out add about a / g_N^2 to sum W_n / g_n: for a small
// disc 3 / (8 (g_N a)^2), 4e-7, of its evanescent mass 8 rho a^3 / 3. Near the resonance |Z|
// feels a change of mass about Q times more, so doubling the modes still moves |Z| by < 1e-5.
inline constexpr double kDefaultModalReach = 1000.0;
inline constexpr int kMinimumRadialModes = 16;
inline constexpr int kMaximumRadialModes = 2'000'000;

struct CylinderGeometry {
  double boxRadius = 0;   // b, m: the axis to the side wall
  double depth = 0;       // L, m: the disc's face to the bottom wall
  double discRadius = 0;  // a, m, 0 < a <= b
};

// The box of innerRadiusCells x innerHeightCells air cells with discCells red cells from the
// axis in its one-row baffle, at cells of cellSize. Nothing when the disc is narrower than the
// run can find (two cells: the run looks for it in column 1) or wider than the box.
std::optional<CylinderGeometry> cylinderGeometryFromCells(int innerRadiusCells,
                                                          int innerHeightCells, int discCells,
                                                          double cellSize);
// The same from a drawing: nothing unless it is a plain cylinder (a one-row baffle, a bottom).
std::optional<CylinderGeometry> cylinderGeometryFromDrawing(const ClosedBoxDrawing& d,
                                                            double cellSize);

// The plain cylinder a run's material map holds below the driver row (driverAxialIndex - 1),
// measured from its cells as the run finds its disc (drawnDriverRadius): nothing unless the air
// below the row is exactly a cylinder closed by a bottom, a side wall and the row itself, and
// the disc has that air below it and open air above it over its whole width.
std::optional<CylinderGeometry> cylinderGeometryFromMap(const MaterialMap& map, int driverRow,
                                                        double cellSize);

// The first `count` positive zeros of J1, rising.
std::vector<double> besselJ1Zeros(int count);

// The radial modes the sum keeps: g_n (rad/m, g_0 = 0) and their weights W_n (m^2).
struct CylinderModes {
  CylinderGeometry geometry;
  std::vector<double> wavenumbers;
  std::vector<double> weights;
};

// Modes up to g a = kDefaultModalReach, at least kMinimumRadialModes.
int defaultRadialModeCount(const CylinderGeometry& g);
// `count` modes, the plane mode included; 0: defaultRadialModeCount.
CylinderModes cylinderModes(const CylinderGeometry& g, int count = 0);

// Z_rear of the disc, N s/m: force over the disc's own face velocity (not scaled by Sd / A).
std::complex<double> cylinderRearLoad(const CylinderModes& m, double frequency, double airDensity,
                                      double soundSpeed);

// The driver and the air as in a lumped ClosedBox (its boxVolume the cylinder's, for the
// lumped estimate next to this one), and the box's modes.
struct CylinderBox {
  ClosedBox lumped;
  CylinderModes modes;
};
CylinderBox cylinderBoxFromSettings(const ModelSettings& s, const CylinderGeometry& g,
                                    int radialModes = 0);
// The plain cylinder of a drawing at the settings' cell size; nothing when it is not one.
std::optional<CylinderBox> cylinderBoxForDrawing(const ModelSettings& s, const ClosedBoxDrawing& d,
                                                 int radialModes = 0);

struct CylinderResponse {
  double frequency = 0;
  std::complex<double> frontLoad;            // (Sd / A)^2 Zrad(A), N s/m
  std::complex<double> rearLoad;             // (Sd / A)^2 Z_rear, N s/m
  std::complex<double> mechanicalImpedance;  // Zm, N s/m
  std::complex<double> impedance;            // Z, Ohm
  std::complex<double> velocity;             // v, m/s rms
};
CylinderResponse cylinderBoxResponse(const CylinderBox& b, double frequency);

// The first frequency in lo .. hi where the phase of Z crosses zero from + to -: where the
// mechanical reactance goes from stiffness to mass (at the box's poles the phase goes the
// other way). Nothing when it does not cross there.
std::optional<double> cylinderBoxPhaseZero(const CylinderBox& b, double lo, double hi);

struct CylinderResonance {
  double lumpedEstimate = 0;  // Hz: sqrt((1/Cms + rho c^2 Sd^2 / V) / Mms) / 2 pi
  double phaseZero = 0;       // Hz
  double peakFrequency = 0;   // Hz, of the largest |Z| around phaseZero
  double peakMagnitude = 0;   // Ohm
};
// The mechanical resonance: the phase zero between a quarter and twice the lumped estimate,
// then the |Z| maximum within 25 % of it.
std::optional<CylinderResonance> cylinderBoxResonance(const CylinderBox& b);

}  // namespace zozava
