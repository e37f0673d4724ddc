// The frame both accuracy solvers' jobs run in.
#include "accuracy/steady_state_solver.h"

#include <new>
#include <utility>

#include "sweep/run_checks.h"

namespace zozava {

SolvedFrequency SteadyStateJob::solve(std::size_t /*index*/, double frequency,
                                      const std::atomic<bool>& stop, RunObserver* /*observer*/) {
  if (stop.load(std::memory_order_relaxed)) return SolvedFrequency{};
  try {
    return solveFrequency(frequency, stop);
  } catch (const std::bad_alloc&) {
    // Each job holds a grid or a factor of its own: the sweep cannot go on.
    return refusedFrequency(noGridMemory());
  }
}

SolverJob* SteadyStateSolver::makeJob(int /*index*/, int /*jobCount*/, int /*teamSize*/) {
  try {
    jobs_.push_back(newJob());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return jobs_.back().get();
}

Refusal SteadyStateSolver::noMemory() const {
  return noGridMemory();
}

SolvedFrequency finishedFrequency(SweepRow row) {
  SolvedFrequency solved;
  solved.row = std::move(row);
  solved.outcome = FrequencyOutcome::kFinished;
  return solved;
}

SolvedFrequency refusedFrequency(Refusal why) {
  SolvedFrequency solved;
  solved.outcome = FrequencyOutcome::kRefused;
  solved.messages.push_back({std::move(why), true});
  return solved;
}

}  // namespace zozava
