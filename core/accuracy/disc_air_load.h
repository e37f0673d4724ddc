// The air's load on a drawn disc alone, in unbounded air or in an infinite baffle, as the
// accuracy mode's grid computes it at low frequency: what a datasheet's Mms already holds and
// the run takes off (MovingMassConvention). Used by the run's plan (accurate_plan.cpp), the
// validation and the tests; solved once per disc and kept for the process.
#pragma once

#include <optional>

#include "settings/model_settings.h"
#include "sweep/moving_mass.h"

namespace zozava {

// Where the disc stands when its mass is measured: alone in free air (a dipole), or in an
// infinite rigid baffle in its own plane (each face a piston into its half space).
enum class DiscSurround { kFreeAir, kInfiniteBaffle };

// The surround whose load a convention's Mms includes; nullopt for the bare mass.
std::optional<DiscSurround> surroundOf(MovingMassConvention convention);

// The grid's low-frequency air mass of the disc j = 0 .. radiusCells, both faces, as the
// solvers put it on the diaphragm (the faces driven at Sd v / A, the force Sd times the
// area-mean face pressure, the faces' half cells of air of DiscCoupling included), in units of
// rho Sd^2 / h: the stencil has no scale, so this number depends on the radius in cells alone,
// and the mass in kg is it times rho Sd^2 / h. The limit w -> 0 of the load's reactance over w
// is the incompressible flow's added mass, so the stencil is solved at k = 0 (Laplace), on the
// half above the disc (the flow is odd in z about the disc's plane), out to spans of four and
// eight disc radii with p = 0 beyond, and extrapolated in the span (disc_air_load.cpp).
// Solved once per radius and surround, then kept for the process; any thread may ask.
// nullopt when the solve finds no memory.
std::optional<double> discAirMassFactor(int radiusCells, DiscSurround surround);

// The same on one span of `spanCells` cells (radially and axially), not extrapolated: the
// parts the extrapolation is made of, for the tests and the benchmark.
std::optional<double> discAirMassFactorOnSpan(int radiusCells, DiscSurround surround,
                                              int spanCells);

// The spans the extrapolation uses for a disc of `radiusCells`: the near one (the far one is
// twice it).
int nearSpanCells(int radiusCells);

// The mass in kg the convention takes off the given Mms for the disc j = 0 .. radiusCells at
// the settings' cell size, Sd and air density: 0 for the bare mass; nullopt when the solve
// finds no memory.
std::optional<double> discAirMass(const ModelSettings& s, int radiusCells,
                                  MovingMassConvention convention);

}  // namespace zozava
