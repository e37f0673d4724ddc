// A small closed box on the floor in a room just big enough for the microphones, with a
// short recording window, ready to run through the core: the fixture of the run, parallel
// sweep and default-mode tests.
#pragma once

#include <gtest/gtest.h>

#include "engine/simulation_run.h"
#include "geometry/enclosure_bitmap.h"
#include "recording_host.h"
#include "test_drawings.h"

namespace zozava::testing {

struct BoxLayout {
  int width = 10, height = 12, driverRow = 6, driverCells = 4;  // the drawing
  int radialCells = 112, axialCells = 156, driverRadiusCells = 3;
  float switchOnDistance = 0.2f, switchOffDistance = 2.5f;
};

struct BoxRun {
  ModelSettings settings = startupSettings();
  RunState state;
  SimulationGrids grids;
  ImportedImage image;
  ResponseTable table;
  RecordingHost host;
  SimulationContext ctx{settings, state, grids, image, table, host};

  explicit BoxRun(const BoxLayout& box = {}) {
    const auto bmp = makeBoxBmp(box.width, box.height, box.driverRow, box.driverCells);
    EXPECT_EQ(readEnclosureBitmapBytes(bmp, settings, image).status, BitmapReadStatus::kImported);
    settings.imageAxialOffset = 0;
    settings.speakerOnFloor = 1;
    settings.radialCells = box.radialCells;
    settings.axialCells = box.axialCells;
    settings.driverRadiusCells = box.driverRadiusCells;
    settings.switchOnDistance = box.switchOnDistance;
    settings.switchOffDistance = box.switchOffDistance;
    deriveRecordingTimes(settings);
  }
  // What the start command does before the worker exists.
  void start(int sweep) { ASSERT_TRUE(beginRun(state, grids, settings, sweep == 1)); }
};

}  // namespace zozava::testing
