// The fast field update against the plain one, bit for bit: every cell class, the driver
// faces, the edges, grids narrower than a vector or not a multiple of it, subnormal values,
// both row kernels, and the whole step split into row bands in any order.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "engine/fast_field_update.h"

namespace zozava {
namespace {

enum class Layout {
  kOpen,        // air everywhere
  kClosedBox,   // walls, an axis-side driver line, air inside and outside
  kScattered,   // random solid cells (wall and driver codes)
  kSolidAxis,   // the axis row and the first cells above the floor are wall
  kSolidBlock,  // a block wide enough for whole solid chunks
};

struct GridCase {
  const char* name;
  int nr, nz;
  Layout layout;
  int floor;
  int driverAxialIndex;  // K
  int driverRadiusCells;
};

// Fills the map as a run's drawing would.
void drawLayout(MaterialMap& map, const GridCase& c, std::mt19937& rng) {
  const int nr = c.nr, nz = c.nz;
  for (auto& cell : map.cells) cell = kAir;
  auto set = [&](int j, int k, Material m) {
    if (j >= 0 && j < nr && k >= 0 && k < nz) map.at(j, k) = m;
  };
  switch (c.layout) {
    case Layout::kOpen:
      break;
    case Layout::kClosedBox: {
      const int w = std::max(2, nr / 2);
      const int top = c.driverAxialIndex - 1;  // the driver's row
      for (int k = 0; k <= top; ++k) set(w, k, kWall), set(w + 1, k, kWall);
      for (int j = 0; j <= w + 1; ++j) set(j, 1, kWall), set(j, top, kWall);
      for (int j = 0; j <= std::min(w, c.driverRadiusCells + 2); ++j) set(j, top, kDriver);
      break;
    }
    case Layout::kScattered: {
      std::uniform_int_distribution<int> pick(0, 9);
      for (int j = 0; j < nr; ++j)
        for (int k = 0; k < nz; ++k) {
          const int v = pick(rng);
          if (v < 2) set(j, k, kWall);
          if (v == 2) set(j, k, kDriver);
        }
      break;
    }
    case Layout::kSolidAxis:
      for (int k = 0; k < nz; ++k) set(0, k, kWall);
      for (int j = 0; j < nr; ++j) set(j, 1, kWall);
      break;
    case Layout::kSolidBlock:
      for (int j = 2; j < nr - 2; ++j)
        for (int k = 3; k < nz - 3; ++k) set(j, k, kWall);
      for (int j = 0; j < c.driverRadiusCells + 3; ++j) set(j, c.driverAxialIndex - 1, kDriver);
      break;
  }
  if (c.floor == 1) {
    for (int j = 0; j < nr; ++j) set(j, 0, kWall);
  }
}

// Ordinary values, zeros of both signs, subnormals and values near the float range's edges
// of the quiet region: what a wave front decaying into still air leaves behind.
float randomValue(std::mt19937& rng) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> kind(0, 9);
  switch (kind(rng)) {
    case 0:
      return 0.0f;
    case 1:
      return -0.0f;
    case 2:
      return std::ldexp(u(rng), -140);  // subnormal
    case 3:
      return std::ldexp(u(rng), -126);  // near the smallest normal
    case 4:
      return 1000.0f * u(rng);
    default:
      return u(rng);
  }
}

void fillRandom(PressureGrid& g, std::mt19937& rng) {
  for (std::size_t i = 0; i < g.cellCount(); ++i) g.data()[i] = randomValue(rng);
}

// Large, nearly balanced terms: current about B (a few float units apart, some cells small),
// previous about 1.7 B, so that 2P - previous and C times the Laplacian almost cancel and
// the float result keeps the last bits of the double arithmetic. Any change in the order of
// the operations shows here; on ordinary fields it hides in the final rounding.
void fillCancelling(PressureGrid& cur, PressureGrid& prev, std::mt19937& rng) {
  constexpr float kBig = 1099511627776.0f;  // 2^40
  std::uniform_int_distribution<int> ulps(-3, 3);
  std::uniform_int_distribution<int> kind(0, 7);
  for (std::size_t i = 0; i < cur.cellCount(); ++i) {
    const float c = kind(rng) == 0 ? randomValue(rng) : kBig + 131072.0f * ulps(rng);
    cur.data()[i] = c;
    prev.data()[i] = static_cast<float>(1.7 * c) + 262144.0f * ulps(rng);
  }
}

::testing::AssertionResult sameBits(const PressureGrid& a, const PressureGrid& b) {
  for (int j = 0; j < a.radialCount(); ++j)
    for (int k = 0; k < a.axialCount(); ++k) {
      if (std::bit_cast<std::uint32_t>(a.at(j, k)) != std::bit_cast<std::uint32_t>(b.at(j, k))) {
        return ::testing::AssertionFailure()
               << "cell [" << j << "][" << k << "]: " << a.at(j, k) << " vs " << b.at(j, k);
      }
    }
  return ::testing::AssertionSuccess();
}

// Two copies of the same grids stepped side by side.
struct Pair {
  SimulationGrids plain, fast;
  RadialReciprocal recip;
  FieldStepInputs in;
  explicit Pair(const GridCase& c, unsigned seed) {
    EXPECT_TRUE(allocateGrids(plain, c.nr, c.nz, 4, 4));
    EXPECT_TRUE(allocateGrids(fast, c.nr, c.nz, 4, 4));
    std::mt19937 rng(seed);
    drawLayout(plain.materialMap, c, rng);
    fast.materialMap = plain.materialMap;
    for (int l = 0; l < 3; ++l) {
      fillRandom(plain.levelStore[l], rng);
      std::memcpy(fast.levelStore[l].data(), plain.levelStore[l].data(),
                  plain.levelStore[l].cellCount() * sizeof(float));
    }
    fillRadialReciprocal(recip, c.nr);
    in.courantSquared = 0.3f;
    in.speakerOnFloor = c.floor;
    in.driverAxialIndex = c.driverAxialIndex;
    in.driverRadiusCells = c.driverRadiusCells;
  }
  void refillCancelling(std::mt19937& rng) {
    fillCancelling(*plain.levels.current, *plain.levels.previous, rng);
    for (int l = 0; l < 3; ++l) {
      std::memcpy(fast.levelStore[l].data(), plain.levelStore[l].data(),
                  plain.levelStore[l].cellCount() * sizeof(float));
    }
  }
  ::testing::AssertionResult same() const {
    for (int l = 0; l < 3; ++l) {
      auto r = sameBits(plain.levelStore[l], fast.levelStore[l]);
      if (!r) return r << " (level " << l << ")";
    }
    return ::testing::AssertionSuccess();
  }
};

const GridCase kCases[] = {
    {"tiny 4x3", 4, 3, Layout::kOpen, 1, 2, 1},
    {"tiny 3x4 scattered", 3, 4, Layout::kScattered, 0, 2, 1},
    {"narrow rows 9x5", 9, 5, Layout::kScattered, 1, 3, 2},
    {"width one vector 8x6", 8, 6, Layout::kClosedBox, 1, 4, 2},
    {"width 4n+1 12x7", 12, 7, Layout::kClosedBox, 0, 5, 3},
    {"width 4n+3 16x13", 16, 13, Layout::kClosedBox, 1, 8, 4},
    {"open 20x18", 20, 18, Layout::kOpen, 0, 9, 5},
    {"scattered 24x31", 24, 31, Layout::kScattered, 0, 12, 6},
    {"scattered floor 17x40", 17, 40, Layout::kScattered, 1, 20, 8},
    {"solid axis 20x22", 20, 22, Layout::kSolidAxis, 1, 10, 5},
    {"solid block 28x37", 28, 37, Layout::kSolidBlock, 1, 18, 9},
    {"box faces at the edges 16x20", 16, 20, Layout::kClosedBox, 1, 3, 15},
    {"driver faces outside the grid", 16, 20, Layout::kClosedBox, 0, 1, 6},
    {"box 40x57", 40, 57, Layout::kClosedBox, 1, 30, 15},
};

TEST(FastFieldUpdateTest, MatchesThePlainPathBitForBit) {
  bool sawSolid = false, sawAir = false, sawMixed = false, sawNarrow = false, sawFace = false;
  for (FastFieldIsa isa : {FastFieldIsa::kPortable, FastFieldIsa::kAvx2}) {
    if (!fastFieldIsaAvailable(isa)) continue;
    for (const GridCase& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (isa == FastFieldIsa::kAvx2 ? " avx2" : " portable"));
      Pair pair(c, 1234u + static_cast<unsigned>(c.nr * 131 + c.nz));
      FastFieldPlan plan;
      buildFastFieldPlan(plan, pair.fast.materialMap, c.driverAxialIndex, c.driverRadiusCells, isa);
      for (const ChunkRun& run : plan.runs) {
        sawSolid |= run.cls == ChunkClass::kSolid;
        sawAir |= run.cls == ChunkClass::kAir;
        sawMixed |= run.cls == ChunkClass::kMixed;
        sawNarrow |= run.cellCount < 4;
        sawFace |= (run.lanes >> kLaneFaceUpShift) != 0;
      }
      RowRing ring;
      ring.reserve(c.nz);
      std::mt19937 rng(7u);
      for (int step = 0; step < 60; ++step) {
        if (step % 3 == 2) pair.refillCancelling(rng);
        const float dP = step % 5 == 0 ? 0.0f : 0.37f * std::sin(0.7f * step);
        pair.in.courantSquared = step % 7 == 3 ? 0.2999999821f : 0.3f;
        updateField(pair.plain.levels, pair.plain.materialMap, pair.recip, pair.in, dP);
        updateFieldFast(pair.fast.levels, pair.fast.materialMap, plan, pair.recip, pair.in, dP,
                        ring);
        ASSERT_TRUE(pair.same()) << "step " << step;
        rotate(pair.plain);
        rotate(pair.fast);
      }
    }
  }
  EXPECT_TRUE(sawSolid && sawAir && sawMixed && sawNarrow && sawFace)
      << "the table of grids no longer exercises every chunk class";
}

TEST(FastFieldUpdateTest, BandsInAnyOrderGiveTheWholeStep) {
  const GridCase c{"box", 36, 45, Layout::kClosedBox, 1, 25, 12};
  for (int bands : {1, 2, 3, 5, 8, 34, 40}) {
    SCOPED_TRACE(bands);
    Pair pair(c, 99u);
    FastFieldPlan plan;
    buildFastFieldPlan(plan, pair.fast.materialMap, c.driverAxialIndex, c.driverRadiusCells);
    std::vector<std::int32_t> bounds;
    splitIntoBands(plan, bands, bounds);
    ASSERT_EQ(bounds.size(), static_cast<std::size_t>(bands) + 1);
    EXPECT_EQ(bounds.front(), 1);
    EXPECT_EQ(bounds.back(), c.nr - 1);
    std::vector<RowRing> rings(bands);
    for (auto& r : rings) r.reserve(c.nz);
    for (int step = 0; step < 12; ++step) {
      const float dP = 0.25f * step;
      updateField(pair.plain.levels, pair.plain.materialMap, pair.recip, pair.in, dP);
      for (int b = bands - 1; b >= 0; --b) {  // last band first: no band depends on another
        const FastBandJob step = makeStepJob(pair.fast.levels, plan, pair.recip, pair.in, dP);
        updateFieldBand(withBand(step, bounds[b], bounds[b + 1], rings[b]), plan.isa);
      }
      ASSERT_TRUE(pair.same()) << "step " << step;
      rotate(pair.plain);
      rotate(pair.fast);
    }
  }
}

TEST(FastFieldUpdateTest, BandsFollowTheWork) {
  // A room whose lower half is solid: the bands over the solid rows must be longer.
  MaterialMap map;
  map.radialCount = 40;
  map.axialCount = 64;
  map.cells.assign(40 * 64, kAir);
  for (int j = 0; j < 20; ++j)
    for (int k = 0; k < 64; ++k) map.at(j, k) = kWall;
  FastFieldPlan plan;
  buildFastFieldPlan(plan, map, 10, 3);
  std::vector<std::int32_t> bounds;
  splitIntoBands(plan, 2, bounds);
  EXPECT_GT(bounds[1], 25);
  EXPECT_LT(bounds[1], 35);
}

TEST(FastFieldUpdateTest, PlanNoLongerMatchingFallsBackToThePlainPath) {
  const GridCase c{"box", 16, 20, Layout::kClosedBox, 1, 8, 4};
  Pair pair(c, 5u);
  FastFieldPlan plan;
  buildFastFieldPlan(plan, pair.fast.materialMap, c.driverAxialIndex + 1, c.driverRadiusCells);
  EXPECT_FALSE(plan.matches(pair.fast.materialMap, pair.in));
  RowRing ring;
  updateField(pair.plain.levels, pair.plain.materialMap, pair.recip, pair.in, 0.5f);
  updateFieldFast(pair.fast.levels, pair.fast.materialMap, plan, pair.recip, pair.in, 0.5f, ring);
  EXPECT_TRUE(pair.same());
}

}  // namespace
}  // namespace zozava
