// The fast field update: chunk classes from the material map, the band split, the portable
// row kernel (SSE2 on x86-64, plain doubles elsewhere) and the choice of kernel at run time.
#include "engine/fast_field_update.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/fast_field_rows.h"

namespace zozava {

#if defined(ZOZAVA_HAVE_AVX2_KERNEL)
void runFastBandAvx2(const FastBandJob& job);  // fast_field_update_avx2.cpp
#endif

namespace {

// Relative cost of the pieces of a row, to balance the bands (a solid chunk still converts
// its four cells of the next row).
constexpr double kAirChunkCost = 1.0;
constexpr double kMixedChunkCost = 2.0;
constexpr double kSolidChunkCost = 0.15;
constexpr double kRowCost = 2.0;  // edge cells, loop set-up

#if defined(__SSE2__)
// Four lanes as two SSE2 vectors (SSE2 is part of every x86-64 processor).
struct PortableLanes {
  __m128d lo, hi;

  static PortableLanes set1(double x) { return {_mm_set1_pd(x), _mm_set1_pd(x)}; }
  static PortableLanes loadD(const double* p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
  static void storeD(double* p, PortableLanes x) {
    _mm_storeu_pd(p, x.lo);
    _mm_storeu_pd(p + 2, x.hi);
  }
  static PortableLanes loadF(const float* p) {
    const __m128 f = _mm_loadu_ps(p);
    return {_mm_cvtps_pd(f), _mm_cvtps_pd(_mm_movehl_ps(f, f))};
  }
  static __m128 toFloats(PortableLanes x) {
    return _mm_movelh_ps(_mm_cvtpd_ps(x.lo), _mm_cvtpd_ps(x.hi));
  }
  static void storeF(float* p, PortableLanes x) { _mm_storeu_ps(p, toFloats(x)); }
  static void storeFSelected(float* p, PortableLanes x, unsigned bits) {
    const __m128 mask = _mm_castsi128_ps(_mm_set_epi32((bits & 8u) ? -1 : 0, (bits & 4u) ? -1 : 0,
                                                       (bits & 2u) ? -1 : 0, (bits & 1u) ? -1 : 0));
    const __m128 old = _mm_loadu_ps(p);
    _mm_storeu_ps(p, _mm_or_ps(_mm_and_ps(mask, toFloats(x)), _mm_andnot_ps(mask, old)));
  }
  static PortableLanes add(PortableLanes a, PortableLanes b) {
    return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)};
  }
  static PortableLanes sub(PortableLanes a, PortableLanes b) {
    return {_mm_sub_pd(a.lo, b.lo), _mm_sub_pd(a.hi, b.hi)};
  }
  static PortableLanes mul(PortableLanes a, PortableLanes b) {
    return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)};
  }
  static PortableLanes twice(PortableLanes a) { return mul(a, set1(2.0)); }
  static PortableLanes select(PortableLanes a, PortableLanes b, unsigned bits) {
    const __m128d lo = _mm_castsi128_pd(_mm_set_epi64x((bits & 2u) ? -1 : 0, (bits & 1u) ? -1 : 0));
    const __m128d hi = _mm_castsi128_pd(_mm_set_epi64x((bits & 8u) ? -1 : 0, (bits & 4u) ? -1 : 0));
    return {_mm_or_pd(_mm_and_pd(lo, b.lo), _mm_andnot_pd(lo, a.lo)),
            _mm_or_pd(_mm_and_pd(hi, b.hi), _mm_andnot_pd(hi, a.hi))};
  }
};
#else
// Four lanes of plain doubles, for processors without SSE2.
struct PortableLanes {
  double v[4];

  static PortableLanes set1(double x) { return {{x, x, x, x}}; }
  static PortableLanes loadD(const double* p) { return {{p[0], p[1], p[2], p[3]}}; }
  static void storeD(double* p, PortableLanes x) {
    for (int i = 0; i < 4; ++i) p[i] = x.v[i];
  }
  static PortableLanes loadF(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
  static void storeF(float* p, PortableLanes x) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<float>(x.v[i]);
  }
  static void storeFSelected(float* p, PortableLanes x, unsigned bits) {
    for (int i = 0; i < 4; ++i) {
      if ((bits >> i) & 1u) p[i] = static_cast<float>(x.v[i]);
    }
  }
  static PortableLanes add(PortableLanes a, PortableLanes b) {
    return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}};
  }
  static PortableLanes sub(PortableLanes a, PortableLanes b) {
    return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}};
  }
  static PortableLanes mul(PortableLanes a, PortableLanes b) {
    return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}};
  }
  static PortableLanes twice(PortableLanes a) { return mul(a, set1(2.0)); }
  static PortableLanes select(PortableLanes a, PortableLanes b, unsigned bits) {
    PortableLanes r;
    for (int i = 0; i < 4; ++i) r.v[i] = ((bits >> i) & 1u) ? b.v[i] : a.v[i];
    return r;
  }
};
#endif

bool cpuHasAvx2() {
#if defined(ZOZAVA_HAVE_AVX2_KERNEL)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

// The mask bits of one chunk of row j starting at k0 with `cells` cells.
std::uint32_t chunkLanes(const MaterialMap& map, int j, int k0, int cells, int driverAxialIndex,
                         int driverRadiusCells) {
  std::uint32_t lanes = 0;
  for (int i = 0; i < cells; ++i) {
    const int k = k0 + i;
    if (k == 0 || k == map.axialCount - 1) continue;  // an edge cell: see edgeLanes
    if (map.at(j, k) != kAir) continue;
    lanes |= 1u << (kLaneAirShift + i);
    const bool outSolid = map.at(j + 1, k) != kAir;
    const bool inSolid = map.at(j - 1, k) != kAir;
    const bool upSolid = map.at(j, k + 1) != kAir;
    const bool downSolid = map.at(j, k - 1) != kAir;
    if (!(outSolid || inSolid || upSolid || downSolid)) continue;  // all air: plain stencil
    if (outSolid) lanes |= 1u << (kLaneOutSolidShift + i);
    if (inSolid) lanes |= 1u << (kLaneInSolidShift + i);
    if (upSolid) lanes |= 1u << (kLaneUpSolidShift + i);
    if (downSolid) lanes |= 1u << (kLaneDownSolidShift + i);
    if (j <= driverRadiusCells) {
      if (k == driverAxialIndex - 2) lanes |= 1u << (kLaneFaceUpShift + i);
      if (k == driverAxialIndex) lanes |= 1u << (kLaneFaceDownShift + i);
    }
  }
  return lanes;
}

// The lanes of a chunk that hold edge cells (k = 0, NZ - 1): the edge rules overwrite
// whatever the chunk leaves there, so they count as air for an air chunk and are not
// stored by a mixed one.
unsigned edgeLanes(int k0, int cells, int axialCount) {
  unsigned lanes = 0;
  for (int i = 0; i < cells; ++i) {
    if (k0 + i == 0 || k0 + i == axialCount - 1) lanes |= 1u << i;
  }
  return lanes;
}

}  // namespace

bool fastFieldIsaAvailable(FastFieldIsa isa) {
  return isa == FastFieldIsa::kPortable || cpuHasAvx2();
}

FastFieldIsa bestFastFieldIsa() {
  return cpuHasAvx2() ? FastFieldIsa::kAvx2 : FastFieldIsa::kPortable;
}

void buildFastFieldPlan(FastFieldPlan& plan, const MaterialMap& map, int driverAxialIndex,
                        int driverRadiusCells, FastFieldIsa isa) {
  const int nr = map.radialCount;
  const int nz = map.axialCount;
  plan.radialCount = nr;
  plan.axialCount = nz;
  plan.driverAxialIndex = driverAxialIndex;
  plan.driverRadiusCells = driverRadiusCells;
  plan.map = &map;
  plan.isa = fastFieldIsaAvailable(isa) ? isa : FastFieldIsa::kPortable;
  plan.runs.clear();
  plan.rowRunBegin.assign(static_cast<std::size_t>(std::max(nr, 0)) + 1, 0);
  plan.rowCostPrefix.assign(static_cast<std::size_t>(std::max(nr, 0)) + 1, 0.0);
  if (!plan.usable()) return;

  // Chunks of four from k = 0 on wide rows (the last one may overlap its neighbour); the
  // interior alone, cell by cell, on rows of fewer than four cells.
  std::vector<int> starts;
  int cells = 4;
  if (nz < 4) {
    starts.push_back(1);
    cells = nz - 2;
  } else {
    for (int k = 0; k + 4 <= nz; k += 4) starts.push_back(k);
    if (nz % 4 != 0) starts.push_back(nz - 4);
  }
  constexpr std::uint32_t kAllAir = 0xFu << kLaneAirShift;

  double cost = 0.0;
  for (int j = 1; j <= nr - 2; ++j) {
    plan.rowRunBegin[j] = static_cast<std::int32_t>(plan.runs.size());
    plan.rowCostPrefix[j] = cost;
    cost += kRowCost;
    for (int k0 : starts) {
      const std::uint32_t lanes =
          chunkLanes(map, j, k0, cells, driverAxialIndex, driverRadiusCells);
      const std::uint32_t edges = edgeLanes(k0, cells, nz) << kLaneAirShift;
      ChunkClass cls = ChunkClass::kMixed;
      if (cells == 4 && lanes == 0) cls = ChunkClass::kSolid;
      if (cells == 4 && (lanes | edges) == kAllAir) cls = ChunkClass::kAir;
      cost += cls == ChunkClass::kAir     ? kAirChunkCost
              : cls == ChunkClass::kMixed ? kMixedChunkCost
                                          : kSolidChunkCost;
      const bool rowHasRuns = plan.runs.size() > static_cast<std::size_t>(plan.rowRunBegin[j]);
      if (cls != ChunkClass::kMixed && rowHasRuns) {
        ChunkRun& last = plan.runs.back();
        if (last.cls == cls && last.kStart + 4 * last.chunks == k0) {
          ++last.chunks;
          continue;
        }
      }
      ChunkRun run;
      run.kStart = k0;
      run.chunks = 1;
      run.lanes = cls == ChunkClass::kMixed ? lanes : 0;
      run.cellCount = static_cast<std::uint8_t>(cells);
      run.cls = cls;
      plan.runs.push_back(run);
    }
  }
  for (int j = nr - 1; j <= nr; ++j) {
    plan.rowRunBegin[j] = static_cast<std::int32_t>(plan.runs.size());
    plan.rowCostPrefix[j] = cost;
  }
}

void splitIntoBands(const FastFieldPlan& plan, int bands, std::vector<std::int32_t>& bounds) {
  bands = std::max(bands, 1);
  const int first = 1;
  const int end = std::max(plan.radialCount - 1, first);  // one past the last interior row
  bounds.assign(static_cast<std::size_t>(bands) + 1, end);
  bounds[0] = first;
  if (!plan.usable()) {
    for (auto& b : bounds) b = first;
    return;
  }
  const double total = plan.rowCostPrefix[end];
  int j = first;
  for (int b = 1; b < bands; ++b) {
    const double target = total * b / bands;
    while (j < end && plan.rowCostPrefix[j] < target) ++j;
    bounds[b] = j;
  }
}

void RowRing::reserve(int axialCount) {
  // Lead cells, the row, and room for the overlapping last vector; rows start 32-byte
  // aligned (4 doubles) so that the interior chunks do too.
  stride_ = (static_cast<std::size_t>(axialCount) + kRingLead + 131 + 3) / 4 * 4;
  const std::size_t want = 3 * stride_ + 4;
  if (store_.size() < want) store_.assign(want, 0.0);
}

FastBandJob makeStepJob(PressureLevels& levels, const FastFieldPlan& plan,
                        const RadialReciprocal& recip, const FieldStepInputs& in,
                        float pressureJump) {
  FastBandJob job;
  job.current = levels.current->data();
  job.previous = levels.previous->data();
  job.next = levels.next->data();
  job.radialCount = plan.radialCount;
  job.axialCount = plan.axialCount;
  job.rowRunBegin = plan.rowRunBegin.data();
  job.runs = plan.runs.data();
  job.radialReciprocal = recip.data();
  job.courantSquared = in.courantSquared;
  job.edgeSpeed = static_cast<float>(std::sqrt(job.courantSquared));
  job.pressureJump = pressureJump;
  job.speakerOnFloor = in.speakerOnFloor;
  return job;
}

FastBandJob withBand(const FastBandJob& step, int rowBegin, int rowEnd, RowRing& ring) {
  FastBandJob job = step;
  job.rowBegin = rowBegin;
  job.rowEnd = rowEnd;
  // The ring's rows are aligned to 32 bytes within the vector's storage.
  double* base = ring.data();
  const auto misalign = reinterpret_cast<std::uintptr_t>(base) % 32;
  job.ring = misalign == 0 ? base : base + (32 - misalign) / sizeof(double);
  job.ringStride = ring.stride();
  return job;
}

void updateFieldBand(const FastBandJob& job, FastFieldIsa isa) {
#if defined(ZOZAVA_HAVE_AVX2_KERNEL)
  if (isa == FastFieldIsa::kAvx2) {
    runFastBandAvx2(job);
    return;
  }
#else
  (void)isa;
#endif
  runBand<PortableLanes>(job);
}

void updateFieldFast(PressureLevels& levels, const MaterialMap& map, const FastFieldPlan& plan,
                     const RadialReciprocal& recip, const FieldStepInputs& in, float pressureJump,
                     RowRing& ring) {
  if (!plan.usable() || !plan.matches(map, in) ||
      recip.size() < static_cast<std::size_t>(plan.radialCount)) {
    updateField(levels, map, recip, in, pressureJump);
    return;
  }
  ring.reserve(plan.axialCount);
  const FastBandJob step = makeStepJob(levels, plan, recip, in, pressureJump);
  updateFieldBand(withBand(step, 1, plan.radialCount - 1, ring), plan.isa);
}

}  // namespace zozava
