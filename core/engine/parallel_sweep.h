// The frequencies of a sweep on several threads. Each frequency starts from rest, so they
// are independent: worker threads take them one at a time from a shared counter (a slow
// core simply takes fewer), each in its own context; when none are left to start, the idle
// workers join the frequencies still running as row-band helpers, so the last, partial
// round ends sooner too. Used by the batch runner and the benchmarks.
#pragma once

#include <atomic>
#include <vector>

#include "engine/simulation_run.h"

namespace zozava {

// What a worker does once no frequency is left to start.
enum class IdleWorkers {
  kHelpRunning,  // join the frequencies still running as a row-band helper
  kStop,         // nothing (to measure what the helpers bring)
};

// Serves, as a row-band helper, whichever of `teams` (the field teams of the frequencies
// still running) has its end furthest away once one more helper joins it, again and again,
// until `ownersDone` reaches `owners`. What a sweep worker does once no frequency is left to
// start; the caller's contexts must have had fieldTeam.setMaxMembers(threads).
void helpRunningFrequencies(const std::vector<FieldTeam*>& teams,
                            const std::atomic<int>& ownersDone, int owners);

// Runs `frequencies` on `threads` threads (0: one per core) from a context that has passed
// prepareRun (its settings, geometry, material map, microphones and reciprocal table are
// copied; nothing of it is written). Returns one entry per frequency, in order, exactly as
// makeResponseEntry makes it at the end of that frequency in runSimulation; the list stops
// before the first frequency that did not finish (a refusal, or prototype.state's
// stopRequested seen before that frequency started). Storing the entries in order with
// finishSweepFrequency gives the ResponseTable of runSimulation bit for bit.
std::vector<ResponseEntry> runSweepParallel(const SimulationContext& prototype,
                                            const std::vector<float>& frequencies, int threads,
                                            IdleWorkers idle = IdleWorkers::kHelpRunning);

}  // namespace zozava
