// What both accuracy solvers share as frequency solvers of the sweep runner: the plan, the
// options and the monitors they read, the jobs they own, and a job's frame (a frequency not
// begun once the sweep stops, a grid or a factor that finds no memory refused as the sweep's
// end). Each solver adds only how it solves one frequency (time_stepping_solver.cpp,
// frequency_domain_solver.cpp).
#pragma once

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "accuracy/accurate_plan.h"
#include "accuracy/steady_state_monitor.h"
#include "sweep/frequency_solver.h"

namespace zozava {

class SteadyStateJob : public SolverJob {
 public:
  SolvedFrequency solve(std::size_t index, double frequency, const std::atomic<bool>& stop,
                        RunObserver* observer) final;

 protected:
  // The frequency's outcome: kFinished with its row, kRefused with its message, or kStopped
  // when `stop` was set before it got there. May throw std::bad_alloc.
  virtual SolvedFrequency solveFrequency(double frequency, const std::atomic<bool>& stop) = 0;
};

class SteadyStateSolver : public FrequencySolver {
 public:
  // The plan and the options must outlive the solver (the entry point's), as must the
  // monitors.
  SteadyStateSolver(const AccurateRunPlan& plan, const AccurateRunOptions& options,
                    SteadyStateMonitors monitors)
      : plan_(plan), options_(options), monitors_(std::move(monitors)) {}
  SolverJob* makeJob(int index, int jobCount, int teamSize) final;
  Refusal noMemory() const final;

 protected:
  virtual std::unique_ptr<SteadyStateJob> newJob() = 0;

  const AccurateRunPlan& plan_;
  const AccurateRunOptions& options_;
  const SteadyStateMonitors monitors_;

 private:
  std::vector<std::unique_ptr<SteadyStateJob>> jobs_;
};

// A frequency's row as finished.
SolvedFrequency finishedFrequency(SweepRow row);
// A frequency refused with `why`, which ends the sweep.
SolvedFrequency refusedFrequency(Refusal why);

}  // namespace zozava
