// One time step of the axially symmetric wave equation over the whole grid: interior air
// cells, then the symmetry axis, the outer radius, the bottom and the top. Called by the run
// once per step, after the driver step.
#pragma once

#include <vector>

#include "geometry/simulation_grids.h"

namespace zozava {

// Entry j holds the float 1/j; entry 0 is unused and stays 0. Sized to the grid (at least
// the 1000 entries of the classic table) so that any grid width is covered.
using RadialReciprocal = std::vector<float>;
void fillRadialReciprocal(RadialReciprocal& table, int radialCells);

// What one call reads besides the levels and the map.
struct FieldStepInputs {
  float courantSquared = 0.3f;  // (c dt / dx)^2
  int speakerOnFloor = 1;       // 1: axial index 0 is a rigid floor
  int driverAxialIndex = 0;     // K: the air row just above the driver's row
  int driverRadiusCells = 15;   // R
};

// Writes levels.next from levels.current and levels.previous (plain reference path).
void updateField(PressureLevels& levels, const MaterialMap& map, const RadialReciprocal& recip,
                 const FieldStepInputs& in, float pressureJump);

}  // namespace zozava
