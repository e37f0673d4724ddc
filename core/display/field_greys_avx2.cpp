// The grey levels of the field picture, eight cells at a time with AVX2: the same double
// arithmetic as fieldGrey. Built with -mavx2 (never FMA) and called only after the processor
// has said it has AVX2; it defines nothing but fieldGreysAvx2.
#include <immintrin.h>

#include <cstdint>

#if defined(__FMA__) || defined(__FMA4__)
#error "the field picture must not be built with fused multiply-add"
#endif

namespace zozava {

// Returns the number of cells done (a multiple of 8); the caller does the rest.
int fieldGreysAvx2(const float* pressure, int count, std::uint8_t* greys, double scale,
                   double offset) {
  // As the SSE2 path: min(255, g) keeps a not-a-number, the truncation turns it and
  // anything out of the 32-bit range into INT_MIN, the saturating packs limit to 0 .. 255.
  const __m256d s = _mm256_set1_pd(scale);
  const __m256d o = _mm256_set1_pd(offset);
  const __m256d high = _mm256_set1_pd(255.0);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256d a = _mm256_cvtps_pd(_mm_loadu_ps(pressure + i));
    const __m256d b = _mm256_cvtps_pd(_mm_loadu_ps(pressure + i + 4));
    const __m128i ga =
        _mm256_cvttpd_epi32(_mm256_min_pd(high, _mm256_add_pd(_mm256_mul_pd(s, a), o)));
    const __m128i gb =
        _mm256_cvttpd_epi32(_mm256_min_pd(high, _mm256_add_pd(_mm256_mul_pd(s, b), o)));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(ga, gb), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(greys + i), bytes);
  }
  return i;
}

}  // namespace zozava

namespace zozava {

// A tile of `rows` grid rows by 16 cells: each cell's grey is compared with `shown`, which
// takes it; bit c of changed[r] is set when cell c of row r shows the field (`field` 0xFF)
// and its grey has changed.
void changedGreysTileAvx2(const float* pressure, std::size_t pressureStride, std::uint8_t* shown,
                          const std::uint8_t* field, std::size_t cellStride, int rows,
                          std::uint16_t* changed, double scale, double offset) {
  const __m256d s = _mm256_set1_pd(scale);
  const __m256d o = _mm256_set1_pd(offset);
  const __m256d high = _mm256_set1_pd(255.0);
  auto grey4 = [&](const float* p) {
    const __m256d v = _mm256_cvtps_pd(_mm_loadu_ps(p));
    return _mm256_cvttpd_epi32(_mm256_min_pd(high, _mm256_add_pd(_mm256_mul_pd(s, v), o)));
  };
  for (int r = 0; r < rows; ++r) {
    const float* p = pressure + r * pressureStride;
    std::uint8_t* sh = shown + r * cellStride;
    const __m128i lo = _mm_packs_epi32(grey4(p), grey4(p + 4));
    const __m128i hi = _mm_packs_epi32(grey4(p + 8), grey4(p + 12));
    const __m128i now = _mm_packus_epi16(lo, hi);
    const __m128i was = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sh));
    const __m128i shows = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + r * cellStride));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sh), now);
    changed[r] = static_cast<std::uint16_t>(
        _mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(now, was), shows)));
  }
}

}  // namespace zozava
