// A RunHost that records every call the worker makes toward the window, with optional hooks
// (to press Stop at a given moment, for example). It attaches a window's pictures: the live
// field and status lines at every step when drawsField, otherwise only what follows each
// frequency (the frequency line, the chart and its repaint).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "display/run_pictures.h"
#include "sweep/run_host.h"

namespace zozava::testing {

struct RecordedText {
  int x, y;
  std::string text;
};

class RecordingHost : public RunHost {
 public:
  bool drawsField = false;
  int repaints = 0;
  int erases = 0;
  int contextsHeld = 0;
  std::vector<RecordedText> texts;
  std::vector<Refusal> messages;
  std::function<void()> onRepaint;  // called inside every repaint message

  void acquireDrawingContext() override { ++contextsHeld; }
  void releaseDrawingContext() override { --contextsHeld; }
  void eraseAndUpdate() override { ++erases; }
  void sendRepaint() override {
    ++repaints;
    if (onRepaint) onRepaint();
  }
  void drawStatusText(int x, int y, std::string_view text) override {
    texts.push_back({x, y, std::string(text)});
  }
  void showMessage(const Refusal& m, bool) override { messages.push_back(m); }
  RunObserver* observer() override { return drawsField ? &live_ : &afterFrequencies_; }

 private:
  WindowPictures live_{*this, true};
  WindowPictures afterFrequencies_{*this, false};
};

}  // namespace zozava::testing
