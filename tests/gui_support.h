// Helpers of the GUI tests: waiting on the event loop, and a small drawing in a room just big
// enough for the microphones, with a short recording window, so that a sweep is quick.
#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <functional>

#include "geometry/enclosure_bitmap.h"
#include "geometry/imported_image.h"
#include "settings/model_settings.h"
#include "test_drawings.h"

namespace zozava::testing {

// Runs the event loop until `done` holds (the ctest timeout catches a hang). The timer only
// makes sure the loop wakes up to look again.
inline void waitUntil(const std::function<bool()>& done) {
  QTimer tick;
  tick.start(5);
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

// A 12 x 16 closed box on the floor, 116 x 156 cells (the side microphones reach up to 150),
// recording window 0.2 .. 0.5 m.
inline constexpr int kSmallRadialCells = 116;
inline constexpr int kSmallAxialCells = 156;
inline bool useSmallBox(ModelSettings& settings, ImportedImage& image) {
  const auto bmp = makeBoxBmp(12, 16, 8, 5);
  if (readEnclosureBitmapBytes(bmp, settings, image).status != BitmapReadStatus::kImported) {
    return false;
  }
  settings.imageAxialOffset = 0;
  settings.speakerOnFloor = 1;
  settings.radialCells = kSmallRadialCells;
  settings.axialCells = kSmallAxialCells;
  settings.driverRadiusCells = 4;
  settings.switchOnDistance = 0.2f;
  settings.switchOffDistance = 0.5f;
  deriveRecordingTimes(settings);
  return true;
}

}  // namespace zozava::testing
