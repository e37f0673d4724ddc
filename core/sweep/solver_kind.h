// Which steady-state solver an accurate run asks for: a plain choice that the request, the
// result and the front ends carry, below the solvers themselves (accuracy/ makes them from
// its table of solvers, which also names them).
#pragma once

namespace zozava {

// How each frequency's steady state is found: by time-stepping until it settles, or by
// solving the same discretisation's complex steady-state equations directly.
enum class AccurateSolverKind { kTime, kFrequency };

}  // namespace zozava
