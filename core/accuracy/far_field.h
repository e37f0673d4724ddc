// The accuracy mode's far-field stage: the Kirchhoff-Helmholtz integral of the pressure and
// normal velocity that each frequency's row carries on its radiation surface, its azimuth done
// exactly (a ring integral for a point at a finite distance, Bessel J0 and J1 in the far-field
// limit), the floor as a mirror. Gives the polar response, the on-axis level and group delay,
// the sound power and the directivity. Used by the batch runner (--far-field) and its tests.
#pragma once

#include <complex>
#include <optional>
#include <vector>

#include "accuracy/accurate_run.h"
#include "accuracy/radiation_surface.h"
#include "sweep/far_field_response.h"
#include "sweep/sweep_row.h"

namespace zozava {

inline constexpr int kPowerGaussPoints = 96;    // in cos(theta), over the (half) sphere
inline constexpr int kListeningWindowDeg = 30;  // 0 .. this, every kListeningWindowStep
inline constexpr int kListeningWindowStepDeg = 5;
inline constexpr double kPowerReference = 1e-12;  // W
inline constexpr int kDefaultAngleStepDeg = 5;

struct FarFieldOptions {
  std::vector<int> anglesDeg;      // empty: 0..180 (0..90 on a floor) every kDefaultAngleStepDeg
  double distance = 0.0;           // m from the reference point; 0: the far-field limit at 1 m
  double voltage = 2.83;           // V rms the levels are given at
  double sourceRmsVoltage = 2.83;  // V rms the run was driven with
};

// The pressure (peak Pa, phase relative to the source) at a point `radius` off the axis and
// `height` above the reference point, outside the surface: the exact ring integral.
std::complex<double> surfacePointPressure(const RadiationSurface& s, double radius, double height);

// lim R e^{ikR} p at angle theta (radians from +z), R from the reference point: peak Pa at 1 m.
std::complex<double> farFieldPressure(const RadiationSurface& s, double theta);

// Sound power (W) from the far-field intensity over the (half) sphere, Gauss-Legendre in
// cos(theta) on `points` nodes.
double farFieldPower(const RadiationSurface& s, int points = kPowerGaussPoints);

// Sound power (W) as the flux 1/2 Re(p v*) through the surface (the floor carries none).
double surfaceFluxPower(const RadiationSurface& s);

// Nodes and weights of Gauss-Legendre on [-1, 1].
void gaussLegendre(int n, std::vector<double>& nodes, std::vector<double>& weights);

// The angles a far field is given at without --angles.
std::vector<int> defaultFarFieldAngles(bool halfSpace);

// Why the far field cannot be formed on this surface with these options (no surface, an angle
// beyond the (half) space, a point at the distance on or inside the surface), or nullopt.
std::optional<Refusal> farFieldProblem(const RadiationSurface& surface,
                                       const FarFieldOptions& options);

// The same judged before a run: where the surface of these run options would lie. Nullopt too
// when the run itself would refuse (it then says why).
std::optional<Refusal> farFieldPreflight(const ModelSettings& settings, const ImportedImage& image,
                                         const AccurateRunOptions& run,
                                         const FarFieldOptions& options);

// The whole stage over a sweep whose rows carry a RadiationSurface in their extras; a refusal
// when one does not, or when a point at the distance lies inside the surface.
FarFieldResponse farFieldResponse(const SweepResult& sweep, const FarFieldOptions& options);

}  // namespace zozava
