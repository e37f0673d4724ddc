// The probes behind the roofline note.
#include "machine_limits.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace zozava::bench {

#if defined(ZOZAVA_BENCH_AVX2)
void avx2AddChains(long rounds, double* sink);                               // _avx2.cpp
void avx2AddGrids(const float* a, const float* b, float* c, std::size_t n);  // _avx2.cpp
#endif

namespace {

using Clock = std::chrono::steady_clock;

double nsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

bool hasAvx2() {
#if defined(ZOZAVA_BENCH_AVX2)
  // The function-local static asks the processor once; later calls, from several threads at once
  // too, only read the stored answer.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

void addGrids(const float* a, const float* b, float* c, std::size_t n) {
#if defined(ZOZAVA_BENCH_AVX2)
  // Without this check an AVX2 build would stop with an illegal instruction on an older processor;
  // the plain loop below gives the same sums.
  if (hasAvx2()) {
    avx2AddGrids(a, b, c, n);
    return;
  }
#endif
  for (std::size_t i = 0; i < n; ++i) c[i] = a[i] + b[i];
}

}  // namespace

double vectorAddsPerNs() {
#if defined(ZOZAVA_BENCH_AVX2)
  if (!hasAvx2()) return 0.0;
  constexpr long kRounds = 50'000'000;
  constexpr int kChains = 12;
  double sink[4];
  const Clock::time_point start = Clock::now();
  avx2AddChains(kRounds, sink);
  const double ns = nsSince(start);
  // Each round makes one add per chain, so 6e8 vector adds; in 1.5e8 ns that is 4 per ns.
  return static_cast<double>(kRounds) * kChains / ns;
#else
  return 0.0;
#endif
}

double streamBytesPerNs(std::size_t cells, int threads) {
  constexpr double kBytesPerCell = 16.0;  // two reads, a write and the read it implies
  constexpr double kMinimumNs = 3e8;      // each thread streams for about 0.3 s
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<double> bytesPerNs(threads, 0.0);
  auto worker = [&](int t) {
    // Each thread allocates and fills its own grids before it reports ready, so page faults stay
    // out of the timing.
    std::vector<float> a(cells, 1.0f), b(cells, 2.0f), c(cells, 0.0f);
    ready.fetch_add(1);
    while (!go.load()) std::this_thread::yield();
    long passes = 0;
    const Clock::time_point start = Clock::now();
    double ns = 0.0;
    do {
      addGrids(a.data(), b.data(), c.data(), cells);
      ++passes;
      // Exchanges the buffers without copying, so each pass reads what the last one wrote.
      std::swap(a, c);
      ns = nsSince(start);
    } while (ns < kMinimumNs);
    // 100,000 cells in 3,000 passes over 3e8 ns give 16 bytes per ns. Each thread writes only its
    // own slot, read after the joins, so no lock is needed.
    bytesPerNs[t] = kBytesPerCell * static_cast<double>(cells) * passes / ns;
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(worker, t);
  while (ready.load() < threads) std::this_thread::yield();
  go.store(true);
  for (std::thread& th : pool) th.join();
  double total = 0.0;
  for (double v : bytesPerNs) total += v;
  return total;
}

}  // namespace zozava::bench
