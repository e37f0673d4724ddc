// What a datasheet's moving mass costs a run: the one solve of the disc's air load alone
// (disc_air_load.h, both spans, as its first ask does before the value is kept) beside the
// 160-frequency accurate sweep of the bundled example (closed_box.bmp with woofer.driver, the
// frequency solver, 24 points per octave from 10 Hz to 1 kHz) on one thread and on four, in
// one run. The summary prints the solve over each sweep; the target is under 5 %.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "accuracy/accurate_run.h"
#include "accuracy/disc_air_load.h"
#include "accuracy/frequency_domain_solver.h"
#include "geometry/enclosure_bitmap.h"
#include "settings/driver_file.h"

namespace zozava {
namespace {

constexpr int kPointsPerOctave = 24;
constexpr int kSweepThreads[] = {1, 4};
constexpr int kExampleDiscCells = 15;  // closed_box.bmp's red line, j = 0 .. 15
// Discs beside the example's: the woofer's line alone (10), a 15" at 0.5 cm (33).
constexpr int kOtherDiscCells[] = {10, 33};
constexpr double kTarget = 0.05;

struct Example {
  ModelSettings settings = startupSettings();
  ImportedImage image;
  Example() {
    const std::string dir = ZOZAVA_EXAMPLES_DIR;
    if (readEnclosureBitmap(dir + "/closed_box.bmp", settings, image).status !=
            BitmapReadStatus::kImported ||
        !loadDriverFile(dir + "/woofer.driver", settings)) {
      std::fprintf(stderr, "moving_mass_bench: cannot read the bundled example in %s\n",
                   dir.c_str());
      std::exit(1);
    }
    layOutRoom(settings, true);
    deriveRecordingTimes(settings);
    deriveTimeStep(settings);
  }
};

const Example& example() {
  static const Example e;
  return e;
}

// The sweep with the mass as given: no load to solve, the sweep alone.
void sweep(benchmark::State& state, int threads) {
  const Example& e = example();
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kFrequency;
  o.pointsPerOctave = kPointsPerOctave;
  o.threads = threads;
  o.movingMass = MovingMassConvention::kBare;
  for (auto _ : state) {
    const SweepResult r = runAccurateSweep(e.settings, e.image, o);
    if (r.refusal || r.rows.size() != 160) state.SkipWithError("the sweep was refused");
    benchmark::DoNotOptimize(r.rows.data());
  }
}

// The disc's load as its first ask solves it: the near span and the far one.
void discLoad(benchmark::State& state, int radius, DiscSurround surround) {
  useOneBlasThread();
  const int near = nearSpanCells(radius);
  for (auto _ : state) {
    const auto a = discAirMassFactorOnSpan(radius, surround, near);
    const auto b = discAirMassFactorOnSpan(radius, surround, 2 * near);
    if (!a || !b) state.SkipWithError("the solve found no memory");
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
}

std::string sweepName(int threads) {
  return "movingmass/sweep/threads:" + std::to_string(threads);
}

std::string loadName(int radius, DiscSurround surround) {
  return std::string("movingmass/") +
         (surround == DiscSurround::kFreeAir ? "free_air_load" : "baffled_load") +
         "/radius:" + std::to_string(radius);
}

// Keeps the best real time per iteration of each benchmark, and prints them as usual.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> best;
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      const std::string& name = run.run_name.function_name;
      if (!best.count(name) || seconds < best[name]) best[name] = seconds;
    }
    ConsoleReporter::ReportRuns(reports);
  }
};

void printSummary(const SummaryReporter& r) {
  std::printf(
      "\n== Summary: the disc's load solve over the 160-frequency sweep (target %.0f %%) ==\n",
      100.0 * kTarget);
  for (const auto& [name, seconds] : r.best) {
    if (name.rfind("movingmass/sweep/", 0) == 0) continue;
    for (const int threads : kSweepThreads) {
      const auto s = r.best.find(sweepName(threads));
      if (s == r.best.end()) continue;
      const double ratio = seconds / s->second;
      std::printf("  %-36s %8.1f ms  /  sweep on %d thread%s %8.0f ms = %6.2f %%%s\n", name.c_str(),
                  1e3 * seconds, threads, threads == 1 ? " " : "s", 1e3 * s->second, 100.0 * ratio,
                  ratio < kTarget ? "" : "  (over the target)");
    }
  }
}

}  // namespace
}  // namespace zozava

int main(int argc, char** argv) {
  using zozava::DiscSurround;
  for (const int threads : zozava::kSweepThreads) {
    benchmark::RegisterBenchmark(zozava::sweepName(threads).c_str(), zozava::sweep, threads)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(2);
  }
  auto load = [](int radius, DiscSurround surround) {
    benchmark::RegisterBenchmark(zozava::loadName(radius, surround).c_str(), zozava::discLoad,
                                 radius, surround)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  };
  load(zozava::kExampleDiscCells, DiscSurround::kFreeAir);
  load(zozava::kExampleDiscCells, DiscSurround::kInfiniteBaffle);
  for (const int radius : zozava::kOtherDiscCells) load(radius, DiscSurround::kFreeAir);
  benchmark::Initialize(&argc, argv);
  zozava::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  zozava::printSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
