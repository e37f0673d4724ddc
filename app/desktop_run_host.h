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
      : window_(window), calls_(calls), area_(area), pictures_(*this, true) {
    observers_.assign({&pictures_});
  }

  void acquireDrawingContext() override {}
  // The run is over: whatever it drew last is presented soon, without waiting.
  void releaseDrawingContext() override { calls_.requestPresent(); }
  void eraseAndUpdate() override;
  void sendRepaint() override;
  void drawStatusText(int x, int y, std::string_view text) override;
  void showMessage(const Refusal& message, bool ownedByMainWindow) override;
  // What shows the next run, set before its worker starts: the window's own pictures (the
  // live field at every step) unless a fast sweep puts its pictures in their place, and any
  // other observer beside them. None: the run draws nothing.
  RunObserver* observer() override;
  void setObservers(std::vector<RunObserver*> observers) {
    observers_.assign(std::move(observers));
  }
  RunObserver& windowPictures() { return pictures_; }

 private:
  RunWindow& window_;
  platform::WorkerCalls& calls_;
  platform::ClientArea& area_;
  WindowPictures pictures_;
  ObserverList observers_;
};

}  // namespace zozava::app
