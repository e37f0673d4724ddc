// The sweep runner with a solver of our own whose frequencies finish out of order, refuse,
// or wait for Stop: rows reach the caller in frequency order on its thread, a frequency that
// does not finish ends the sweep there, the memory budget caps the jobs.
#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "sweep/sweep_runner.h"

namespace zozava {
namespace {

struct ScriptedSolver final : FrequencySolver {
  std::size_t bytesPerJob = 0;
  std::size_t heldBytes = 0;  // what the run holds besides its jobs
  int refuseAt = -1;          // this index is refused with a message
  int waitForStopFrom = -1;   // from this index on, a frequency runs until stopped
  int jobsThatFit = 1 << 20;  // makeJob fails beyond this many
  bool refusePrepare = false;
  std::mutex mutex;
  std::set<std::thread::id> solvingThreads;
  int stoppedWhileRunning = 0;
  // Atomic because the stop test reads it from its stopRequested callback without taking the
  // mutex.
  std::atomic<int> waitingForStop{0};

  struct Job final : SolverJob {
    explicit Job(ScriptedSolver& s) : solver(s) {}
    SolvedFrequency solve(std::size_t index, double frequency, const std::atomic<bool>& stop,
                          RunObserver*) override {
      {
        // The lock ends with this block, before any sleep. Held longer, it would make the jobs run
        // one after another and they could no longer finish out of order.
        std::lock_guard lock(solver.mutex);
        solver.solvingThreads.insert(std::this_thread::get_id());
      }
      SolvedFrequency solved;
      const int k = static_cast<int>(index);
      if (k == solver.refuseAt) {
        solved.outcome = FrequencyOutcome::kRefused;
        solved.messages.push_back({Refusal{"Error", "refused " + std::to_string(k)}, true});
        return solved;
      }
      if (solver.waitForStopFrom >= 0 && k >= solver.waitForStopFrom) {
        // Counted before the wait begins, so a caller that sees a value above 0 knows that a job
        // has started and can end only through stop.
        ++solver.waitingForStop;
        while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard lock(solver.mutex);
        ++solver.stoppedWhileRunning;
        return solved;  // kStopped
      }
      // Early frequencies take longest, so that later ones are done first.
      std::this_thread::sleep_for(std::chrono::microseconds(200 * (20 - k % 20)));
      solved.outcome = FrequencyOutcome::kFinished;
      solved.row.frequency = frequency;
      return solved;
    }
    ScriptedSolver& solver;
  };

  std::variant<Refusal, SolverReady> prepare(const std::vector<double>&) override {
    if (refusePrepare) return Refusal{"Error", "no plan"};
    return SolverReady{bytesPerJob, heldBytes};
  }
  SolverJob* makeJob(int index, int, int) override {
    if (index >= jobsThatFit) return nullptr;
    jobs.push_back(std::make_unique<Job>(*this));
    return jobs.back().get();
  }
  Refusal noMemory() const override { return Refusal{"Error", "no memory"}; }
  std::vector<std::unique_ptr<Job>> jobs;
};

std::vector<double> plan(int n) {
  std::vector<double> p;
  for (int k = 0; k < n; ++k) p.push_back(10.0 * (k + 1));
  return p;
}

struct Received {
  std::vector<std::size_t> indices;
  std::vector<double> frequencies;
  std::vector<std::string> messages;
  std::set<std::thread::id> threads;
  int progressCalls = 0;
};

// The callbacks hold a reference to r, so it must outlive the sweep that uses them.
SweepEvents recordInto(Received& r) {
  SweepEvents e;
  e.rowReady = [&r](std::size_t index, SweepRow& row) {
    r.indices.push_back(index);
    r.frequencies.push_back(row.frequency);
    r.threads.insert(std::this_thread::get_id());
    return true;
  };
  e.message = [&r](const MessageToShow& m) { r.messages.push_back(m.message.text); };
  e.progress = [&r](int done, int total) {
    ++r.progressCalls;
    EXPECT_LE(done, total);
  };
  return e;
}

// With 40 threads for 25 frequencies the job count is capped at 25. With 3 or 8, later rows are
// often solved before earlier ones and have to wait for their turn.
TEST(SweepRunnerTest, RowsArriveInFrequencyOrderOnTheCallersThread) {
  for (int threads : {1, 3, 8, 40}) {
    SCOPED_TRACE(threads);
    ScriptedSolver solver;
    Received r;
    const SweepOutcome o = SweepRunner({threads}).run(solver, plan(25), recordInto(r));
    ASSERT_TRUE(o.completed);
    EXPECT_EQ(o.rowsHandedOver, 25u);
    ASSERT_EQ(r.indices.size(), 25u);
    for (std::size_t k = 0; k < 25; ++k) {
      EXPECT_EQ(r.indices[k], k);
      EXPECT_EQ(r.frequencies[k], 10.0 * (k + 1));
    }
    EXPECT_EQ(r.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(r.progressCalls, 25);
    EXPECT_EQ(o.jobs, std::min(threads, 25));
    // One thread: the caller solves too; more: workers do, never the caller.
    EXPECT_EQ(solver.solvingThreads.count(std::this_thread::get_id()), threads == 1 ? 1u : 0u);
  }
}

TEST(SweepRunnerTest, AFrequencyThatDoesNotFinishEndsTheSweepThere) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    ScriptedSolver refusing;
    refusing.refuseAt = 5;
    Received r;
    const SweepOutcome o = SweepRunner({threads}).run(refusing, plan(12), recordInto(r));
    EXPECT_FALSE(o.completed);
    // With four jobs, index 6 or 7 may be solved before 5 is refused; such rows must be dropped,
    // not handed over.
    EXPECT_EQ(r.indices, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(r.messages, std::vector<std::string>{"refused 5"});
  }
  // Stop while later frequencies run: they are told to stop, and nothing after arrives.
  ScriptedSolver waiting;
  waiting.waitForStopFrom = 2;
  Received r;
  SweepEvents e = recordInto(r);
  // Stop waits for both conditions. Without the first, rows 0 and 1 might not have arrived yet;
  // without the second, no job might be waiting and the count checked below could stay 0.
  e.stopRequested = [&] { return r.indices.size() >= 2 && waiting.waitingForStop > 0; };
  const SweepOutcome o = SweepRunner({4}).run(waiting, plan(10), e);
  EXPECT_FALSE(o.completed);
  EXPECT_EQ(r.indices, (std::vector<std::size_t>{0, 1}));
  // How many jobs have reached their wait by then depends on timing, so only the first is certain.
  EXPECT_GE(waiting.stoppedWhileRunning, 1);
}

TEST(SweepRunnerTest, JobsAreCappedByTheMemoryBudgetAndRefusedWithoutAny) {
  struct Case {
    int threads;
    std::size_t perJob, budget;
    int jobsThatFit;
    int expectedJobs;  // 0: refused for memory
  };
  for (const Case c : {Case{8, 100, 250, 99, 2}, Case{8, 100, 10'000, 3, 3},
                       Case{8, 100, 50, 99, 1}, Case{4, 100, 1000, 0, 0}}) {
    SCOPED_TRACE(c.expectedJobs);
    ScriptedSolver solver;
    solver.bytesPerJob = c.perJob;
    solver.jobsThatFit = c.jobsThatFit;
    Received r;
    const SweepOutcome o = SweepRunner({c.threads, c.budget}).run(solver, plan(10), recordInto(r));
    EXPECT_EQ(o.jobs, c.expectedJobs);
    EXPECT_EQ(o.completed, c.expectedJobs > 0);
    if (c.expectedJobs == 0) {
      ASSERT_TRUE(o.refusal);
      EXPECT_EQ(o.refusal->text, "no memory");
    }
  }
  // What the run holds besides its jobs comes off the budget first; the caller is told the
  // jobs taken and those the threads alone would have allowed.
  ScriptedSolver holding;
  holding.bytesPerJob = 100;
  holding.heldBytes = 650;
  std::vector<JobPlan> decided;
  Received held;
  SweepEvents events = recordInto(held);
  events.jobsDecided = [&](const JobPlan& p) { decided.push_back(p); };
  const SweepOutcome lowered = SweepRunner({8, 1000}).run(holding, plan(10), events);
  EXPECT_EQ(lowered.jobs, 3);
  EXPECT_TRUE(lowered.completed);
  ASSERT_EQ(decided.size(), 1u);
  EXPECT_EQ(decided[0].jobs, 3);
  EXPECT_EQ(decided[0].withoutBudget, 8);
  EXPECT_TRUE(decided[0].lowered());
  EXPECT_EQ(decided[0].heldBytes, 650u);
  EXPECT_EQ(decided[0].budget, 1000u);

  ScriptedSolver refused;
  refused.refusePrepare = true;
  Received r;
  const SweepOutcome o = SweepRunner({4}).run(refused, plan(3), recordInto(r));
  ASSERT_TRUE(o.refusal);
  EXPECT_EQ(o.refusal->text, "no plan");
  EXPECT_TRUE(refused.jobs.empty());
  EXPECT_TRUE(r.indices.empty());
}

TEST(SweepRunnerTest, JobCount) {
  struct Case {
    int threads, frequencies;
    std::size_t perJob, budget;
    int expected;
    std::size_t held = 0;
  };
  for (const Case& c : std::vector<Case>{{4, 40, 100, 1000, 4},
                                         {64, 40, 100, 100000, 40},
                                         {8, 40, 100, 250, 2},
                                         {8, 40, 1000, 10, 1},
                                         {1, 40, 0, 0, 1},
                                         {8, 40, 100, 1000, 5, 500},
                                         {8, 40, 100, 1000, 1, 1000},
                                         {8, 40, 100, 1000, 1, 5000}}) {
    EXPECT_EQ(sweepJobCount(c.threads, c.frequencies, c.perJob, c.budget, c.held), c.expected);
  }
  EXPECT_EQ(sweepJobCount(0, 100000, 0, 0), machineThreads());
  EXPECT_GT(defaultMemoryBudget(), std::size_t{0});
}

TEST(MachineThreadsTest, CgroupQuotaText) {
  struct Case {
    const char* text;
    std::optional<int> cpus;
  };
  for (const Case& c : std::vector<Case>{{"max 100000", std::nullopt},
                                         {"max 100000\n", std::nullopt},
                                         {"200000 100000", 2},
                                         {"200000 100000\n", 2},
                                         {"150000 100000", 2},  // 1.5 CPUs: rounded up
                                         {"100000 100000", 1},
                                         {"1000 100000", 1},  // a sliver is still one
                                         {"1600000 100000", 16},
                                         {"", std::nullopt},
                                         {"max", std::nullopt},
                                         {"200000", std::nullopt},
                                         {"two 100000", std::nullopt},
                                         {"200000 0", std::nullopt},
                                         {"-200000 100000", std::nullopt},
                                         {"200000 100000 1", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cpuQuotaLimit(c.text), c.cpus);
  }
}

// A thread allowed on two CPUs counts two, and a sweep it starts with the default thread
// count runs two jobs (fewer only when the cgroup's quota allows fewer).
TEST(MachineThreadsTest, ASweepPinnedToTwoCpusStartsTwoJobs) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "this process may run on one CPU only";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, picked = 0; cpu < CPU_SETSIZE && picked < 2; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &two);
      ++picked;
    }
  }
  const int expected = std::min(2, machineThreads());
  int counted = 0;
  SweepOutcome outcome;
  ScriptedSolver solver;
  std::thread pinned([&] {
    // The affinity of this thread alone, inherited by the workers it starts.
    if (sched_setaffinity(0, sizeof(two), &two) != 0) return;
    counted = machineThreads();
    outcome = SweepRunner().run(solver, std::vector<double>(40, 100.0), {});
  });
  pinned.join();
  EXPECT_EQ(counted, expected);
  EXPECT_EQ(outcome.jobs, expected);
  EXPECT_TRUE(outcome.completed);
  EXPECT_LE(solver.solvingThreads.size(), static_cast<std::size_t>(expected));
}

}  // namespace
}  // namespace zozava
