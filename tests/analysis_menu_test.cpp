// The Analysis menu on Qt's offscreen platform: its commands reachable by mnemonic and
// shortcut, the fast sweep against the batch runner's table and against the pictures of
// "Start Simulation", the accurate sweep in the background, Export against the batch
// runner's files, and the field view's zoom.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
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
#include <cstring>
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
#include "settings/driver_dialogs.h"
#include "settings/driver_file.h"
#include "settings/settings_registry.h"
#include "shown_main_window.h"
#include "study/run_options.h"

namespace zozava::app {
namespace {

using testing::waitUntil;

struct Desktop : testing::ShownMainWindow {
  void useSmallBox() { ASSERT_TRUE(testing::useSmallBox(settings, window.importedImage())); }
  // The batch runner's settings and drawing, the drawing's chooser at its file, so that the
  // window's exports name it as the batch runner does.
  void startFrom(const batch::PreparedSweep& prepared, const std::string& enclosure) {
    settings = prepared.settings;
    window.importedImage() = prepared.image;
    window.importChooser().lastPath = enclosure;
  }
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
  ASSERT_EQ(actions.size(), 3u + 2u + 6u + 12u);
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
                        Case{Qt::CTRL | Qt::SHIFT | Qt::Key_G, "Grid Size"},
                        Case{Qt::CTRL | Qt::SHIFT | Qt::Key_D, "Driver extras"}}) {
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

void expectSameEntries(const std::vector<SweepRow>& a, const std::vector<SweepRow>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t e = 0; e < a.size(); ++e) {
    SCOPED_TRACE(e);
    ASSERT_EQ(bits(static_cast<float>(a[e].frequency)), bits(static_cast<float>(b[e].frequency)));
    ASSERT_EQ(bits(static_cast<float>(a[e].impedance)), bits(static_cast<float>(b[e].impedance)));
    for (int c = 0; c < kChannelCount; ++c) {
      ASSERT_EQ(bits(static_cast<float>(a[e].levelDb[c])),
                bits(static_cast<float>(b[e].levelDb[c])));
    }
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
  expectSameEntries(fast.window.lastResults().sweep.rows, batch.rows);
  expectSameEntries(classic.window.lastResults().sweep.rows, batch.rows);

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
  // The three drawn are kept; so is a frequency that another core finished while the worker
  // was held (the jobs run ahead of the drawing), in the plan's order, never a gap.
  const StudyResult kept = d.window.lastResults();
  const std::vector<float> plan = sweepFrequencies(d.settings.sweepStepRatio);
  ASSERT_GE(kept.sweep.rows.size(), 3u);
  ASSERT_LT(kept.sweep.rows.size(), plan.size());
  for (std::size_t i = 0; i < kept.sweep.rows.size(); ++i) {
    EXPECT_EQ(kept.sweep.rows[i].frequency, plan[i]) << i;
  }
  // A resize erases the pictures, as after a classic Stop; the results stay for Export.
  d.window.clientAreaWidget().resize(990, 560);
  EXPECT_EQ(d.window.lastResults().sweep.rows.size(), kept.sweep.rows.size());
}

// The names of the files in `folder`.
std::set<std::string> fileNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Export of the window's last results into folder/window/out.csv (the chooser answers with
// `chosen`), then the batch runner's same run with its outputs in folder/batch.
void exportBothWays(Desktop& d, const testing::TempFolder& folder, std::string& chosen,
                    batch::BatchOptions& o, std::ostringstream& err) {
  std::filesystem::create_directories(folder.path("window"));
  chosen = folder.path("window/out.csv");
  d.window.dispatchCommand(kExportResults);
  platform::setFileChooserHook({});
  ASSERT_TRUE(d.backend.messageBoxes().empty());
  o.csvPath = folder.path("batch/out.csv");
  if (o.accurate) {  // the built-in sweep writes no FRD or ZMA file
    o.frdFolder = folder.path("batch");
    o.zmaPath = folder.path("batch/out.zma");
  }
  std::ostringstream out;
  std::filesystem::create_directories(folder.path("batch"));
  ASSERT_EQ(batch::runBatch(o, out, err), 0) << err.str();
}

// The window's export and the batch runner's of the same built-in run: the same bytes of the
// table and the chart, and no FRD or ZMA file (the built-in sweep measures no phase).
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
  d.startFrom(std::get<batch::PreparedSweep>(prepared), o.enclosure);
  std::string chosen = o.driverFile;
  platform::setFileChooserHook([&](const platform::FileChooserRequest&, auto&) {
    return std::optional<std::string>(chosen);
  });
  // The same file again, through "Import driver TS data from file": it names the driver.
  if (driverFile) d.window.dispatchCommand(kImportDriverFile);
  d.run(kFastSweep);
  ASSERT_TRUE(d.backend.messageBoxes().empty());
  o.chartPath = folder.path("batch/out.png");
  exportBothWays(d, folder, chosen, o, err);
  if (::testing::Test::HasFatalFailure()) return;
  const std::set<std::string> names = {"out.csv", "out.png"};
  EXPECT_EQ(fileNames(folder.path("window")), names);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const auto fromWindow = testing::readBytes(folder.path("window/" + name));
    ASSERT_FALSE(fromWindow.empty());
    EXPECT_EQ(fromWindow, testing::readBytes(folder.path("batch/" + name)));
  }
}

TEST(AnalysisMenuTest, ExportWritesTheBatchRunnersFilesByteForByte) {
  expectExportsEqualTheBatchRunners(false);
}

TEST(AnalysisMenuTest, ExportNamesTheDriverFileAsTheBatchRunnerDoes) {
  expectExportsEqualTheBatchRunners(true);
}

// A text driver file with a voice coil of its own, for the accuracy mode.
constexpr const char* kCoilDriverText =
    "sd = 320\nre = 6\nfs = 40\nqms = 5\nqes = 0.4\nvas = 100\nle = 0.9\nl2 = 0.6\nr2 = 4\n";

// An accurate sweep exported from the window against `zozava-batch sweep --accurate` with
// the same options: the same CSV, FRD and ZMA bytes, and with a far field the same polar,
// power and DI files and the CSV's far-field columns.
TEST(AnalysisMenuTest, ExportOfAnAccurateSweepEqualsTheBatchRunners) {
  struct Case {
    const char* what;
    AccurateSweepFields fields;  // the dialog's; each case starts from the plain sweep's
    std::function<void(batch::BatchOptions&)> sameInBatch;
    // The driver read by "Import driver text file…" (a coil) or "Import driver TS data from
    // file" and by --driver; none: typed.
    enum class DriverFile { kNone, kText, kBinary } driverFile = DriverFile::kNone;
  };
  const AccurateSweepFields plain{true, "100", "200", "1", "20,40"};
  auto with = [&](auto change) {
    AccurateSweepFields f = plain;
    change(f);
    return f;
  };
  const std::vector<Case> cases = {
      {"without the far field", plain, [](batch::BatchOptions&) {}},
      {"the far field in its limit at 1 m, the default angles",
       with([](AccurateSweepFields& f) { f.farField = true; }),
       [](batch::BatchOptions& o) { o.request.farField = true; }},
      {"the far field at 2 m on three angles, normalized", with([](AccurateSweepFields& f) {
         f.farField = true;
         f.distance = "2";
         f.angles = "0:90:45";
         f.normalize = true;
       }),
       [](batch::BatchOptions& o) {
         // Whole strings: GCC 12 sees a false overlap in assigning these literals here.
         o.request.farField = true;
         o.request.distance = std::string("2");
         o.request.angles = std::string("0:90:45");
         o.request.normalize = true;
       }},
      {"the mass taken as the diaphragm's alone",
       with([](AccurateSweepFields& f) { f.movingMass = "bare"; }),
       [](batch::BatchOptions& o) { o.request.movingMass = std::string("bare"); }},
      {"a coil from a text driver file, with the dispersion, scaled to 1 m",
       with([](AccurateSweepFields& f) {
         f.dispersion = true;
         f.scaleMicsToOneMetre = true;
       }),
       [](batch::BatchOptions& o) {
         o.request.dispersion = true;
         o.request.scaleToOneMetre = true;
       },
       Case::DriverFile::kText},
      {"a binary driver file", plain, [](batch::BatchOptions&) {}, Case::DriverFile::kBinary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::TempFolder folder;
    batch::BatchOptions o = testing::tinySweepOptions(folder);
    // The disc follows the drawn diaphragm in the window; so it does in the batch runner when
    // driverRadiusCells is not set.
    std::erase_if(o.assignments,
                  [](const std::string& a) { return a.rfind("driverRadius", 0) == 0; });
    o.accurate = true;
    o.request.solver = "frequency";
    o.request.fromHz = "100";
    o.request.toHz = "200";
    o.request.pointsPerOctave = "1";
    o.request.microphones = {"20,40"};
    c.sameInBatch(o);
    if (c.driverFile == Case::DriverFile::kText) {
      const std::string text = kCoilDriverText;
      o.driverFile = folder.write("coil.driver", {text.begin(), text.end()});
    } else if (c.driverFile == Case::DriverFile::kBinary) {
      ModelSettings driver = startupSettings();
      driver.mms = 0.031f;
      o.driverFile = folder.path("my.driver");
      ASSERT_TRUE(saveDriverFile(o.driverFile, driver));
    }
    std::ostringstream err;
    // The window starts from the batch runner's settings before the driver file.
    batch::BatchOptions withoutDriver = o;
    withoutDriver.driverFile.clear();
    auto prepared = batch::prepareSweep(withoutDriver, err);
    ASSERT_TRUE(std::holds_alternative<batch::PreparedSweep>(prepared)) << err.str();

    Desktop d;
    d.startFrom(std::get<batch::PreparedSweep>(prepared), o.enclosure);
    std::string chosen = o.driverFile;
    std::string offered;  // the name Export's chooser starts with
    platform::setFileChooserHook(
        [&](const platform::FileChooserRequest& request, platform::FileChooserState& state) {
          if (request.kind == platform::ChooserKind::kSave) offered = state.file;
          return std::optional<std::string>(chosen);
        });
    if (c.driverFile == Case::DriverFile::kText) {
      d.window.dispatchCommand(kImportDriverText);
      ASSERT_EQ(d.settings.le, 0.0009f);
    } else if (c.driverFile == Case::DriverFile::kBinary) {
      d.window.dispatchCommand(kImportDriverFile);
    }
    const AccurateSweepFields fields = c.fields;
    d.window.setAccurateDialogHook([&] {
      return std::optional(std::get<AccurateRequest>(accurateRequestFromFields(fields, true)));
    });
    d.window.dispatchCommand(kAccurateSweep);
    waitUntil([&] { return !d.window.accurateRunning(); });
    ASSERT_TRUE(d.backend.messageBoxes().empty()) << d.backend.messageBoxes()[0].text;
    if (c.fields.farField) {
      o.polarCsvPath = folder.path("batch/out_polar.csv");
      o.polarMapPath = folder.path("batch/out_polar_map.png");
      o.farFieldPlotPath = folder.path("batch/out_far_field.png");
    }
    exportBothWays(d, folder, chosen, o, err);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(offered, "box.csv");  // the drawing's stem, as the FRD files' names begin
    const std::set<std::string> names = fileNames(folder.path("window"));
    EXPECT_EQ(names, fileNames(folder.path("batch")));
    EXPECT_EQ(names.count("box_mic9.frd"), 1u);
    EXPECT_EQ(names.count("box_power.frd"), c.fields.farField ? 1u : 0u);
    EXPECT_EQ(names.count("out_polar_map.png"), c.fields.farField ? 1u : 0u);
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const auto fromWindow = testing::readBytes(folder.path("window/" + name));
      ASSERT_FALSE(fromWindow.empty());
      EXPECT_EQ(fromWindow, testing::readBytes(folder.path("batch/" + name)));
    }
    // The drawing and the driver file named by their file names only, a typed driver by its
    // values.
    const std::string zma = testing::readText(folder.path("window/out.zma"));
    EXPECT_NE(zma.find("* drawing: box.bmp\n"), std::string::npos) << zma;
    const char* named = c.driverFile == Case::DriverFile::kText ? "* driver: coil.driver: "
                        : c.driverFile == Case::DriverFile::kBinary
                            ? "* driver: my.driver: Mms 0.031"
                            : "* driver: Mms ";
    EXPECT_NE(zma.find(named), std::string::npos) << zma;
    EXPECT_EQ(zma.find(".driver") != std::string::npos, c.driverFile != Case::DriverFile::kNone)
        << zma;
    EXPECT_EQ(zma.find(folder.path("")), std::string::npos) << zma;  // no folders
  }
}

// "Import driver text file…": the core's text reader, its refusal with the line in a box and
// nothing changed; a binary driver file is no text file.
TEST(AnalysisMenuTest, ImportDriverTextFileReadsTheCoilOrSaysWhichLine) {
  const testing::TempFolder folder;
  const std::string bad = "sd = 320\nre = 6\n\nmms = -3\n";
  struct Case {
    std::string path;
    std::string text;  // as the core's reader gets it
    bool accepted;
  };
  const std::vector<Case> cases = {
      {folder.write("coil.txt", {kCoilDriverText, kCoilDriverText + std::strlen(kCoilDriverText)}),
       kCoilDriverText, true},
      {folder.write("bad.txt", {bad.begin(), bad.end()}), bad, false},
  };
  std::vector<Case> all = cases;
  const std::string binary = folder.path("binary.driver");
  ModelSettings typed = startupSettings();
  typed.mms = 0.031f;
  ASSERT_TRUE(saveDriverFile(binary, typed));
  const std::vector<unsigned char> bytes = testing::readBytes(binary);
  all.push_back({binary, std::string(bytes.begin(), bytes.end()), false});
  for (const Case& c : all) {
    SCOPED_TRACE(c.path);
    Desktop d;
    platform::setFileChooserHook([&](const platform::FileChooserRequest& request, auto&) {
      EXPECT_EQ(request.kind, platform::ChooserKind::kOpen);
      return std::optional<std::string>(c.path);
    });
    d.window.dispatchCommand(kImportDriverText);
    platform::setFileChooserHook({});
    const DriverTextRead reference = readDriverText(c.text, startupSettings());
    ASSERT_EQ(static_cast<bool>(reference), c.accepted) << reference.refusal;
    if (c.accepted) {
      EXPECT_TRUE(d.backend.messageBoxes().empty());
      for (const auto& [name, value] : reference.fields) {
        EXPECT_EQ(findSettingsField(name)->value(d.settings), value) << name;
      }
      EXPECT_EQ(d.settings.le, 0.0009f);
      EXPECT_EQ(d.settings.r2, 4.0f);
    } else {
      ASSERT_EQ(d.backend.messageBoxes().size(), 1u);
      EXPECT_EQ(d.backend.messageBoxes()[0].text, c.path + ": " + reference.refusal);
      EXPECT_EQ(reference.refusal.rfind("line ", 0), 0u);
      EXPECT_EQ(d.settings.mms, startupSettings().mms);
    }
  }
}

// A coil with an inductance: the built-in runs take it with a notice as the batch runner
// gives it (the same text, pointing to the accurate sweep instead of --accurate) and run Re
// alone; "Driver extras…" shows it and clears it, and then the runs start without a word.
TEST(AnalysisMenuTest, TheBuiltInRunsNoticeACoilInductanceUntilDriverExtrasClearsIt) {
  const testing::TempFolder folder;
  const std::string path =
      folder.write("coil.txt", {kCoilDriverText, kCoilDriverText + std::strlen(kCoilDriverText)});
  Desktop d;
  d.useSmallBox();
  platform::setFileChooserHook(
      [&](const platform::FileChooserRequest&, auto&) { return std::optional<std::string>(path); });
  d.window.dispatchCommand(kImportDriverText);
  platform::setFileChooserHook({});
  ASSERT_TRUE(d.backend.messageBoxes().empty());

  // What the batch runner says of the same file without --accurate.
  batch::BatchOptions o = testing::tinySweepOptions(folder);
  o.driverFile = path;
  std::ostringstream err;
  ASSERT_TRUE(std::holds_alternative<batch::PreparedSweep>(batch::prepareSweep(o, err)));
  const std::string notice = "zozava-batch: notice: ";
  ASSERT_EQ(err.str().rfind(notice, 0), 0u) << err.str();
  const std::string batchText = err.str().substr(notice.size());
  const std::string accurateOnly = " with --accurate only\n";
  ASSERT_TRUE(batchText.ends_with(accurateOnly)) << batchText;
  const std::string expected =
      batchText.substr(0, batchText.size() - accurateOnly.size()) + std::string(kAccurateSweepOnly);
  EXPECT_NE(expected.find(kBuiltInSweepIgnoresTheCoil), std::string::npos);
  for (Command command : {kStartSimulation, kFastSweep, kSingleFrequencyRun}) {
    SCOPED_TRACE(static_cast<int>(command));
    d.backend.clear();
    d.window.dispatchCommand(command);
    EXPECT_TRUE(d.window.workerRunning());
    ASSERT_EQ(d.backend.messageBoxes().size(), 1u);
    EXPECT_EQ(d.backend.messageBoxes()[0].text, expected);
    EXPECT_EQ(d.backend.messageBoxes()[0].caption, std::string(kBuiltInSweepCaption));
    d.window.dispatchCommand(kStop);
  }

  // The dialog shows the coil in mH; a refused value is said and the dialog stays; zeros
  // then make the coil a resistor again and the run starts without a box.
  std::vector<std::string> shown;
  int step = 0;
  QTimer poke;
  poke.start(5);
  QObject::connect(&poke, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog->windowTitle() != "Driver extras") return;
    auto field = [&](int control) {
      return dialog->findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(control));
    };
    auto* ok =
        dialog->findChild<QPushButton*>(QStringLiteral("ctl%1").arg(driver_extras_control::kOk));
    if (step == 0) {
      for (const DriverExtrasField& f : kDriverExtrasFields) {
        shown.push_back(field(f.control)->text().toStdString());
      }
      field(driver_extras_control::kL2)->setText(QStringLiteral("-0.5"));
      ok->click();
      ++step;
    } else if (step == 1 && d.backend.messageBoxes().size() == 1) {
      for (const DriverExtrasField& f : kDriverExtrasFields) field(f.control)->setText("0");
      ok->click();
      ++step;
    }
  });
  d.backend.clear();
  d.window.dispatchCommand(kDriverExtras);
  EXPECT_EQ(shown, (std::vector<std::string>{"0.9", "0.6", "4", "0", "0"}));
  ASSERT_EQ(d.backend.messageBoxes().size(), 1u);
  EXPECT_EQ(d.backend.messageBoxes()[0].text.rfind("l2 = -0.5 mH: must be at least 0", 0), 0u);
  EXPECT_EQ(d.settings.le, 0.0f);
  EXPECT_EQ(d.settings.l2, 0.0f);
  EXPECT_EQ(d.settings.r2, 0.0f);
  d.backend.clear();
  d.window.dispatchCommand(kSingleFrequencyRun);
  EXPECT_TRUE(d.window.workerRunning());
  EXPECT_TRUE(d.backend.messageBoxes().empty());
  d.window.dispatchCommand(kStop);
}

TEST(AnalysisMenuTest, ExportWithoutResultsSaysSo) {
  Desktop d;
  d.window.dispatchCommand(kExportResults);
  ASSERT_EQ(d.backend.messageBoxes().size(), 1u);
  EXPECT_EQ(d.backend.messageBoxes()[0].text, std::string(kNothingToExportText));
}

AccurateRequest shortAccurateSweep() {
  AccurateRequest o;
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
  const StudyResult results = d.window.lastResults();
  ASSERT_EQ(results.mode, StudyMode::kAccurate);
  ASSERT_EQ(results.sweep.rows.size(), 2u);
  EXPECT_EQ(results.sweep.rows[0].frequency, 100.0);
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
      dialog->findChild<QCheckBox*>(QStringLiteral("farField"))->setChecked(true);
      dialog->findChild<QLineEdit*>(QStringLiteral("distance"))->setText("2.5");
      dialog->findChild<QLineEdit*>(QStringLiteral("angles"))->setText("0:90:30");
      dialog->findChild<QCheckBox*>(QStringLiteral("dispersion"))->setChecked(true);
      dialog->findChild<QCheckBox*>(QStringLiteral("normalize"))->setChecked(true);
      auto* mass = dialog->findChild<QComboBox*>(QStringLiteral("movingMass"));
      EXPECT_EQ(mass->currentData().toString(), QStringLiteral("datasheet"));  // the default
      mass->setCurrentIndex(mass->findData(QStringLiteral("baffled")));
      ok->click();
      ++step;
    }
  });
  const std::optional<AccurateRequest> chosen = runAccurateSweepDialog(&owner, fields, true);
  ASSERT_EQ(backend.messageBoxes().size(), 1u);
  EXPECT_NE(backend.messageBoxes()[0].text.find("\"-3\""), std::string::npos);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->fromHz, 31.5);
  EXPECT_EQ(chosen->toHz, 1000.0);
  EXPECT_EQ(chosen->solver, AccurateSolverKind::kFrequency);
  EXPECT_TRUE(chosen->dispersion);
  ASSERT_EQ(chosen->microphones.size(), 1u);
  ASSERT_TRUE(chosen->formsFarField());
  EXPECT_EQ(chosen->distance, 2.5);
  EXPECT_EQ(chosen->anglesDeg, (std::vector<int>{0, 30, 60, 90}));
  EXPECT_GT(runOptions(*chosen).radiationSurfaceMargin, 0);
  EXPECT_EQ(chosen->levels(), MicrophoneScaling::kAtNormalVoltage);
  EXPECT_EQ(fields.fromHz, "31.5");
  EXPECT_EQ(fields.angles, "0:90:30");
  EXPECT_TRUE(fields.frequencySolver);
  EXPECT_TRUE(fields.normalize);
  EXPECT_EQ(chosen->movingMass, MovingMassConvention::kBaffled);
  EXPECT_EQ(fields.movingMass, "baffled");
}

TEST(AnalysisMenuTest, AccurateFieldsAreReadOrNamed) {
  struct Case {
    AccurateSweepFields fields;
    bool accepted;
  };
  auto far = [](std::string distance, std::string angles) {
    AccurateSweepFields f;
    f.farField = true;
    f.distance = std::move(distance);
    f.angles = std::move(angles);
    return f;
  };
  AccurateSweepFields timeWithDispersion{false, "10", "1000", "0", ""};
  timeWithDispersion.dispersion = true;
  AccurateSweepFields distanceWithoutFarField;
  distanceWithoutFarField.distance = "2";
  AccurateSweepFields normalizeBringsTheFarField;
  normalizeBringsTheFarField.normalize = true;
  normalizeBringsTheFarField.angles = "0:90:10";
  const std::vector<Case> cases = {
      {{false, "10", "1000", "0", ""}, true},
      {{true, "20", "400", "3", "10,20 30,40;5,6"}, true},
      {{false, "0", "1000", "0", ""}, false},
      {{false, "500", "100", "0", ""}, false},
      {{false, "10", "1000", "-1", ""}, false},
      {{false, "10", "1000", "1001", ""}, false},
      {{false, "10", "1000", "0", "10;20"}, false},
      {{false, "10", "abc", "0", ""}, false},
      {far("", ""), true},
      {far("1.5", "0:90:5"), true},
      {far("0", ""), false},
      {far("", "0:120:10"), false},  // on the floor: at most 90
      {far("", "0:90:0"), false},
      {timeWithDispersion, false},
      {distanceWithoutFarField, false},
      {normalizeBringsTheFarField, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.fromHz + " " + c.fields.toHz + " " + c.fields.microphones + " " +
                 c.fields.distance + " " + c.fields.angles);
    const auto read = accurateRequestFromFields(c.fields, true);
    EXPECT_EQ(std::holds_alternative<AccurateRequest>(read), c.accepted);
  }
  const AccurateRequest read =
      std::get<AccurateRequest>(accurateRequestFromFields(cases[1].fields, true));
  EXPECT_EQ(read.solver, AccurateSolverKind::kFrequency);
  EXPECT_EQ(read.pointsPerOctave, 3);
  EXPECT_FALSE(read.formsFarField());
  EXPECT_EQ(runOptions(read).radiationSurfaceMargin, 0);
  ASSERT_EQ(read.microphones.size(), 3u);
  EXPECT_EQ(read.microphones[2].radial, 5);
  EXPECT_EQ(read.microphones[2].axial, 6);
  const AccurateRequest normalized =
      std::get<AccurateRequest>(accurateRequestFromFields(normalizeBringsTheFarField, true));
  ASSERT_TRUE(normalized.formsFarField());
  EXPECT_EQ(farFieldAngles(normalized, true).size(), 10u);
  // Off the floor the angles may reach 180.
  EXPECT_TRUE(std::holds_alternative<AccurateRequest>(
      accurateRequestFromFields(far("", "0:180:90"), false)));
}

// The dialog refuses a value for the reason the batch runner gives for the same value: the
// same readers.
// The core's neutral refusal is completed with the dialog's own field and value.
TEST(AnalysisMenuTest, TheDialogNamesARefusalsRemedyByItsLabel) {
  EXPECT_EQ(completedForDialog(makeRefusal("It needs 900 MB; use the time solver.",
                                           {RequestField::kSolver, "time"})),
            "It needs 900 MB; use the time solver (Solver: time).");
  EXPECT_EQ(
      completedForDialog(makeRefusal("Give a larger distance.", {RequestField::kDistance, ""})),
      "Give a larger distance (Distance).");
  EXPECT_EQ(completedForDialog(makeRefusal("Or take it as the diaphragm's alone.",
                                           {RequestField::kMovingMass, "bare"})),
            "Or take it as the diaphragm's alone (Moving mass: bare).");
}

TEST(AnalysisMenuTest, TheAccurateDialogRefusesAsTheBatchRunnerDoes) {
  struct Case {
    std::function<void(AccurateSweepFields&)> inDialog;
    std::function<void(batch::BatchOptions&)> inBatch;
    std::string batchPrefix;  // what the batch runner says before the reason
  };
  const std::vector<Case> cases = {
      {[](AccurateSweepFields& f) { f.fromHz = "1,5"; },
       [](batch::BatchOptions& o) { o.request.fromHz = "1,5"; }, "--from 1,5: "},
      {[](AccurateSweepFields& f) { f.microphones = "3,-1"; },
       [](batch::BatchOptions& o) { o.request.microphones = {"3,-1"}; }, "--mic 3,-1: "},
      {[](AccurateSweepFields& f) {
         f.farField = true;
         f.angles = "0:100:5";
       },
       [](batch::BatchOptions& o) {
         o.request.farField = true;
         o.request.angles = "0:100:5";
       },
       "--angles 0:100:5: "},
      {[](AccurateSweepFields& f) {
         f.farField = true;
         f.distance = "-1";
       },
       [](batch::BatchOptions& o) {
         o.request.farField = true;
         o.request.distance = "-1";
       },
       "--distance -1: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.batchPrefix);
    AccurateSweepFields fields;
    c.inDialog(fields);
    const auto read = accurateRequestFromFields(fields, true);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    const testing::TempFolder folder;
    batch::BatchOptions o = testing::tinySweepOptions(folder);
    o.accurate = true;
    o.request.solver = "frequency";
    c.inBatch(o);
    std::ostringstream out, err;
    ASSERT_EQ(batch::runBatch(o, out, err), batch::kExitBadArguments);
    const std::string said = err.str();
    const std::size_t at = said.find(c.batchPrefix);
    ASSERT_NE(at, std::string::npos) << said;
    std::string reason = said.substr(at + c.batchPrefix.size());
    reason = reason.substr(0, reason.find('\n'));
    EXPECT_NE(std::get<std::string>(read).find("\": " + reason + "."), std::string::npos)
        << std::get<std::string>(read) << " / " << reason;
  }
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
