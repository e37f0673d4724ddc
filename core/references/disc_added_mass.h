// The exact low-frequency air masses of a thin rigid disc, alone in unbounded air and with both
// faces in an infinite baffle, as a driver's datasheet mass holds them, and the rules that set
// the grid's disc of cells against them. For the validation and the tests of the moving mass's
// conventions (accuracy/disc_air_load.h is the solvers' own, which these never call).
//
// Assumed: incompressible potential flow (the limit ka -> 0 of the load's reactance over w), a
// rigid disc of zero thickness moving along its axis at a uniform velocity, lossless air.
//   Free air: the fluid's kinetic energy is (1/2) (8 rho a^3 / 3) u^2 (Lamb, Hydrodynamics,
//   art. 108: the limit of the oblate spheroid), both faces together.
//   Infinite baffle: each face is a piston into its own half space, its radiation reactance
//   rho c pi a^2 2 H1(2ka) / (2ka) -> w 8 rho a^3 / 3 (Rayleigh), 16 rho a^3 / 3 for both faces.
#pragma once

namespace zozava {

// kg, both faces together.
double freeDiscAddedMass(double radius, double airDensity);
double baffledDiscAddedMass(double radius, double airDensity);

// The grid drives a disc of area A = pi a^2 at Sd v / A, so that its faces move the volume
// Sd v: a mass m of the disc's own motion is (Sd / A)^2 m on the diaphragm.
double referredToDiaphragm(double mass, double radius, double sd);

// The disc as the grid holds it. Its R + 1 red cells from the axis (j = 0 .. R) span
// (R + 1/2) h: the radius the solvers drive, the cylinder reference's, and the edge of a disc
// whose row goes on as a baffle. In free air the row beyond the rim is air, held at p = 0 by
// the odd field: the centre of its first cell, (R + 1) h, is where the grid's flow turns round
// the edge, and the drawn disc, one cell thick, has the mass of a thin disc of that radius.
double drawnDiscRadius(int radiusCells, double cellSize);
double freeEdgeDiscRadius(int radiusCells, double cellSize);

}  // namespace zozava
