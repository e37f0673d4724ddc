#!/bin/sh
# Configures, builds and runs the benchmarks (bench/): the plain and fast field kernels, the
# example sweep on one thread and on all cores, and the desktop step against the batch step,
# then prints a summary of the figures. Arguments go to the benchmark program, for example
#   scripts/bench.sh --benchmark_filter=kernel/
# The benchmarks want the machine to themselves: other work running at the same time shows
# up in the sweep on all cores first.
set -eu
cd "$(dirname "$0")/.."
BUILD=${ZOZAVA_BENCH_BUILD:-build-bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOZAVA_BUILD_DESKTOP=OFF \
  -DZOZAVA_BUILD_TESTS=OFF -DZOZAVA_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "${ZOZAVA_BUILD_JOBS:-6}" --target zozava_bench frequency_solver_bench \
  >/dev/null
echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
"$BUILD/bench/zozava_bench" --benchmark_color=false "$@"
echo "load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
