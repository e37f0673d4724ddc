// The working storage of one run: three pressure time levels, the material map and the two
// images the window shows. Allocated by the run's start command, released on Stop; the grids
// remember their own dimensions, which every use during a run goes by.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "settings/run_limits.h"

namespace zozava {

enum Material : std::uint8_t { kAir = 0, kWall = 1, kDriver = 2 };

// One time level of sound pressure, indexed [radial][axial]; each radial row is contiguous
// along the axial index. All rows live in one aligned block.
class PressureGrid {
 public:
  PressureGrid() = default;
  PressureGrid(int radialCount, int axialCount);  // throws std::bad_alloc
  float* row(int j) { return data_.get() + static_cast<std::size_t>(j) * axial_; }
  const float* row(int j) const { return data_.get() + static_cast<std::size_t>(j) * axial_; }
  float& at(int j, int k) { return row(j)[k]; }
  float at(int j, int k) const { return row(j)[k]; }
  float* data() { return data_.get(); }
  const float* data() const { return data_.get(); }
  int radialCount() const { return radial_; }
  int axialCount() const { return axial_; }
  std::size_t cellCount() const { return static_cast<std::size_t>(radial_) * axial_; }
  bool allocated() const { return data_ != nullptr; }
  void fillZero();

 private:
  struct AlignedFree {
    void operator()(float* p) const;
  };
  std::unique_ptr<float[], AlignedFree> data_;
  int radial_ = 0;
  int axial_ = 0;
};

// One byte per cell (air, wall, driver), the same shape as a PressureGrid.
struct MaterialMap {
  std::vector<std::uint8_t> cells;
  int radialCount = 0;
  int axialCount = 0;
  std::uint8_t* row(int j) { return cells.data() + static_cast<std::size_t>(j) * axialCount; }
  const std::uint8_t* row(int j) const {
    return cells.data() + static_cast<std::size_t>(j) * axialCount;
  }
  std::uint8_t at(int j, int k) const { return row(j)[k]; }
  std::uint8_t& at(int j, int k) { return row(j)[k]; }
};

// A bottom-up 24-bit image, blue-green-red, rows with no gap between them.
struct Image24 {
  std::vector<std::uint8_t> bytes;
  int width = 0;
  int height = 0;
  bool allocated() const { return !bytes.empty(); }
  std::uint8_t* pixel(int x, int y) {
    return bytes.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
  const std::uint8_t* pixel(int x, int y) const {
    return bytes.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
};

// The three time levels with the roles they have in the present step.
struct PressureLevels {
  PressureGrid* previous = nullptr;
  PressureGrid* current = nullptr;
  PressureGrid* next = nullptr;
};

struct SimulationGrids {
  PressureGrid levelStore[3];
  PressureLevels levels;
  MaterialMap materialMap;
  Image24 fieldImage;
  Image24 chartImage;
  int fieldImageWidth = 100;  // radialCells at the last allocation
  int fieldImageHeight = 79;  // axialCells at the last allocation

  bool allocated() const { return levels.current != nullptr; }
  int radialCount() const { return materialMap.radialCount; }
  int axialCount() const { return materialMap.axialCount; }
};

// Releases first, then allocates every member; both images are filled with grey 127.
// Returns false (everything released) for an empty grid, one of more than kMaxGridCells
// cells, or when the memory cannot be had.
bool allocateGrids(SimulationGrids& grids, int radialCount, int axialCount, int chartWidth,
                   int chartHeight);
void releaseGrids(SimulationGrids& grids);
// previous <- current <- next <- previous; only the references move.
void rotate(SimulationGrids& grids);

}  // namespace zozava
