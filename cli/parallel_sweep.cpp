#include "parallel_sweep.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "display/field_view.h"
#include "engine/parallel_sweep.h"

namespace zozava::batch {
namespace {

// A job's window: nothing to draw; the messages wait until the main thread shows them in
// frequency order.
class JobHost : public RunHost {
 public:
  void showMessage(const Refusal& message, bool owned) override {
    messages.push_back({message, owned});
  }
  struct Shown {
    Refusal message;
    bool owned;
  };
  std::vector<Shown> messages;
};

// One worker's own run state: everything a frequency writes.
struct Job {
  ModelSettings settings;
  RunState state;
  SimulationGrids grids;
  ResponseTable table;  // unused: the main thread stores the entries
  JobHost host;
};

struct FrequencyResult {
  bool done = false;
  FrequencyOutcome outcome = FrequencyOutcome::kStopped;
  ResponseEntry entry;
  std::vector<JobHost::Shown> messages;
};

}  // namespace

std::size_t jobGridBytes(int radialCells, int axialCells) {
  const std::size_t cells = static_cast<std::size_t>(radialCells) * axialCells;
  // Three float levels, the material map and the field picture.
  return cells * (3 * sizeof(float) + 1 + 3);
}

int sweepThreadCount(int requested, int frequencies, std::size_t bytesPerJob,
                     std::size_t memoryBudget) {
  long long threads = requested > 0 ? requested : std::thread::hardware_concurrency();
  threads = std::min<long long>(threads, frequencies);
  if (bytesPerJob > 0) {
    threads = std::min<long long>(threads, static_cast<long long>(memoryBudget / bytesPerJob));
  }
  return static_cast<int>(std::max<long long>(threads, 1));
}

SweepResult runParallelSweep(SimulationContext& ctx, int threads, bool renderField,
                             const SweepProgress& progress) {
  std::vector<float> frequencies = sweepFrequencies(ctx.settings.sweepStepRatio);
  if (frequencies.size() > static_cast<std::size_t>(ctx.table.capacity())) {
    frequencies.resize(ctx.table.capacity());
  }
  const int total = static_cast<int>(frequencies.size());
  threads = std::clamp(threads, 1, total);

  // The jobs start from what prepareRun made once: geometry, map, microphones, reciprocals.
  std::vector<std::unique_ptr<Job>> jobs;
  for (int t = 0; t < threads; ++t) {
    auto job = std::make_unique<Job>();
    job->settings = ctx.settings;
    job->state.sweepMode = 1;
    job->state.running = 1;
    job->state.stopRequested = 0;
    if (!allocateGrids(job->grids, ctx.grids.radialCount(), ctx.grids.axialCount(), 4, 1)) {
      if (jobs.empty()) {
        ctx.host.showMessage(makeRefusal("Not enough memory for the grids of this room."), true);
        return {};
      }
      break;  // fewer jobs than asked for
    }
    job->grids.materialMap = ctx.grids.materialMap;
    job->grids.fieldImageWidth = ctx.grids.fieldImageWidth;
    job->grids.fieldImageHeight = ctx.grids.fieldImageHeight;
    jobs.push_back(std::move(job));
  }
  // The context refers to the one imported drawing, which no frequency reads.
  std::vector<std::unique_ptr<SimulationContext>> contexts;
  for (auto& job : jobs) {
    auto c = std::make_unique<SimulationContext>(job->settings, job->state, job->grids, ctx.image,
                                                 job->table, job->host);
    c->geometry = ctx.geometry;
    c->microphones = ctx.microphones;
    c->radialReciprocal = ctx.radialReciprocal;
    c->sweepRun = true;
    c->startFieldImageHeight = ctx.startFieldImageHeight;
    c->fieldKernel = ctx.fieldKernel;
    c->bandThreads = 1;
    // Once no frequency is left to start, idle jobs join the running ones as row bands.
    c->fieldTeam.setMaxMembers(threads);
    contexts.push_back(std::move(c));
  }
  std::vector<FieldTeam*> teams;
  for (auto& c : contexts) teams.push_back(&c->fieldTeam);
  const int owners = static_cast<int>(contexts.size());
  std::atomic<int> ownersDone{0};

  std::vector<FrequencyResult> results(total);
  std::mutex mutex;
  std::condition_variable resultReady;
  std::atomic<int> nextFrequency{0};
  int lastJob = -1;  // the job that ran the last frequency, guarded by mutex

  auto work = [&](int jobIndex) {
    SimulationContext& c = *contexts[jobIndex];
    Job& job = *jobs[jobIndex];
    for (int i = nextFrequency.fetch_add(1); i < total; i = nextFrequency.fetch_add(1)) {
      const FrequencyOutcome outcome = runFrequency(c, frequencies[i]);
      const ResponseEntry entry = makeResponseEntry(
          frequencies[i], c.levels, c.driver.sumVoltageSquared, c.driver.sumCurrentSquared);
      {
        std::lock_guard lock(mutex);
        results[i] = {true, outcome, entry, std::move(job.host.messages)};
        job.host.messages.clear();
        if (i == total - 1) lastJob = jobIndex;
      }
      resultReady.notify_all();
      if (outcome != FrequencyOutcome::kFinished) break;
    }
    ownersDone.fetch_add(1);
    helpRunningFrequencies(teams, ownersDone, owners);
  };
  std::vector<std::thread> workers;
  for (int t = 0; t < static_cast<int>(jobs.size()); ++t) workers.emplace_back(work, t);

  SweepResult result;
  for (int i = 0; i < total; ++i) {
    FrequencyResult r;
    {
      std::unique_lock lock(mutex);
      resultReady.wait(lock, [&] { return results[i].done; });
      r = std::move(results[i]);
    }
    for (const auto& shown : r.messages) ctx.host.showMessage(shown.message, shown.owned);
    if (r.outcome != FrequencyOutcome::kFinished) {
      // No later frequency is wanted: the desktop run ends here too.
      nextFrequency = total;
      for (auto& job : jobs) job->state.stopRequested = 1;
      break;
    }
    result.entries.push_back(r.entry);
    finishSweepFrequency(ctx, r.entry);
    if (progress) progress(i + 1, total);
  }
  for (std::thread& w : workers) w.join();
  result.completed = static_cast<int>(result.entries.size()) == total;

  if (renderField && result.completed && lastJob >= 0) {
    const Job& job = *jobs[lastJob];
    const RunGeometry& g = ctx.geometry;
    renderFieldImage(ctx.grids.fieldImage, *job.grids.levels.current, ctx.grids.materialMap);
    drawMicrophoneMarkers(ctx.grids.fieldImage, g.imageWidth, g.imageHeight, g.imageAxialOffset);
  }
  return result;
}

}  // namespace zozava::batch
