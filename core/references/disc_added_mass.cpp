// The thin disc's added masses and the disc of cells.
#include "references/disc_added_mass.h"

#include <numbers>

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDiscMassCoefficient = 8.0 / 3.0;  // of rho a^3, per face pair in free air
constexpr double kBaffledFaces = 2.0;               // each face 8 rho a^3 / 3 in the baffle
constexpr double kHalfCell = 0.5;

}  // namespace

double freeDiscAddedMass(double radius, double airDensity) {
  return kDiscMassCoefficient * airDensity * radius * radius * radius;
}

double baffledDiscAddedMass(double radius, double airDensity) {
  return kBaffledFaces * kDiscMassCoefficient * airDensity * radius * radius * radius;
}

double referredToDiaphragm(double mass, double radius, double sd) {
  const double ratio = sd / (kPi * radius * radius);
  return mass * ratio * ratio;
}

double drawnDiscRadius(int radiusCells, double cellSize) {
  return (radiusCells + kHalfCell) * cellSize;
}

double freeEdgeDiscRadius(int radiusCells, double cellSize) {
  return (radiusCells + 1.0) * cellSize;
}

}  // namespace zozava
