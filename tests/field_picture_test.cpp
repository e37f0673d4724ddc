// The incremental field picture against the full redraw: the grey levels of every kind of
// float, and the picture of a live run compared with renderFieldImage and the markers after
// every step.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "display/field_view.h"
#include "engine/simulation_run.h"
#include "geometry/enclosure_bitmap.h"
#include "recording_host.h"
#include "test_drawings.h"

namespace zozava {
namespace {

TEST(FieldPictureTest, GreysOfManyValuesMatchFieldGrey) {
  std::vector<float> values = {0.0f,
                               -0.0f,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(),
                               -std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::denorm_min(),
                               -std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::lowest()};
  // Every grey boundary (20 p + 127 an integer, p = (n - 127) / 20) and the floats around it.
  for (int n = -2; n <= 258; ++n) {
    const float edge = static_cast<float>((n - 127) / 20.0);
    float below = edge, above = edge;
    for (int u = 0; u < 40; ++u) {
      values.push_back(below);
      values.push_back(above);
      below = std::nextafter(below, -INFINITY);
      above = std::nextafter(above, INFINITY);
    }
  }
  // A sample of all bit patterns.
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 65521) {
    values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  }
  std::vector<std::uint8_t> greys(values.size());
  fieldGreys(values.data(), static_cast<int>(values.size()), greys.data());
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(greys[i], fieldGrey(values[i]))
        << values[i] << " (bits " << std::bit_cast<std::uint32_t>(values[i]) << ")";
  }
}

TEST(FieldPictureTest, LiveRunShowsWhatAFullRedrawShows) {
  ModelSettings settings = startupSettings();
  RunState state;
  SimulationGrids grids;
  ImportedImage image;
  ResponseTable table;
  testing::RecordingHost host;
  SimulationContext ctx{settings, state, grids, image, table, host};
  const auto bmp = testing::makeBoxBmp(14, 16, 9, 5);
  ASSERT_EQ(readEnclosureBitmapBytes(bmp, settings, image).status, BitmapReadStatus::kImported);
  settings.imageAxialOffset = 0;
  settings.radialCells = 116;
  settings.axialCells = 157;  // the markers reach the top edge: clipped blocks
  settings.driverRadiusCells = 4;
  settings.sineFrequency = 400.0f;
  host.drawsField = true;

  Image24 reference;
  int mismatches = 0;
  host.onRepaint = [&] {
    if (host.repaints == 1) return;  // the start's repaint, before any step
    reference = grids.fieldImage;
    renderFieldImage(reference, *grids.levels.next, grids.materialMap);
    drawMicrophoneMarkers(reference, settings.imageWidth, settings.imageHeight,
                          settings.imageAxialOffset);
    if (reference.bytes != grids.fieldImage.bytes) ++mismatches;
    if (host.repaints == 1 + 400) state.stopRequested = 1;
  };
  ASSERT_TRUE(beginRun(state, grids, settings, false));
  runSimulation(ctx);
  EXPECT_EQ(host.repaints, 1 + 400);
  EXPECT_EQ(mismatches, 0);
}

TEST(FieldPictureTest, StatusTimeLineIsTheFormattedTime) {
  // Drawn at every step from a buffer of its own; it must read as formatTimeLine.
  for (float t : {0.0f, 0.0000161f, 0.0123456f, 1.5f, -0.25f, 123456.0f, 3e30f, INFINITY, NAN}) {
    testing::RecordingHost host;
    drawStatusLines(host, 20, 300, t, false);
    ASSERT_FALSE(host.texts.empty());
    EXPECT_EQ(host.texts[0].text, formatTimeLine(t)) << t;
  }
}

}  // namespace
}  // namespace zozava
