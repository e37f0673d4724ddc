// What the far-field stage costs a sweep of the bundled example: the same frequencies on one
// thread without it, and with the surface sampled (in each solve, or at each time step) and
// the stage run over the rows (the default angles, the power, the listening window), for the
// frequency-domain solver and the time-domain run; and the stage alone. The target is at most
// 1.2 times the sweep.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "accuracy/accurate_run.h"
#include "accuracy/far_field.h"
#include "geometry/enclosure_bitmap.h"
#include "settings/model_settings.h"

namespace zozava {
namespace {

struct Example {
  ModelSettings settings = startupSettings();
  ImportedImage image;
  Example() {
    readEnclosureBitmap(ZOZAVA_EXAMPLE_DRAWING, settings, image);
    layOutRoom(settings, true);
    deriveRecordingTimes(settings);
  }
};

AccurateRunOptions timeOptions(bool farField) {
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kTime;
  o.frequencies = {80.0, 320.0};
  o.threads = 1;
  o.radiationSurfaceMargin = farField ? kDefaultSurfaceMargin : 0;
  return o;
}

void timeSweep(benchmark::State& st, bool farField) {
  const Example e;
  const AccurateRunOptions o = timeOptions(farField);
  for (auto _ : st) {
    const SweepResult r = runAccurateSweep(e.settings, e.image, o);
    if (farField) {
      FarFieldOptions f;
      f.sourceRmsVoltage = e.settings.sourceRmsVoltage;
      const FarFieldResponse far = farFieldResponse(r, f);
      benchmark::DoNotOptimize(far.rows.data());
    }
    benchmark::DoNotOptimize(r.rows.data());
  }
}

AccurateRunOptions sweepOptions(bool farField) {
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kFrequency;
  o.frequencies = {20.0, 40.0, 80.0, 160.0, 320.0, 452.0, 640.0, 900.0};
  o.threads = 1;
  o.radiationSurfaceMargin = farField ? kDefaultSurfaceMargin : 0;
  return o;
}

void sweep(benchmark::State& st, bool farField) {
  const Example e;
  const AccurateRunOptions o = sweepOptions(farField);
  for (auto _ : st) {
    const SweepResult r = runAccurateSweep(e.settings, e.image, o);
    if (farField) {
      FarFieldOptions f;
      f.sourceRmsVoltage = e.settings.sourceRmsVoltage;
      const FarFieldResponse far = farFieldResponse(r, f);
      benchmark::DoNotOptimize(far.rows.data());
    }
    benchmark::DoNotOptimize(r.rows.data());
  }
}

void farFieldStage(benchmark::State& st, double distance) {
  const Example e;
  const SweepResult r = runAccurateSweep(e.settings, e.image, sweepOptions(true));
  FarFieldOptions f;
  f.sourceRmsVoltage = e.settings.sourceRmsVoltage;
  f.distance = distance;
  for (auto _ : st) {
    const FarFieldResponse far = farFieldResponse(r, f);
    benchmark::DoNotOptimize(far.rows.data());
  }
}

}  // namespace
}  // namespace zozava

int main(int argc, char** argv) {
  if (!std::filesystem::exists(ZOZAVA_EXAMPLE_DRAWING)) {
    std::fprintf(stderr, "far_field_bench: %s is missing\n", ZOZAVA_EXAMPLE_DRAWING);
    return 1;
  }
  benchmark::RegisterBenchmark("farfield/sweep/plain", zozava::sweep, false)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RegisterBenchmark("farfield/sweep/with_far_field", zozava::sweep, true)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RegisterBenchmark("farfield/time_sweep/plain", zozava::timeSweep, false)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  benchmark::RegisterBenchmark("farfield/time_sweep/with_far_field", zozava::timeSweep, true)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  benchmark::RegisterBenchmark("farfield/stage/far_limit", zozava::farFieldStage, 0.0)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("farfield/stage/distance_2m", zozava::farFieldStage, 2.0)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
