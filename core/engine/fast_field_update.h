// The fast field update: the same cells, the same edge rules and the same arithmetic as
// updateField, bit for bit, arranged for speed. Owns the per-run cell classes built from the
// material map and the row kernels (AVX2 when the processor has it, portable otherwise).
// Used by the run loop, directly or through a FieldTeam that splits the rows into bands.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/field_update.h"
#include "geometry/simulation_grids.h"

namespace zozava {

// Cells are taken four at a time along a row (the axial index), as one AVX2 vector of
// doubles, from k = 0 (the edge cells k = 0 and NZ - 1 are overwritten by the edge rules
// after the row). A chunk is classed once per frequency from the material map:
enum class ChunkClass : std::uint8_t {
  kSolid,  // no air cell: nothing written (the next row's cells are still converted)
  kAir,    // air cells whose neighbours are all air: the plain stencil, no selects
  kMixed,  // anything else: per-cell selects from the masks in `lanes`
};

// Bits of ChunkRun::lanes for a mixed chunk, four bits (one per cell) per field.
inline constexpr int kLaneAirShift = 0;       // the cell is air (only air cells are stored)
inline constexpr int kLaneOutSolidShift = 4;  // [j+1][k] stands in as P
inline constexpr int kLaneInSolidShift = 8;   // [j-1][k] stands in as P
inline constexpr int kLaneUpSolidShift = 12;  // [j][k+1] stands in as P
inline constexpr int kLaneDownSolidShift = 16;
inline constexpr int kLaneFaceUpShift = 20;    // below the diaphragm: Pup = P + dP
inline constexpr int kLaneFaceDownShift = 24;  // above the diaphragm: Pdown = P - dP

// Consecutive chunks of one row with the same class (a mixed chunk is always alone).
struct ChunkRun {
  std::int32_t kStart = 0;     // axial index of the first cell
  std::int32_t chunks = 0;     // chunks of four cells, back to back
  std::uint32_t lanes = 0;     // mixed only: the masks above
  std::uint8_t cellCount = 4;  // cells in the chunk: fewer than 4 only on rows narrower than 4
  ChunkClass cls = ChunkClass::kAir;
};

// Which row kernel runs.
enum class FastFieldIsa : std::uint8_t { kPortable, kAvx2 };
bool fastFieldIsaAvailable(FastFieldIsa isa);
FastFieldIsa bestFastFieldIsa();

// The per-run classes of the interior rows and the row costs that balance the bands.
struct FastFieldPlan {
  int radialCount = 0;
  int axialCount = 0;
  int driverAxialIndex = 0;
  int driverRadiusCells = 0;
  const MaterialMap* map = nullptr;       // the map it was built from
  std::vector<std::int32_t> rowRunBegin;  // runs of row j: [rowRunBegin[j], rowRunBegin[j+1])
  std::vector<ChunkRun> runs;
  std::vector<double> rowCostPrefix;  // work of rows 1 .. j-1 at index j
  FastFieldIsa isa = FastFieldIsa::kPortable;

  // Grids too small for the row kernels (fewer than 3 cells either way) take the plain path.
  bool usable() const { return radialCount >= 3 && axialCount >= 3; }
  // Whether the plan still describes these inputs.
  bool matches(const MaterialMap& m, const FieldStepInputs& in) const {
    return map == &m && radialCount == m.radialCount && axialCount == m.axialCount &&
           driverAxialIndex == in.driverAxialIndex && driverRadiusCells == in.driverRadiusCells;
  }
};

// Classifies every interior chunk; reuses the plan's buffers. The map must not change while
// the plan is in use.
void buildFastFieldPlan(FastFieldPlan& plan, const MaterialMap& map, int driverAxialIndex,
                        int driverRadiusCells, FastFieldIsa isa = bestFastFieldIsa());

// Row bands [first, last) of the interior rows 1 .. NR - 2, balanced by cost; band b of
// `bands` is [bounds[b], bounds[b + 1]).
void splitIntoBands(const FastFieldPlan& plan, int bands, std::vector<std::int32_t>& bounds);

// Three rows of `current` converted to double, the neighbourhood of the row in progress:
// each stored value is converted once per step instead of up to five times. One per band
// that runs at the same time.
class RowRing {
 public:
  void reserve(int axialCount);
  double* data() { return store_.data(); }
  std::size_t stride() const { return stride_; }

 private:
  std::vector<double> store_;
  std::size_t stride_ = 0;
};

// What one band of one step reads and writes; plain pointers so that the row kernels need
// nothing from the standard library.
struct FastBandJob {
  const float* current = nullptr;
  const float* previous = nullptr;
  float* next = nullptr;
  int radialCount = 0;
  int axialCount = 0;
  const std::int32_t* rowRunBegin = nullptr;
  const ChunkRun* runs = nullptr;
  const float* radialReciprocal = nullptr;
  double courantSquared = 0.0;
  double edgeSpeed = 0.0;  // s = sqrt(C) rounded to float, as the plain path has it
  double pressureJump = 0.0;
  int speakerOnFloor = 1;
  int rowBegin = 1;
  int rowEnd = 1;
  double* ring = nullptr;  // 3 rows of ringStride doubles, 32-byte aligned
  std::size_t ringStride = 0;
};

// The per-step part of a job (levels, C, s, dP); the band is set with withBand.
FastBandJob makeStepJob(PressureLevels& levels, const FastFieldPlan& plan,
                        const RadialReciprocal& recip, const FieldStepInputs& in,
                        float pressureJump);
// The same job for rows [rowBegin, rowEnd) with its own ring (reserved for the grid).
FastBandJob withBand(const FastBandJob& step, int rowBegin, int rowEnd, RowRing& ring);

// One band: its interior rows with their bottom and top cells, the axis if the band holds
// row 1, the outer radius if it holds row NR - 2. Bands of one step write disjoint cells.
void updateFieldBand(const FastBandJob& job, FastFieldIsa isa);

// The whole step on the calling thread; the plain path when the plan is not usable or no
// longer matches the inputs.
void updateFieldFast(PressureLevels& levels, const MaterialMap& map, const FastFieldPlan& plan,
                     const RadialReciprocal& recip, const FieldStepInputs& in, float pressureJump,
                     RowRing& ring);

}  // namespace zozava
