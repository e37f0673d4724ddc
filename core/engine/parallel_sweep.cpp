// Frequencies handed out one at a time from an atomic counter to workers with a context
// each; idle workers then help the frequencies still running, joining the one that would
// otherwise finish last.
#include "engine/parallel_sweep.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace zozava {
namespace {

// A frequency of a worker has no window: nothing is drawn, no message is shown (a refused
// frequency simply ends the list of entries).
class QuietHost : public RunHost {};

// One worker's own run state: everything a frequency writes. Aligned so that no two
// workers' hot state shares a cache line.
struct alignas(64) SweepJob {
  explicit SweepJob(const SimulationContext& prototype)
      : settings(prototype.settings), ctx(settings, state, grids, prototype.image, table, host) {}

  ModelSettings settings;
  RunState state;
  SimulationGrids grids;
  ResponseTable table;  // unused: the entries go back to the caller
  QuietHost host;
  SimulationContext ctx;
  std::atomic<int> frequencyIndex{-1};  // the frequency in progress
};

constexpr std::chrono::microseconds kHelperPoll{50};

bool prepareJob(SweepJob& job, const SimulationContext& prototype, int teamSize) {
  const SimulationGrids& from = prototype.grids;
  if (!allocateGrids(job.grids, from.radialCount(), from.axialCount(), 1, 1)) return false;
  job.grids.materialMap = from.materialMap;
  job.grids.fieldImageWidth = from.fieldImageWidth;
  job.grids.fieldImageHeight = from.fieldImageHeight;
  job.state.sweepMode = 1;
  job.state.running = 1;
  job.state.stopRequested = 0;
  SimulationContext& c = job.ctx;
  c.geometry = prototype.geometry;
  c.microphones = prototype.microphones;
  c.radialReciprocal = prototype.radialReciprocal;
  c.startFieldImageHeight = prototype.startFieldImageHeight;
  c.sweepRun = true;
  c.fieldKernel = prototype.fieldKernel;
  c.bandThreads = 1;
  c.fieldTeam.setMaxMembers(teamSize);
  return true;
}

// The running frequency whose end lies furthest away once one more helper joins it.
FieldTeam* teamToHelp(const std::vector<FieldTeam*>& teams) {
  FieldTeam* best = nullptr;
  double bestTime = 0.0;
  for (FieldTeam* team : teams) {
    if (!team->acceptsHelpers()) continue;
    const double time = static_cast<double>(team->stepsLeft()) / (team->members() + 1);
    if (best == nullptr || time > bestTime) {
      best = team;
      bestTime = time;
    }
  }
  return best;
}

}  // namespace

void helpRunningFrequencies(const std::vector<FieldTeam*>& teams,
                            const std::atomic<int>& ownersDone, int owners) {
  while (ownersDone.load() < owners) {
    if (FieldTeam* team = teamToHelp(teams)) {
      team->serve();
    } else {
      std::this_thread::sleep_for(kHelperPoll);
    }
  }
}

std::vector<ResponseEntry> runSweepParallel(const SimulationContext& prototype,
                                            const std::vector<float>& frequencies, int threads,
                                            IdleWorkers idle) {
  const int total = static_cast<int>(frequencies.size());
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  threads = std::max(threads, 1);
  if (total == 0) return {};

  // Workers that own frequencies; any further threads only help.
  std::vector<std::unique_ptr<SweepJob>> jobs;
  for (int t = 0; t < std::min(threads, total); ++t) {
    auto job = std::make_unique<SweepJob>(prototype);
    if (!prepareJob(*job, prototype, threads)) break;  // fewer workers than asked for
    jobs.push_back(std::move(job));
  }
  if (jobs.empty()) return {};
  const int owners = static_cast<int>(jobs.size());
  std::vector<FieldTeam*> teams;
  for (auto& job : jobs) teams.push_back(&job->ctx.fieldTeam);

  std::vector<ResponseEntry> entries(total);
  std::vector<FrequencyOutcome> outcomes(total, FrequencyOutcome::kStopped);
  std::atomic<int> nextFrequency{0};
  std::atomic<int> lastWanted{total - 1};  // frequencies after a refused one are not wanted
  std::atomic<int> ownersDone{0};

  auto giveUpAfter = [&](int k) {
    int wanted = lastWanted.load();
    while (k - 1 < wanted && !lastWanted.compare_exchange_weak(wanted, k - 1)) {
    }
    for (auto& job : jobs) {
      if (job->frequencyIndex.load() >= k) job->state.stopRequested = 1;
    }
  };

  auto work = [&](int worker) {
    if (worker < owners) {
      SweepJob& job = *jobs[worker];
      for (int k = nextFrequency.fetch_add(1); k < total; k = nextFrequency.fetch_add(1)) {
        job.frequencyIndex.store(k);
        if (k > lastWanted.load()) break;
        if (prototype.state.stopRequested != 0) {
          giveUpAfter(k);
          break;
        }
        const FrequencyOutcome outcome = runFrequency(job.ctx, frequencies[k]);
        outcomes[k] = outcome;
        entries[k] =
            makeResponseEntry(frequencies[k], job.ctx.levels, job.ctx.driver.sumVoltageSquared,
                              job.ctx.driver.sumCurrentSquared);
        if (outcome != FrequencyOutcome::kFinished) {
          giveUpAfter(k);
          break;
        }
      }
      job.frequencyIndex.store(total);
      ownersDone.fetch_add(1);
    }
    // Nothing left to start: help the frequencies still running.
    if (idle == IdleWorkers::kStop) return;
    helpRunningFrequencies(teams, ownersDone, owners);
  };

  std::vector<std::thread> workers;
  for (int t = 1; t < threads; ++t) workers.emplace_back(work, t);
  work(0);
  for (std::thread& w : workers) w.join();

  std::vector<ResponseEntry> finished;
  for (int k = 0; k < total && outcomes[k] == FrequencyOutcome::kFinished; ++k) {
    finished.push_back(entries[k]);
  }
  return finished;
}

}  // namespace zozava
