// The desktop program under a long series of "Start Simulation" / Stop cycles on the bundled
// closed box, with random run lengths, window resizes and settings dialogs in between: every
// Stop must come back with the window idle, and the heap must not grow from cycle to cycle.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "app/main_window.h"
#include "geometry/enclosure_bitmap.h"
#include "platform/message_box.h"
#include "settings/driver_file.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZOZAVA_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZOZAVA_SANITIZED_HEAP 1
#endif
#endif
#if defined(ZOZAVA_SANITIZED_HEAP)
// The sanitizers' runtimes export this; GCC does not install their headers.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace zozava::app {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kDefaultCycles = 100;
constexpr int kWarmUpCycles = 10;
constexpr int kMaxRunMs = 300;
// Stop finishes at most the time step in progress, which takes milliseconds; two seconds
// only tells a Stop that waits for something that never comes from one that is slow.
constexpr auto kStopDeadline = std::chrono::seconds(2);
// A Stop that has not returned by then never will: the watchdog ends the process, since the
// window's thread that would report the failure is the one stuck.
constexpr auto kStopAbandoned = std::chrono::seconds(30);
constexpr double kMaxHeapGrowth = 0.05;

constexpr std::array<int, 5> kDialogCommands{kSetDriverManually, kImportSpeakerShape,
                                             kSignalParameters, kRecordingWindow, kGridSize};

// A decimal number from the environment, or `fallback` when the variable is not set.
template <class T>
bool numberFromEnvironment(const char* name, T fallback, T& value) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') {
    value = fallback;
    return true;
  }
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text, &end, 10);
  if (*end != '\0' || *text == '-') return false;
  value = static_cast<T>(parsed);
  return static_cast<unsigned long long>(value) == parsed;
}

// Bytes the program holds on the heap now. glibc counts the blocks it maps for large
// requests (the grids of a run) apart from its arenas, so both are added; the sanitizers
// keep their own heap, and ASan's quarantine counts as freed there. glibc also counts the
// freed blocks its per-thread caches keep for reuse: they fill slowly over the first
// thousand cycles (+0.3 % at 100 cycles, under +2 % at 1000, nothing with
// GLIBC_TUNABLES=glibc.malloc.tcache_count=0), well inside the allowed growth.
std::uint64_t heapInUse() {
#if defined(ZOZAVA_SANITIZED_HEAP)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

std::uint64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0;
  std::uint64_t resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Ends the process when a Stop has not returned long after its deadline, naming the cycle
// and the seed, so that a hang fails the run with a message rather than at ctest's timeout.
class StopWatchdog {
 public:
  explicit StopWatchdog(std::uint64_t seed) : seed_(seed), thread_([this] { watch(); }) {}
  ~StopWatchdog() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  void arm(int cycle) {
    {
      std::lock_guard lock(mutex_);
      cycle_ = cycle;
      armed_ = true;
      armedAt_ = Clock::now();
    }
    changed_.notify_all();
  }
  void disarm() {
    {
      std::lock_guard lock(mutex_);
      armed_ = false;
    }
    changed_.notify_all();
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      if (!armed_) {
        changed_.wait(lock);
        continue;
      }
      const int cycle = cycle_;
      const Clock::time_point armedAt = armedAt_;
      const auto returned = [&] {
        return quit_ || !armed_ || cycle_ != cycle || armedAt_ != armedAt;
      };
      if (changed_.wait_until(lock, armedAt + kStopDeadline, returned)) continue;
      // Told at the deadline, so that the log names the stuck cycle even if the process is
      // killed before it is given up on.
      std::fprintf(stderr,
                   "DesktopStressTest: the Stop of cycle %d (seed %llu) has not returned within "
                   "%lld s\n",
                   cycle, static_cast<unsigned long long>(seed_),
                   static_cast<long long>(kStopDeadline.count()));
      std::fflush(stderr);
      if (changed_.wait_until(lock, armedAt + kStopAbandoned, returned)) continue;
      std::fprintf(stderr, "DesktopStressTest: still no return after %lld s: a hang\n",
                   static_cast<long long>(kStopAbandoned.count()));
      std::fflush(stderr);
      std::abort();
    }
  }

  const std::uint64_t seed_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool quit_ = false;
  bool armed_ = false;
  int cycle_ = -1;
  Clock::time_point armedAt_;
  std::thread thread_;
};

// Counts the status lines the worker draws, to show that the runs got going at all. Called
// with the area locked, from the worker's thread as well.
class StatusCounter final : public platform::ClientAreaObserver {
 public:
  void textDrawn(const TextItem& item) override {
    if (item.text.rfind("Time=", 0) == 0) timeLines.fetch_add(1, std::memory_order_relaxed);
  }
  std::atomic<long> timeLines{0};
};

// Runs the event loop for `duration`: the worker's repaint calls are served and the window
// presents what it drew meanwhile. The timer only wakes the loop up to look at the clock.
void serveEventsFor(milliseconds duration) {
  const Clock::time_point until = Clock::now() + duration;
  QTimer tick;
  tick.start(5);
  while (Clock::now() < until) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

// Runs the event loop until `done` holds or `deadline` passes; returns whether it held.
template <class Done>
bool serveEventsUntil(Done done, Clock::duration deadline) {
  const Clock::time_point until = Clock::now() + deadline;
  QTimer tick;
  tick.start(5);
  while (!done()) {
    if (Clock::now() >= until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

struct StressDesktop {
  ModelSettings settings = startupSettings();
  MainWindow window{settings};
  StatusCounter status;
  int workerEnds = 0;
  int boxes = 0;
  std::string firstBox;
  // The dialog the closing timer found, kept here as the timer may outlive a cycle's scope.
  QString dialogTitle;
  QWidget* dialogParent = nullptr;

  StressDesktop() {
    platform::setMessageBoxHandler([this](const platform::MessageBoxRecord& r) {
      if (boxes++ == 0) firstBox = r.caption + ": " + r.text;
    });
    window.clientArea().setObserver(&status);
    QObject::connect(&window, &MainWindow::workerEnded, [this] { ++workerEnds; });
    window.show();
  }
  ~StressDesktop() {
    window.dispatchCommand(kStop);
    window.clientArea().setObserver(nullptr);
    platform::setMessageBoxHandler(nullptr);
  }

  // The bundled woofer in the bundled closed box, the room laid out as the import dialog's
  // Save does with its "Speaker on the floor" box as it opens.
  void loadBundledExample() {
    const std::string examples = ZOZAVA_EXAMPLES_DIR;
    const DriverFileLoad driver = loadDriverFile(examples + "/woofer.driver", settings);
    ASSERT_TRUE(driver) << driver.refusal;
    const BitmapReadResult drawing =
        readEnclosureBitmap(examples + "/closed_box.bmp", settings, window.importedImage());
    ASSERT_EQ(drawing.status, BitmapReadStatus::kImported);
    layOutRoom(settings, settings.speakerOnFloor == 1);
  }

  // The window has no run: no worker, both flags clear, the grids given back, and the end
  // of every worker started so far reported.
  bool idle(int starts) {
    return !window.workerRunning() && workerEnds == starts && window.runState().running == 0 &&
           window.runState().sweepMode == 0 && !window.grids().allocated();
  }

  // Opens the dialog of `command` and cancels it from a timer that fires inside its modal
  // loop, as a user closing it at once.
  void openAndCancel(int command) {
    dialogTitle.clear();
    dialogParent = nullptr;
    QTimer::singleShot(0, &window, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      dialogTitle = modal->windowTitle();
      dialogParent = modal->parentWidget();
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    window.dispatchCommand(command);
  }

  void resizeTo(int width, int height) {
    window.resize(width, height);
    QCoreApplication::processEvents();
  }
};

TEST(DesktopStressTest, StartStopCyclesWithResizesAndDialogs) {
  std::uint64_t seed = 0;
  const std::uint64_t randomSeed =
      (std::uint64_t{std::random_device{}()} << 32) | std::random_device{}();
  ASSERT_TRUE(numberFromEnvironment("ZOZAVA_STRESS_SEED", randomSeed, seed))
      << "ZOZAVA_STRESS_SEED must be a decimal number";
  int cycles = 0;
  ASSERT_TRUE(numberFromEnvironment("ZOZAVA_STRESS_CYCLES", kDefaultCycles, cycles) && cycles > 0)
      << "ZOZAVA_STRESS_CYCLES must be a positive decimal number";
  std::printf("[ stress   ] seed %llu, %d cycles (ZOZAVA_STRESS_SEED, ZOZAVA_STRESS_CYCLES)\n",
              static_cast<unsigned long long>(seed), cycles);
  std::fflush(stdout);
  RecordProperty("seed", std::to_string(seed));
  const std::string where = " (seed " + std::to_string(seed) + ")";

  std::mt19937_64 random(seed);
  auto uniform = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };

  StressDesktop d;
  ASSERT_NO_FATAL_FAILURE(d.loadBundledExample());
  ASSERT_TRUE(serveEventsUntil([&] { return d.window.clientArea().width() > 0; },
                               std::chrono::seconds(10)));
  StopWatchdog watchdog(seed);

  const Clock::time_point started = Clock::now();
  Clock::duration longestStop{};
  int longestStopCycle = -1;
  int cyclesThatDrew = 0;
  std::uint64_t heapAfterWarmUp = 0;
  std::uint64_t residentAfterWarmUp = 0;
  std::uint64_t heapAtEnd = 0;
  std::uint64_t residentAtEnd = 0;

  for (int cycle = 0; cycle < cycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle) + where);
    const long linesBefore = d.status.timeLines.load();

    ASSERT_TRUE(d.window.dispatchCommand(kStartSimulation));
    ASSERT_EQ(d.boxes, 0) << d.firstBox;
    // The worker cannot end before the event loop has served its first call.
    ASSERT_TRUE(d.window.workerRunning());
    const int runMs = uniform(0, kMaxRunMs);
    // Now and then, at some moment of the run, the window is resized (the paint then shows
    // the worker's last images without reading its grids) or a dialog is opened and
    // cancelled (its modal loop serves the worker's calls meanwhile).
    const int during = uniform(0, 3);
    const Clock::time_point runUntil = Clock::now() + milliseconds(runMs);
    if (during >= 2) {
      serveEventsFor(milliseconds(uniform(0, runMs)));
      if (during == 2) {
        d.resizeTo(uniform(640, 1400), uniform(420, 900));
      } else {
        const int dialog =
            kDialogCommands[uniform(0, static_cast<int>(kDialogCommands.size()) - 1)];
        d.openAndCancel(dialog);
        ASSERT_FALSE(d.dialogTitle.isEmpty()) << "command " << dialog << " showed no dialog";
      }
    }
    serveEventsFor(std::chrono::duration_cast<milliseconds>(runUntil - Clock::now()));

    watchdog.arm(cycle);
    const Clock::time_point stopAt = Clock::now();
    ASSERT_TRUE(d.window.dispatchCommand(kStop));
    const Clock::duration stopTook = Clock::now() - stopAt;
    watchdog.disarm();
    if (stopTook > longestStop) {
      longestStop = stopTook;
      longestStopCycle = cycle;
    }
    const auto stopMs = std::chrono::duration_cast<milliseconds>(stopTook).count();
    EXPECT_LE(stopTook, kStopDeadline)
        << "the Stop of cycle " << cycle << where << " took " << stopMs << " ms";
    const int starts = cycle + 1;
    ASSERT_TRUE(serveEventsUntil([&] { return d.idle(starts); }, kStopDeadline))
        << "the window is not idle 2 s after the Stop of cycle " << cycle << where
        << ": worker running " << d.window.workerRunning() << ", ends reported " << d.workerEnds
        << " of " << starts << ", running " << d.window.runState().running << ", sweep "
        << d.window.runState().sweepMode << ", grids kept " << d.window.grids().allocated();
    ASSERT_EQ(d.boxes, 0) << d.firstBox;
    cyclesThatDrew += d.status.timeLines.load() > linesBefore;

    // Between runs: a new window size, then a settings dialog opened and cancelled. The
    // warm-up opens each dialog in turn, so that whatever Qt builds at a first use is built
    // before the heap is measured.
    d.resizeTo(uniform(640, 1400), uniform(420, 900));
    const int dialog =
        cycle < kWarmUpCycles
            ? kDialogCommands[cycle % kDialogCommands.size()]
            : kDialogCommands[uniform(0, static_cast<int>(kDialogCommands.size()) - 1)];
    d.openAndCancel(dialog);
    ASSERT_FALSE(d.dialogTitle.isEmpty()) << "command " << dialog << " showed no dialog";
    ASSERT_EQ(d.dialogParent, &d.window) << "command " << dialog;
    ASSERT_EQ(d.boxes, 0) << d.firstBox;

    // The heap is compared at the same window size, as the area and the window's backing
    // store are as large as the window.
    const bool warmUpDone = cycle == kWarmUpCycles - 1;
    const bool last = cycle == cycles - 1;
    if (warmUpDone || last) {
      d.resizeTo(kWindowWidth, kWindowHeight);
      ASSERT_TRUE(serveEventsUntil(
          [&] {
            return d.window.clientArea().width() == d.window.clientAreaWidget().width() &&
                   d.window.clientArea().height() == d.window.clientAreaWidget().height();
          },
          std::chrono::seconds(10)));
      serveEventsFor(milliseconds(20));
      (warmUpDone ? heapAfterWarmUp : heapAtEnd) = heapInUse();
      (warmUpDone ? residentAfterWarmUp : residentAtEnd) = residentBytes();
    }
  }

  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::printf(
      "[ stress   ] seed %llu: %d cycles in %.1f s; longest Stop %.1f ms (cycle %d); %d cycles "
      "drew status lines\n",
      static_cast<unsigned long long>(seed), cycles, seconds,
      std::chrono::duration<double, std::milli>(longestStop).count(), longestStopCycle,
      cyclesThatDrew);
  // The runs must have got going: a Start that does nothing would pass every check above.
  EXPECT_GT(cyclesThatDrew, 0) << where;

  if (cycles <= kWarmUpCycles) {
    GTEST_SKIP() << "the heap is compared only past the " << kWarmUpCycles << " warm-up cycles";
  }
  std::printf(
      "[ stress   ] heap in use after %d warm-up cycles %.2f MiB, at the end %.2f MiB (%+.2f "
      "%%); resident %.1f MiB, then %.1f MiB\n",
      kWarmUpCycles, heapAfterWarmUp / 1048576.0, heapAtEnd / 1048576.0,
      100.0 * (static_cast<double>(heapAtEnd) - static_cast<double>(heapAfterWarmUp)) /
          static_cast<double>(heapAfterWarmUp),
      residentAfterWarmUp / 1048576.0, residentAtEnd / 1048576.0);
  std::fflush(stdout);
  EXPECT_LE(static_cast<double>(heapAtEnd),
            static_cast<double>(heapAfterWarmUp) * (1.0 + kMaxHeapGrowth))
      << "the heap grew from " << heapAfterWarmUp << " to " << heapAtEnd << " bytes" << where;
}

}  // namespace
}  // namespace zozava::app
