// One sweep through the whole desktop path (menu command, worker thread, repaint messages
// served by the window, paintViews into the retained area) against the same sweep run
// headless: the results must agree bit for bit, and the window must show the worker's images.
#include <gtest/gtest.h>

#include <bit>

#include "app/main_window.h"
#include "content_hash.h"
#include "engine/simulation_run.h"
#include "gui_support.h"
#include "platform/recording_backend.h"
#include "recording_host.h"

namespace zozava::app {
namespace {

std::uint32_t bits(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

struct Headless {
  ModelSettings settings = startupSettings();
  RunState state;
  SimulationGrids grids;
  ImportedImage image;
  ResponseTable table;
  testing::RecordingHost host;
  SimulationContext ctx{settings, state, grids, image, table, host};

  explicit Headless(bool drawsField, void (*change)(ModelSettings&) = nullptr) {
    host.drawsField = drawsField;
    EXPECT_TRUE(testing::useSmallBox(settings, image));
    if (change) change(settings);
    EXPECT_TRUE(beginRun(state, grids, settings, true));
    runSimulation(ctx);
  }
};

void expectSameTable(const ResponseTable& a, const ResponseTable& b) {
  ASSERT_EQ(a.capacity(), b.capacity());
  for (int e = 0; e < a.capacity(); ++e) {
    SCOPED_TRACE(e);
    ASSERT_EQ(bits(a.frequency[e]), bits(b.frequency[e]));
    ASSERT_EQ(bits(a.impedance[e]), bits(b.impedance[e]));
    for (int c = 0; c < kChannelCount; ++c) ASSERT_EQ(bits(a.levelDb[c][e]), bits(b.levelDb[c][e]));
  }
}

// The window on the small box (with a change to its settings), and its sweep to the end.
struct SmallBoxWindow {
  ModelSettings settings = startupSettings();
  platform::RecordingBackend backend;
  MainWindow window{settings};

  explicit SmallBoxWindow(void (*change)(ModelSettings&) = nullptr) {
    window.show();
    EXPECT_TRUE(testing::useSmallBox(settings, window.importedImage()));
    if (change) change(settings);
  }
  void sweep() {
    window.dispatchCommand(kStartSimulation);
    testing::waitUntil([&] { return !window.workerRunning(); });
  }
};

TEST(DesktopEndToEndTest, SweepThroughTheWindowEqualsTheHeadlessRun) {
  SmallBoxWindow small;
  MainWindow& window = small.window;
  small.backend.watch(small.window.clientArea());
  small.sweep();
  ASSERT_TRUE(small.backend.messageBoxes().empty());

  const Headless plain(false);   // as the batch runner runs: no window at all
  const Headless drawing(true);  // drawing the field and the chart, into no window
  ASSERT_EQ(window.responseTable().frequency[39], plain.table.frequency[39]);
  expectSameTable(window.responseTable(), plain.table);
  expectSameTable(window.responseTable(), drawing.table);

  // The images the worker left, and the window showing them at their places.
  const SimulationGrids& g = window.grids();
  ASSERT_TRUE(g.fieldImage.allocated());
  EXPECT_EQ(g.fieldImage.bytes, drawing.grids.fieldImage.bytes);
  EXPECT_EQ(g.chartImage.bytes, drawing.grids.chartImage.bytes);
  const platform::ClientArea& area = window.clientArea();
  struct Placed {
    const Image24* image;
    int x, y;
  };
  for (const Placed& p :
       {Placed{&g.fieldImage, 40, 20}, Placed{&g.chartImage, 20 + g.fieldImageWidth + 80, 20}}) {
    for (int j = 0; j < p.image->height; ++j) {
      for (int i = 0; i < p.image->width; ++i) {
        const std::uint8_t* px = p.image->pixel(i, j);
        const int sx = p.x + i;
        const int sy = p.y + p.image->height - 1 - j;
        // The axis label's box may cover the field's top rows, as it is drawn after it.
        if (sy < 5 + area.atlas().height() &&
            sx < 20 + area.atlas().textWidth("Axis of Symmetry")) {
          continue;
        }
        ASSERT_EQ(area.pixel(sx, sy), (Rgb{px[2], px[1], px[0]})) << i << "," << j;
      }
    }
  }
}

// The images "Start Simulation" leaves in the window, as digests taken before the sweep
// machinery was restructured: the comparison above runs the same code on both sides, so a
// change to both would pass it, not this.
TEST(DesktopEndToEndTest, StartSimulationLeavesTheGoldenImages) {
  SmallBoxWindow small;
  small.sweep();
  ASSERT_TRUE(small.backend.messageBoxes().empty());
  const SimulationGrids& g = small.window.grids();
  EXPECT_EQ(testing::hashText(testing::contentHash(g.fieldImage.bytes)), "0x67112e44b7e06a54");
  EXPECT_EQ(testing::hashText(testing::contentHash(g.chartImage.bytes)), "0xa589a731ddce7096");
}

// The window runs values that break a run's numbers as it always has, pictures and all, and
// then says once where the numbers broke down.
TEST(DesktopEndToEndTest, ABrokenSweepRunsAsAlwaysAndSaysOnceWhere) {
  SmallBoxWindow small([](ModelSettings& s) { s.mms = 1e-30f; });
  small.sweep();

  const std::vector<platform::MessageBoxRecord> boxes = small.backend.messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].text.rfind("At 10 Hz the impedance is nan: the run's numbers broke down. The "
                                "setting most likely to blame: mms or cms",
                                0),
            0u)
      << boxes[0].text;
  // Every frequency ran, and the window holds what the same run leaves headless.
  Headless plain(true, [](ModelSettings& s) { s.mms = 1e-30f; });
  expectSameTable(small.window.responseTable(), plain.table);
  EXPECT_EQ(small.window.grids().chartImage.bytes, plain.grids.chartImage.bytes);
}

}  // namespace
}  // namespace zozava::app
