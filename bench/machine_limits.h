// Probes of what this machine allows the field kernel at most: the throughput of the
// double-precision adder (the port the stencil keeps busiest) and the rate at which one core
// or all cores stream grids of the example's size. Printed beside the kernel's own figures.
#pragma once

#include <cstddef>

namespace zozava::bench {

// Four-lane double adds per nanosecond on one core, or 0 without AVX2.
double vectorAddsPerNs();

// Bytes per nanosecond moved by `threads` threads at once, each reading two float grids and
// writing a third of `cellsPerThread` cells again and again (the kernel's traffic: current,
// previous, next; the write counted twice for the line it must first read).
double streamBytesPerNs(std::size_t cellsPerThread, int threads);

}  // namespace zozava::bench
