// The accuracy mode's field: a staggered pressure-velocity grid in double precision, built
// from the run's material map with an absorbing layer (a perfectly matched layer) around the
// room's open edges, and its time step, as a plain reference loop and a fast loop over
// precomputed runs of air cells that gives the same bits. Used by the accurate sweep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/simulation_grids.h"

namespace zozava {

inline constexpr int kDefaultAbsorbingCells = 24;     // thickness of the matched layer
inline constexpr double kAbsorbingReflection = 1e-5;  // its reflection at normal incidence

// What a grid is built for: to be stepped in time (with the pressures, the velocities and
// the layer's split parts), or for its geometry alone: the materials, the layer's rates and
// the weights (the frequency-domain solver, which steps nothing and would hold those arrays,
// 48 bytes a cell, for nothing).
enum class FieldArrays { kStepped, kGeometryOnly };

struct AccurateFieldSetup {
  double cellSize = 0.01;    // m
  double soundSpeed = 340;   // m/s
  double airDensity = 1.26;  // kg/m^3
  double timeStep = 0.0;     // s
  int absorbingCells = kDefaultAbsorbingCells;
  bool floor = true;  // axial index 0 is a floor: no layer below the room
  FieldArrays arrays = FieldArrays::kStepped;
};

// A run of consecutive cells k0 .. k1 - 1 along one radial row that share one update rule.
struct CellRun {
  int row = 0;
  int k0 = 0;
  int k1 = 0;
};

// The grid holds the room (radialCells x axialCells, indices as in the material map) and the
// layer beyond it: roomAxialOffset cells below the room (none on a floor), absorbingCells
// beyond the outer radius and above the top. Index of cell (j, k): j * axialCount + k.
struct AccurateField {
  int radialCount = 0;
  int axialCount = 0;
  int roomRadialCells = 0;
  int roomAxialCells = 0;
  int roomAxialOffset = 0;  // grid axial index of the room's axial index 0
  double cellSize = 0.0;
  double timeStep = 0.0;
  double densityStep = 0.0;      // dt / (rho h): velocity per pressure difference
  double compressionStep = 0.0;  // rho c^2 dt / h: pressure per velocity difference

  std::vector<std::uint8_t> solid;  // 1: wall or diaphragm, 0: air
  std::vector<double> pressure;
  std::vector<double> radialVelocity;  // face (j, k)-(j+1, k), stored at (j, k)
  std::vector<double> axialVelocity;   // face (j, k)-(j, k+1), stored at (j, k)
  // Split pressure parts inside the layer (radial derivative, radial 1/r term, axial part).
  std::vector<double> pressureRadial;
  std::vector<double> pressureCurvature;
  std::vector<double> pressureAxial;

  // Per radial index and per axial index: the layer's loss factors a = (1 - s dt/2) /
  // (1 + s dt/2) and gains b = 1 / (1 + s dt/2), at cell centres and at faces (j + 1/2).
  std::vector<double> radialCentreLoss, radialCentreGain;
  std::vector<double> curvatureLoss, curvatureGain;  // s-bar = (1/r) integral of s
  std::vector<double> radialFaceLoss, radialFaceGain;
  std::vector<double> axialCentreLoss, axialCentreGain;
  std::vector<double> axialFaceLoss, axialFaceGain;
  // The loss rates sigma (1/s) behind those factors, at the same places: what the
  // frequency-domain solver stretches its coordinates by, s = 1 + sigma / (i w).
  std::vector<double> radialCentreSigma, curvatureSigma, radialFaceSigma;
  std::vector<double> axialCentreSigma, axialFaceSigma;
  // Radial divergence weights: (j + 1/2) / j and (j - 1/2) / j; on the axis 4 and 0.
  std::vector<double> outerWeight, innerWeight;

  // Precomputed for the fast loop: runs of air cells (interior, axial layer, radial layer)
  // and runs of open radial and axial faces.
  std::vector<CellRun> interiorRuns, axialLayerRuns, radialLayerRuns;
  std::vector<CellRun> openRadialFaces, openAxialFaces;

  std::size_t at(int j, int k) const { return static_cast<std::size_t>(j) * axialCount + k; }
  bool inRadialLayer(int j) const { return j >= roomRadialCells; }
  bool inAxialLayer(int k) const {
    return k < roomAxialOffset || k >= roomAxialOffset + roomAxialCells;
  }
};

// Builds the grid from the room's material map (walls and the diaphragm are solid; the layer
// repeats the room's edge cells outward). Throws std::bad_alloc when memory is short.
AccurateField buildAccurateField(const MaterialMap& map, const AccurateFieldSetup& setup);

void clearAccurateField(AccurateField& f);

// The bytes the grid's arrays hold.
std::size_t accurateFieldBytes(const AccurateField& f);

// The radial divergence weights of cell j's outer and inner faces, (j + 1/2) / j and
// (j - 1/2) / j, on the axis 4 and 0: the field's, and every other solve of its stencil.
double outerRadialWeight(int j);
double innerRadialWeight(int j);

// A face whose velocity the diaphragm sets: axial face (j, k)-(j, k+1).
struct DrivenFace {
  int radial = 0;
  int axial = 0;  // grid axial index of the lower cell of the face
};

// One half of a step: the velocities from the pressure, then the driven faces get
// `velocity`. Then the other half: the pressure from the velocities.
void updateVelocitiesPlain(AccurateField& f);
void updatePressurePlain(AccurateField& f);
void updateVelocitiesFast(AccurateField& f);
void updatePressureFast(AccurateField& f);
void setDrivenFaces(AccurateField& f, const std::vector<DrivenFace>& faces, double velocity);

}  // namespace zozava
