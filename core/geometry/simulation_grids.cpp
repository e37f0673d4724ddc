// Allocation, release and rotation of a run's grids.
#include "geometry/simulation_grids.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "support/colours.h"

namespace zozava {
namespace {
constexpr std::size_t kGridAlignment = 64;  // a cache line; also what the SIMD loads like
}

PressureGrid::PressureGrid(int radialCount, int axialCount)
    : radial_(radialCount), axial_(axialCount) {
  std::size_t bytes = cellCount() * sizeof(float);
  // aligned_alloc wants a size that is a multiple of the alignment: 10 x 10 cells take 400 bytes,
  // rounded up to 448.
  bytes = (bytes + kGridAlignment - 1) / kGridAlignment * kGridAlignment;
  // A grid without cells still gets a block, so a null result below can only mean that memory ran
  // out.
  if (bytes == 0) bytes = kGridAlignment;
  void* p = std::aligned_alloc(kGridAlignment, bytes);
  if (p == nullptr) throw std::bad_alloc();
  std::memset(p, 0, bytes);
  data_.reset(static_cast<float*>(p));
}

// The block comes from aligned_alloc, so it must go back through free, not delete[].
void PressureGrid::AlignedFree::operator()(float* p) const {
  std::free(p);
}

void PressureGrid::fillZero() {
  if (data_) std::memset(data_.get(), 0, cellCount() * sizeof(float));
}

bool allocateGrids(SimulationGrids& grids, int radialCount, int axialCount, int chartWidth,
                   int chartHeight) {
  // Released before the checks, so a refused size also leaves no grids of an earlier run.
  releaseGrids(grids);
  if (radialCount <= 0 || axialCount <= 0 || chartWidth <= 0 || chartHeight <= 0) return false;
  // Multiplied in 64 bits, so that two large counts cannot overflow before the comparison.
  if (static_cast<long long>(radialCount) * axialCount > kMaxGridCells) return false;
  try {
    const std::size_t cells = static_cast<std::size_t>(radialCount) * axialCount;
    for (auto& g : grids.levelStore) g = PressureGrid(radialCount, axialCount);
    grids.materialMap.cells.assign(cells, kAir);
    grids.materialMap.radialCount = radialCount;
    grids.materialMap.axialCount = axialCount;
    grids.fieldImage.bytes.assign(cells * 3, kUnsetImageGrey);
    grids.fieldImage.width = radialCount;
    grids.fieldImage.height = axialCount;
    grids.chartImage.bytes.assign(static_cast<std::size_t>(chartWidth) * chartHeight * 3,
                                  kUnsetImageGrey);
    grids.chartImage.width = chartWidth;
    grids.chartImage.height = chartHeight;
  } catch (const std::bad_alloc&) {
    // Some members may already hold their memory when a later one throws.
    releaseGrids(grids);
    return false;
  }
  // Set last, because allocated() goes by levels.current. The pointers lead into this object's own
  // levelStore, so a moved SimulationGrids would still point at the old one.
  grids.levels = {&grids.levelStore[0], &grids.levelStore[1], &grids.levelStore[2]};
  return true;
}

void releaseGrids(SimulationGrids& grids) {
  for (auto& g : grids.levelStore) g = PressureGrid();
  grids.levels = {};
  grids.materialMap = MaterialMap{};
  grids.fieldImage = Image24{};
  grids.chartImage = Image24{};
}

// The new next still holds the oldest level's pressures, not zeros; three calls bring every role
// back to its first grid.
void rotate(SimulationGrids& grids) {
  PressureLevels& l = grids.levels;
  PressureGrid* oldPrevious = l.previous;
  l.previous = l.current;
  l.current = l.next;
  l.next = oldPrevious;
}

}  // namespace zozava
