// The cost of a time step on the desktop path (the worker's thread, a field picture and a
// synchronous repaint of the offscreen window per step) against the same step headless, as
// the batch runner takes it on one thread; and headless drawing into the images without any
// window, which separates the core's drawing from the window's share.
// Also the whole example sweep as the batch runner runs it (every core, headless) beside the
// window's "Fast sweep" (every core, the live field at the display's rate), and the window's
// start-up until its client area exists.
// Run: build with -DZOZAVA_BUILD_BENCH=ON, then build/bench/desktop_path_bench.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>

#include "app/main_window.h"
#include "display/run_pictures.h"
#include "engine/simulation_run.h"
#include "geometry/enclosure_bitmap.h"
#include "settings/driver_file.h"

namespace zozava {
namespace {

// The bundled example, cut to its first frequency (10 Hz, 3653 steps) by a sweep ratio that
// leaves 1000 Hz behind at once.
bool useExample(ModelSettings& settings, ImportedImage& image, bool wholeSweep = false) {
  const std::string dir = ZOZAVA_EXAMPLES_DIR;
  if (!loadDriverFile(dir + "/woofer.driver", settings)) return false;
  if (readEnclosureBitmap(dir + "/closed_box.bmp", settings, image).status !=
      BitmapReadStatus::kImported) {
    return false;
  }
  layOutRoom(settings, true);
  if (!wholeSweep) settings.sweepStepRatio = 1000.0f;
  return true;
}

std::int64_t stepsOfOneFrequency(ModelSettings s) {
  deriveTimeStep(s);
  std::int64_t n = 0;
  while (static_cast<float>(static_cast<double>(n) * s.timeStepMs * 0.001) <= s.switchOffTime) {
    ++n;
  }
  return n + 1;  // the first step past the window is the last
}

void reportPerStep(benchmark::State& state, std::int64_t steps) {
  state.counters["per_step"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

class DrawingHost final : public RunHost {
 public:
  RunObserver* observer() override { return &pictures_; }

 private:
  WindowPictures pictures_{*this, true};
};

void headless(benchmark::State& state, bool drawing) {
  ModelSettings settings = startupSettings();
  ImportedImage image;
  if (!useExample(settings, image)) {
    state.SkipWithError("cannot read the bundled example");
    return;
  }
  RunState run;
  SimulationGrids grids;
  ResponseTable table;
  RunHost plainHost;
  DrawingHost drawingHost;
  RunHost& host = drawing ? static_cast<RunHost&>(drawingHost) : plainHost;
  SimulationContext ctx(settings, run, grids, image, table, host);
  for (auto _ : state) {
    beginRun(run, grids, settings, true);
    runSimulation(ctx);
  }
  reportPerStep(state, stepsOfOneFrequency(settings));
}

void BM_HeadlessFrequency(benchmark::State& state) {
  headless(state, false);
}
void BM_HeadlessDrawingFrequency(benchmark::State& state) {
  headless(state, true);
}

void BM_DesktopFrequency(benchmark::State& state) {
  ModelSettings settings = startupSettings();
  app::MainWindow window(settings);
  if (!useExample(settings, window.importedImage())) {
    state.SkipWithError("cannot read the bundled example");
    return;
  }
  window.show();
  QTimer tick;
  tick.start(5);
  for (auto _ : state) {
    window.dispatchCommand(app::kStartSimulation);
    while (window.workerRunning()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
  }
  reportPerStep(state, stepsOfOneFrequency(settings));
}

// The whole example sweep (40 frequencies) on every core without a window: the batch runner.
void BM_BatchSweep(benchmark::State& state) {
  ModelSettings settings = startupSettings();
  ImportedImage image;
  if (!useExample(settings, image, true)) {
    state.SkipWithError("cannot read the bundled example");
    return;
  }
  RunState run;
  SimulationGrids grids;
  ResponseTable table;
  RunHost host;
  SimulationContext ctx(settings, run, grids, image, table, host);
  RunLimits everyCore;
  everyCore.threads = 0;
  for (auto _ : state) {
    beginRun(run, grids, settings, true);
    runSimulation(ctx, everyCore);
  }
}

void waitForWorker(app::MainWindow& window) {
  QTimer tick;
  tick.start(5);
  while (window.workerRunning()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

// The same sweep through the window's "Fast sweep" (offscreen).
void BM_WindowFastSweep(benchmark::State& state) {
  ModelSettings settings = startupSettings();
  app::MainWindow window(settings);
  if (!useExample(settings, window.importedImage(), true)) {
    state.SkipWithError("cannot read the bundled example");
    return;
  }
  window.show();
  for (auto _ : state) {
    window.dispatchCommand(app::kFastSweep);
    waitForWorker(window);
  }
}

// The window from construction until its client area has its size (offscreen).
void BM_WindowStartUp(benchmark::State& state) {
  for (auto _ : state) {
    ModelSettings settings = startupSettings();
    app::MainWindow window(settings);
    window.show();
    while (window.clientArea().width() == 0) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
  }
}

BENCHMARK(BM_BatchSweep)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WindowFastSweep)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WindowStartUp)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_HeadlessFrequency)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HeadlessDrawingFrequency)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DesktopFrequency)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace zozava

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
