// What a solver's steady state is watched by besides the microphones: a monitor names the
// grid cells it wants and, once a frequency is solved, turns their pressures into what it
// attaches to the row (the far field's surface, radiation_surface.h). The entry point builds
// the monitors from the options once; both solvers feed them the field they solved.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "accuracy/accurate_field.h"
#include "sweep/sweep_row.h"

namespace zozava {

// A frequency's steady pressures as a solver hands them over: grid cell c holds
// scale * values[index[c]] (index -1: a solid cell, no pressure; index empty: values has one
// entry per grid cell), peak Pa with the phase relative to the source. `rate` is what stands
// for w in the solver's d/dt (the leapfrog's (2/dt) sin(w dt/2), or w itself).
struct SteadyPressures {
  const AccurateField& field;
  const std::vector<std::int64_t>& index;
  const std::vector<std::complex<double>>& values;
  std::complex<double> scale;
  double rate = 0.0;
};

class SteadyStateMonitor {
 public:
  virtual ~SteadyStateMonitor() = default;
  // The grid cells it reads, rising (a time-stepping solver measures only these).
  virtual std::vector<std::size_t> cells(const AccurateField& field) const = 0;
  // Attaches its result to `row` (its extras) from the frequency's steady pressures.
  virtual void finish(SweepRow& row, const SteadyPressures& pressures) const = 0;
};

// The monitors of a run, owned by the entry point for the whole sweep.
using SteadyStateMonitors = std::vector<const SteadyStateMonitor*>;

}  // namespace zozava
