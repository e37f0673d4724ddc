// Benchmarks of the field kernels (plain and fast, one thread, the example's room and a
// large one, developed, subnormal and silent fields), of the example sweep on one thread and
// on all cores, and of the desktop step (field picture and repaint) against the batch step.
// After the runs a summary prints the figures the performance notes quote.
#include <benchmark/benchmark.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "bench_scenes.h"
#include "display/field_view.h"
#include "io/response_tables.h"
#include "machine_limits.h"
#include "sweep/sweep_runner.h"

namespace zozava::bench {
namespace {

constexpr float kDevelopHz = 200.0f;
constexpr int kDevelopSteps = 1200;    // the wave has filled most of the room
constexpr int kWarmSteps = 20;         // untimed, so that the band helpers have joined
constexpr float kJump = 0.01f;         // the diaphragm's faces are computed, any value
constexpr float kStepRunHz = 200.0f;   // a whole frequency with the default recording window
constexpr int kKernelRepetitions = 3;  // the summary takes the best: others share the machine
constexpr int kRefillSteps = 100;

enum class Field { kDeveloped, kSubnormal, kSilent };

int cores() {
  return machineThreads();
}

// Every air cell of all three levels a float subnormal (solid cells stay 0): the quiet
// region ahead of a wave front, everywhere at once.
void fillSubnormal(BenchRun& r) {
  std::mt19937 rng(11u);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (PressureGrid& level : r.grids.levelStore) {
    for (int j = 0; j < level.radialCount(); ++j) {
      for (int k = 0; k < level.axialCount(); ++k) {
        level.at(j, k) = r.grids.materialMap.at(j, k) == kAir ? std::ldexp(u(rng), -130) : 0.0f;
      }
    }
  }
}

double subnormalShare(const PressureGrid& g) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < g.cellCount(); ++i) {
    n += std::fpclassify(g.data()[i]) == FP_SUBNORMAL;
  }
  return static_cast<double>(n) / static_cast<double>(g.cellCount());
}

void kernelBenchmark(benchmark::State& st, Room room, FieldKernel kernel, Field field, int bands) {
  BenchRun r(room, false);
  if (!r.prepared) {
    st.SkipWithError("the run was refused");
    return;
  }
  r.ctx.fieldKernel = kernel;
  if (field == Field::kDeveloped) r.develop(kDevelopHz, kDevelopSteps);
  if (field == Field::kSubnormal) fillSubnormal(r);
  const FieldStepInputs in = r.fieldInputs();
  FieldTeam& team = r.ctx.fieldTeam;
  team.setMaxMembers(bands);
  std::unique_ptr<FieldWorkers> helpers;
  if (bands > 1) helpers = std::make_unique<FieldWorkers>(team, bands - 1);
  if (kernel == FieldKernel::kFast) {
    team.open(r.grids.materialMap, in, bestFastFieldIsa(), 1LL << 40);
  }
  for (int n = 0; n < kWarmSteps; ++n) {
    advanceField(r.ctx, in, kJump);
    rotate(r.grids);
  }
  // A subnormal field leaves through the absorbing edges within a few hundred steps: it is
  // laid anew (untimed) every kRefillSteps steps, and its share measured just before.
  double shareSum = 0.0;
  long long refills = 0;
  long long n = 0;
  for (auto _ : st) {
    advanceField(r.ctx, in, kJump);
    rotate(r.grids);
    if (field == Field::kSubnormal && ++n % kRefillSteps == 0) {
      st.PauseTiming();
      shareSum += subnormalShare(*r.grids.levels.current);
      ++refills;
      fillSubnormal(r);
      st.ResumeTiming();
    }
  }
  team.close();
  helpers.reset();
  st.counters["cells"] = r.cells();
  // Seconds per iteration over cells x 1e-9: nanoseconds per cell update.
  st.counters["ns_per_cell"] =
      benchmark::Counter(r.cells() * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
  if (field == Field::kSubnormal && refills > 0) {
    st.counters["subnormal_share"] = shareSum / static_cast<double>(refills);
  }
}

// The entries of the sweeps, to show in the summary that they agree bit for bit.
std::map<int, std::vector<SweepRow>>& sweepEntries() {
  static std::map<int, std::vector<SweepRow>> entries;
  return entries;
}

void sweepBenchmark(benchmark::State& st, int threads, IdleWorkers idle) {
  BenchRun r(Room::kExample, false);
  if (!r.prepared) {
    st.SkipWithError("the run was refused");
    return;
  }
  const std::vector<float> frequencies = sweepFrequencies(r.settings.sweepStepRatio);
  RunLimits limits;
  limits.threads = threads;
  limits.idle = idle;
  for (auto _ : st) {
    // The batch runner's sweep as it runs it: the start checks and the material map, then
    // the frequencies through the sweep runner.
    r.state.sweepMode = 1;
    r.state.running = 1;
    RunResult result = runSimulation(r.ctx, limits);
    if (result.rows.size() != frequencies.size()) st.SkipWithError("the sweep did not finish");
    if (idle == IdleWorkers::kHelpRunning) sweepEntries()[threads] = std::move(result.rows);
  }
  st.counters["threads"] = threads;
  st.counters["frequencies"] = static_cast<double>(frequencies.size());
}

// Steps 0 .. N of a sweep frequency, N the first whose time is past switchOffTime.
long long stepsPerFrequency(ModelSettings s) {
  deriveTimeStep(s);
  for (long long n = 0;; ++n) {
    const float t = static_cast<float>(static_cast<double>(n) * s.timeStepMs * 0.001);
    if (t > s.switchOffTime) return n + 1;
  }
}

// One frequency of the example as the desktop worker runs it (field picture, markers,
// repaint, status lines at every step) or as the batch runner does (none of that).
void stepBenchmark(benchmark::State& st, bool desktop) {
  BenchRun r(Room::kExample, desktop);
  if (!r.prepared) {
    st.SkipWithError("the run was refused");
    return;
  }
  const long long steps = stepsPerFrequency(r.settings);
  for (auto _ : st) {
    if (runFrequency(r.ctx, kStepRunHz) != FrequencyOutcome::kFinished) {
      st.SkipWithError("the frequency did not finish");
    }
  }
  st.counters["steps"] = static_cast<double>(steps);
  st.counters["us_per_step"] = benchmark::Counter(
      static_cast<double>(steps) * 1e-6,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Drawing the field picture and the markers alone, from two levels one step apart in turn,
// as it is drawn after every step: incrementally (the desktop step's way) or in full.
void renderBenchmark(benchmark::State& st, bool incremental) {
  BenchRun r(Room::kExample, true);
  if (!r.prepared) {
    st.SkipWithError("the run was refused");
    return;
  }
  r.develop(kDevelopHz, kDevelopSteps);
  const RunGeometry& g = r.ctx.geometry;
  const FieldPicture::Layout markers{g.imageWidth, g.imageHeight, g.imageAxialOffset};
  const PressureGrid* levels[2] = {r.grids.levels.previous, r.grids.levels.current};
  FieldPicture picture;
  int which = 0;
  long long changed = 0;
  for (auto _ : st) {
    if (incremental) {
      picture.draw(r.grids.fieldImage, *levels[which], r.grids.materialMap, markers);
    } else {
      renderFieldImage(r.grids.fieldImage, *levels[which], r.grids.materialMap);
      drawMicrophoneMarkers(r.grids.fieldImage, g.imageWidth, g.imageHeight, g.imageAxialOffset);
    }
    which ^= 1;
  }
  for (int i = 0; i < r.grids.radialCount(); ++i) {
    for (int k = 0; k < r.grids.axialCount(); ++k) {
      changed += fieldGrey(levels[0]->at(i, k)) != fieldGrey(levels[1]->at(i, k));
    }
  }
  st.counters["changed_pixels"] = static_cast<double>(changed);
  st.counters["us_per_render"] = benchmark::Counter(
      1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void registerAll() {
  using benchmark::RegisterBenchmark;
  struct KernelCase {
    const char* name;
    Room room;
    FieldKernel kernel;
    Field field;
    int bands;
  };
  const int bandThreads = std::min(4, cores());
  const std::string bandsName = "kernel/fast/example/bands:" + std::to_string(bandThreads);
  const KernelCase kernels[] = {
      {"kernel/plain/example", Room::kExample, FieldKernel::kPlain, Field::kDeveloped, 1},
      {"kernel/fast/example", Room::kExample, FieldKernel::kFast, Field::kDeveloped, 1},
      {"kernel/plain/large", Room::kLarge, FieldKernel::kPlain, Field::kDeveloped, 1},
      {"kernel/fast/large", Room::kLarge, FieldKernel::kFast, Field::kDeveloped, 1},
      {"kernel/plain/example/subnormal", Room::kExample, FieldKernel::kPlain, Field::kSubnormal, 1},
      {"kernel/fast/example/subnormal", Room::kExample, FieldKernel::kFast, Field::kSubnormal, 1},
      {"kernel/fast/example/silent", Room::kExample, FieldKernel::kFast, Field::kSilent, 1},
      {bandsName.c_str(), Room::kExample, FieldKernel::kFast, Field::kDeveloped, bandThreads},
  };
  for (const KernelCase& c : kernels) {
    RegisterBenchmark(c.name, kernelBenchmark, c.room, c.kernel, c.field, c.bands)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->MinTime(0.5)
        ->Repetitions(kKernelRepetitions)
        ->ReportAggregatesOnly(false);
  }
  RegisterBenchmark("step/batch", stepBenchmark, false)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0);
  RegisterBenchmark("step/desktop", stepBenchmark, true)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0);
  RegisterBenchmark("render/field_picture", renderBenchmark, true)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime()
      ->MinTime(0.5);
  RegisterBenchmark("render/full_redraw", renderBenchmark, false)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime()
      ->MinTime(0.5);
  // One thread once (8 s); all cores, a second each, best of three, with and without the
  // idle workers helping the last frequencies as row bands.
  RegisterBenchmark("sweep/example/threads:1", sweepBenchmark, 1, IdleWorkers::kHelpRunning)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1);
  const std::string all = "sweep/example/threads:" + std::to_string(cores());
  RegisterBenchmark(all.c_str(), sweepBenchmark, cores(), IdleWorkers::kHelpRunning)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(kKernelRepetitions);
  RegisterBenchmark((all + "/no_band_helpers").c_str(), sweepBenchmark, cores(), IdleWorkers::kStop)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1)
      ->Repetitions(kKernelRepetitions);
}

// Keeps every run's figures for the summary, and prints them as usual.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double realSeconds = 0.0;  // per iteration
    std::map<std::string, double> counters;
  };
  std::map<std::string, Figures> runs;

  // Of repeated runs the fastest counts.
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& run : reports) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      Figures f;
      f.realSeconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      for (const auto& [name, counter] : run.counters) f.counters[name] = counter.value;
      const std::string& name = run.run_name.function_name;
      auto it = runs.find(name);
      if (it == runs.end() || f.realSeconds < it->second.realSeconds) runs[name] = f;
    }
    ConsoleReporter::ReportRuns(reports);
  }
  const Figures* find(const std::string& name) const {
    auto it = runs.find(name);
    return it == runs.end() ? nullptr : &it->second;
  }
};

std::string processorName() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) {
      const auto colon = line.find(':');
      if (colon != std::string::npos) return line.substr(colon + 2);
    }
  }
  return "unknown processor";
}

// Their CSV reads back bit for bit, so equal tables are equal rows.
bool sameEntries(const std::vector<SweepRow>& a, const std::vector<SweepRow>& b) {
  return builtInCsv(a) == builtInCsv(b);
}

void printSummary(const SummaryReporter& rep) {
  std::printf("\n== Summary: %s, %d cores ==\n", processorName().c_str(), cores());
  int exampleCells = 0;
  {
    BenchRun example(Room::kExample, false);
    std::printf("Example: %s, room %d x %d cells\n", example.drawing, example.grids.radialCount(),
                example.grids.axialCount());
    exampleCells = example.cells();
  }
  auto nsPerCell = [&](const std::string& name) {
    const auto* f = rep.find(name);
    return f ? f->counters.at("ns_per_cell") : NAN;
  };
  std::printf("\nField update, one thread (ns per cell update, best of %d):\n", kKernelRepetitions);
  for (const char* room : {"example", "large"}) {
    const double plain = nsPerCell(std::string("kernel/plain/") + room);
    const double fast = nsPerCell(std::string("kernel/fast/") + room);
    std::printf("  %-8s plain %6.3f   fast %6.3f   fast is %5.2f x plain\n", room, plain, fast,
                plain / fast);
  }
  std::printf("  subnormal field: plain %6.3f, fast %6.3f; silent field: fast %6.3f\n",
              nsPerCell("kernel/plain/example/subnormal"),
              nsPerCell("kernel/fast/example/subnormal"), nsPerCell("kernel/fast/example/silent"));
  const int bandThreads = std::min(4, cores());
  const double banded = nsPerCell("kernel/fast/example/bands:" + std::to_string(bandThreads));
  std::printf("  one frequency in %d row bands: %6.3f ns per cell update (%4.2f x one thread)\n",
              bandThreads, banded, nsPerCell("kernel/fast/example") / banded);

  const auto* one = rep.find("sweep/example/threads:1");
  const auto* all = rep.find("sweep/example/threads:" + std::to_string(cores()));
  const auto* noHelpers =
      rep.find("sweep/example/threads:" + std::to_string(cores()) + "/no_band_helpers");
  if (one && all) {
    const double t1 = one->realSeconds, tn = all->realSeconds;
    std::printf("\nExample sweep, 40 frequencies, fast kernel (all cores: best of %d):\n",
                kKernelRepetitions);
    std::printf("  1 thread %.2f s, %d threads %.3f s: speed-up %.2f, efficiency %.0f %%\n", t1,
                cores(), tn, t1 / tn, 100.0 * t1 / (cores() * tn));
    std::printf("  all cores take %.2f x (1-thread time / cores) (target: at most 1.25)\n",
                tn / (t1 / cores()));
    if (noHelpers) {
      std::printf(
          "  without idle threads helping the last frequencies as row bands: %.3f s"
          " (%.2f x)\n",
          noHelpers->realSeconds, noHelpers->realSeconds / (t1 / cores()));
    }
    const auto& e = sweepEntries();
    if (e.count(1) && e.count(cores())) {
      std::printf("  tables of 1 and %d threads identical bit for bit: %s\n", cores(),
                  sameEntries(e.at(1), e.at(cores())) ? "yes" : "NO");
    }
  }

  const auto* batch = rep.find("step/batch");
  const auto* desktop = rep.find("step/desktop");
  const auto* render = rep.find("render/field_picture");
  const auto* fullRender = rep.find("render/full_redraw");
  if (batch && desktop) {
    const double b = batch->counters.at("us_per_step"), d = desktop->counters.at("us_per_step");
    std::printf("\nOne step of the example on one thread (microseconds):\n");
    std::printf("  batch %.1f, desktop (picture, markers, repaint, status) %.1f: %.2f x batch\n", b,
                d, d / b);
    if (render && fullRender) {
      std::printf(
          "  drawing the picture and the markers alone: %.1f (%.0f of %d pixels change"
          " per step; redrawing every pixel: %.1f)\n",
          render->counters.at("us_per_render"), render->counters.at("changed_pixels"), exampleCells,
          fullRender->counters.at("us_per_render"));
    }
  }

  const double adds = vectorAddsPerNs();
  const std::size_t cells = static_cast<std::size_t>(exampleCells);
  const double streamOne = streamBytesPerNs(cells, 1);
  const double streamAll = streamBytesPerNs(cells, cores());
  const double streamDram = streamBytesPerNs(std::size_t{16} << 20, 1);
  std::printf("\nLimits of this machine:\n");
  if (adds > 0.0) {
    // Per 4 cells: 8 adds and subtractions and 3 conversions on the two adder ports.
    constexpr double kAdderOpsPerChunk = 11.0;
    std::printf(
        "  double adder: %.2f vector adds per ns; the kernel's 11 adder-port ops per 4"
        " cells bound it at %.3f ns per cell update\n",
        adds, kAdderOpsPerChunk / (4.0 * adds));
  }
  std::printf(
      "  streaming example-size grids (16 bytes per cell update): 1 core %.1f GB/s"
      " (%.3f ns/cell), %d cores %.1f GB/s (%.3f ns/cell per core); 1 core from DRAM"
      " %.1f GB/s\n",
      streamOne, 16.0 / streamOne, cores(), streamAll, 16.0 * cores() / streamAll, streamDram);
}

}  // namespace
}  // namespace zozava::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zozava::bench::registerAll();
  zozava::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  zozava::bench::printSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
