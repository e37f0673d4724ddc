// Staggered finite volumes for the axisymmetric acoustic equations
//
//   dp/dt = -rho c^2 ( (1/r) d(r u_r)/dr + du_z/dz ),   rho du/dt = -grad p,
//
// cell j spanning radii (j - 1/2) h .. (j + 1/2) h (the axis cell 0 .. h/2), pressure at the
// centres, velocities on the faces, leapfrog in time (velocities at half steps):
//
//   u_r(j+1/2) -= dt/(rho h) (p(j+1) - p(j))          u_z(k+1/2) -= dt/(rho h) (p(k+1) - p(k))
//   p -= rho c^2 dt/h ( ((j+1/2) u_r(j+1/2) - (j-1/2) u_r(j-1/2)) / j + u_z(k+1/2) - u_z(k-1/2) )
//
// and on the axis the radial term is 4 u_r(1/2) (face area pi h dz over the volume pi h^2/4 dz).
// The cell volumes 2 pi j h^3 (axis pi h^3 / 4) add up to the exact volume of any drawn
// cylinder, so a closed box is exactly as stiff as the air it holds. A face to a solid cell
// carries no velocity (rigid); eliminating the velocities gives the default mode's stencil.
//
// Beyond the room's open edges lies a perfectly matched layer: coordinates stretched by
// s = 1 + sigma/(i w). In cylindrical coordinates the radial stretch needs two loss rates,
// sigma for d/dr and sigma-bar = (1/r) integral sigma dr for the 1/r term, so inside the
// layer the pressure is split into a radial-derivative part, a curvature part and an axial
// part, each damped by its own rate (Crank-Nicolson in the loss term); the velocities are
// damped by the rate of their direction. sigma grows as the square of the depth. The grid's
// outermost ring is solid: the layer ends on a rigid wall.
#include "accuracy/accurate_field.h"

#include <algorithm>
#include <cmath>

namespace zozava {
namespace {

constexpr int kProfilePower = 2;

// The per-cell arithmetic, shared by the plain and the fast loop so that both give the same
// bits whatever order they visit the cells in.
inline double nextVelocity(double u, double loss, double gain, double densityStep, double pLow,
                           double pHigh) {
  return loss * u - gain * (densityStep * (pHigh - pLow));
}

inline double radialDivergence(double outerWeight, double innerWeight, double uOut, double uIn) {
  return outerWeight * uOut - innerWeight * uIn;
}

inline double nextInteriorPressure(double p, double compressionStep, double divRadial,
                                   double divAxial) {
  return p - compressionStep * (divRadial + divAxial);
}

// Inside the axial layer only: radial part undamped, axial part damped.
inline double nextAxialLayerPressure(double& radialPart, double& axialPart, double compressionStep,
                                     double divRadial, double divAxial, double loss, double gain) {
  radialPart = radialPart - compressionStep * divRadial;
  axialPart = loss * axialPart - gain * (compressionStep * divAxial);
  return radialPart + axialPart;
}

struct RadialLayerCoefficients {
  double radialLoss, radialGain, curvatureLoss, curvatureGain, axialLoss, axialGain;
  double halfOverRadius;  // 1 / (2 j)
};

inline double nextRadialLayerPressure(double& radialPart, double& curvaturePart, double& axialPart,
                                      double compressionStep, double uOut, double uIn,
                                      double divAxial, const RadialLayerCoefficients& c) {
  radialPart = c.radialLoss * radialPart - c.radialGain * (compressionStep * (uOut - uIn));
  curvaturePart = c.curvatureLoss * curvaturePart -
                  c.curvatureGain * (compressionStep * ((uOut + uIn) * c.halfOverRadius));
  axialPart = c.axialLoss * axialPart - c.axialGain * (compressionStep * divAxial);
  return radialPart + curvaturePart + axialPart;
}

void setLoss(double sigma, double dt, double& loss, double& gain) {
  const double half = 0.5 * sigma * dt;
  loss = (1.0 - half) / (1.0 + half);
  gain = 1.0 / (1.0 + half);
}

// Depth into the layer as a fraction of its thickness, 0 outside it.
double depth(double position, double start, double thickness, bool outward) {
  const double d = outward ? position - start : start - position;
  return std::clamp(d / thickness, 0.0, 1.0);
}

void appendRuns(std::vector<CellRun>& runs, int row, const std::vector<bool>& member) {
  const int n = static_cast<int>(member.size());
  for (int k = 0; k < n;) {
    if (!member[k]) {
      ++k;
      continue;
    }
    int end = k;
    while (end < n && member[end]) ++end;
    runs.push_back({row, k, end});
    k = end;
  }
}

}  // namespace

AccurateField buildAccurateField(const MaterialMap& map, const AccurateFieldSetup& setup) {
  AccurateField f;
  const int layer = std::max(setup.absorbingCells, 1);
  f.roomRadialCells = map.radialCount;
  f.roomAxialCells = map.axialCount;
  f.roomAxialOffset = setup.floor ? 0 : layer;
  f.radialCount = map.radialCount + layer;
  f.axialCount = map.axialCount + layer + f.roomAxialOffset;
  f.cellSize = setup.cellSize;
  f.timeStep = setup.timeStep;
  f.densityStep = setup.timeStep / (setup.airDensity * setup.cellSize);
  f.compressionStep =
      setup.airDensity * setup.soundSpeed * setup.soundSpeed * setup.timeStep / setup.cellSize;

  const int nr = f.radialCount;
  const int nz = f.axialCount;
  const std::size_t cells = static_cast<std::size_t>(nr) * nz;
  f.solid.assign(cells, 0);
  for (int j = 0; j < nr; ++j) {
    const int mj = std::min(j, map.radialCount - 1);
    for (int k = 0; k < nz; ++k) {
      const int mk = std::clamp(k - f.roomAxialOffset, 0, map.axialCount - 1);
      const bool edge = j == nr - 1 || k == 0 || k == nz - 1;
      f.solid[f.at(j, k)] = edge || map.at(mj, mk) != kAir ? 1 : 0;
    }
  }
  if (setup.arrays == FieldArrays::kStepped) {
    f.pressure.assign(cells, 0.0);
    f.radialVelocity.assign(cells, 0.0);
    f.axialVelocity.assign(cells, 0.0);
    f.pressureRadial.assign(cells, 0.0);
    f.pressureCurvature.assign(cells, 0.0);
    f.pressureAxial.assign(cells, 0.0);
  }

  // Loss rate at the deep end for the wanted reflection of a wave that crosses the layer
  // twice: R = exp(-2/c integral sigma), sigma = sigmaMax (depth)^m.
  const double thickness = layer * setup.cellSize;
  const double sigmaMax =
      -(kProfilePower + 1) * setup.soundSpeed * std::log(kAbsorbingReflection) / (2.0 * thickness);
  const double dt = setup.timeStep;
  const double radialStart = f.roomRadialCells - 0.5;  // in cells
  const double topStart = f.roomAxialOffset + f.roomAxialCells - 0.5;
  const double bottomStart = f.roomAxialOffset - 0.5;
  auto sigmaAt = [&](double d) { return sigmaMax * std::pow(d, kProfilePower); };

  f.radialCentreLoss.resize(nr);
  f.radialCentreGain.resize(nr);
  f.curvatureLoss.resize(nr);
  f.curvatureGain.resize(nr);
  f.radialFaceLoss.resize(nr);
  f.radialFaceGain.resize(nr);
  f.outerWeight.resize(nr);
  f.innerWeight.resize(nr);
  f.radialCentreSigma.resize(nr);
  f.radialFaceSigma.resize(nr);
  f.curvatureSigma.resize(nr);
  for (int j = 0; j < nr; ++j) {
    const double dCentre = depth(j, radialStart, layer, true);
    const double dFace = depth(j + 0.5, radialStart, layer, true);
    f.radialCentreSigma[j] = sigmaAt(dCentre);
    f.radialFaceSigma[j] = sigmaAt(dFace);
    setLoss(f.radialCentreSigma[j], dt, f.radialCentreLoss[j], f.radialCentreGain[j]);
    setLoss(f.radialFaceSigma[j], dt, f.radialFaceLoss[j], f.radialFaceGain[j]);
    // sigma-bar = (1/r) integral from the layer's start: sigmaMax L d^3 / (3 r), r in cells.
    f.curvatureSigma[j] =
        j == 0 ? 0.0 : sigmaMax * layer * std::pow(dCentre, kProfilePower + 1) / (3.0 * j);
    setLoss(f.curvatureSigma[j], dt, f.curvatureLoss[j], f.curvatureGain[j]);
    f.outerWeight[j] = outerRadialWeight(j);
    f.innerWeight[j] = innerRadialWeight(j);
  }
  f.axialCentreLoss.resize(nz);
  f.axialCentreGain.resize(nz);
  f.axialFaceLoss.resize(nz);
  f.axialFaceGain.resize(nz);
  f.axialCentreSigma.resize(nz);
  f.axialFaceSigma.resize(nz);
  for (int k = 0; k < nz; ++k) {
    double dCentre = depth(k, topStart, layer, true);
    double dFace = depth(k + 0.5, topStart, layer, true);
    if (!setup.floor) {
      dCentre = std::max(dCentre, depth(k, bottomStart, layer, false));
      dFace = std::max(dFace, depth(k + 0.5, bottomStart, layer, false));
    }
    f.axialCentreSigma[k] = sigmaAt(dCentre);
    f.axialFaceSigma[k] = sigmaAt(dFace);
    setLoss(f.axialCentreSigma[k], dt, f.axialCentreLoss[k], f.axialCentreGain[k]);
    setLoss(f.axialFaceSigma[k], dt, f.axialFaceLoss[k], f.axialFaceGain[k]);
  }

  // Runs for the fast loop.
  std::vector<bool> interior(nz), axialLayer(nz), radialLayer(nz), openR(nz), openZ(nz);
  for (int j = 0; j < nr; ++j) {
    for (int k = 0; k < nz; ++k) {
      const bool air = f.solid[f.at(j, k)] == 0;
      radialLayer[k] = air && f.inRadialLayer(j);
      axialLayer[k] = air && !f.inRadialLayer(j) && f.inAxialLayer(k);
      interior[k] = air && !f.inRadialLayer(j) && !f.inAxialLayer(k);
      openR[k] = j + 1 < nr && air && f.solid[f.at(j + 1, k)] == 0;
      openZ[k] = k + 1 < nz && air && f.solid[f.at(j, k + 1)] == 0;
    }
    appendRuns(f.interiorRuns, j, interior);
    appendRuns(f.axialLayerRuns, j, axialLayer);
    appendRuns(f.radialLayerRuns, j, radialLayer);
    appendRuns(f.openRadialFaces, j, openR);
    appendRuns(f.openAxialFaces, j, openZ);
  }
  return f;
}

std::size_t accurateFieldBytes(const AccurateField& f) {
  std::size_t bytes = f.solid.capacity();
  for (const std::vector<double>* v :
       {&f.pressure,          &f.radialVelocity,  &f.axialVelocity,    &f.pressureRadial,
        &f.pressureCurvature, &f.pressureAxial,   &f.radialCentreLoss, &f.radialCentreGain,
        &f.curvatureLoss,     &f.curvatureGain,   &f.radialFaceLoss,   &f.radialFaceGain,
        &f.axialCentreLoss,   &f.axialCentreGain, &f.axialFaceLoss,    &f.axialFaceGain,
        &f.radialCentreSigma, &f.curvatureSigma,  &f.radialFaceSigma,  &f.axialCentreSigma,
        &f.axialFaceSigma,    &f.outerWeight,     &f.innerWeight}) {
    bytes += v->capacity() * sizeof(double);
  }
  for (const std::vector<CellRun>* v : {&f.interiorRuns, &f.axialLayerRuns, &f.radialLayerRuns,
                                        &f.openRadialFaces, &f.openAxialFaces}) {
    bytes += v->capacity() * sizeof(CellRun);
  }
  return bytes;
}

double outerRadialWeight(int j) {
  return j == 0 ? 4.0 : (j + 0.5) / j;
}

double innerRadialWeight(int j) {
  return j == 0 ? 0.0 : (j - 0.5) / j;
}

void clearAccurateField(AccurateField& f) {
  for (std::vector<double>* v : {&f.pressure, &f.radialVelocity, &f.axialVelocity,
                                 &f.pressureRadial, &f.pressureCurvature, &f.pressureAxial}) {
    std::fill(v->begin(), v->end(), 0.0);
  }
}

// ---- Plain reference loops: every cell, its material and its region tested in place. ----

void updateVelocitiesPlain(AccurateField& f) {
  const int nr = f.radialCount;
  const int nz = f.axialCount;
  for (int j = 0; j < nr; ++j) {
    for (int k = 0; k < nz; ++k) {
      const std::size_t i = f.at(j, k);
      if (f.solid[i] != 0) continue;
      if (j + 1 < nr && f.solid[f.at(j + 1, k)] == 0) {
        f.radialVelocity[i] =
            nextVelocity(f.radialVelocity[i], f.radialFaceLoss[j], f.radialFaceGain[j],
                         f.densityStep, f.pressure[i], f.pressure[f.at(j + 1, k)]);
      }
      if (k + 1 < nz && f.solid[f.at(j, k + 1)] == 0) {
        f.axialVelocity[i] =
            nextVelocity(f.axialVelocity[i], f.axialFaceLoss[k], f.axialFaceGain[k], f.densityStep,
                         f.pressure[i], f.pressure[f.at(j, k + 1)]);
      }
    }
  }
}

void updatePressurePlain(AccurateField& f) {
  const int nr = f.radialCount;
  const int nz = f.axialCount;
  for (int j = 0; j < nr; ++j) {
    for (int k = 0; k < nz; ++k) {
      const std::size_t i = f.at(j, k);
      if (f.solid[i] != 0) continue;
      // Faces to solid cells and the grid's outer faces hold 0 and are never written.
      const double uOut = f.radialVelocity[i];
      const double uIn = j > 0 ? f.radialVelocity[f.at(j - 1, k)] : 0.0;
      const double divAxial = f.axialVelocity[i] - f.axialVelocity[i - 1];
      if (f.inRadialLayer(j)) {
        const RadialLayerCoefficients c{f.radialCentreLoss[j],
                                        f.radialCentreGain[j],
                                        f.curvatureLoss[j],
                                        f.curvatureGain[j],
                                        f.axialCentreLoss[k],
                                        f.axialCentreGain[k],
                                        0.5 / j};
        f.pressure[i] =
            nextRadialLayerPressure(f.pressureRadial[i], f.pressureCurvature[i], f.pressureAxial[i],
                                    f.compressionStep, uOut, uIn, divAxial, c);
      } else if (f.inAxialLayer(k)) {
        const double divRadial = radialDivergence(f.outerWeight[j], f.innerWeight[j], uOut, uIn);
        f.pressure[i] =
            nextAxialLayerPressure(f.pressureRadial[i], f.pressureAxial[i], f.compressionStep,
                                   divRadial, divAxial, f.axialCentreLoss[k], f.axialCentreGain[k]);
      } else {
        const double divRadial = radialDivergence(f.outerWeight[j], f.innerWeight[j], uOut, uIn);
        f.pressure[i] = nextInteriorPressure(f.pressure[i], f.compressionStep, divRadial, divAxial);
      }
    }
  }
}

// ---- Fast loops: only the precomputed runs, no tests inside a run. ----

void updateVelocitiesFast(AccurateField& f) {
  const int nz = f.axialCount;
  const double ds = f.densityStep;
  double* ur = f.radialVelocity.data();
  double* uz = f.axialVelocity.data();
  const double* p = f.pressure.data();
  for (const CellRun& run : f.openRadialFaces) {
    const double loss = f.radialFaceLoss[run.row];
    const double gain = f.radialFaceGain[run.row];
    const std::size_t base = f.at(run.row, 0);
    double* u = ur + base;
    const double* pLow = p + base;
    const double* pHigh = p + base + nz;
    for (int k = run.k0; k < run.k1; ++k) {
      u[k] = nextVelocity(u[k], loss, gain, ds, pLow[k], pHigh[k]);
    }
  }
  const double* axialLoss = f.axialFaceLoss.data();
  const double* axialGain = f.axialFaceGain.data();
  for (const CellRun& run : f.openAxialFaces) {
    const std::size_t base = f.at(run.row, 0);
    double* u = uz + base;
    const double* pc = p + base;
    for (int k = run.k0; k < run.k1; ++k) {
      u[k] = nextVelocity(u[k], axialLoss[k], axialGain[k], ds, pc[k], pc[k + 1]);
    }
  }
}

void updatePressureFast(AccurateField& f) {
  const int nz = f.axialCount;
  const double cs = f.compressionStep;
  double* p = f.pressure.data();
  const double* ur = f.radialVelocity.data();
  const double* uz = f.axialVelocity.data();
  for (const CellRun& run : f.interiorRuns) {
    const int j = run.row;
    const double outer = f.outerWeight[j];
    const double inner = f.innerWeight[j];
    const std::size_t base = f.at(j, 0);
    double* pj = p + base;
    const double* uOut = ur + base;
    const double* uzj = uz + base;
    if (j == 0) {
      for (int k = run.k0; k < run.k1; ++k) {
        const double divRadial = radialDivergence(outer, inner, uOut[k], 0.0);
        pj[k] = nextInteriorPressure(pj[k], cs, divRadial, uzj[k] - uzj[k - 1]);
      }
    } else {
      const double* uIn = ur + base - nz;
      for (int k = run.k0; k < run.k1; ++k) {
        const double divRadial = radialDivergence(outer, inner, uOut[k], uIn[k]);
        pj[k] = nextInteriorPressure(pj[k], cs, divRadial, uzj[k] - uzj[k - 1]);
      }
    }
  }
  for (const CellRun& run : f.axialLayerRuns) {
    const int j = run.row;
    const double outer = f.outerWeight[j];
    const double inner = f.innerWeight[j];
    const std::size_t base = f.at(j, 0);
    for (int k = run.k0; k < run.k1; ++k) {
      const std::size_t i = base + k;
      const double uIn = j > 0 ? ur[i - nz] : 0.0;
      const double divRadial = radialDivergence(outer, inner, ur[i], uIn);
      p[i] = nextAxialLayerPressure(f.pressureRadial[i], f.pressureAxial[i], cs, divRadial,
                                    uz[i] - uz[i - 1], f.axialCentreLoss[k], f.axialCentreGain[k]);
    }
  }
  for (const CellRun& run : f.radialLayerRuns) {
    const int j = run.row;
    const std::size_t base = f.at(j, 0);
    RadialLayerCoefficients c{f.radialCentreLoss[j],
                              f.radialCentreGain[j],
                              f.curvatureLoss[j],
                              f.curvatureGain[j],
                              1.0,
                              1.0,
                              0.5 / j};
    for (int k = run.k0; k < run.k1; ++k) {
      const std::size_t i = base + k;
      c.axialLoss = f.axialCentreLoss[k];
      c.axialGain = f.axialCentreGain[k];
      p[i] =
          nextRadialLayerPressure(f.pressureRadial[i], f.pressureCurvature[i], f.pressureAxial[i],
                                  cs, ur[i], ur[i - nz], uz[i] - uz[i - 1], c);
    }
  }
}

void setDrivenFaces(AccurateField& f, const std::vector<DrivenFace>& faces, double velocity) {
  for (const DrivenFace& face : faces) f.axialVelocity[f.at(face.radial, face.axial)] = velocity;
}

}  // namespace zozava
