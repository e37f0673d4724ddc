// The references for the two boxes with an opening that the validation draws: a vented box
// (a closed box with a round port on the axis through its bottom) and a pipe closed by the
// driver at one end and open at the other. Used by the validation and its tests.
//
// Both are the lumped moving-coil driver of cylinder_reference.h, time as e^{iwt}, driven at
// the disc the accuracy mode drives (the disc's loads reach the diaphragm scaled by (Sd / A)^2,
// A the disc's area): Z = Re + BL^2 / Zm, Zm = Rms + iw Mms + 1 / (iw Cms) + the air's loads.
//
// The vented box (Thiele and Small's circuit, lossless box). The diaphragm's volume velocity
// U = Sd v feeds the box's compliance Cab = Vb / (rho c^2) in parallel with the port, whose
// mass is rho (Lp + 0.6133 a + 0.8216 a) / Sp: its inner end stands free in the box (an
// unflanged tube, Levine and Schwinger's 0.6133 a), its outer end lies flush in the box's
// bottom face (a flanged end, Norris and Sheng's 0.8216 a); both are fixed, not fitted, and
// the port's outer end radiates as a baffled piston (its resistance; its mass is in the end
// correction). The rear load on the diaphragm is Sd^2 Zab with Zab = 1 / (iw Cab + 1 / Zport);
// to it the disc adds the mass of the flow that squeezes from the disc into the wider box (the
// evanescent modes of the rigid cylinder of the box's radius and depth, n >= 1, at k -> 0), and
// its front radiates as a baffled piston of the disc. Assumed: the box much smaller than the
// wavelength (no standing waves in it), air without losses, the port's air one plug moving as
// a whole, no coupling between the port's and the diaphragm's outside fields (they radiate
// from opposite ends of the box), the box's own faces as the baffles of both. The last is the
// weakest: a finite face carries less radiation mass than an infinite baffle, which is why the
// validation's vented box uses a diaphragm small against its top face.
//
// The pipe (a transmission line): a rigid tube of radius a and length L, the disc filling its
// closed end, the other end open and free. Inside, plane waves only (below the first radial
// cut-off 1.84 c / (2 pi a)): the disc's rear sees Zin = i rho c A tan(k (L + 0.6133 a)), the
// open end's mass the unflanged end correction, plus the end's radiation resistance
// rho c A (ka)^2 / 4 carried back along the line. The disc's front is the other end of the same
// tube as seen from outside: an unflanged end too, of the same mass 0.6133 a rho A and the same
// resistance. Assumed: thin walls (the drawing's are one cell against a radius of several), the
// end correction at its low-frequency value (it falls by about 0.12 (ka)^2 a; the validation
// keeps ka below 0.6), air without losses.
#pragma once

#include <complex>
#include <optional>
#include <vector>

#include "references/lumped_model.h"

namespace zozava {

inline constexpr double kUnflangedEndCorrection = 0.6133;  // of the radius
inline constexpr double kFlangedEndCorrection = 0.8216;

struct VentedBox {
  ClosedBox driver;       // the driver and the air; boxVolume the net air of the box, m^3
  double discRadius = 0;  // m, the disc the run drives
  double boxRadius = 0;   // m, of the box's air, for the disc's inner mass
  double boxDepth = 0;    // m, the disc to the bottom
  double portRadius = 0;  // m
  double portLength = 0;  // m, the tube's own length
  double innerMass = 0;   // kg, discInnerMass of the above, computed once
};

// Zm, Z and the port's tuning.
std::complex<double> ventedBoxMechanicalImpedance(const VentedBox& b, double frequency);
std::complex<double> ventedBoxImpedance(const VentedBox& b, double frequency);
double ventedBoxTuning(const VentedBox& b);  // Hz: 1 / (2 pi sqrt(Map Cab))
// The disc's inner mass (kg, on the disc itself, not scaled), to be stored in innerMass.
double discInnerMass(const VentedBox& b);

struct DrivenPipe {
  ClosedBox driver;
  double radius = 0;  // m, of the tube's air and of the disc that fills it
  double length = 0;  // m, the disc's face to the open end
};

std::complex<double> pipeMechanicalImpedance(const DrivenPipe& p, double frequency);
std::complex<double> pipeImpedance(const DrivenPipe& p, double frequency);

// The extremes of |Z| of a reference between lo and hi: a log scan of `points`, each local
// extreme then found by golden-section search. Rising in frequency.
struct Extreme {
  double frequency = 0;
  double magnitude = 0;
};
std::vector<Extreme> ventedBoxExtremes(const VentedBox& b, double lo, double hi, bool minima);
std::vector<Extreme> pipeExtremes(const DrivenPipe& p, double lo, double hi, bool minima);

}  // namespace zozava
