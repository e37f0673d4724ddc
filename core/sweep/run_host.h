// The run's calls toward the window, in one narrow interface: the desktop program
// implements it over its main window, the batch runner and the tests with recorders.
// Every call is made from the thread that runs the sweep and is synchronous.
#pragma once

#include <string_view>

#include "support/refusal.h"
#include "sweep/run_observer.h"

namespace zozava {

class RunHost {
 public:
  virtual ~RunHost() = default;

  // Take the window's drawing context for the status text (text background grey 150).
  virtual void acquireDrawingContext() {}
  virtual void releaseDrawingContext() {}
  // Invalidate the whole window with erasing and paint it at once.
  virtual void eraseAndUpdate() {}
  // The repaint message: returns only once the window has painted the images.
  virtual void sendRepaint() {}
  // Text at a top-left position, black on the opaque window grey, through the drawing context.
  virtual void drawStatusText(int /*x*/, int /*y*/, std::string_view /*text*/) {}
  // A message box with one OK button; returns when it has been closed. ownedByMainWindow is
  // false for the boxes the system shows without an owner window.
  virtual void showMessage(const Refusal& /*message*/, bool /*ownedByMainWindow*/) {}

  // What this host shows of a run while it runs: the observer that draws the field, the
  // status lines and the chart (see run_observer.h). A host that shows nothing answers
  // nullptr and the run skips that work; the results are the same either way.
  virtual RunObserver* observer() { return nullptr; }
};

}  // namespace zozava
