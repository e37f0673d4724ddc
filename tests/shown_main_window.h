// The main window shown offscreen on its own settings, its paints recorded: the start of the
// Analysis menu's and the results window's tests.
#pragma once

#include "app/main_window.h"
#include "gui_support.h"
#include "platform/recording_backend.h"
#include "settings/model_settings.h"

namespace zozava::testing {

struct ShownMainWindow {
  ModelSettings settings = startupSettings();
  platform::RecordingBackend backend;
  app::MainWindow window{settings};

  ShownMainWindow() {
    backend.watch(window.clientArea());
    window.show();
    waitUntil([&] { return window.clientArea().width() > 0; });
  }
};

}  // namespace zozava::testing
