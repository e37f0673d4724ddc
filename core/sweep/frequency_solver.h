// The interface every frequency solver offers the one sweep runner: prepared once per run
// with the whole plan (a refusal, or ready with the memory one job needs), then jobs that
// each solve one frequency at a time into a row. A solver whose frequencies can be shared
// between threads (the time-domain run's row bands) lets idle workers help.
#pragma once

#include <atomic>
#include <cstddef>
#include <variant>
#include <vector>

#include "support/refusal.h"
#include "sweep/run_observer.h"
#include "sweep/sweep_row.h"

namespace zozava {

// The work of a frequency in progress that idle workers may join.
class SharedWork {
 public:
  virtual ~SharedWork() = default;
  virtual bool acceptsHelpers() const = 0;
  virtual int members() const = 0;         // the owner and the helpers that have joined
  virtual long long workLeft() const = 0;  // in the solver's own units (time steps)
  // Joins if there is room and serves until the owner ends the frequency; false at once
  // when it could not join.
  virtual bool serve() = 0;
};

enum class FrequencyOutcome { kFinished, kStopped, kRefused };

struct MessageToShow {
  Refusal message;
  bool ownedByMainWindow = true;
};

struct SolvedFrequency {
  FrequencyOutcome outcome = FrequencyOutcome::kStopped;
  SweepRow row;  // meaningful when finished
  // Messages the frequency raised, shown on the caller's thread in frequency order.
  std::vector<MessageToShow> messages;
};

// One worker's own state: everything a frequency writes.
class SolverJob {
 public:
  virtual ~SolverJob() = default;
  // Solves plan[index]. `stop` is set (from another thread) when the sweep no longer wants
  // this frequency; the job then ends it early as kStopped. `observer`, when not null, is
  // shown the frequency's steps as they are computed.
  virtual SolvedFrequency solve(std::size_t index, double frequency, const std::atomic<bool>& stop,
                                RunObserver* observer) = 0;
  // Where idle workers may help the frequency in progress; nullptr when they cannot.
  virtual SharedWork* sharedWork() { return nullptr; }
};

struct SolverReady {
  std::size_t bytesPerJob = 0;  // what one job holds while it solves
  // What the run holds besides its jobs while they solve (the process itself and what the
  // jobs share), taken from the budget before it is shared out; 0 when the solver leaves it
  // out.
  std::size_t heldBytes = 0;
};

class FrequencySolver {
 public:
  virtual ~FrequencySolver() = default;
  // Once per run, before any job exists.
  virtual std::variant<Refusal, SolverReady> prepare(const std::vector<double>& plan) = 0;
  // Job `index` of `jobCount`; at most `teamSize` threads may share one of its frequencies.
  // The solver owns the job and keeps it until it goes itself, so that what the jobs hold
  // can still be read after the sweep. A run of one job may work in the caller's own state.
  // nullptr when there is no memory for it (the run then has fewer jobs, or is refused when
  // it has none).
  virtual SolverJob* makeJob(int index, int jobCount, int teamSize) = 0;
  // What the run says when not even one job fits in memory.
  virtual Refusal noMemory() const = 0;
};

}  // namespace zozava
