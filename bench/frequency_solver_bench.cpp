// The accuracy mode's frequency-domain solver on the bundled example (closed_box.bmp and
// woofer.driver, as `zozava-batch sweep --accurate` reads them): the run's analysis, one
// frequency's solve with it (assembly, the symmetric factorisation, the solve, the driver
// closed), and the whole 24-points-per-octave sweep (160 frequencies) on one thread and on
// every core.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "accuracy/accurate_plan.h"
#include "accuracy/frequency_domain_solver.h"
#include "geometry/enclosure_bitmap.h"
#include "settings/driver_file.h"
#include "sweep/sweep_runner.h"

namespace zozava {
namespace {

constexpr int kPointsPerOctave = 24;

struct Example {
  ModelSettings settings = startupSettings();
  ImportedImage image;
  AccurateRunOptions options;
  Example() {
    const std::string dir = ZOZAVA_EXAMPLES_DIR;
    if (readEnclosureBitmap(dir + "/closed_box.bmp", settings, image).status !=
        BitmapReadStatus::kImported) {
      std::fprintf(stderr, "cannot read %s/closed_box.bmp\n", dir.c_str());
      std::exit(1);
    }
    layOutRoom(settings, true);
    if (!loadDriverFile(dir + "/woofer.driver", settings)) {
      std::fprintf(stderr, "cannot read %s/woofer.driver\n", dir.c_str());
      std::exit(1);
    }
    deriveRecordingTimes(settings);
    deriveTimeStep(settings);
    options.solver = AccurateSolverKind::kFrequency;
    options.pointsPerOctave = kPointsPerOctave;
  }
};

const Example& example() {
  static const Example e;
  return e;
}

// The run's one analysis: the field, the pattern, its ordering and supernodes.
void analysis(benchmark::State& state) {
  const Example& e = example();
  AccurateRunPlan plan;
  if (planAccurateRun(e.settings, e.image, e.options, plan)) state.SkipWithError("refused");
  for (auto _ : state) {
    const auto solver = makeFrequencyDomainSolver(plan, e.options);
    benchmark::DoNotOptimize(solver->prepare(plan.frequencies));
  }
}

// One frequency with the run's analysis, in a job that has solved one before (its arrays
// allocated), as the sweep's frequencies after a job's first.
void oneFrequency(benchmark::State& state) {
  const Example& e = example();
  AccurateRunPlan plan;
  if (planAccurateRun(e.settings, e.image, e.options, plan)) state.SkipWithError("refused");
  const auto solver = makeFrequencyDomainSolver(plan, e.options);
  if (std::holds_alternative<Refusal>(solver->prepare(plan.frequencies))) {
    state.SkipWithError("refused");
    return;
  }
  SolverJob* job = solver->makeJob(0, 1, 1);
  const double frequency = static_cast<double>(state.range(0));
  const std::atomic<bool> stop{false};
  job->solve(0, frequency, stop, nullptr);
  for (auto _ : state) {
    SolvedFrequency solved = job->solve(0, frequency, stop, nullptr);
    if (solved.outcome != FrequencyOutcome::kFinished) state.SkipWithError("not solved");
    benchmark::DoNotOptimize(solved.row.impedance);
  }
}

// The whole sweep through runAccurateSweep, as the batch runner runs it.
void sweep(benchmark::State& state) {
  AccurateRunOptions o = example().options;
  o.threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const SweepResult r = runAccurateSweep(example().settings, example().image, o);
    if (r.refusal || r.rows.empty()) state.SkipWithError("refused");
    state.counters["frequencies"] = static_cast<double>(r.rows.size());
  }
}

BENCHMARK(analysis)->Name("frequency/analysis")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(oneFrequency)
    ->Name("frequency/one")
    ->Arg(30)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(sweep)
    ->Name("frequency/sweep/threads")
    ->Arg(1)
    ->Arg(machineThreads())
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace
}  // namespace zozava

int main(int argc, char** argv) {
  // Before any BLAS call, as the batch runner does: one frequency per thread.
  zozava::useOneBlasThread();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
