// The closed-box loudspeaker as a lumped circuit, the reference the validation measures the
// field solver against: the baffled-piston radiation impedance (Bessel J1 and Struve H1), the
// box's stiffness from the air volume the grid holds, the electrical impedance and the
// radiated far field. Used by the validation and its tests.
#pragma once

#include <complex>
#include <functional>

#include "geometry/simulation_grids.h"
#include "settings/model_settings.h"

namespace zozava {

// The peak of a function with one maximum on [lo, hi], by golden-section search down to a
// bracket of relativeWidth times hi: its abscissa (the bracket's middle) and its value.
struct SpanMaximum {
  double at = 0.0;
  double value = 0.0;
};
SpanMaximum goldenSectionMaximum(const std::function<double(double)>& f, double lo, double hi,
                                 double relativeWidth);

double besselJ1(double x);
double struveH1(double x);

// Radiation impedance of a rigid piston of area `area` in an infinite baffle, N s/m:
// rho c S (1 - 2 J1(2ka)/(2ka) + i 2 H1(2ka)/(2ka)).
std::complex<double> pistonRadiationImpedance(double area, double frequency, double airDensity,
                                              double soundSpeed);

struct ClosedBox {
  double mms = 0, cms = 0, rms = 0, bl = 0, sd = 0, re = 0, sourceResistance = 0;
  double sourceRmsVoltage = 0;
  double airDensity = 0, soundSpeed = 0;
  double boxVolume = 0;  // m^3
};
ClosedBox closedBoxFromSettings(const ModelSettings& s, double boxVolume);

// Mechanical impedance Rms + i w Mms + (1/Cms + rho c^2 Sd^2 / Vb) / (i w) + Zrad.
std::complex<double> closedBoxMechanicalImpedance(const ClosedBox& b, double frequency);
// Re + BL^2 / Zm, Ohm.
std::complex<double> closedBoxImpedance(const ClosedBox& b, double frequency);
// Diaphragm velocity (m/s rms) for the amplifier's rms voltage.
std::complex<double> closedBoxVelocity(const ClosedBox& b, double frequency);

// Far-field level (dB SPL re 20 uPa) of the volume velocity Sd v as a point source at height
// sourceHeight above a rigid floor, heard at (radius, height): the source and its image.
double closedBoxFarFieldLevel(const ClosedBox& b, double frequency, double sourceHeight,
                              double micRadius, double micHeight);

// The impedance maximum of the model between lo and hi (golden-section search on |Z|).
struct ImpedancePeak {
  double frequency = 0;
  double magnitude = 0;
};
ImpedancePeak closedBoxPeak(const ClosedBox& b, double lo, double hi);

// Air volume (m^3) of the closed region below the diaphragm, as the staggered grid holds it:
// cell j a ring of 2 pi j h^3, the axis cell a disc of pi h^3 / 4. Returns a negative value
// when the region reaches the room's edge (the box is not closed).
double enclosedAirVolume(const MaterialMap& map, int startRadial, int startAxial, double cellSize);

}  // namespace zozava
