// The AVX2 row kernel of the fast field update: four doubles per vector. This unit alone is
// compiled with -mavx2 (and never with FMA), and is called only after the processor has been
// asked whether it has AVX2.
#include <immintrin.h>

#include "engine/fast_field_rows.h"

#if defined(__FMA__) || defined(__FMA4__)
#error "the field kernel must not be built with fused multiply-add: results would change"
#endif

namespace zozava {
namespace {

// All-ones lanes for every 4-bit mask, as doubles and as floats.
struct LaneMasks {
  alignas(32) std::uint64_t wide[16][4];
  alignas(16) std::uint32_t narrow[16][4];
  constexpr LaneMasks() : wide{}, narrow{} {
    for (unsigned bits = 0; bits < 16; ++bits) {
      for (unsigned lane = 0; lane < 4; ++lane) {
        const bool on = (bits >> lane) & 1u;
        wide[bits][lane] = on ? ~std::uint64_t{0} : 0;
        narrow[bits][lane] = on ? ~std::uint32_t{0} : 0;
      }
    }
  }
};
constexpr LaneMasks kLaneMasks;

struct Avx2Lanes {
  __m256d v;

  static Avx2Lanes set1(double x) { return {_mm256_set1_pd(x)}; }
  static Avx2Lanes loadD(const double* p) { return {_mm256_loadu_pd(p)}; }
  static void storeD(double* p, Avx2Lanes x) { _mm256_storeu_pd(p, x.v); }
  static Avx2Lanes loadF(const float* p) { return {_mm256_cvtps_pd(_mm_loadu_ps(p))}; }
  static void storeF(float* p, Avx2Lanes x) { _mm_storeu_ps(p, _mm256_cvtpd_ps(x.v)); }
  // Stores only the lanes set in `bits`; the others keep what they hold.
  static void storeFSelected(float* p, Avx2Lanes x, unsigned bits) {
    const __m128 mask = _mm_load_ps(reinterpret_cast<const float*>(kLaneMasks.narrow[bits]));
    _mm_storeu_ps(p, _mm_blendv_ps(_mm_loadu_ps(p), _mm256_cvtpd_ps(x.v), mask));
  }
  static Avx2Lanes add(Avx2Lanes a, Avx2Lanes b) { return {_mm256_add_pd(a.v, b.v)}; }
  static Avx2Lanes sub(Avx2Lanes a, Avx2Lanes b) { return {_mm256_sub_pd(a.v, b.v)}; }
  static Avx2Lanes mul(Avx2Lanes a, Avx2Lanes b) { return {_mm256_mul_pd(a.v, b.v)}; }
  // 2P as a product keeps it off the adder ports, which the stencil keeps busiest; the
  // compiler would turn a product by a known 2 back into P + P (the same value either way).
  static Avx2Lanes twice(Avx2Lanes a) {
    __m256d two = _mm256_set1_pd(2.0);
    asm("" : "+x"(two));
    return {_mm256_mul_pd(a.v, two)};
  }
  // Lanes set in `bits` take b, the others a.
  static Avx2Lanes select(Avx2Lanes a, Avx2Lanes b, unsigned bits) {
    const __m256d mask = _mm256_load_pd(reinterpret_cast<const double*>(kLaneMasks.wide[bits]));
    return {_mm256_blendv_pd(a.v, b.v, mask)};
  }
};

}  // namespace

void runFastBandAvx2(const FastBandJob& job) {
  runBand<Avx2Lanes>(job);
}

}  // namespace zozava
