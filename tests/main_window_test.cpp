// The main window and its commands on Qt's offscreen platform: the menu, the start and Stop
// of runs, the file commands, the status lines and labels as the recording backend saw them.
#include "app/main_window.h"
#include "scratch_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/simulation_run.h"
#include "gui_support.h"
#include "platform/file_chooser.h"
#include "platform/recording_backend.h"
#include "settings/driver_file.h"

namespace zozava::app {
namespace {

using platform::MessageBoxRecord;
using platform::RecordingBackend;
using testing::kSmallAxialCells;
using testing::kSmallRadialCells;
using testing::waitUntil;

struct Desktop {
  ModelSettings settings = startupSettings();
  RecordingBackend backend;  // outlives the window, which may still show boxes when it closes
  MainWindow window{settings};

  Desktop() {
    backend.watch(window.clientArea());
    window.show();
    waitUntil([&] { return window.clientArea().width() > 0; });
  }
  void useSmallBox() { ASSERT_TRUE(testing::useSmallBox(settings, window.importedImage())); }
  void waitForWorker() {
    waitUntil([&] { return !window.workerRunning(); });
  }
  // Hold the worker right after the first of its calls for which `when` holds.
  void holdWhen(std::function<bool()> when) {
    held = false;
    window.workerCalls().setAfterCallHook([this, when = std::move(when)] {
      if (!held && when()) {
        held = true;
        window.workerCalls().hold();
      }
    });
  }
  // Also returns when the worker ended before it was held, so that the test fails instead.
  void waitUntilHeld() {
    waitUntil([&] { return held || !window.workerRunning(); });
    ASSERT_TRUE(held) << "the worker ended first";
  }
  int textsStartingWith(const std::string& prefix) const {
    int n = 0;
    for (const TextItem& t : backend.texts()) n += t.text.rfind(prefix, 0) == 0;
    return n;
  }
  bool held = false;
};

// The settings as raw bytes: every field is one aligned 32-bit word.
std::vector<unsigned char> settingsBytes(const ModelSettings& s) {
  std::vector<unsigned char> bytes(sizeof s);
  std::memcpy(bytes.data(), static_cast<const void*>(&s), sizeof s);
  return bytes;
}

std::string tempPath(const std::string& name) {
  return testing::scratchPath(name).string();
}

TEST(MainWindowTest, StartUpStateAndMenu) {
  Desktop d;
  EXPECT_EQ(d.window.windowTitle(), QString(" ZOZAVA"));
  EXPECT_EQ(d.window.size(), QSize(1000, 600));

  const QList<QAction*> bar = d.window.menuBar()->actions();
  ASSERT_EQ(bar.size(), 5);
  EXPECT_EQ(bar[0]->text(), QString("Action"));
  EXPECT_EQ(bar[1]->text(), QString("Advanced "));
  EXPECT_EQ(bar[2]->text(), QString("&Analysis"));  // the one popup added to the classic bar
  EXPECT_EQ(bar[3]->text(), QString("About"));
  EXPECT_EQ(bar[4]->text(), QString("Home"));
  EXPECT_TRUE(bar[0]->isEnabled());
  EXPECT_FALSE(bar[1]->isEnabled());  // the grayed popup
  EXPECT_EQ(bar[3]->data().toInt(), 40017);
  EXPECT_EQ(bar[4]->data().toInt(), 40031);
  ASSERT_NE(bar[0]->menu(), nullptr);
  ASSERT_NE(bar[1]->menu(), nullptr);

  struct Item {
    int command;
    const char* text;
  };
  const std::vector<Item> action = {{40077, "Set manually driver TS data"},
                                    {40015, "Import driver TS data from file"},
                                    {40058, "Save driver TS data to file"},
                                    {40076, "Import speaker shape from file"},
                                    {40043, "Start Simulation"},
                                    {40005, "S&top"},
                                    {40006, "&Exit"}};
  const std::vector<Item> advanced = {{40052, "Driver TS parameters"},
                                      {40056, "Input Signal parameters"},
                                      {40057, "Temporal Analysis Duration "},
                                      {40041, "Reflection on Walls"},
                                      {40036, "Grid size"}};
  for (const auto& [menu, items] :
       {std::pair{bar[0]->menu(), action}, std::pair{bar[1]->menu(), advanced}}) {
    const QList<QAction*> got = menu->actions();
    ASSERT_EQ(got.size(), static_cast<qsizetype>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(items[i].text);
      EXPECT_EQ(got[i]->text(), QString(items[i].text));
      EXPECT_EQ(got[i]->data().toInt(), items[i].command);
      EXPECT_TRUE(got[i]->isEnabled());
      EXPECT_FALSE(got[i]->isSeparator());
      EXPECT_FALSE(got[i]->isCheckable());
      EXPECT_TRUE(got[i]->shortcut().isEmpty());
    }
  }

  const RunState& s = d.window.runState();
  EXPECT_EQ(s.sweepMode, 0);
  EXPECT_EQ(s.running, 0);
  EXPECT_EQ(s.stopRequested, 0);
  EXPECT_EQ(s.chartLabelsVisible, 0);
  EXPECT_FALSE(d.window.grids().allocated());
  EXPECT_EQ(d.window.grids().fieldImageWidth, 100);
  EXPECT_EQ(d.window.grids().fieldImageHeight, 79);
  const QImage shown = d.window.clientArea().snapshot();
  ASSERT_FALSE(shown.isNull());
  for (int y = 0; y < shown.height(); y += 7) {
    for (int x = 0; x < shown.width(); x += 7) ASSERT_EQ(shown.pixel(x, y), qRgb(150, 150, 150));
  }
  EXPECT_TRUE(d.backend.texts().empty());
  EXPECT_TRUE(d.backend.messageBoxes().empty());
}

// 40041, 40052 and numbers that are no command change nothing, also during a run.
TEST(MainWindowTest, InertAndUnknownCommandsDoNothing) {
  Desktop d;
  const int commands[] = {40041, 40052, 0, 1, 40000, 40003, 40099, 65535, -40043};
  for (bool duringRun : {false, true}) {
    if (duringRun) {
      d.useSmallBox();
      d.window.dispatchCommand(40004);  // the worker waits for its first call to be served
    }
    const auto before = settingsBytes(d.settings);
    const int sweep = d.window.runState().sweepMode;
    const int running = d.window.runState().running;
    d.backend.clear();
    for (int command : commands) {
      SCOPED_TRACE(command);
      EXPECT_FALSE(d.window.dispatchCommand(command));
    }
    EXPECT_EQ(settingsBytes(d.settings), before);
    EXPECT_EQ(d.window.runState().sweepMode, sweep);
    EXPECT_EQ(d.window.runState().running, running);
    EXPECT_EQ(d.window.runState().stopRequested, 0);
    EXPECT_EQ(d.window.workerRunning(), duringRun);
    EXPECT_TRUE(d.backend.events().empty());
  }
  d.window.dispatchCommand(40005);
}

TEST(MainWindowTest, StartingTwiceShowsCalculationIsInProgress) {
  Desktop d;
  d.useSmallBox();
  ASSERT_TRUE(d.window.dispatchCommand(40043));
  // The worker cannot get past its first call (the erase) before the event loop runs again.
  ASSERT_TRUE(d.window.dispatchCommand(40043));
  EXPECT_EQ(d.backend.messageBoxes(),
            (std::vector<MessageBoxRecord>{{"Calculation is in progress", "", true}}));
  EXPECT_EQ(d.window.runState().sweepMode, 1);
  EXPECT_EQ(d.window.runState().running, 1);
  // The running sweep goes on undisturbed.
  d.waitForWorker();
  EXPECT_EQ(d.backend.messageBoxes().size(), 1u);
  EXPECT_EQ(d.textsStartingWith("f= "), 40);
  EXPECT_EQ(d.window.responseTable().frequency[39], sweepFrequencies(1.12246203f)[39]);
  EXPECT_EQ(d.window.runState().sweepMode, 0);
  EXPECT_EQ(d.window.runState().running, 0);
  EXPECT_TRUE(d.window.grids().allocated());  // a finished run keeps its images

  // Once it has ended, a start is accepted and begins from plain grey images.
  ASSERT_TRUE(d.window.dispatchCommand(40004));
  EXPECT_EQ(d.backend.messageBoxes().size(), 1u);
  // Safe to look: the new worker has not got past its first call.
  const SimulationGrids& g = d.window.grids();
  for (const Image24* image : {&g.fieldImage, &g.chartImage}) {
    ASSERT_TRUE(image->allocated());
    EXPECT_EQ(std::count(image->bytes.begin(), image->bytes.end(), 127),
              static_cast<long>(image->bytes.size()));
  }
  d.window.dispatchCommand(40005);
}

TEST(MainWindowTest, StopDuringSweepKeepsFinishedFrequencies) {
  Desktop d;
  d.useSmallBox();
  // Hold the worker after the chart repaint of the second frequency, then Stop.
  d.holdWhen([&] { return d.textsStartingWith("f= ") == 2; });
  d.window.dispatchCommand(40043);
  ASSERT_NO_FATAL_FAILURE(d.waitUntilHeld());
  d.window.dispatchCommand(40005);
  EXPECT_FALSE(d.window.workerRunning());
  EXPECT_EQ(d.window.runState().running, 0);
  EXPECT_EQ(d.window.runState().sweepMode, 0);
  EXPECT_EQ(d.window.runState().stopRequested, 1);
  EXPECT_FALSE(d.window.grids().allocated());
  const ResponseTable& t = d.window.responseTable();
  EXPECT_EQ(t.frequency[0], 10.0f);
  EXPECT_EQ(t.frequency[1], sweepFrequencies(1.12246203f)[1]);
  EXPECT_EQ(t.frequency[2], 0.0f);  // the frequency in progress is not added
  EXPECT_EQ(d.textsStartingWith("f= "), 2);

  // Stop does not repaint: the chart stays shown (its 20 Hz line, column 60, is black) ...
  const int chartX = 20 + kSmallRadialCells + 80;
  const int rowY = 20 + 399 - 5;  // chart row 5 lies on no level line
  EXPECT_EQ(d.window.clientArea().pixel(chartX + 60, rowY), kBlack);
  EXPECT_EQ(d.window.clientArea().pixel(chartX + 61, rowY), (Rgb{127, 127, 127}));
  // ... until an erase: the images are gone then, the labels stay.
  d.window.clientAreaWidget().resize(990, 560);
  EXPECT_EQ(d.window.clientArea().pixel(chartX + 60, rowY), kWindowGrey);
  EXPECT_EQ(d.window.clientArea().pixel(20 + 20 + 5, 20 + 5), kWindowGrey);
  EXPECT_EQ(d.backend.texts().back().text, "1000");

  // Stop again, and Stop with nothing ever started, change nothing and show nothing.
  d.window.dispatchCommand(40005);
  Desktop fresh;
  fresh.window.dispatchCommand(40005);
  EXPECT_TRUE(fresh.backend.messageBoxes().empty());
  EXPECT_EQ(fresh.window.runState().stopRequested, 1);
}

// Both driver file commands do nothing during either kind of run and work again after Stop,
// with the choosers' shared state (the save always starting from two blanks).
TEST(MainWindowTest, DriverFileCommandsAreIgnoredDuringARun) {
  for (int runCommand : {40043, 40004}) {
    SCOPED_TRACE(runCommand);
    Desktop d;
    d.useSmallBox();
    const std::string path = tempPath("driver_" + std::to_string(runCommand));
    std::filesystem::remove(path);
    d.window.dispatchCommand(runCommand);
    d.backend.answerChoosers({path, path});
    const auto before = settingsBytes(d.settings);
    EXPECT_TRUE(d.window.dispatchCommand(40058));
    EXPECT_TRUE(d.window.dispatchCommand(40015));
    EXPECT_TRUE(d.backend.choosers().empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(settingsBytes(d.settings), before);
    d.window.dispatchCommand(40005);

    d.window.dispatchCommand(40058);  // answered with `path`
    ASSERT_EQ(std::filesystem::file_size(path), 28u);
    d.settings.mms = 0.123f;
    d.settings.bl = 3.5f;
    d.window.dispatchCommand(40015);  // answered with `path`
    EXPECT_EQ(d.settings.mms, 0.05f);
    EXPECT_EQ(d.settings.bl, 17.0f);
    d.window.dispatchCommand(40058);  // cancelled
    d.window.dispatchCommand(40015);  // cancelled
    const auto choosers = d.backend.choosers();
    ASSERT_EQ(choosers.size(), 4u);
    EXPECT_EQ(choosers[0].request.kind, platform::ChooserKind::kSave);
    EXPECT_EQ(choosers[0].request.filterLabel, "driver data (*.*)");
    EXPECT_TRUE(choosers[0].request.ownedByWindow);
    EXPECT_EQ(choosers[0].stateAtStart.file, "  ");
    EXPECT_EQ(choosers[1].request.kind, platform::ChooserKind::kOpen);
    EXPECT_EQ(choosers[1].stateAtStart.file, path);
    EXPECT_EQ(choosers[2].stateAtStart.file, "  ");
    EXPECT_EQ(choosers[3].stateAtStart.file, "  ");  // a cancelled save leaves two blanks
    EXPECT_EQ(d.window.driverFileChooser().fileTitle,
              std::filesystem::path(path).filename().string());
    std::filesystem::remove(path);
  }
}

// "Import driver TS data from file" takes only a 28-byte file: anything else gets one box
// naming the path and why, and leaves every setting as it was; a file that is not there
// stays as silent as before. A FIFO must not hang the window.
TEST(MainWindowTest, DriverFileImportRefusesWhatIsNotADriverFile) {
  const std::string folder = tempPath("hostile-driver-files");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string fifo = folder + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(folder + "/empty").flush();
  std::ofstream(folder + "/driver.txt") << "mms=0.05\n";
  std::ofstream(folder + "/qs.txt") << "sd = 320\nre = 6\nfs = 40\nqts = 0.25\nqms = 5\n"
                                       "qes = 0.4\nvas = 100\n";
  struct Case {
    std::string path;
    std::string text;  // empty: no box
  };
  const std::vector<Case> cases = {
      {folder, folder + ": is a folder, not a file"},
      {fifo, fifo + ": is not a regular file (a device, a FIFO or a socket)"},
      {folder + "/empty", folder + "/empty: is 0 bytes; a driver file is exactly 28 bytes (seven "
                                   "4-byte numbers) or text lines NAME = VALUE"},
      {folder + "/driver.txt",
       folder + "/driver.txt: line 1: the file ends without sd, re, cms, rms, bl: a driver needs "
                "sd, re and either mms, cms, rms, bl or fs, vas and two of qts, qms, qes"},
      {folder + "/qs.txt",
       folder + "/qs.txt: line 4: qts = 0.25 and qms = 5, qes = 0.4 disagree by 33 %: 1/qts = "
                "1/qms + 1/qes gives qts = 0.3704"},
      {folder + "/none", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Desktop d;
    d.settings.mms = 0.123f;
    const auto before = settingsBytes(d.settings);
    d.backend.answerChoosers({c.path});
    EXPECT_TRUE(d.window.dispatchCommand(40015));
    EXPECT_EQ(settingsBytes(d.settings), before);
    const auto boxes = d.backend.messageBoxes();
    if (c.text.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.text);
      EXPECT_EQ(boxes[0].caption, "Error");
    }
  }
  std::filesystem::remove_all(folder);
}

// A text driver file with a coil is taken as it is (the built-in sweep says so when it runs),
// and one whose values no real driver has is taken with a box that says which and the likely
// slip, line by line.
TEST(MainWindowTest, DriverFileImportTakesACoilAndWarnsOfAUnitSlip) {
  const std::string folder = tempPath("driver-file-warnings");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/coil.txt") << "sd = 320\nre = 6\nfs = 40\nqms = 5\nqes = 0.4\n"
                                         "vas = 100\nle = 0.9\n";
  std::ofstream(folder + "/slip.txt") << "sd = 0.032\nre = 6\nfs = 40\nqms = 5\nqes = 0.4\n"
                                         "vas = 100\nle = 900\n";
  Desktop coil;
  coil.backend.answerChoosers({folder + "/coil.txt"});
  EXPECT_TRUE(coil.window.dispatchCommand(40015));
  EXPECT_TRUE(coil.backend.messageBoxes().empty());
  EXPECT_EQ(coil.settings.le, static_cast<float>(0.9e-3));

  Desktop slip;
  slip.backend.answerChoosers({folder + "/slip.txt"});
  EXPECT_TRUE(slip.window.dispatchCommand(40015));
  EXPECT_EQ(slip.settings.sd, static_cast<float>(0.032e-4));
  const auto boxes = slip.backend.messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Warning");
  EXPECT_EQ(boxes[0].text,
            folder +
                "/slip.txt: line 1: sd = 0.032 cm^2: did you mean m^2? (real drivers have 1 "
                "to 10000 cm^2)\n" +
                folder +
                "/slip.txt: line 7: le = 900 mH: did you mean uH? (real drivers have "
                "0.01 to 50 mH)");
  std::filesystem::remove_all(folder);
}

// A text driver file of a resistive coil imports as the binary one does: the fields it gives,
// silently, the rest kept.
TEST(MainWindowTest, DriverFileImportReadsATextDriver) {
  const std::string path = tempPath("text-driver");
  std::ofstream(path)
      << "# a woofer\nsd = 320\nre = 6\nmms = 23.6\ncms = 0.67\nrms = 1.2\nbl = 9.4\n";
  Desktop d;
  d.settings.sourceResistance = 0.5f;
  d.backend.answerChoosers({path});
  EXPECT_TRUE(d.window.dispatchCommand(40015));
  EXPECT_TRUE(d.backend.messageBoxes().empty());
  EXPECT_EQ(d.settings.mms, static_cast<float>(23.6 * 0.001));
  EXPECT_EQ(d.settings.cms, static_cast<float>(0.67 * 0.001));
  EXPECT_EQ(d.settings.bl, 9.4f);
  EXPECT_EQ(d.settings.sourceResistance, 0.5f);
  std::filesystem::remove(path);
}

// The status lines at x = 50, y = 20 + H0 + d, black on the window grey, and the labels of
// the field and the chart at their places, colours and order, as the sweep drew them.
TEST(MainWindowTest, StatusLinesAndLabelsOfASweep) {
  Desktop d;
  d.useSmallBox();
  d.window.dispatchCommand(40043);
  d.waitForWorker();
  ASSERT_TRUE(d.backend.messageBoxes().empty());

  const int y0 = 20 + kSmallAxialCells;
  struct Line {
    const char* prefix;
    int y;
    int count;
  };
  std::vector<Line> lines = {{"Time=", y0 + 90, 0},
                             {"f= ", y0 + 110, 0},
                             {"White : RMS of 5 side mics", y0 + 150, 0},
                             {"Blue: Impedance ", y0 + 170, 0}};
  std::vector<TextItem> labels;
  for (const TextItem& t : d.backend.texts()) {
    if (t.x != 50) {
      labels.push_back(t);
      continue;
    }
    SCOPED_TRACE(t.text);
    EXPECT_EQ(t.foreground, kBlack);
    EXPECT_EQ(t.background, kWindowGrey);
    auto line = std::find_if(lines.begin(), lines.end(),
                             [&](const Line& l) { return t.text.rfind(l.prefix, 0) == 0; });
    ASSERT_NE(line, lines.end());  // "Done" never appears in a sweep
    EXPECT_EQ(t.y, line->y);
    ++line->count;
  }
  EXPECT_EQ(lines[1].count, 40);
  EXPECT_GT(lines[0].count, 40 * 30);
  EXPECT_EQ(lines[2].count, lines[0].count);
  EXPECT_EQ(lines[3].count, lines[0].count);

  // Every paint after the sweep started draws the same thirteen labels in this order.
  const int w = kSmallRadialCells;
  const int h = kSmallAxialCells;
  const int x0 = 20 + w;
  const Rgb blue{0, 0, 255};
  const Rgb red{255, 0, 0};
  const std::vector<TextItem> expected = {
      {20 + w - 10, 20 + h + 15, "Radius", kWhite, kWindowGrey},
      {37, 20 + h + 15, "0", kWhite, kWindowGrey},
      {20, 5, "Axis of Symmetry", kWhite, kWindowGrey},
      {x0 + 80 + 400, 20 + 200 - 10, "Ohm", blue, kWindowGrey},
      {x0 + 50, 20 + 200 - 10, "dB", red, kWindowGrey},
      {x0 + 50, 10, " 130", kBlack, kWindowGrey},
      {x0 + 50, 20 + 400 - 10, "  70", kBlack, kWindowGrey},
      {x0 + 90 + 400, 10, "60.00", kBlack, kWindowGrey},
      {x0 + 90 + 400, 20 + 400 - 10, "0.00", kBlack, kWindowGrey},
      {x0 + 75, 20 + 400 + 10, "10", kBlack, kWindowGrey},
      {x0 + 75 + 200, 20 + 400 + 10, "100", kBlack, kWindowGrey},
      {x0 + 75 + 200, 20 + 400 + 30, "Hz", kBlack, kWindowGrey},
      {x0 + 75 + 400, 20 + 400 + 10, "1000", kBlack, kWindowGrey},
  };
  ASSERT_GE(labels.size(), expected.size());
  EXPECT_EQ(labels.size() % expected.size(), 0u);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    ASSERT_EQ(labels[i], expected[i % expected.size()]) << i;
  }
}

// A single-frequency run writes "Done" once past the recording window, never a frequency
// line, stores nothing and shows no labels (no sweep was started).
TEST(MainWindowTest, SingleFrequencyRunShowsDoneUntilStopped) {
  Desktop d;
  d.useSmallBox();
  d.holdWhen([&] { return d.textsStartingWith("Done") >= 3; });
  d.window.dispatchCommand(40004);
  ASSERT_NO_FATAL_FAILURE(d.waitUntilHeld());
  EXPECT_TRUE(d.window.workerRunning());
  d.window.dispatchCommand(40005);
  EXPECT_FALSE(d.window.workerRunning());
  for (const TextItem& t : d.backend.texts()) {
    EXPECT_EQ(t.x, 50) << t.text;
    if (t.text == "Done") {
      EXPECT_EQ(t.y, 20 + kSmallAxialCells + 110);
    }
  }
  EXPECT_EQ(d.textsStartingWith("f= "), 0);
  EXPECT_EQ(d.window.responseTable().frequency[0], 0.0f);
  EXPECT_EQ(d.window.runState().chartLabelsVisible, 0);
}

// The default settings without a drawing: the worker's refusal is a box over the main window;
// the run ends with both flags clear and the labels on from then on.
TEST(MainWindowTest, RefusedRunEndsWithTheWorkersMessage) {
  Desktop d;
  d.window.dispatchCommand(40043);
  d.waitForWorker();
  EXPECT_EQ(d.backend.messageBoxes(),
            (std::vector<MessageBoxRecord>{{"Speaker is outside the room.", "Error", true}}));
  EXPECT_EQ(d.window.runState().sweepMode, 0);
  EXPECT_EQ(d.window.runState().running, 0);
  EXPECT_EQ(d.window.runState().chartLabelsVisible, 1);
}

TEST(MainWindowTest, AboutAndHome) {
  Desktop d;
  EXPECT_TRUE(d.window.dispatchCommand(40017));
  const auto boxes = d.backend.messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "About");
  EXPECT_TRUE(boxes[0].owned);
  EXPECT_NE(boxes[0].text.find("ZOZAVA"), std::string::npos);
  EXPECT_TRUE(d.window.dispatchCommand(40031));
  EXPECT_EQ(d.backend.webAddresses(), std::vector<std::string>{d.window.homePageAddress()});
}

// Run from the build tree, with nothing installed beside it, "Home" opens the source tree's
// README and the choosers start in its examples.
TEST(MainWindowTest, FromTheBuildTreeHomeAndChoosersUseTheSourceTree) {
  Desktop d;
  EXPECT_EQ(d.window.homePageAddress(), "file://" ZOZAVA_SOURCE_DIR "/README.md");
  EXPECT_EQ(platform::chooserFolder(), ZOZAVA_SOURCE_DIR "/examples");
}

// "&Exit" and the close box during a run both stop the worker first, then end.
TEST(MainWindowTest, ExitAndCloseDuringARunStopTheWorkerFirst) {
  for (bool viaExit : {true, false}) {
    SCOPED_TRACE(viaExit ? "Exit" : "close box");
    Desktop d;
    d.useSmallBox();
    bool quit = false;
    bool workerRanAtQuit = true;
    d.window.setQuitHandler([&] {
      quit = true;
      workerRanAtQuit = d.window.workerRunning();
    });
    d.holdWhen([&] { return d.textsStartingWith("Time=") >= 5; });
    d.window.dispatchCommand(40043);
    ASSERT_NO_FATAL_FAILURE(d.waitUntilHeld());
    if (viaExit) {
      EXPECT_TRUE(d.window.dispatchCommand(40006));
      EXPECT_TRUE(quit);
      EXPECT_FALSE(workerRanAtQuit);
    } else {
      EXPECT_TRUE(d.window.close());
    }
    EXPECT_FALSE(d.window.workerRunning());
    EXPECT_EQ(d.window.runState().running, 0);
    EXPECT_EQ(d.window.runState().sweepMode, 0);
    EXPECT_FALSE(d.window.grids().allocated());
  }
}

// The status text stays on the window after the run until something erases it; a repaint
// without erasing leaves it, an erase (a resize) removes it and paints the images again.
TEST(MainWindowTest, StatusTextStaysUntilAnErase) {
  Desktop d;
  d.useSmallBox();
  d.window.dispatchCommand(40043);
  d.waitForWorker();
  platform::ClientArea& area = d.window.clientArea();
  const QRect impedanceLine = area.textRect(50, 20 + kSmallAxialCells + 170, "Blue: Impedance ");
  auto inkIn = [&](const QRect& r) {
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) ink += area.pixel(x, y) != kWindowGrey;
    }
    return ink;
  };
  EXPECT_GT(inkIn(impedanceLine), 0);
  const Rgb fieldCorner = area.pixel(40, 20 + kSmallAxialCells - 1);  // floor: wall blue
  EXPECT_EQ(fieldCorner, (Rgb{0, 0, 255}));
  d.window.clientAreaWidget().resize(980, 540);
  EXPECT_EQ(inkIn(impedanceLine), 0);
  EXPECT_EQ(area.pixel(40, 20 + kSmallAxialCells - 1), fieldCorner);
}

// Each dialog command opens its modal dialog over the main window, also during a run (and
// also those of the grayed popup); closing it with Cancel changes neither the driver nor the
// grid. The run goes
// on meanwhile: the dialog's event loop serves the worker's calls.
TEST(MainWindowTest, DialogCommandsOpenTheirDialogs) {
  const std::vector<std::pair<int, QString>> dialogs = {{40077, "Driver Parameters"},
                                                        {40076, "Import Enclosure from BMP file"},
                                                        {40056, "Signal "},
                                                        {40057, "Mice Recording"},
                                                        {40036, "Grid Size"}};
  for (bool duringRun : {false, true}) {
    Desktop d;
    if (duringRun) {
      d.useSmallBox();
      d.window.dispatchCommand(40043);
    }
    for (const auto& [command, caption] : dialogs) {
      SCOPED_TRACE(command);
      QString shown;
      QWidget* parent = nullptr;
      QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        shown = modal->windowTitle();
        parent = modal->parentWidget();
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (dialog != nullptr) dialog->reject();
      });
      // Opening the driver and signal dialogs recomputes the derived driver values, so the
      // check keeps to the driver itself and the grid.
      const auto driver = driverFileBytes(d.settings);
      const int radial = d.settings.radialCells;
      const int axial = d.settings.axialCells;
      EXPECT_TRUE(d.window.dispatchCommand(command));
      EXPECT_EQ(shown, caption);
      EXPECT_EQ(parent, &d.window);
      EXPECT_EQ(driverFileBytes(d.settings), driver);
      EXPECT_EQ(d.settings.radialCells, radial);
      EXPECT_EQ(d.settings.axialCells, axial);
    }
    d.window.dispatchCommand(40005);
  }
}

}  // namespace
}  // namespace zozava::app
