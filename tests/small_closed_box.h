// The accuracy tests' small case: the validation's closed box drawn at 2 cm cells (or
// coarser), on the floor or floating, in the room layOutRoom gives it. Used by the accuracy,
// frequency-solver, voice-coil and far-field tests.
#pragma once

#include <gtest/gtest.h>

#include "geometry/enclosure_bitmap.h"
#include "settings/model_settings.h"
#include "validation/validation.h"

namespace zozava::testing {

struct SmallClosedBox {
  ModelSettings settings = startupSettings();
  ImportedImage image;
  explicit SmallClosedBox(bool onFloor = true, double cellSize = 0.02) {
    const auto bmp = closedBoxBitmap(ClosedBoxMeasures{}, cellSize);
    EXPECT_EQ(readEnclosureBitmapBytes(bmp, settings, image).status, BitmapReadStatus::kImported);
    layOutRoom(settings, onFloor);
    settings.cellSize = static_cast<float>(cellSize);
    deriveRecordingTimes(settings);
  }
};

}  // namespace zozava::testing
