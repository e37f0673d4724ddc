// The cost of a time step on the desktop path (the worker's thread, a field picture and a
// synchronous repaint of the offscreen window per step) against the same step headless, as
// the batch runner takes it on one thread; and headless drawing into the images without any
// window, which separates the core's drawing from the window's share.
// Also the whole example sweep as the batch runner runs it (every core, headless) beside the
// window's "Fast sweep" (every core, the live field at the display's rate), and the window's
// start-up until its client area exists; the accuracy mode's 160-frequency sweep through
// `zozava-batch sweep --accurate` beside the window's "Accurate sweep…"; and how soon the
// Analysis menu opens while a fast sweep runs.
// Run: build with -DZOZAVA_BUILD_BENCH=ON, then build/bench/desktop_path_bench.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "batch_runner.h"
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

// The accuracy mode's sweep of the bundled example as the README quotes it: 24 points per
// octave from 10 Hz to 1 kHz (160 frequencies), the frequency solver, every core.
batch::BatchOptions accurateExampleOptions() {
  const std::string dir = ZOZAVA_EXAMPLES_DIR;
  batch::BatchOptions o;
  o.enclosure = dir + "/closed_box.bmp";
  o.driverFile = dir + "/woofer.driver";
  o.accurate = true;
  o.request.solver = "frequency";
  o.request.pointsPerOctave = "24";
  return o;
}

// `zozava-batch sweep --accurate --points-per-octave 24` on the example, the table printed
// into a string.
void BM_BatchAccurateSweep(benchmark::State& state) {
  const batch::BatchOptions o = accurateExampleOptions();
  for (auto _ : state) {
    std::ostringstream out, err;
    if (batch::runBatch(o, out, err) != batch::kExitOk) {
      state.SkipWithError(err.str().c_str());
      return;
    }
  }
}

// The same sweep through the window's "Accurate sweep…" (offscreen): the dialog's fields read
// as OK reads them, the run on its own thread with the progress window polled, its table
// window at the end; from the command until the results are kept.
void BM_WindowAccurateSweep(benchmark::State& state) {
  const batch::BatchOptions o = accurateExampleOptions();
  std::ostringstream err;
  auto prepared = batch::prepareSweep(o, err);
  if (!std::holds_alternative<batch::PreparedSweep>(prepared)) {
    state.SkipWithError("cannot read the bundled example");
    return;
  }
  ModelSettings settings = std::get<batch::PreparedSweep>(prepared).settings;
  app::MainWindow window(settings);
  window.importedImage() = std::get<batch::PreparedSweep>(prepared).image;
  window.show();
  window.setAccurateDialogHook([] {
    const app::AccurateSweepFields fields{.pointsPerOctave = "24"};
    return std::optional(std::get<AccurateRequest>(app::accurateRequestFromFields(fields, true)));
  });
  QTimer tick;
  tick.start(5);
  for (auto _ : state) {
    window.dispatchCommand(app::kAccurateSweep);
    while (window.accurateRunning()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (window.lastResults().sweep.rows.size() != 160) {
      state.SkipWithError("the accurate sweep did not give 160 rows");
      return;
    }
  }
}

// Notes when `menu` is shown and when it is first painted after that, in the elapsed time of
// `clock`.
class MenuTimes final : public QObject {
 public:
  MenuTimes(QMenu& menu, const QElapsedTimer& clock) : clock_(clock) {
    menu.installEventFilter(this);
  }
  qint64 shownNs = -1;
  qint64 paintedNs = -1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) shownNs = clock_.nsecsElapsed();
    if (event->type() == QEvent::Paint && shownNs >= 0 && paintedNs < 0) {
      paintedNs = clock_.nsecsElapsed();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  const QElapsedTimer& clock_;
};

// The Analysis menu asked to open while a fast sweep of the example runs on every core (a new
// sweep started whenever one ends): another thread posts the popup to the window's event
// loop every 20 ms, as a click or Alt+A arrives from outside, while the window's thread
// sleeps in its event loop. Timed from the post until the menu is shown and until it is first
// painted; 60 samples taken while a sweep ran, their median, 90th percentile and worst are
// the counters. The target is under 100 ms.
void BM_MenuWhileFastSweep(benchmark::State& state) {
  constexpr int kSamples = 60;
  constexpr auto kPause = std::chrono::milliseconds(20);
  ModelSettings settings = startupSettings();
  app::MainWindow window(settings);
  if (!useExample(settings, window.importedImage(), true)) {
    state.SkipWithError("cannot read the bundled example");
    return;
  }
  window.show();
  QMenu* menu = window.menuBar()->findChild<QMenu*>(QStringLiteral("analysisMenu"));
  if (menu == nullptr) {
    state.SkipWithError("no Analysis menu");
    return;
  }
  QElapsedTimer clock;
  clock.start();
  MenuTimes times(*menu, clock);
  // Kept for the whole function: an ask posted as the samples end still finds them.
  std::vector<double> shownMs, paintedMs;
  qint64 asked = -1;
  bool duringSweep = false;
  std::atomic<bool> done{false};
  auto ask = [&](qint64 now) {
    if (done) return;
    // The last sample is complete once the next ask arrives: the menu has had 20 ms.
    if (asked >= 0 && duringSweep && times.paintedNs >= 0) {
      shownMs.push_back(static_cast<double>(times.shownNs - asked) * 1e-6);
      paintedMs.push_back(static_cast<double>(times.paintedNs - asked) * 1e-6);
    }
    menu->hide();
    if (static_cast<int>(shownMs.size()) >= kSamples) {
      done = true;
      return;
    }
    if (!window.workerRunning()) window.dispatchCommand(app::kFastSweep);
    duringSweep = window.workerRunning();
    times.shownNs = -1;
    times.paintedNs = -1;
    asked = now;
    menu->popup(window.mapToGlobal(QPoint(200, 20)));
  };
  for (auto _ : state) {
    shownMs.clear();
    paintedMs.clear();
    asked = -1;
    done = false;
    std::thread asker([&] {
      while (!done) {
        std::this_thread::sleep_for(kPause);
        const qint64 now = clock.nsecsElapsed();
        QMetaObject::invokeMethod(
            menu, [&ask, now] { ask(now); }, Qt::QueuedConnection);
      }
    });
    while (!done) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    asker.join();
  }
  window.dispatchCommand(app::kStop);
  QCoreApplication::processEvents();
  auto quantiles = [&](std::vector<double> ms, const std::string& name) {
    std::sort(ms.begin(), ms.end());
    state.counters[name + "_median_ms"] = ms[ms.size() / 2];
    state.counters[name + "_p90_ms"] = ms[ms.size() * 9 / 10];
    state.counters[name + "_max_ms"] = ms.back();
  };
  quantiles(shownMs, "shown");
  quantiles(paintedMs, "painted");
}

BENCHMARK(BM_BatchSweep)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WindowFastSweep)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BatchAccurateSweep)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WindowAccurateSweep)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MenuWhileFastSweep)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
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
