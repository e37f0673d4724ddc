// The surface is a rectangle in the (r, z) half plane, open on the axis: one radial side and
// one or two axial sides. Each face sits between two air cells, so its pressure is their mean
// and its normal gradient their difference over the cell: second order, like the grid.
#include "accuracy/radiation_surface.h"

#include <algorithm>
#include <numbers>
#include <string>

namespace zozava {
namespace {

constexpr std::complex<double> kI{0.0, 1.0};

}  // namespace

std::variant<Refusal, SurfaceLayout> radiationSurfaceLayout(const AccurateField& f, int discRadius,
                                                            int margin) {
  SurfaceLayout layout;
  const int roomTop = f.roomAxialOffset + f.roomAxialCells;  // first row of the top layer
  const int outer = f.roomRadialCells - 1;
  auto solid = [&](int j, int k) { return f.solid[f.at(j, k)] != 0; };
  // On a floor the room starts at the grid's bottom and its outermost column shows where the
  // floor's surface is (a raised floor included).
  layout.floor = f.roomAxialOffset == 0;
  int firstAir = f.roomAxialOffset;
  if (layout.floor) {
    while (firstAir < roomTop && solid(outer, firstAir)) ++firstAir;
    if (firstAir == roomTop) return makeRefusal("The far field needs air in the room.");
  }
  int jMax = discRadius, kMin = roomTop, kMax = firstAir - 1;
  for (int j = 0; j < f.roomRadialCells; ++j) {
    for (int k = f.roomAxialOffset; k < roomTop; ++k) {
      const bool below = layout.floor && k < firstAir;
      // Below the floor's surface the air (a box built into it) must stay inside; above it,
      // everything solid.
      if (below ? !solid(j, k) : solid(j, k)) {
        jMax = std::max(jMax, j);
        if (!below) {
          kMin = std::min(kMin, k);
          kMax = std::max(kMax, k);
        }
      }
    }
  }
  if (kMin == roomTop) kMin = firstAir;
  layout.radialIndex = jMax + 1 + margin;
  layout.topIndex = kMax + margin;
  layout.bottomIndex = layout.floor ? firstAir : kMin - margin;
  const bool fits = layout.radialIndex <= outer && layout.topIndex + 1 < roomTop &&
                    (layout.floor || layout.bottomIndex - 1 >= f.roomAxialOffset);
  if (!fits || margin < 1) {
    return makeRefusal("The room leaves no space for the far field's surface " +
                       std::to_string(margin) +
                       " cells clear of the drawing: give the room more cells "
                       "(radialCells, axialCells) or the drawing fewer.");
  }
  return layout;
}

RadiationSurface sampleRadiationSurface(const AccurateRunPlan& p, const AccurateField& f,
                                        const std::vector<std::int64_t>& unknownOfCell,
                                        const std::vector<std::complex<double>>& cellPressure,
                                        std::complex<double> scale, double frequency, double rate,
                                        int margin) {
  RadiationSurface s;
  const ModelSettings& st = p.settings;
  s.frequency = frequency;
  s.airDensity = static_cast<double>(st.airDensity);
  s.soundSpeed = static_cast<double>(st.soundSpeed);
  s.waveNumber = 2.0 * std::numbers::pi * frequency / s.soundSpeed;
  auto chosen = radiationSurfaceLayout(f, p.radius, margin);
  if (const Refusal* r = std::get_if<Refusal>(&chosen)) {
    s.refusal = *r;
    return s;
  }
  const SurfaceLayout& l = std::get<SurfaceLayout>(chosen);
  const double h = static_cast<double>(st.cellSize);
  // Heights above the diaphragm's front face, whose room row is driverRow + 1/2.
  const double base = (f.roomAxialOffset + p.driverRow + 0.5) * h;
  auto height = [&](double k) { return k * h - base; };
  auto at = [&](int j, int k) {
    const std::size_t c = f.at(j, k);
    if (unknownOfCell.empty()) return scale * cellPressure[c];
    const std::int64_t u = unknownOfCell[c];
    return u >= 0 ? scale * cellPressure[static_cast<std::size_t>(u)] : std::complex<double>{};
  };
  const std::complex<double> velocityPerGradient = -1.0 / (kI * (rate * s.airDensity));
  auto add = [&](double radius, double z, double nr, double nz, double length,
                 std::complex<double> inside, std::complex<double> outside) {
    SurfaceFace face{radius, z, nr, nz, length, 0.5 * (inside + outside), (outside - inside) / h,
                     {}};
    face.normalVelocity = velocityPerGradient * face.normalGradient;
    s.faces.push_back(face);
  };
  // The axis cell spans 0 .. h/2: its ring's centre line lies at h/4.
  auto ringRadius = [&](int j) { return j == 0 ? 0.25 * h : j * h; };
  auto ringWidth = [&](int j) { return j == 0 ? 0.5 * h : h; };
  for (int j = 0; j < l.radialIndex; ++j) {
    add(ringRadius(j), height(l.topIndex + 0.5), 0.0, 1.0, ringWidth(j), at(j, l.topIndex),
        at(j, l.topIndex + 1));
  }
  for (int k = l.bottomIndex; k <= l.topIndex; ++k) {
    add((l.radialIndex - 0.5) * h, height(k), 1.0, 0.0, h, at(l.radialIndex - 1, k),
        at(l.radialIndex, k));
  }
  if (l.floor) {
    s.mirrored = true;
    s.floorHeight = height(l.bottomIndex - 0.5);
  } else {
    for (int j = 0; j < l.radialIndex; ++j) {
      add(ringRadius(j), height(l.bottomIndex - 0.5), 0.0, -1.0, ringWidth(j), at(j, l.bottomIndex),
          at(j, l.bottomIndex - 1));
    }
  }
  return s;
}

std::vector<std::size_t> radiationSurfaceCells(const AccurateRunPlan& p, const AccurateField& f,
                                               int margin) {
  std::vector<std::size_t> cells;
  auto chosen = radiationSurfaceLayout(f, p.radius, margin);
  const SurfaceLayout* l = std::get_if<SurfaceLayout>(&chosen);
  if (l == nullptr) return cells;
  for (int j = 0; j < l->radialIndex; ++j) {
    cells.push_back(f.at(j, l->topIndex));
    cells.push_back(f.at(j, l->topIndex + 1));
    if (!l->floor) {
      cells.push_back(f.at(j, l->bottomIndex));
      cells.push_back(f.at(j, l->bottomIndex - 1));
    }
  }
  for (int k = l->bottomIndex; k <= l->topIndex; ++k) {
    cells.push_back(f.at(l->radialIndex - 1, k));
    cells.push_back(f.at(l->radialIndex, k));
  }
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  return cells;
}

std::vector<std::size_t> RadiationSurfaceMonitor::cells(const AccurateField& field) const {
  return radiationSurfaceCells(plan_, field, margin_);
}

void RadiationSurfaceMonitor::finish(SweepRow& row, const SteadyPressures& pressures) const {
  row.extras = sampleRadiationSurface(plan_, pressures.field, pressures.index, pressures.values,
                                      pressures.scale, row.frequency, pressures.rate, margin_);
}

}  // namespace zozava
