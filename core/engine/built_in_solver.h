// The built-in run as a frequency solver of the sweep runner: each frequency from rest to
// the end of its recording window by explicit finite differences in time. A run of one job
// works in the prepared context itself (the window's worker); more jobs get a copy each of
// the settings, grids, material map, reciprocal table and driver state, and let idle workers
// join their frequencies as row-band helpers.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "engine/simulation_run.h"
#include "sweep/frequency_solver.h"

namespace zozava {

// Bytes one job's grids take for a room of radialCells x axialCells.
std::size_t jobGridBytes(int radialCells, int axialCells);

class BuiltInSolver final : public FrequencySolver {
 public:
  // `prototype` has passed prepareRun; it must outlive the solver. Nothing of it is written
  // unless a run of one job works in it.
  explicit BuiltInSolver(SimulationContext& prototype);
  ~BuiltInSolver() override;

  std::variant<Refusal, SolverReady> prepare(const std::vector<double>& plan) override;
  SolverJob* makeJob(int index, int jobCount, int teamSize) override;
  Refusal noMemory() const override;

  // The level the plan's last frequency ended with (what the window shows after a sweep),
  // kept by its job; nullptr before it has finished.
  const PressureGrid* lastLevel() const { return lastLevel_.load(); }
  // The time of that level's step: every frequency ends at the same step.
  float lastSimTime() const { return lastSimTime_.load(); }

  class Job;

 private:
  friend class Job;
  SimulationContext& prototype_;
  std::size_t frequencies_ = 0;
  std::vector<std::unique_ptr<Job>> jobs_;
  std::atomic<const PressureGrid*> lastLevel_{nullptr};
  std::atomic<float> lastSimTime_{0.0f};
};

}  // namespace zozava
