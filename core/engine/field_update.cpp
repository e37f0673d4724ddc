// Leapfrog update of the axisymmetric wave equation  p_tt = c^2 ((1/r) d/dr (r dp/dr) + p_zz)
// on the (r, z) grid, cell j at radius j dx:
//
//   next = (2 P - prev) + C * ( ((j + 0.5)(Pout - P) - (j - 0.5)(P - Pin)) / j
//                               + Pup - 2 P + Pdown ),        C = (c dt / dx)^2
//
// Only air cells are computed. A solid neighbour takes the value P (rigid: no gradient
// across it); on the diaphragm's faces (rows K - 2 and K, j <= R) the neighbour in the
// driver's direction is P + dP below and P - dP above. Edges: the axis copies j = 1; the
// outer radius, the top and an open bottom use the first-order one-way wave equation
// next = cur -/+ s (cur - inner), s = sqrt(C); a floor copies k = 1. Corners are never
// written. Each cell is computed in double and stored as a float.
#include "engine/field_update.h"

#include <algorithm>
#include <cmath>

namespace zozava {
namespace {
constexpr int kClassicReciprocalEntries = 1000;
}

void fillRadialReciprocal(RadialReciprocal& table, int radialCells) {
  table.assign(std::max(kClassicReciprocalEntries, radialCells), 0.0f);
  for (std::size_t j = 1; j < table.size(); ++j) {
    table[j] = static_cast<float>(1.0 / static_cast<double>(j));
  }
}

void updateField(PressureLevels& levels, const MaterialMap& map, const RadialReciprocal& recip,
                 const FieldStepInputs& in, float pressureJump) {
  const PressureGrid& cur = *levels.current;
  const PressureGrid& prev = *levels.previous;
  PressureGrid& next = *levels.next;
  const int nr = cur.radialCount();
  const int nz = cur.axialCount();
  const double c = in.courantSquared;
  const double dP = pressureJump;
  const int belowFace = in.driverAxialIndex - 2;
  const int aboveFace = in.driverAxialIndex;

  // (1) Interior air cells.
  for (int j = 1; j <= nr - 2; ++j) {
    const float* curIn = cur.row(j - 1);
    const float* curMid = cur.row(j);
    const float* curOut = cur.row(j + 1);
    const float* prevMid = prev.row(j);
    float* nextMid = next.row(j);
    const std::uint8_t* matIn = map.row(j - 1);
    const std::uint8_t* matMid = map.row(j);
    const std::uint8_t* matOut = map.row(j + 1);
    const double outWeight = j + 0.5;
    const double inWeight = j - 0.5;
    const double reciprocal = recip[j];
    const bool onDisc = j <= in.driverRadiusCells;
    for (int k = 1; k <= nz - 2; ++k) {
      if (matMid[k] != kAir) continue;
      const double p = curMid[k];
      double pOut = curOut[k];
      double pIn = curIn[k];
      double pUp = curMid[k + 1];
      double pDown = curMid[k - 1];
      const bool allAir =
          matOut[k] == kAir && matIn[k] == kAir && matMid[k + 1] == kAir && matMid[k - 1] == kAir;
      if (!allAir) {
        if (matOut[k] != kAir) pOut = p;
        if (matIn[k] != kAir) pIn = p;
        if (matMid[k + 1] != kAir) pUp = p;
        if (matMid[k - 1] != kAir) pDown = p;
        if (onDisc) {
          if (k == belowFace) pUp = p + dP;
          if (k == aboveFace) pDown = p - dP;
        }
      }
      const double radial = (outWeight * (pOut - p) - inWeight * (p - pIn)) * reciprocal;
      nextMid[k] =
          static_cast<float>((2.0 * p - prevMid[k]) + c * (radial + pUp - 2.0 * p + pDown));
    }
  }

  const double s = static_cast<float>(std::sqrt(c));
  // (2) Symmetry axis: no radial gradient.
  {
    float* axis = next.row(0);
    const float* first = next.row(1);
    for (int k = 1; k <= nz - 2; ++k) axis[k] = first[k];
  }
  // (3) Outer radius: outgoing wave.
  {
    float* edge = next.row(nr - 1);
    const float* curEdge = cur.row(nr - 1);
    const float* curInner = cur.row(nr - 2);
    for (int k = 1; k <= nz - 2; ++k) {
      edge[k] =
          static_cast<float>(curEdge[k] - s * (static_cast<double>(curEdge[k]) - curInner[k]));
    }
  }
  // (4) Bottom: rigid floor or open edge.
  for (int j = 1; j <= nr - 2; ++j) {
    float* n = next.row(j);
    if (in.speakerOnFloor == 1) {
      n[0] = n[1];
    } else {
      const float* cj = cur.row(j);
      n[0] = static_cast<float>(cj[0] + s * (static_cast<double>(cj[1]) - cj[0]));
    }
  }
  // (5) Top: outgoing wave.
  for (int j = 1; j <= nr - 2; ++j) {
    float* n = next.row(j);
    const float* cj = cur.row(j);
    n[nz - 1] = static_cast<float>(cj[nz - 1] - s * (static_cast<double>(cj[nz - 1]) - cj[nz - 2]));
  }
}

}  // namespace zozava
