// The sweep of the batch runner on several threads. The 40 frequencies of a sweep are
// independent (each starts from rest), so after one prepareRun the frequencies are handed out
// to worker jobs, each with its own copy of the settings, grids, material map, reciprocal
// table, driver state and levels; the main thread then stores the results and draws the chart
// in frequency order exactly as the desktop worker does, so the ResponseTable is the same bit
// for bit whatever the number of threads.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "engine/simulation_run.h"

namespace zozava::batch {

// Called on the calling thread after each stored frequency.
using SweepProgress = std::function<void(int done, int total)>;

struct SweepResult {
  bool completed = false;  // every frequency finished and was stored
  // Each entry as storeResponse stored it, before the chart lowered its impedance.
  std::vector<ResponseEntry> entries;
};

// Bytes one job's grids take for a grid of radialCells x axialCells.
std::size_t jobGridBytes(int radialCells, int axialCells);

// The threads to use: `requested` (0: every core), no more than there are frequencies and
// no more than `memoryBudget` bytes of grids allow, at least 1.
int sweepThreadCount(int requested, int frequencies, std::size_t bytesPerJob,
                     std::size_t memoryBudget);

// Runs every frequency of a sweep on `threads` jobs. `ctx` must have passed prepareRun with
// sweepMode 1; its table and chart end as the desktop leaves them. A frequency that the run
// refuses ends the sweep (its message has been shown through ctx.host). When `renderField`
// is set, ctx.grids.fieldImage ends up showing the last computed level of the last frequency
// with the microphone markers, as the window shows it after a sweep.
SweepResult runParallelSweep(SimulationContext& ctx, int threads, bool renderField,
                             const SweepProgress& progress);

}  // namespace zozava::batch
