// The worker pool: owners take frequencies from a counter and leave each result in its
// slot; the caller takes the slots in order. A frequency that did not finish ends the
// sweep there: the frequencies after it are not wanted, so the jobs still on them stop.
#include "sweep/sweep_runner.h"

#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "support/number_text.h"

namespace zozava {
namespace {

constexpr std::chrono::microseconds kHelperPoll{50};
constexpr std::string_view kCgroupRoot = "/sys/fs/cgroup";
// A quota of more CPUs than any machine has is as good as none; the bound keeps the int sane.
constexpr int kMaxQuotaCpus = 1 << 16;
// How often the caller looks at Stop while it waits for the next row.
constexpr std::chrono::milliseconds kStopPoll{10};

// The running frequency whose end lies furthest away once one more helper joins it.
SharedWork* workToHelp(const std::vector<SharedWork*>& work) {
  SharedWork* best = nullptr;
  double bestTime = 0.0;
  for (SharedWork* w : work) {
    if (!w->acceptsHelpers()) continue;
    const double time = static_cast<double>(w->workLeft()) / (w->members() + 1);
    if (best == nullptr || time > bestTime) {
      best = w;
      bestTime = time;
    }
  }
  return best;
}

bool stopWanted(const SweepEvents& events) {
  return events.stopRequested && events.stopRequested();
}

// Hands one solved frequency to the caller; false when the sweep ends with it.
bool handOver(SolvedFrequency& solved, std::size_t index, int total, const SweepEvents& events,
              SweepOutcome& outcome) {
  for (const MessageToShow& m : solved.messages) {
    if (events.message) events.message(m);
  }
  if (solved.outcome != FrequencyOutcome::kFinished) return false;
  ++outcome.rowsHandedOver;
  const bool goOn = !events.rowReady || events.rowReady(index, solved.row);
  if (events.progress) events.progress(static_cast<int>(index) + 1, total);
  return goOn;
}

}  // namespace

std::optional<int> cpuQuotaLimit(std::string_view cpuMax) {
  while (!cpuMax.empty() && (cpuMax.back() == '\n' || cpuMax.back() == ' ')) {
    cpuMax.remove_suffix(1);
  }
  const std::size_t space = cpuMax.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::optional<double> quota = parseDouble(cpuMax.substr(0, space));
  const std::optional<double> period = parseDouble(cpuMax.substr(space + 1));
  if (!quota || !period || !(*quota > 0.0) || !(*period > 0.0) || !std::isfinite(*quota) ||
      !std::isfinite(*period)) {
    return std::nullopt;
  }
  const double cpus = std::ceil(*quota / *period);
  return static_cast<int>(std::clamp(cpus, 1.0, static_cast<double>(kMaxQuotaCpus)));
}

int machineThreads() {
  int cpus = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof(mask), &mask) == 0) cpus = std::max(1, CPU_COUNT(&mask));
  // The quota of the process's own cgroup and of every one above it: the tightest holds.
  std::string group;
  std::ifstream membership("/proc/self/cgroup");
  for (std::string line; std::getline(membership, line);) {
    if (line.rfind("0::", 0) == 0) group = line.substr(3);  // the cgroup v2 entry
  }
  while (true) {
    std::ifstream file(std::string(kCgroupRoot) + group + "/cpu.max");
    std::string text;
    if (file && std::getline(file, text)) {
      if (const std::optional<int> limit = cpuQuotaLimit(text)) cpus = std::min(cpus, *limit);
    }
    if (group.empty() || group == "/") break;
    const std::size_t slash = group.rfind('/');
    group.resize(slash == std::string::npos ? 0 : slash);
  }
  return cpus;
}

std::size_t defaultMemoryBudget() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return std::size_t{4} << 30;
  return static_cast<std::size_t>(pages) / 2 * static_cast<std::size_t>(pageSize);
}

std::size_t residentBytes() {
  // The second field is the resident set in pages.
  std::ifstream statm("/proc/self/statm");
  unsigned long long size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  return pageSize > 0 ? static_cast<std::size_t>(resident) * static_cast<std::size_t>(pageSize) : 0;
}

void releaseFreeHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

int sweepJobCount(int threads, int frequencies, std::size_t bytesPerJob, std::size_t budget,
                  std::size_t heldBytes) {
  long long jobs = threads > 0 ? threads : machineThreads();
  jobs = std::min<long long>(jobs, frequencies);
  const std::size_t room = budget > heldBytes ? budget - heldBytes : 0;
  if (bytesPerJob > 0) jobs = std::min<long long>(jobs, static_cast<long long>(room / bytesPerJob));
  return static_cast<int>(std::max<long long>(jobs, 1));
}

void helpRunningFrequencies(const std::vector<SharedWork*>& work,
                            const std::atomic<int>& ownersDone, int owners) {
  while (ownersDone.load() < owners) {
    if (SharedWork* w = workToHelp(work)) {
      w->serve();
    } else {
      std::this_thread::sleep_for(kHelperPoll);
    }
  }
}

SweepOutcome SweepRunner::run(FrequencySolver& solver, const std::vector<double>& plan,
                              const SweepEvents& events) const {
  SweepOutcome outcome;
  const int total = static_cast<int>(plan.size());
  std::variant<Refusal, SolverReady> ready = solver.prepare(plan);
  if (Refusal* refused = std::get_if<Refusal>(&ready)) {
    outcome.refusal = *refused;
    return outcome;
  }
  if (total == 0) {
    outcome.completed = true;
    return outcome;
  }
  const std::size_t budget =
      limits_.memoryBudget > 0 ? limits_.memoryBudget : defaultMemoryBudget();
  const int threads = limits_.threads > 0 ? limits_.threads : machineThreads();
  const SolverReady& fits = std::get<SolverReady>(ready);
  const int wanted = sweepJobCount(threads, total, fits.bytesPerJob, budget, fits.heldBytes);
  if (events.jobsDecided) {
    events.jobsDecided(JobPlan{wanted, sweepJobCount(threads, total, 0, budget), fits.bytesPerJob,
                               fits.heldBytes, budget});
  }
  std::atomic<bool> stop{false};

  // One thread, one job: the caller's own thread runs everything, as a plain loop.
  if (threads == 1 && wanted == 1) {
    SolverJob* job = solver.makeJob(0, 1, 1);
    if (!job) {
      outcome.refusal = solver.noMemory();
      return outcome;
    }
    outcome.jobs = 1;
    for (int k = 0; k < total; ++k) {
      if (stopWanted(events)) break;
      SolvedFrequency solved = job->solve(k, plan[k], stop, events.observer);
      if (!handOver(solved, k, total, events, outcome)) break;
    }
    outcome.completed = static_cast<int>(outcome.rowsHandedOver) == total;
    return outcome;
  }

  std::vector<SolverJob*> jobs;
  for (int j = 0; j < wanted; ++j) {
    SolverJob* job = solver.makeJob(j, wanted, threads);
    if (!job) break;  // fewer jobs than asked for
    jobs.push_back(job);
  }
  if (jobs.empty()) {
    outcome.refusal = solver.noMemory();
    return outcome;
  }
  const int owners = static_cast<int>(jobs.size());
  outcome.jobs = owners;
  std::vector<SharedWork*> shared;
  for (SolverJob* job : jobs) {
    if (SharedWork* w = job->sharedWork()) shared.push_back(w);
  }

  struct Slot {
    bool done = false;
    SolvedFrequency solved;
  };
  std::vector<Slot> slots(total);
  std::mutex mutex;
  std::condition_variable slotFilled;
  std::atomic<int> next{0};
  std::atomic<int> ownersDone{0};

  auto work = [&](int worker) {
    if (worker < owners) {
      SolverJob& job = *jobs[worker];
      for (int k = next.fetch_add(1); k < total && !stop.load(); k = next.fetch_add(1)) {
        SolvedFrequency solved =
            job.solve(k, plan[k], stop, worker == 0 ? events.liveObserver : nullptr);
        const bool finished = solved.outcome == FrequencyOutcome::kFinished;
        {
          std::lock_guard lock(mutex);
          slots[k] = {true, std::move(solved)};
        }
        slotFilled.notify_all();
        if (!finished) break;
      }
      ownersDone.fetch_add(1);
    }
    if (limits_.idle == IdleWorkers::kStop || shared.empty()) return;
    helpRunningFrequencies(shared, ownersDone, owners);
  };
  std::vector<std::thread> workers;
  const int workerCount = std::max(threads, owners);
  for (int w = 0; w < workerCount; ++w) workers.emplace_back(work, w);

  for (int k = 0; k < total; ++k) {
    Slot slot;
    bool stopped = false;
    {
      std::unique_lock lock(mutex);
      while (true) {
        if (stopWanted(events)) {
          stopped = true;
          break;
        }
        if (slots[k].done) break;
        // Every owner has given up before reaching k: nothing more will come.
        if (ownersDone.load() == owners && !slots[k].done) {
          stopped = true;
          break;
        }
        slotFilled.wait_for(lock, kStopPoll);
      }
      if (!stopped) slot = std::move(slots[k]);
    }
    if (stopped || !handOver(slot.solved, k, total, events, outcome)) break;
  }
  stop = true;
  slotFilled.notify_all();
  for (std::thread& w : workers) w.join();
  outcome.completed = static_cast<int>(outcome.rowsHandedOver) == total;
  return outcome;
}

}  // namespace zozava
