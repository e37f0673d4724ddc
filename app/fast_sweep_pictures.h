// What the window shows of a fast sweep: the frequency line and the chart after each stored
// frequency as "Start Simulation" draws them, the live field of the frequency the first job
// solves at the display's rate, and at the end the last field and status lines. Used by the
// main window's "Fast sweep".
#pragma once

#include <atomic>
#include <chrono>

#include "app/field_zoom.h"
#include "display/run_pictures.h"
#include "platform/client_area.h"
#include "platform/worker_calls.h"
#include "sweep/run_observer.h"

namespace zozava::app {

// About the rate a display refreshes at: a field drawn more often would never be seen.
inline constexpr std::chrono::milliseconds kLiveFramePeriod{16};

// One object for both roles: the caller's observer (frequencyStored, sweepCompleted on the
// thread that runs the sweep) and the live one (the steps of the first job, on its thread).
// The two share only atomics and the client area, which has its own lock.
class FastSweepPictures final : public RunObserver {
 public:
  FastSweepPictures(RunHost& host, platform::ClientArea& area, platform::WorkerCalls& calls)
      : host_(host), area_(area), calls_(calls), stored_(host, false) {}

  // On the window's thread before the worker starts: the field's place in the client area,
  // in the area slot `slot`, its picture's size and the view's zoom.
  void begin(int slot, int fieldX, int fieldY, int width, int height, FieldZoom zoom);
  // A live frame has been copied into the area since begin(); paintViews then leaves the
  // field slot to it instead of copying the run's own picture.
  bool liveFieldShown() const { return liveShown_.load(); }

  void viewStage(const FieldStep& step) override;
  void statusStage(const StatusStep& step) override;
  void frequencyStored(const StoredFrequency& stored) override;
  // The picture and the status lines the last step of a classic sweep leaves.
  void sweepCompleted(const FieldStep& last) override;

 private:
  RunHost& host_;
  platform::ClientArea& area_;
  platform::WorkerCalls& calls_;
  WindowPictures stored_;
  int slot_ = 0;
  int fieldX_ = 0;
  int fieldY_ = 0;
  FieldZoom zoom_;
  Image24 live_;  // the first job's thread only
  std::chrono::steady_clock::time_point nextFrame_{};
  bool statusDue_ = false;
  std::atomic<bool> liveShown_{false};
  // Set by the stored frequencies, on the thread that runs the sweep.
  int viewOriginY_ = 0;
  int startFieldHeight_ = 0;
};

}  // namespace zozava::app
