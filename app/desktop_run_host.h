// The simulation worker's host over the main window: every call the worker makes toward the
// window is carried to the window's thread and waited for, except the status text, which the
// worker draws straight into the retained client area.
#pragma once

#include "display/run_pictures.h"
#include "platform/client_area.h"
#include "platform/worker_calls.h"
#include "sweep/run_host.h"

class QWidget;

namespace zozava::app {

// What the host asks of the window; always called on the window's thread.
class RunWindow {
 public:
  virtual ~RunWindow() = default;
  // Erase the whole client area, paint the views into it and present it.
  virtual void eraseAndPaint() = 0;
  // The repaint message: paint the views without erasing and present them.
  virtual void repaintViews() = 0;
  // Present what the worker drew since the last present.
  virtual void presentDrawn() = 0;
  virtual QWidget* messageOwner() = 0;
};

class DesktopRunHost final : public RunHost {
 public:
  DesktopRunHost(RunWindow& window, platform::WorkerCalls& calls, platform::ClientArea& area)
      : window_(window), calls_(calls), area_(area), pictures_(*this, true) {}

  void acquireDrawingContext() override {}
  // The run is over: whatever it drew last is presented soon, without waiting.
  void releaseDrawingContext() override { calls_.requestPresent(); }
  void eraseAndUpdate() override;
  void sendRepaint() override;
  void drawStatusText(int x, int y, std::string_view text) override;
  void showMessage(const Refusal& message, bool ownedByMainWindow) override;
  // The window shows the live field: its pictures are drawn at every step, unless a fast
  // sweep has put its own pictures in their place (set before the worker starts).
  RunObserver* observer() override { return replaced_ ? replaced_ : &pictures_; }
  void replaceObserver(RunObserver* pictures) { replaced_ = pictures; }

 private:
  RunWindow& window_;
  platform::WorkerCalls& calls_;
  platform::ClientArea& area_;
  WindowPictures pictures_;
  RunObserver* replaced_ = nullptr;
};

}  // namespace zozava::app
