// The row loop of the fast field update, written once over a four-lane vector of doubles so
// that the AVX2 unit and the portable unit compile the same arithmetic in the same order.
// Included only by fast_field_update.cpp and fast_field_update_avx2.cpp. Everything here
// has internal linkage: code built for AVX2 must never stand in for the portable copy.
//
// Per air cell, with P = current[j][k] and the neighbours Pout = [j+1][k], Pin = [j-1][k],
// Pup = [j][k+1], Pdown = [j][k-1]:
//
//   next = (2P - prev) + C * ( ((j + 0.5)(Pout - P) - (j - 0.5)(P - Pin)) * (1/j)
//                              + Pup - 2P + Pdown )
//
// evaluated in double, left to right exactly as written, and rounded to float once. 2P is
// exact (a doubling), so it is computed once and used twice. A solid neighbour stands in as
// P; on the diaphragm's faces (rows K - 2 and K, j <= R, cells with a solid neighbour) Pup
// becomes P + dP below it and Pdown P - dP above it. The operations are IEEE double adds,
// subtractions and products only, never fused, so every lane gives the plain path's bits.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/fast_field_update.h"

namespace zozava {
namespace {

// A ring row holds element k at offset k + kRingLead: k = -1 (read, never used, by the
// chunk that holds the bottom edge cell) exists, and k = 0, where the chunks start, falls
// on a 32-byte boundary.
constexpr int kRingLead = 4;

struct RowConstants {
  double outWeight;  // j + 0.5
  double inWeight;   // j - 0.5
  double reciprocal;
  double courantSquared;
  double pressureJump;
};

inline unsigned laneBits(std::uint32_t lanes, int shift) {
  return (lanes >> shift) & 0xFu;
}

// One cell in plain doubles, for chunks narrower than four cells.
inline double cellValue(double p, double pOut, double pIn, double pUp, double pDown, double prev,
                        const RowConstants& r) {
  const double twoP = 2.0 * p;
  const double radial = (r.outWeight * (pOut - p) - r.inWeight * (p - pIn)) * r.reciprocal;
  return (twoP - prev) + r.courantSquared * (((radial + pUp) - twoP) + pDown);
}

template <class V>
inline V stencil(V p, V pOut, V pIn, V pUp, V pDown, V prev, V outWeight, V inWeight, V reciprocal,
                 V courantSquared) {
  const V twoP = V::twice(p);
  const V radial = V::mul(
      V::sub(V::mul(outWeight, V::sub(pOut, p)), V::mul(inWeight, V::sub(p, pIn))), reciprocal);
  return V::add(V::sub(twoP, prev),
                V::mul(courantSquared, V::add(V::sub(V::add(radial, pUp), twoP), pDown)));
}

// current row -> doubles; n >= 1 cells.
template <class V>
inline void convertRow(const float* src, double* dst, int n) {
  if (n < 4) {
    for (int k = 0; k < n; ++k) dst[k] = src[k];
    return;
  }
  int k = 0;
  for (; k + 4 <= n; k += 4) V::storeD(dst + k, V::loadF(src + k));
  if (k < n) V::storeD(dst + n - 4, V::loadF(src + n - 4));  // overlaps: same values
}

// A chunk narrower than four cells (rows with fewer than four interior cells), cell by cell.
inline void narrowChunk(const ChunkRun& run, const double* in, const double* mid, const double* out,
                        const float* prev, float* next, const RowConstants& r) {
  for (int i = 0; i < run.cellCount; ++i) {
    if ((laneBits(run.lanes, kLaneAirShift) & (1u << i)) == 0) continue;
    const int k = run.kStart + i;
    const double p = mid[k];
    const double pOut = (laneBits(run.lanes, kLaneOutSolidShift) >> i) & 1u ? p : out[k];
    const double pIn = (laneBits(run.lanes, kLaneInSolidShift) >> i) & 1u ? p : in[k];
    double pUp = (laneBits(run.lanes, kLaneUpSolidShift) >> i) & 1u ? p : mid[k + 1];
    double pDown = (laneBits(run.lanes, kLaneDownSolidShift) >> i) & 1u ? p : mid[k - 1];
    if ((laneBits(run.lanes, kLaneFaceUpShift) >> i) & 1u) pUp = p + r.pressureJump;
    if ((laneBits(run.lanes, kLaneFaceDownShift) >> i) & 1u) pDown = p - r.pressureJump;
    next[k] = static_cast<float>(cellValue(p, pOut, pIn, pUp, pDown, prev[k], r));
  }
}

// The edge cells of interior row j: bottom (floor copy or open edge) and top.
inline void rowEdgeCells(const FastBandJob& job, int j) {
  const int nz = job.axialCount;
  const float* c = job.current + static_cast<std::size_t>(j) * nz;
  float* n = job.next + static_cast<std::size_t>(j) * nz;
  const double s = job.edgeSpeed;
  if (job.speakerOnFloor == 1) {
    n[0] = n[1];
  } else {
    n[0] = static_cast<float>(c[0] + s * (static_cast<double>(c[1]) - c[0]));
  }
  n[nz - 1] = static_cast<float>(c[nz - 1] - s * (static_cast<double>(c[nz - 1]) - c[nz - 2]));
}

// The outer radius, from current only.
inline void outerRadius(const FastBandJob& job) {
  const int nr = job.radialCount;
  const int nz = job.axialCount;
  const float* edgeCur = job.current + static_cast<std::size_t>(nr - 1) * nz;
  const float* innerCur = job.current + static_cast<std::size_t>(nr - 2) * nz;
  float* edge = job.next + static_cast<std::size_t>(nr - 1) * nz;
  const double s = job.edgeSpeed;
  for (int k = 1; k <= nz - 2; ++k) {
    edge[k] = static_cast<float>(edgeCur[k] - s * (static_cast<double>(edgeCur[k]) - innerCur[k]));
  }
}

// Rows of four cells or more are covered by chunks from k = 0 (the last one overlapping
// its neighbour when NZ is not a multiple of 4). A chunk also converts its four cells of
// row j + 1 into the ring, whatever its class, so the ring needs no pass of its own. The
// edge cells k = 0 and NZ - 1 are computed along with the rest and then overwritten by the
// edge rules of the row, which only read interior cells.
template <class V>
void runBand(const FastBandJob& job) {
  const int nr = job.radialCount;
  const int nz = job.axialCount;
  const std::size_t rowStride = static_cast<std::size_t>(nz);
  if (job.rowBegin >= job.rowEnd) return;
  double* in = job.ring + kRingLead;
  double* mid = in + job.ringStride;
  double* out = mid + job.ringStride;
  convertRow<V>(job.current + (job.rowBegin - 1) * rowStride, in, nz);
  convertRow<V>(job.current + job.rowBegin * rowStride, mid, nz);

  const V courant = V::set1(job.courantSquared);
  const V jump = V::set1(job.pressureJump);
  const bool narrow = nz < 4;
  for (int j = job.rowBegin; j < job.rowEnd; ++j) {
    const float* curOut = job.current + (j + 1) * rowStride;
    if (narrow) convertRow<V>(curOut, out, nz);
    const RowConstants rc{j + 0.5, j - 0.5, static_cast<double>(job.radialReciprocal[j]),
                          job.courantSquared, job.pressureJump};
    const V outWeight = V::set1(rc.outWeight);
    const V inWeight = V::set1(rc.inWeight);
    const V reciprocal = V::set1(rc.reciprocal);
    const float* prev = job.previous + j * rowStride;
    float* next = job.next + j * rowStride;

    for (std::int32_t r = job.rowRunBegin[j]; r < job.rowRunBegin[j + 1]; ++r) {
      const ChunkRun& run = job.runs[r];
      const int kEnd = run.kStart + 4 * run.chunks;
      if (run.cls == ChunkClass::kAir) {
        for (int k = run.kStart; k < kEnd; k += 4) {
          const V pOut = V::loadF(curOut + k);
          V::storeD(out + k, pOut);
          const V value = stencil(V::loadD(mid + k), pOut, V::loadD(in + k), V::loadD(mid + k + 1),
                                  V::loadD(mid + k - 1), V::loadF(prev + k), outWeight, inWeight,
                                  reciprocal, courant);
          V::storeF(next + k, value);
        }
      } else if (run.cls == ChunkClass::kSolid) {
        for (int k = run.kStart; k < kEnd; k += 4) V::storeD(out + k, V::loadF(curOut + k));
      } else if (narrow) {
        narrowChunk(run, in, mid, out, prev, next, rc);
      } else {
        const int k = run.kStart;
        const std::uint32_t lanes = run.lanes;
        const V p = V::loadD(mid + k);
        const V pOutRaw = V::loadF(curOut + k);
        V::storeD(out + k, pOutRaw);
        const V pOut = V::select(pOutRaw, p, laneBits(lanes, kLaneOutSolidShift));
        const V pIn = V::select(V::loadD(in + k), p, laneBits(lanes, kLaneInSolidShift));
        V pUp = V::select(V::loadD(mid + k + 1), p, laneBits(lanes, kLaneUpSolidShift));
        V pDown = V::select(V::loadD(mid + k - 1), p, laneBits(lanes, kLaneDownSolidShift));
        pUp = V::select(pUp, V::add(p, jump), laneBits(lanes, kLaneFaceUpShift));
        pDown = V::select(pDown, V::sub(p, jump), laneBits(lanes, kLaneFaceDownShift));
        const V value = stencil(p, pOut, pIn, pUp, pDown, V::loadF(prev + k), outWeight, inWeight,
                                reciprocal, courant);
        V::storeFSelected(next + k, value, laneBits(lanes, kLaneAirShift));
      }
    }
    rowEdgeCells(job, j);
    if (j == 1) {
      // The axis: no radial gradient, a copy of row 1 (k = 1 .. NZ - 2).
      std::memcpy(job.next + 1, next + 1, static_cast<std::size_t>(nz - 2) * sizeof(float));
    }
    double* oldIn = in;
    in = mid;
    mid = out;
    out = oldIn;
  }
  if (job.rowEnd == nr - 1) outerRadius(job);
}

}  // namespace
}  // namespace zozava
