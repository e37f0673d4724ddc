// The Analysis menu on Qt's offscreen platform: its commands reachable by mnemonic and
// shortcut, the fast sweep against the batch runner's table and against the pictures of
// "Start Simulation", the accurate sweep in the background, Export against the batch
// runner's files, and the field view's zoom.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <bit>
#include <set>
#include <sstream>

#include "app/main_window.h"
#include "batch_runner.h"
#include "batch_test_support.h"
#include "engine/simulation_run.h"
#include "gui_support.h"
#include "platform/file_chooser.h"
#include "platform/recording_backend.h"
#include "recording_host.h"
#include "settings/driver_file.h"

namespace zozava::app {
namespace {

using testing::waitUntil;

struct Desktop {
  ModelSettings settings = startupSettings();
  platform::RecordingBackend backend;
  MainWindow window{settings};

  Desktop() {
    backend.watch(window.clientArea());
    window.show();
    waitUntil([&] { return window.clientArea().width() > 0; });
  }
  void useSmallBox() { ASSERT_TRUE(testing::useSmallBox(settings, window.importedImage())); }
  int timeLines() const {
    int n = 0;
    for (const TextItem& t : backend.texts()) n += t.text.rfind("Time=", 0) == 0;
    return n;
  }
  void run(Command command) {
    window.dispatchCommand(command);
    waitUntil([&] { return !window.workerRunning(); });
    // What the worker's last drawing asked for (a repaint) is still in the queue.
    QCoreApplication::processEvents();
  }
};

QMenu* analysisMenu(MainWindow& window) {
  return window.menuBar()->findChild<QMenu*>(QStringLiteral("analysisMenu"));
}

// Every leaf action under `menu`, depth first.
void collectActions(QMenu* menu, std::vector<QAction*>& out) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    if (a->menu()) {
      collectActions(a->menu(), out);
    } else {
      out.push_back(a);
    }
  }
}

// The mnemonic letter of a menu text ("&Fast sweep": f), 0 when there is none.
QChar mnemonic(const QString& text) {
  const qsizetype at = text.indexOf('&');
  return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
}

TEST(AnalysisMenuTest, EveryCommandHasAMnemonicAndAShortcutOfItsOwn) {
  Desktop d;
  QMenu* menu = analysisMenu(d.window);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->menuAction()->isEnabled());
  // Within each popup the mnemonics differ, so that one key chooses one item.
  std::vector<QMenu*> popups = {menu};
  for (std::size_t p = 0; p < popups.size(); ++p) {
    std::set<QChar> letters;
    for (QAction* a : popups[p]->actions()) {
      if (a->isSeparator()) continue;
      SCOPED_TRACE(a->text().toStdString());
      const QChar letter = mnemonic(a->text());
      ASSERT_FALSE(letter.isNull());
      EXPECT_TRUE(letters.insert(letter).second);
      if (a->menu()) popups.push_back(a->menu());
    }
  }
  std::vector<QAction*> actions;
  collectActions(menu, actions);
  ASSERT_EQ(actions.size(), 3u + 2u + 4u + 12u);
  std::set<QString> shortcuts;
  for (QAction* a : actions) {
    SCOPED_TRACE(a->text().toStdString());
    ASSERT_FALSE(a->shortcut().isEmpty());
    EXPECT_TRUE(shortcuts.insert(a->shortcut().toString()).second);
  }
  // The classic bar's other titles stay without a mnemonic.
  for (QAction* a : d.window.menuBar()->actions()) {
    if (a->menu() != menu) {
      EXPECT_TRUE(mnemonic(a->text()).isNull()) << a->text().toStdString();
    }
  }
}

TEST(AnalysisMenuTest, ShortcutsCarryOutTheirCommands) {
  Desktop d;
  d.useSmallBox();
  // F6 is the single-frequency run, which the classic menu never offered.
  std::vector<QAction*> actions;
  collectActions(analysisMenu(d.window), actions);
  QAction* single = nullptr;
  for (QAction* a : actions) {
    if (a->data().toInt() == kSingleFrequencyRun) single = a;
  }
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->shortcut(), QKeySequence(Qt::Key_F6));
  single->trigger();
  waitUntil([&] { return d.window.runState().running != 0 || !d.window.workerRunning(); });
  EXPECT_TRUE(d.window.workerRunning());
  EXPECT_EQ(d.window.runState().sweepMode, 0);
  d.window.dispatchCommand(kStop);
  EXPECT_FALSE(d.window.workerRunning());
}

// Alt+A opens the popup; its items are chosen by their letters, into the submenus too.
TEST(AnalysisMenuTest, MnemonicsReachTheCommands) {
  Desktop d;
  d.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d.window));
  QMenu* menu = analysisMenu(d.window);
  QTest::keyClick(&d.window, Qt::Key_A, Qt::AltModifier);
  waitUntil([&] { return menu->isVisible(); });
  QTest::keyClick(menu, Qt::Key_E);  // Export: nothing to export yet
  waitUntil([&] { return !d.backend.messageBoxes().empty(); });
  EXPECT_EQ(d.backend.messageBoxes()[0].text, std::string(kNothingToExportText));

  d.useSmallBox();
  d.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d.window));
  QTest::keyClick(&d.window, Qt::Key_A, Qt::AltModifier);
  waitUntil([&] { return menu->isVisible(); });
  QTest::keyClick(menu, Qt::Key_S);  // Settings
  QMenu* settings = nullptr;
  for (QAction* a : menu->actions()) {
    if (a->menu() && a->text() == QString::fromUtf8(kAnalysisSettingsTitle.data())) {
      settings = a->menu();
    }
  }
  ASSERT_NE(settings, nullptr);
  waitUntil([&] { return settings->isVisible(); });
  QTest::keyClick(settings, Qt::Key_F);  // Single frequency run
  waitUntil([&] { return d.window.workerRunning() || !menu->isVisible(); });
  EXPECT_TRUE(d.window.workerRunning());
  EXPECT_EQ(d.window.runState().sweepMode, 0);
  d.window.dispatchCommand(kStop);
}

// The Settings items are the classic dialogs, reached by their shortcuts from the window.
TEST(AnalysisMenuTest, SettingsShortcutsOpenTheClassicDialogs) {
  Desktop d;
  d.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d.window));
  struct Case {
    QKeyCombination keys;
    QString caption;
  };
  for (const Case& c : {Case{Qt::CTRL | Qt::SHIFT | Qt::Key_S, "Signal "},
                        Case{Qt::CTRL | Qt::SHIFT | Qt::Key_R, "Mice Recording"},
                        Case{Qt::CTRL | Qt::SHIFT | Qt::Key_G, "Grid Size"}}) {
    SCOPED_TRACE(c.caption.toStdString());
    d.window.activateWindow();  // back from the dialog before
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d.window));
    QString shown;
    QWidget* parent = nullptr;
    QTimer::singleShot(0, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      shown = modal->windowTitle();
      parent = modal->parentWidget();
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    QTest::keyClick(&d.window, c.keys.key(), c.keys.keyboardModifiers());
    EXPECT_EQ(shown, c.caption);
    EXPECT_EQ(parent, &d.window);
  }
}

std::uint32_t bits(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

void expectSameEntries(const std::vector<ResponseEntry>& a, const std::vector<ResponseEntry>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t e = 0; e < a.size(); ++e) {
    SCOPED_TRACE(e);
    ASSERT_EQ(bits(a[e].frequency), bits(b[e].frequency));
    ASSERT_EQ(bits(a[e].impedance), bits(b[e].impedance));
    for (int c = 0; c < kChannelCount; ++c) ASSERT_EQ(bits(a[e].levelDb[c]), bits(b[e].levelDb[c]));
  }
}

TEST(AnalysisMenuTest, FastSweepGivesTheBatchTableAndEndsAsStartSimulationDoes) {
  Desktop classic;
  classic.useSmallBox();
  classic.run(kStartSimulation);
  Desktop fast;
  fast.useSmallBox();
  fast.run(kFastSweep);
  ASSERT_TRUE(classic.backend.messageBoxes().empty());
  ASSERT_TRUE(fast.backend.messageBoxes().empty());

  // The batch runner's way: a headless run over every core.
  ModelSettings settings = startupSettings();
  RunState state;
  SimulationGrids grids;
  ImportedImage image;
  ResponseTable table;
  testing::RecordingHost host;
  SimulationContext ctx{settings, state, grids, image, table, host};
  ASSERT_TRUE(testing::useSmallBox(settings, image));
  ASSERT_TRUE(beginRun(state, grids, settings, true));
  RunLimits everyCore;
  everyCore.threads = 0;
  const RunResult batch = runSimulation(ctx, everyCore);
  ASSERT_TRUE(batch.completed);
  expectSameEntries(fast.window.lastResults().entries, batch.entries);
  expectSameEntries(classic.window.lastResults().entries, batch.entries);

  EXPECT_EQ(fast.window.grids().fieldImage.bytes, classic.window.grids().fieldImage.bytes);
  EXPECT_EQ(fast.window.grids().chartImage.bytes, classic.window.grids().chartImage.bytes);
  const QImage a = classic.window.clientArea().snapshot();
  const QImage b = fast.window.clientArea().snapshot();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_TRUE(a == b);

  // The classic run draws its status at every step of every frequency; the fast one only
  // with a live frame (at most one per display frame) and once at the end.
  const int steps = classic.timeLines();
  EXPECT_GT(steps, 1000);
  EXPECT_GE(fast.timeLines(), 1);
  EXPECT_LT(fast.timeLines(), steps / 10) << steps;
}

TEST(AnalysisMenuTest, StopDuringAFastSweepKeepsTheFinishedFrequenciesForExport) {
  Desktop d;
  d.useSmallBox();
  // Hold the worker after the chart repaint of the third frequency, then Stop.
  int frequencyLines = 0;
  bool held = false;
  d.window.workerCalls().setAfterCallHook([&] {
    frequencyLines = 0;
    for (const TextItem& t : d.backend.texts()) frequencyLines += t.text.rfind("f= ", 0) == 0;
    if (!held && frequencyLines == 3) {
      held = true;
      d.window.workerCalls().hold();
    }
  });
  d.window.dispatchCommand(kFastSweep);
  waitUntil([&] { return held || !d.window.workerRunning(); });
  ASSERT_TRUE(held) << "the worker ended first";
  d.window.dispatchCommand(kStop);
  d.window.workerCalls().setAfterCallHook(nullptr);
  EXPECT_FALSE(d.window.workerRunning());
  const LastResults kept = d.window.lastResults();
  ASSERT_EQ(kept.entries.size(), 3u);
  EXPECT_EQ(kept.entries[2].frequency, sweepFrequencies(d.settings.sweepStepRatio)[2]);
  // A resize erases the pictures, as after a classic Stop; the results stay for Export.
  d.window.clientAreaWidget().resize(990, 560);
  EXPECT_EQ(d.window.lastResults().entries.size(), 3u);
}

// The window's export and the batch runner's of the same run: the same bytes, with the
// drawing and the driver file named by their file names only, or a typed driver by its values.
void expectExportsEqualTheBatchRunners(bool driverFile) {
  const testing::TempFolder folder;
  batch::BatchOptions o = testing::tinySweepOptions(folder);
  if (driverFile) {
    ModelSettings driver = startupSettings();
    driver.mms = 0.031f;
    o.driverFile = folder.path("my.driver");
    ASSERT_TRUE(saveDriverFile(o.driverFile, driver));
  }
  std::ostringstream err;
  auto prepared = batch::prepareSweep(o, err);
  ASSERT_TRUE(std::holds_alternative<batch::PreparedSweep>(prepared)) << err.str();

  Desktop d;
  d.settings = std::get<batch::PreparedSweep>(prepared).settings;
  d.window.importedImage() = std::get<batch::PreparedSweep>(prepared).image;
  d.window.importChooser().lastPath = o.enclosure;
  std::string chosen = o.driverFile;
  platform::setFileChooserHook([&](const platform::FileChooserRequest&, auto&) {
    return std::optional<std::string>(chosen);
  });
  // The same file again, through "Import driver TS data from file": it names the driver.
  if (driverFile) d.window.dispatchCommand(kImportDriverFile);
  d.run(kFastSweep);
  ASSERT_TRUE(d.backend.messageBoxes().empty());
  std::filesystem::create_directories(folder.path("window"));
  chosen = folder.path("window/out.csv");
  d.window.dispatchCommand(kExportResults);
  platform::setFileChooserHook({});
  ASSERT_TRUE(d.backend.messageBoxes().empty());

  o.csvPath = folder.path("batch/out.csv");
  o.chartPath = folder.path("batch/out.png");
  o.frdFolder = folder.path("batch");
  o.zmaPath = folder.path("batch/out.zma");
  std::ostringstream out;
  std::filesystem::create_directories(folder.path("batch"));
  ASSERT_EQ(batch::runBatch(o, out, err), 0) << err.str();
  std::vector<std::string> names = {"out.csv", "out.png", "out.zma"};
  for (int c = 0; c < kChannelCount; ++c) names.push_back("mic" + std::to_string(c) + ".frd");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const auto fromWindow = testing::readBytes(folder.path("window/" + name));
    ASSERT_FALSE(fromWindow.empty());
    EXPECT_EQ(fromWindow, testing::readBytes(folder.path("batch/" + name)));
  }
  const std::string zma = testing::readText(folder.path("window/out.zma"));
  EXPECT_NE(zma.find("box.bmp"), std::string::npos);
  if (driverFile) {
    EXPECT_NE(zma.find("my.driver: Mms 0.031"), std::string::npos) << zma;
  } else {
    EXPECT_EQ(zma.find(".driver"), std::string::npos) << zma;
  }
  EXPECT_EQ(zma.find(folder.path("")), std::string::npos);  // no folders
}

TEST(AnalysisMenuTest, ExportWritesTheBatchRunnersFilesByteForByte) {
  expectExportsEqualTheBatchRunners(false);
}

TEST(AnalysisMenuTest, ExportNamesTheDriverFileAsTheBatchRunnerDoes) {
  expectExportsEqualTheBatchRunners(true);
}

// An accurate sweep exported from the window against `zozava-batch sweep --accurate` with
// the same options: the same CSV, FRD and ZMA bytes.
TEST(AnalysisMenuTest, ExportOfAnAccurateSweepEqualsTheBatchRunners) {
  const testing::TempFolder folder;
  batch::BatchOptions o = testing::tinySweepOptions(folder);
  // The disc follows the drawn diaphragm in the window; so it does in the batch runner when
  // driverRadiusCells is not set.
  std::erase_if(o.assignments,
                [](const std::string& a) { return a.rfind("driverRadius", 0) == 0; });
  o.accurate = true;
  o.solver = "frequency";
  o.fromHz = "100";
  o.toHz = "200";
  o.pointsPerOctave = 1;
  o.microphones = {"20,40"};
  std::ostringstream err;
  auto prepared = batch::prepareSweep(o, err);
  ASSERT_TRUE(std::holds_alternative<batch::PreparedSweep>(prepared)) << err.str();

  Desktop d;
  d.settings = std::get<batch::PreparedSweep>(prepared).settings;
  d.window.importedImage() = std::get<batch::PreparedSweep>(prepared).image;
  d.window.importChooser().lastPath = o.enclosure;
  d.window.setAccurateDialogHook([] {
    return std::optional(std::get<AccurateRunOptions>(
        accurateOptionsFromFields({true, "100", "200", "1", "20,40"})));
  });
  d.window.dispatchCommand(kAccurateSweep);
  waitUntil([&] { return !d.window.accurateRunning(); });
  ASSERT_TRUE(d.backend.messageBoxes().empty());
  std::filesystem::create_directories(folder.path("window"));
  platform::setFileChooserHook([&](const platform::FileChooserRequest&, auto&) {
    return std::optional<std::string>(folder.path("window/out.csv"));
  });
  d.window.dispatchCommand(kExportResults);
  platform::setFileChooserHook({});
  ASSERT_TRUE(d.backend.messageBoxes().empty());

  o.csvPath = folder.path("batch/out.csv");
  o.frdFolder = folder.path("batch");
  o.zmaPath = folder.path("batch/out.zma");
  std::ostringstream out;
  std::filesystem::create_directories(folder.path("batch"));
  ASSERT_EQ(batch::runBatch(o, out, err), 0) << err.str();
  std::vector<std::string> names = {"out.csv", "out.zma"};
  for (int c = 0; c <= kChannelCount; ++c) names.push_back("mic" + std::to_string(c) + ".frd");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const auto fromWindow = testing::readBytes(folder.path("window/" + name));
    ASSERT_FALSE(fromWindow.empty());
    EXPECT_EQ(fromWindow, testing::readBytes(folder.path("batch/" + name)));
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path("window/out.png")));
}

TEST(AnalysisMenuTest, ExportWithoutResultsSaysSo) {
  Desktop d;
  d.window.dispatchCommand(kExportResults);
  ASSERT_EQ(d.backend.messageBoxes().size(), 1u);
  EXPECT_EQ(d.backend.messageBoxes()[0].text, std::string(kNothingToExportText));
}

AccurateRunOptions shortAccurateSweep() {
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kFrequency;
  o.fromHz = 100.0;
  o.toHz = 200.0;
  o.pointsPerOctave = 1;
  return o;
}

TEST(AnalysisMenuTest, AccurateSweepRunsInTheBackgroundAndRefusesASecondOne) {
  Desktop d;
  d.useSmallBox();
  d.window.setAccurateDialogHook([] { return std::optional(shortAccurateSweep()); });
  d.window.dispatchCommand(kAccurateSweep);
  ASSERT_TRUE(d.window.accurateRunning());
  ASSERT_NE(d.window.accurateProgress(), nullptr);
  d.window.dispatchCommand(kAccurateSweep);
  ASSERT_EQ(d.backend.messageBoxes().size(), 1u);
  EXPECT_EQ(d.backend.messageBoxes()[0].text, std::string(kAccurateBusyText));
  // The window stays usable meanwhile: a classic command is carried out.
  d.window.dispatchCommand(kAbout);
  EXPECT_EQ(d.backend.messageBoxes().size(), 2u);
  waitUntil([&] { return !d.window.accurateRunning(); });
  const LastResults results = d.window.lastResults();
  ASSERT_TRUE(results.accurate);
  ASSERT_EQ(results.accurateResult.rows.size(), 2u);
  EXPECT_EQ(results.accurateResult.rows[0].frequency, 100.0);
  EXPECT_NE(d.window.accurateTableWindow(), nullptr);
  EXPECT_EQ(d.window.accurateProgress(), nullptr);
}

TEST(AnalysisMenuTest, CancelDropsTheAccurateSweep) {
  Desktop d;
  d.useSmallBox();
  d.window.setAccurateDialogHook([] { return std::optional(shortAccurateSweep()); });
  d.window.dispatchCommand(kAccurateSweep);
  ASSERT_NE(d.window.accurateProgress(), nullptr);
  // As the user does it: the Cancel button.
  QPushButton* cancel = d.window.accurateProgress()->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  cancel->click();
  EXPECT_FALSE(d.window.accurateProgress()->isVisible());
  waitUntil([&] { return !d.window.accurateRunning(); });
  EXPECT_TRUE(d.window.lastResults().empty());
  EXPECT_EQ(d.window.accurateTableWindow(), nullptr);
  EXPECT_TRUE(d.backend.messageBoxes().empty());
}

// The dialog itself: a wrong field is named and the dialog stays; OK then gives the options
// and keeps the texts for the next time.
TEST(AnalysisMenuTest, TheAccurateSweepDialogReadsItsFields) {
  platform::RecordingBackend backend;
  QWidget owner;
  AccurateSweepFields fields;
  int step = 0;
  QTimer poke;
  poke.start(5);
  QObject::connect(&poke, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog->objectName() != "accurateSweepDialog") return;
    auto* from = dialog->findChild<QLineEdit*>(QStringLiteral("fromHz"));
    auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    if (step == 0) {
      from->setText(QStringLiteral("-3"));
      ok->click();  // refused: a box, and the dialog stays open
      ++step;
    } else if (step == 1 && backend.messageBoxes().size() == 1) {
      from->setText(QStringLiteral("31.5"));
      dialog->findChild<QComboBox*>(QStringLiteral("solver"))->setCurrentIndex(1);
      dialog->findChild<QLineEdit*>(QStringLiteral("microphones"))->setText("7,9");
      ok->click();
      ++step;
    }
  });
  const std::optional<AccurateRunOptions> chosen = runAccurateSweepDialog(&owner, fields);
  ASSERT_EQ(backend.messageBoxes().size(), 1u);
  EXPECT_NE(backend.messageBoxes()[0].text.find("\"-3\""), std::string::npos);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->fromHz, 31.5);
  EXPECT_EQ(chosen->toHz, 1000.0);
  EXPECT_EQ(chosen->solver, AccurateSolverKind::kFrequency);
  ASSERT_EQ(chosen->extraMicrophones.size(), 1u);
  EXPECT_EQ(fields.fromHz, "31.5");
  EXPECT_TRUE(fields.frequencySolver);
}

TEST(AnalysisMenuTest, AccurateFieldsAreReadOrNamed) {
  struct Case {
    AccurateSweepFields fields;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {{false, "10", "1000", "0", ""}, true},   {{true, "20", "400", "3", "10,20 30,40;5,6"}, true},
      {{false, "0", "1000", "0", ""}, false},   {{false, "500", "100", "0", ""}, false},
      {{false, "10", "1000", "-1", ""}, false}, {{false, "10", "1000", "0", "10;20"}, false},
      {{false, "10", "abc", "0", ""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.fromHz + " " + c.fields.toHz + " " + c.fields.microphones);
    const auto read = accurateOptionsFromFields(c.fields);
    EXPECT_EQ(std::holds_alternative<AccurateRunOptions>(read), c.accepted);
  }
  const auto read = std::get<AccurateRunOptions>(accurateOptionsFromFields(cases[1].fields));
  EXPECT_EQ(read.solver, AccurateSolverKind::kFrequency);
  EXPECT_EQ(read.pointsPerOctave, 3);
  ASSERT_EQ(read.extraMicrophones.size(), 3u);
  EXPECT_EQ(read.extraMicrophones[2].radial, 5);
  EXPECT_EQ(read.extraMicrophones[2].axial, 6);
}

TEST(AnalysisMenuTest, ZoomScalesTheFieldAndMovesTheChartBesideIt) {
  Desktop d;
  d.useSmallBox();
  d.run(kStartSimulation);
  const SimulationGrids& g = d.window.grids();
  const platform::ClientArea& area = d.window.clientArea();
  EXPECT_EQ(d.window.fieldZoom(), kClassicZoom);
  struct Case {
    Command command;
    FieldZoom zoom;
  };
  for (const Case& c : {Case{kZoomTimes2, {2, 1}}, Case{kZoomHalf, {1, 2}},
                        Case{kZoomQuarter, {1, 4}}, Case{kZoomOneToOne, {1, 1}}}) {
    SCOPED_TRACE(static_cast<int>(c.command));
    d.window.dispatchCommand(c.command);
    ASSERT_EQ(d.window.fieldZoom(), c.zoom);
    const Image24 shown = zoomedImage(g.fieldImage, c.zoom);
    const int fieldWidth = zoomedLength(g.fieldImageWidth, c.zoom);
    EXPECT_EQ(shown.width, fieldWidth);
    // A pixel below the axis label, near the field's bottom left, and the chart's corner.
    const int i = 3;
    const int j = 3;
    const std::uint8_t* px = shown.pixel(i, j);
    EXPECT_EQ(area.pixel(40 + i, 20 + shown.height - 1 - j), (Rgb{px[2], px[1], px[0]}));
    const std::uint8_t* chart = g.chartImage.pixel(0, 0);
    EXPECT_EQ(area.pixel(20 + fieldWidth + kChartGapX, 20 + g.chartImage.height - 1),
              (Rgb{chart[2], chart[1], chart[0]}));
  }
  d.window.dispatchCommand(kZoomFit);
  const FieldZoom fit = d.window.fieldZoom();
  EXPECT_GE(fit.zoomIn, 2);  // the small box fits larger in a 1000 x 600 window
  EXPECT_LE(40 + zoomedLength(g.fieldImageWidth, fit) + kChartGapX - 20 + g.chartImage.width,
            area.width());
}

TEST(AnalysisMenuTest, ABlockMeanHalvesTheField) {
  Image24 source{{0, 0, 0, 10, 20, 30, 100, 100, 100, 50, 60, 70}, 2, 2};
  const Image24 half = zoomedImage(source, {1, 2});
  ASSERT_EQ(half.width, 1);
  ASSERT_EQ(half.height, 1);
  EXPECT_EQ(half.bytes, (std::vector<std::uint8_t>{40, 45, 50}));
  const Image24 twice = zoomedImage(source, {2, 1});
  ASSERT_EQ(twice.width, 4);
  EXPECT_EQ(twice.pixel(3, 3)[0], 50);
  EXPECT_EQ(twice.pixel(1, 0)[0], 0);
  EXPECT_EQ(zoomedImage(source, kClassicZoom).bytes, source.bytes);
}

}  // namespace
}  // namespace zozava::app

namespace zozava::app {
namespace {

// How many pixels of `rect` in the menu bar's picture have the highlight colour.
int highlightedPixels(QMenuBar& bar, const QRect& rect) {
  const QImage shot = bar.grab(rect).toImage();
  const QRgb highlight = bar.palette().color(QPalette::Highlight).rgb();
  int n = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x)
      n += (shot.pixel(x, y) | 0xff000000) == (highlight | 0xff000000);
  }
  return n;
}

TEST(AnalysisMenuTest, TheFocusedMenuTitleIsHighlighted) {
  Desktop d;
  QMenuBar& bar = *d.window.menuBar();
  QAction* analysis = analysisMenu(d.window)->menuAction();
  const QRect title = bar.actionGeometry(analysis);
  ASSERT_TRUE(title.isValid());
  const int before = highlightedPixels(bar, title);
  // Alt+A: the mnemonic opens the popup and leaves its title the active one.
  d.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d.window));
  QTest::keyClick(&d.window, Qt::Key_A, Qt::AltModifier);
  waitUntil([&] { return analysisMenu(d.window)->isVisible(); });
  EXPECT_EQ(bar.activeAction(), analysis);
  EXPECT_GT(highlightedPixels(bar, title), before + title.width());
  analysisMenu(d.window)->close();
}

// Alt alone puts the bar in keyboard mode on its first title; the arrows move the focus, and
// the focused title is highlighted without its popup open.
TEST(AnalysisMenuTest, TheArrowsMoveTheHighlightAlongTheBar) {
  Desktop d;
  QMenuBar& bar = *d.window.menuBar();
  d.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d.window));
  QTest::keyPress(&d.window, Qt::Key_Alt);
  QTest::keyRelease(&d.window, Qt::Key_Alt);
  waitUntil([&] { return bar.activeAction() != nullptr; });
  const QList<QAction*> titles = bar.actions();
  ASSERT_EQ(bar.activeAction(), titles[0]);
  // The grayed popup is skipped on the way to Analysis.
  QTest::keyClick(&bar, Qt::Key_Right);
  EXPECT_EQ(bar.activeAction(), titles[2]);
  const QRect title = bar.actionGeometry(titles[2]);
  EXPECT_GT(highlightedPixels(bar, title), title.width());
  EXPECT_FALSE(analysisMenu(d.window)->isVisible());
  QTest::keyClick(&bar, Qt::Key_Escape);
}

}  // namespace
}  // namespace zozava::app
