// The long-run gate's estimates against measured runs (docs/performance.md, "The long-run
// gate"): the accuracy mode's time solver per cell update on one thread, in the bundled box's
// room and in rooms beyond the cache; its steps to the steady state on the bundled boxes
// against the expected settling the gate counts and the give-up cap; and one frequency of
// the frequency-domain solver on one thread against its estimate from the unknowns, on rooms
// of 0.1 to 2.3 million. Not a benchmark table: each figure is one run (the best of three for
// the frequency solver), printed beside the constant it calibrates.
//
//   gate_calibration [THREADS]
//
// THREADS runs the settling sweeps (default 4); every timing runs on one thread.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "accuracy/accurate_plan.h"
#include "accuracy/accurate_run.h"
#include "accuracy/frequency_domain_solver.h"
#include "geometry/enclosure_bitmap.h"
#include "settings/driver_file.h"

namespace {

using namespace zozava;

// The gate's constant, as cli/batch_runner.h states it.
constexpr double kGateSecondsPerAccurateCellUpdate = 2.2e-9;
constexpr int kLayer = kDefaultAbsorbingCells;

struct Example {
  ModelSettings settings = startupSettings();
  ImportedImage image;
  explicit Example(const std::string& drawing) {
    const std::string dir = ZOZAVA_EXAMPLES_DIR;
    if (readEnclosureBitmap(dir + "/" + drawing, settings, image).status !=
            BitmapReadStatus::kImported ||
        !loadDriverFile(dir + "/woofer.driver", settings)) {
      std::fprintf(stderr, "cannot read %s or woofer.driver in %s\n", drawing.c_str(), dir.c_str());
      std::exit(1);
    }
    layOutRoom(settings, true);
    deriveRecordingTimes(settings);
    deriveTimeStep(settings);
  }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The cells the gate counts for a room: the room and a layer of its thickness on three sides.
double gateCells(const ModelSettings& s) {
  return (s.radialCells + static_cast<double>(kLayer)) * (s.axialCells + 2.0 * kLayer);
}

// One frequency of the time solver on one thread: its ns per cell update as the gate counts.
double nsPerCellUpdate(const ModelSettings& s, const ImportedImage& image, double frequency,
                       double settleSeconds, long long& steps) {
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kTime;
  o.threads = 1;
  o.frequencies = {frequency};
  o.maximumSettleSeconds = settleSeconds;
  const auto start = std::chrono::steady_clock::now();
  const SweepResult r = runAccurateSweep(s, image, o);
  const double seconds = secondsSince(start);
  if (r.refusal || r.rows.empty()) {
    std::fprintf(stderr, "refused: %s\n", r.refusal ? r.refusal->text.c_str() : "no rows");
    std::exit(1);
  }
  steps = r.rows.front().steps;
  return seconds / (gateCells(s) * static_cast<double>(steps)) * 1e9;
}

void timeSolverCost() {
  std::printf("The time solver per cell update, one thread (the gate takes %.2f ns):\n",
              kGateSecondsPerAccurateCellUpdate * 1e9);
  std::printf("  %-34s %12s %8s %10s\n", "room", "cells", "steps", "ns/update");
  const Example e("closed_box.bmp");
  for (const double f : {50.0, 200.0, 800.0}) {
    long long steps = 0;
    const double ns = nsPerCellUpdate(e.settings, e.image, f, kMaximumSettleSeconds, steps);
    std::printf("  bundled box's room, %4.0f Hz, settled %12.0f %8lld %10.3f\n", f,
                gateCells(e.settings), steps, ns);
  }
  // Beyond the cache: three windows of 800 Hz each (the give-up time 0 caps it there).
  for (const int side : {1000, 2000, 4000}) {
    Example big("closed_box.bmp");
    big.settings.radialCells = side;
    big.settings.axialCells = side;
    long long steps = 0;
    const double ns = nsPerCellUpdate(big.settings, big.image, 800.0, 0.0, steps);
    std::printf("  %4d x %-4d cells, 800 Hz, 3 windows  %12.0f %8lld %10.3f\n", side, side,
                gateCells(big.settings), steps, ns);
  }
}

void settling(const char* drawing, int threads) {
  const Example e(drawing);
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kTime;
  o.threads = threads;
  o.pointsPerOctave = 6;
  AccurateRunPlan plan;
  if (planAccurateRun(e.settings, e.image, o, plan)) std::exit(1);
  const SweepResult r = runAccurateSweep(e.settings, e.image, o);
  if (r.refusal) std::exit(1);
  double steps = 0, expected = 0, cap = 0;
  double fewest = 1e9, most = 0;
  for (const SweepRow& row : r.rows) {
    const FrequencyTiming t = frequencyTiming(e.settings, o, row.frequency);
    steps += static_cast<double>(row.steps);
    expected += static_cast<double>(expectedSettleSteps(plan, o, row.frequency));
    cap += static_cast<double>(t.maxSteps);
    const double windows = static_cast<double>(row.steps) / static_cast<double>(t.blockSteps);
    fewest = std::min(fewest, windows);
    most = std::max(most, windows);
  }
  std::printf(
      "  %-15s %3zu frequencies %9.0f steps, expected %9.0f (%.2f x), cap %9.0f (%.2f "
      "x); %.2f to %.1f windows each\n",
      drawing, r.rows.size(), steps, expected, expected / steps, cap, cap / steps, fewest, most);
}

void frequencySolverCost() {
  std::printf("The frequency solver, one frequency (100 Hz) on one thread, best of three:\n");
  std::printf("  %-8s %10s %10s %10s %10s %8s\n", "room", "unknowns", "analysis", "measured",
              "estimate", "ratio");
  for (const double scale : {1.0, 1.5, 2.0, 3.0, 4.0, 5.0}) {
    Example e("closed_box.bmp");
    e.settings.radialCells = static_cast<int>(e.settings.radialCells * scale) / 4 * 4;
    e.settings.axialCells = static_cast<int>(e.settings.axialCells * scale);
    AccurateRunOptions o;
    o.frequencies = {100.0};
    AccurateRunPlan plan;
    if (planAccurateRun(e.settings, e.image, o, plan)) std::exit(1);
    const auto solver = makeFrequencyDomainSolver(plan, o);
    auto start = std::chrono::steady_clock::now();
    if (std::holds_alternative<Refusal>(solver->prepare(plan.frequencies))) std::exit(1);
    const double analysis = secondsSince(start);
    SolverJob* job = solver->makeJob(0, 1, 1);
    const std::atomic<bool> stop{false};
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
      start = std::chrono::steady_clock::now();
      if (job->solve(0, 100.0, stop, nullptr).outcome != FrequencyOutcome::kFinished) std::exit(1);
      best = std::min(best, secondsSince(start));
    }
    // The gate estimates from the plan's air cells, before anything is built.
    const double estimate = estimatedSecondsPerFrequency(airCellCount(plan, o));
    std::printf("  x %-6.1f %10lld %8.3f s %8.3f s %8.3f s %8.2f\n", scale,
                static_cast<long long>(airCellCount(plan, o)), analysis, best, estimate,
                estimate / best);
  }
}

}  // namespace

int main(int argc, char** argv) {
  useOneBlasThread();
  const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
  timeSolverCost();
  std::printf(
      "The time solver's settling, 6 points per octave from 10 Hz to 1 kHz on %d threads:\n",
      threads);
  settling("closed_box.bmp", threads);
  settling("ported_box.bmp", threads);
  frequencySolverCost();
  return 0;
}
