// The AVX2 loops of the machine probes, free of any library template so that nothing built
// for AVX2 can stand in for code the rest of the program calls (the caller asks the
// processor first).
#include <immintrin.h>

#include <cstddef>

namespace zozava::bench {

void avx2AddChains(long rounds, double* sink) {
  // Twelve independent chains: more than latency times ports, so throughput alone counts.
  __m256d a0 = _mm256_set1_pd(1.0), a1 = _mm256_set1_pd(2.0), a2 = _mm256_set1_pd(3.0);
  __m256d a3 = _mm256_set1_pd(4.0), a4 = _mm256_set1_pd(5.0), a5 = _mm256_set1_pd(6.0);
  __m256d a6 = _mm256_set1_pd(7.0), a7 = _mm256_set1_pd(8.0), a8 = _mm256_set1_pd(9.0);
  __m256d a9 = _mm256_set1_pd(10.0), a10 = _mm256_set1_pd(11.0), a11 = _mm256_set1_pd(12.0);
  const __m256d step = _mm256_set1_pd(1e-12);
  for (long r = 0; r < rounds; ++r) {
    a0 = _mm256_add_pd(a0, step);
    a1 = _mm256_add_pd(a1, step);
    a2 = _mm256_add_pd(a2, step);
    a3 = _mm256_add_pd(a3, step);
    a4 = _mm256_add_pd(a4, step);
    a5 = _mm256_add_pd(a5, step);
    a6 = _mm256_add_pd(a6, step);
    a7 = _mm256_add_pd(a7, step);
    a8 = _mm256_add_pd(a8, step);
    a9 = _mm256_add_pd(a9, step);
    a10 = _mm256_add_pd(a10, step);
    a11 = _mm256_add_pd(a11, step);
  }
  const __m256d s =
      _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_add_pd(a0, a1), _mm256_add_pd(a2, a3)),
                                  _mm256_add_pd(_mm256_add_pd(a4, a5), _mm256_add_pd(a6, a7))),
                    _mm256_add_pd(_mm256_add_pd(a8, a9), _mm256_add_pd(a10, a11)));
  _mm256_storeu_pd(sink, s);
}

void avx2AddGrids(const float* a, const float* b, float* c, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    _mm256_storeu_ps(c + i, _mm256_add_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i)));
  }
  for (; i < n; ++i) c[i] = a[i] + b[i];
}

}  // namespace zozava::bench
