// The closed surface of cell faces around the drawing that the far-field stage integrates
// over: chosen from the field's solid cells with a margin (inside the room, clear of the
// matched layer, closed by the floor when the drawing stands on it), and each frequency's
// pressure and normal velocity sampled on it, as a monitor both solvers feed
// (RadiationSurfaceMonitor). Read by far_field.cpp.
#pragma once

#include <complex>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "accuracy/accurate_plan.h"
#include "accuracy/steady_state_monitor.h"

namespace zozava {

// Cells between the drawing and the surface when the caller does not choose.
inline constexpr int kDefaultSurfaceMargin = 4;

// One face of the surface as the ring it sweeps around the axis: its centre (radius, and
// height above the reference point, the diaphragm's front-face centre), its outward normal
// in the (r, z) plane, its length in that plane, and the field on it.
struct SurfaceFace {
  double radius = 0.0;  // m
  double height = 0.0;  // m
  double normalRadial = 0.0;
  double normalAxial = 0.0;
  double length = 0.0;                  // m
  std::complex<double> pressure;        // peak Pa, phase relative to the source
  std::complex<double> normalGradient;  // dp/dn, Pa/m
  std::complex<double> normalVelocity;  // m/s
};

struct RadiationSurface {
  std::optional<Refusal> refusal;  // no room for a surface: the far field cannot be formed
  std::vector<SurfaceFace> faces;
  bool mirrored = false;     // closed by a rigid floor at floorHeight: the image completes it
  double floorHeight = 0.0;  // m, relative to the reference point
  double frequency = 0.0;    // Hz
  double waveNumber = 0.0;   // omega / c, 1/m
  double airDensity = 0.0;
  double soundSpeed = 0.0;
};

// Where the surface lies in the grid: the radial faces between cells radialIndex - 1 and
// radialIndex, the axial faces above topIndex and (without a floor) below bottomIndex; on a
// floor bottomIndex is the first air row above it.
struct SurfaceLayout {
  int radialIndex = 0;
  int topIndex = 0;
  int bottomIndex = 0;
  bool floor = false;
};

// The surface `margin` cells clear of every solid cell, every air cell below the floor's
// surface and the disc (columns 0 .. discRadius, which moves even where it lies flush with
// the floor), or why there is no room for it.
std::variant<Refusal, SurfaceLayout> radiationSurfaceLayout(const AccurateField& f, int discRadius,
                                                            int margin);

// The field on the surface: `cellPressure` per grid cell through `unknownOfCell` (-1 solid;
// empty: one entry per grid cell), multiplied by `scale`; the normal velocity from the
// gradient as the staggered grid's face velocity reads it, -dp/dn / (i rate rho).
RadiationSurface sampleRadiationSurface(const AccurateRunPlan& p, const AccurateField& f,
                                        const std::vector<std::int64_t>& unknownOfCell,
                                        const std::vector<std::complex<double>>& cellPressure,
                                        std::complex<double> scale, double frequency, double rate,
                                        int margin);

// The grid cells the surface reads, rising; empty when there is no room for it. The
// time-domain run measures their fundamentals over the microphones' windows.
std::vector<std::size_t> radiationSurfaceCells(const AccurateRunPlan& p, const AccurateField& f,
                                               int margin);

// The far field's surface as a monitor of the run: its cells, and each solved frequency's
// field on it in the row's extras (a RadiationSurface; its refusal when there is no room).
class RadiationSurfaceMonitor final : public SteadyStateMonitor {
 public:
  RadiationSurfaceMonitor(const AccurateRunPlan& plan, int margin) : plan_(plan), margin_(margin) {}
  std::vector<std::size_t> cells(const AccurateField& field) const override;
  void finish(SweepRow& row, const SteadyPressures& pressures) const override;

 private:
  const AccurateRunPlan& plan_;
  int margin_;
};

}  // namespace zozava
