// The one sweep runner: every sweep of the program (the built-in run in the window and in
// the batch runner, the steady-state solvers, the validation) goes through it. A pool of
// workers takes the plan's frequencies one at a time from an atomic counter, each with a job
// of its own; once none are left to start, idle workers join the frequencies still running
// where the solver allows it. The rows are handed over in frequency order on the caller's
// thread, which also polls for Stop. How many threads and jobs is decided here only.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "sweep/frequency_solver.h"

namespace zozava {

// The CPUs this process may run on (at least 1): its affinity mask, further limited by a
// cgroup v2 CPU quota of its own cgroup or one above it. What "every core" means everywhere:
// a container given two CPUs of a large machine must not start a worker per host core.
int machineThreads();

// The CPUs a cgroup v2 `cpu.max` allows: "200000 100000" (quota and period in
// microseconds) is 2, a fraction rounded up; "max 100000" is no limit, nullopt, as is a text
// that is neither.
std::optional<int> cpuQuotaLimit(std::string_view cpuMax);

// Half of the machine's memory: the default budget of a sweep's jobs together.
std::size_t defaultMemoryBudget();

// The process's resident memory now (/proc/self/statm), in bytes; 0 where it cannot be read.
std::size_t residentBytes();

// Hands what the heap holds free back to the system (glibc's malloc_trim), so that
// residentBytes then counts what the process holds, not what its earlier runs left free in
// its threads' arenas.
void releaseFreeHeap();

// Jobs for `frequencies` on `threads` threads (0: every core) when one job holds
// `bytesPerJob` of a budget of `memoryBudget` of which `heldBytes` are taken already: no more
// than the threads, the frequencies or the budget allow, at least 1.
int sweepJobCount(int threads, int frequencies, std::size_t bytesPerJob, std::size_t memoryBudget,
                  std::size_t heldBytes = 0);

// How many jobs a sweep runs, as decided once its solver is prepared.
struct JobPlan {
  int jobs = 0;
  int withoutBudget = 0;  // what the threads and the frequencies alone would allow
  std::size_t bytesPerJob = 0;
  std::size_t heldBytes = 0;
  std::size_t budget = 0;
  bool lowered() const { return jobs < withoutBudget; }  // the memory budget held fewer
};

// What a worker does once no frequency is left to start.
enum class IdleWorkers {
  kHelpRunning,  // join the frequencies still running (where the solver allows it)
  kStop,         // nothing (to measure what the helpers bring)
};

struct SweepLimits {
  int threads = 0;               // 0: every core
  std::size_t memoryBudget = 0;  // 0: defaultMemoryBudget()
  IdleWorkers idle = IdleWorkers::kHelpRunning;
};

// The caller's side of a sweep; every call is made on the caller's thread.
struct SweepEvents {
  // Polled before each frequency is handed over (and while waiting for one): true ends the
  // sweep, and the frequencies in progress are stopped.
  std::function<bool()> stopRequested;
  // A message a frequency raised, in frequency order.
  std::function<void(const MessageToShow&)> message;
  // A finished row, in frequency order; false ends the sweep after it.
  std::function<bool(std::size_t index, SweepRow& row)> rowReady;
  std::function<void(int done, int total)> progress;
  // Shown the steps of the frequencies solved on the caller's own thread (a run of one
  // thread and one job); frequencies on worker threads are not watched step by step.
  RunObserver* observer = nullptr;
  // Shown the steps of the frequencies the first job solves on its worker thread, so that a
  // window can show one frequency live while the others run unwatched; called on that
  // thread, so it must guard what it shares. It must not change what the run computes.
  RunObserver* liveObserver = nullptr;
  // The jobs the run takes, once its solver is prepared and before its first frequency.
  std::function<void(const JobPlan&)> jobsDecided;
};

struct SweepOutcome {
  std::optional<Refusal> refusal;  // prepare refused, or no job fitted in memory
  std::size_t rowsHandedOver = 0;
  bool completed = false;  // every frequency of the plan finished and was handed over
  int jobs = 0;            // jobs the run used
};

class SweepRunner {
 public:
  explicit SweepRunner(SweepLimits limits = {}) : limits_(limits) {}
  // Runs `plan` on `solver`. With one thread and one job everything runs on the caller's
  // thread, in the caller's own state where the solver allows it.
  SweepOutcome run(FrequencySolver& solver, const std::vector<double>& plan,
                   const SweepEvents& events) const;

 private:
  SweepLimits limits_;
};

// Serves, as a helper, whichever of `work` has its end furthest away once one more helper
// joins it, again and again, until `ownersDone` reaches `owners`.
void helpRunningFrequencies(const std::vector<SharedWork*>& work,
                            const std::atomic<int>& ownersDone, int owners);

}  // namespace zozava
