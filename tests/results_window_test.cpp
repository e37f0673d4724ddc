// The results window on Qt's offscreen platform: opened by a fast and by an accurate sweep with
// the tabs and curves of each, channel 8's own curve, two runs overlaid as named series, the
// cursor's readout at a data frequency, zoom and pan by the mouse, the far field's curves and
// polar map, and "Open results…" reading an export back (and refusing a bad or missing file).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QWheelEvent>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/main_window.h"
#include "batch_test_support.h"
#include "gui_support.h"
#include "io/response_tables.h"
#include "platform/file_chooser.h"
#include "platform/recording_backend.h"
#include "shown_main_window.h"
#include "support/number_text.h"

namespace zozava::app {
namespace {

// The built-in sweep's rows as the entries the classic window stored.
std::vector<ResponseEntry> entriesOf(const StudyResult& r) {
  std::vector<ResponseEntry> entries;
  for (const SweepRow& row : r.sweep.rows) entries.push_back(entryFromRow(row));
  return entries;
}

using testing::waitUntil;

constexpr float kRecordingEndMetres = 2.5f;

struct Desktop : testing::ShownMainWindow {
  void useSmallBox(const std::string& drawingName = "box.bmp") {
    ASSERT_TRUE(testing::useSmallBox(settings, window.importedImage()));
    // Long enough for the wave to reach every microphone inside the recording window.
    settings.switchOffDistance = kRecordingEndMetres;
    deriveRecordingTimes(settings);
    window.importChooser().lastPath = "/drawings/" + drawingName;
  }
  ResultsWindow* fastSweep() {
    window.dispatchCommand(kFastSweep);
    waitUntil([&] { return !window.workerRunning() && window.resultsWindow() != nullptr; });
    return window.resultsWindow();
  }
  ResultsWindow* accurateSweep(int pointsPerOctave) {
    window.setAccurateDialogHook([pointsPerOctave] {
      AccurateRequest o;
      o.solver = AccurateSolverKind::kFrequency;
      o.fromHz = 100.0;
      o.toHz = 200.0;
      o.pointsPerOctave = pointsPerOctave;
      return std::optional(o);
    });
    window.dispatchCommand(kAccurateSweep);
    waitUntil([&] { return !window.accurateRunning(); });
    return window.resultsWindow();
  }
  void openResults(const std::string& path) {
    platform::setFileChooserHook([&](const platform::FileChooserRequest&, auto&) {
      return std::optional<std::string>(path);
    });
    window.dispatchCommand(kOpenResults);
    platform::setFileChooserHook({});
  }
};

std::vector<QString> tabTitles(const ResultsWindow& w) {
  std::vector<QString> titles;
  for (int i = 0; i < w.tabs()->count(); ++i) titles.push_back(w.tabs()->tabText(i));
  return titles;
}

// The readout's line of a curve ("<run>: <label> = <value> <unit>").
std::string readoutLine(const ResultsPlot& plot, const std::string& runAndLabel) {
  std::istringstream lines(plot.readout());
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(runAndLabel + " = ", 0) == 0) return line.substr(runAndLabel.size() + 3);
  }
  return "(no line " + runAndLabel + ")";
}

TEST(ResultsWindowTest, AFastSweepOpensItWithTheLevelsAndTheImpedance) {
  Desktop d;
  d.useSmallBox();
  ResultsWindow* w = d.fastSweep();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(tabTitles(*w), (std::vector<QString>{"SPL", "Impedance"}));
  const std::vector<ResponseEntry> entries = entriesOf(d.window.lastResults());
  ASSERT_GT(entries.size(), 3u);
  ASSERT_EQ(w->overlays().runs().size(), 1u);
  const std::string name = w->overlays().runs()[0].name;
  EXPECT_EQ(name, "box.bmp, typed driver");

  ResultsPlot* spl = w->plot(ChartKind::kSpl);
  ASSERT_NE(spl, nullptr);
  const Chart& chart = spl->chart();
  ASSERT_EQ(chart.curves.size(), static_cast<std::size_t>(kChannelCount));
  // Channel 8 has its own curve and colour, and its values are the table's.
  const Curve& mean = chart.curves[kMicrophoneCount];
  EXPECT_EQ(mean.label, "L8 side power mean");
  for (int c = 0; c < kMicrophoneCount; ++c) {
    EXPECT_NE(mean.style.colour, chart.curves[c].style.colour) << c;
  }
  ASSERT_EQ(mean.value.size(), entries.size());
  for (std::size_t e = 0; e < entries.size(); ++e) {
    EXPECT_EQ(mean.value[e], entries[e].levelDb[kMicrophoneCount]);
  }
  // The cursor at a data frequency reads the table's values there; a level the wave never
  // reached (minus infinity) reads as none.
  const ResponseEntry& at = entries[2];
  spl->setCursorFrequency(at.frequency);
  for (int c = 0; c < kChannelCount; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(readoutLine(*spl, name + ": " + chart.curves[c].label),
              std::isfinite(at.levelDb[c]) ? formatFixed(at.levelDb[c], 2) + " dB" : "-");
  }
  const ResponseEntry& last = entries.back();
  spl->setCursorFrequency(last.frequency);
  for (int c = 0; c < kChannelCount; ++c) {
    ASSERT_TRUE(std::isfinite(last.levelDb[c]));
    EXPECT_EQ(readoutLine(*spl, name + ": " + chart.curves[c].label),
              formatFixed(last.levelDb[c], 2) + " dB");
  }
  ResultsPlot* z = w->plot(ChartKind::kImpedance);
  ASSERT_NE(z, nullptr);
  z->setCursorFrequency(at.frequency);
  EXPECT_EQ(readoutLine(*z, name + ": |Z|"), formatFixed(at.impedance, 2) + " \u03a9");
}

TEST(ResultsWindowTest, AFastSweepEndedByStopStillShowsItsFrequenciesAfterAResize) {
  Desktop d;
  d.useSmallBox();
  int frequencyLines = 0;
  bool held = false;
  platform::RecordingBackend& backend = d.backend;
  d.window.workerCalls().setAfterCallHook([&] {
    frequencyLines = 0;
    for (const TextItem& t : backend.texts()) frequencyLines += t.text.rfind("f= ", 0) == 0;
    if (!held && frequencyLines == 2) {
      held = true;
      d.window.workerCalls().hold();
    }
  });
  d.window.dispatchCommand(kFastSweep);
  waitUntil([&] { return held || !d.window.workerRunning(); });
  ASSERT_TRUE(held);
  d.window.dispatchCommand(kStop);
  d.window.workerCalls().setAfterCallHook(nullptr);
  ResultsWindow* w = d.window.resultsWindow();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->overlays().runs().size(), 1u);
  // The two drawn frequencies, and any that another core finished while the worker was held:
  // all that Stop kept.
  const std::size_t kept = entriesOf(d.window.lastResults()).size();
  EXPECT_GE(kept, 2u);
  EXPECT_EQ(w->overlays().runs()[0].frequency.size(), kept);
  d.window.clientAreaWidget().resize(990, 560);
  w->resize(900, 500);
  QCoreApplication::processEvents();
  EXPECT_EQ(w->plot(ChartKind::kSpl)->chart().curves[0].frequency.size(), kept);
}

TEST(ResultsWindowTest, AnAccurateSweepOpensItWithEveryChart) {
  Desktop d;
  d.useSmallBox();
  ResultsWindow* w = d.accurateSweep(3);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(d.backend.messageBoxes().empty());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(tabTitles(*w), (std::vector<QString>{"SPL", "Impedance", "Impedance phase", "Excursion",
                                                 "Group delay"}));
  const SweepResult result = d.window.lastResults().sweep;
  ASSERT_EQ(result.rows.size(), 4u);
  const ResultsPlot* phase = w->plot(ChartKind::kImpedancePhase);
  const ResultsPlot* excursion = w->plot(ChartKind::kExcursion);
  const ResultsPlot* delay = w->plot(ChartKind::kGroupDelay);
  ASSERT_EQ(phase->chart().curves.size(), 1u);
  ASSERT_EQ(excursion->chart().curves.size(), 1u);
  // One group delay per microphone (channel 8 has no phase).
  EXPECT_EQ(delay->chart().curves.size(), static_cast<std::size_t>(kMicrophoneCount));
  for (std::size_t i = 0; i < result.rows.size(); ++i) {
    EXPECT_EQ(phase->chart().curves[0].value[i], result.rows[i].impedancePhaseDeg);
    EXPECT_EQ(excursion->chart().curves[0].value[i], result.rows[i].excursionMm);
  }
  // The legend places the microphones in metres.
  const MicrophonePosition& mic = result.microphones[3];
  EXPECT_EQ(w->plot(ChartKind::kSpl)->chart().curves[3].label,
            "L3 " + positionText(mic, d.settings.cellSize));
}

// The dialog's far field reaches the results window: its polar map and the far field's curves
// come from the run's own FarFieldResponse, the one Export writes.
TEST(ResultsWindowTest, AnAccurateSweepWithTheFarFieldShowsItsPolarMap) {
  Desktop d;
  d.useSmallBox();
  AccurateSweepFields fields;
  fields.fromHz = "100";
  fields.toHz = "200";
  fields.pointsPerOctave = "1";
  fields.farField = true;
  const auto read = accurateRequestFromFields(fields, d.settings.speakerOnFloor != 0);
  ASSERT_TRUE(std::holds_alternative<AccurateRequest>(read));
  const AccurateRequest choice = std::get<AccurateRequest>(read);
  d.window.setAccurateDialogHook([choice] { return std::optional(choice); });
  d.window.dispatchCommand(kAccurateSweep);
  waitUntil([&] { return !d.window.accurateRunning(); });
  ResultsWindow* w = d.window.resultsWindow();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(d.backend.messageBoxes().empty());
  const std::optional<FarFieldResponse> far = d.window.lastResults().farField;
  ASSERT_TRUE(far.has_value());
  ASSERT_EQ(far->rows.size(), 2u);
  const std::vector<QString> titles = tabTitles(*w);
  ASSERT_FALSE(titles.empty());
  EXPECT_TRUE(titles.back().startsWith("Polar map ("));
  ASSERT_NE(w->polarMap(), nullptr);
  EXPECT_FALSE(w->polarMap()->pixmap().isNull());
  // The SPL chart carries the far field's on-axis level of each frequency.
  bool onAxisShown = false;
  for (const Curve& c : w->plot(ChartKind::kSpl)->chart().curves) {
    if (c.value.size() == far->rows.size() && c.value[0] == far->rows[0].onAxisDb &&
        c.value[1] == far->rows[1].onAxisDb) {
      onAxisShown = true;
    }
  }
  EXPECT_TRUE(onAxisShown);
}

TEST(ResultsWindowTest, TwoRunsAreOverlaidAsNamedSeriesWithTheirOwnDashes) {
  Desktop d;
  d.useSmallBox("closed.bmp");
  d.accurateSweep(1);
  d.useSmallBox("ported.bmp");
  d.settings.mms = 0.03f;
  ResultsWindow* w = d.accurateSweep(1);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->overlays().runs().size(), 2u);
  EXPECT_EQ(w->overlays().runs()[0].name, "closed.bmp, typed driver");
  EXPECT_EQ(w->overlays().runs()[1].name, "ported.bmp, typed driver");
  for (ChartKind kind : {ChartKind::kSpl, ChartKind::kImpedance, ChartKind::kExcursion}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const Chart& chart = w->plot(kind)->chart();
    ASSERT_EQ(chart.curves.size() % 2, 0u);
    const std::size_t half = chart.curves.size() / 2;
    for (std::size_t i = 0; i < half; ++i) {
      const Curve& first = chart.curves[i];
      const Curve& second = chart.curves[half + i];
      EXPECT_EQ(first.run, 0u);
      EXPECT_EQ(second.run, 1u);
      EXPECT_EQ(first.label, second.label);
      EXPECT_NE(first.style.dash, second.style.dash);
    }
  }
  // The impedance of the heavier cone differs: the two series are the two runs' own values.
  const Chart& z = w->plot(ChartKind::kImpedance)->chart();
  EXPECT_NE(z.curves[0].value, z.curves[1].value);
  // "Clear earlier runs" keeps the latest.
  QPushButton* clear = nullptr;
  for (QPushButton* b : w->findChildren<QPushButton*>()) {
    if (b->text() == QString::fromUtf8(kClearEarlierText.data())) clear = b;
  }
  ASSERT_NE(clear, nullptr);
  clear->click();
  ASSERT_EQ(w->overlays().runs().size(), 1u);
  EXPECT_EQ(w->overlays().runs()[0].name, "ported.bmp, typed driver");
}

void sendWheel(QWidget* w, QPointF at, int delta) {
  QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);
}
void sendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

TEST(ResultsWindowTest, TheMouseZoomsPansAndResetsAndMovesTheCursor) {
  Desktop d;
  d.useSmallBox();
  ResultsWindow* w = d.fastSweep();
  ASSERT_NE(w, nullptr);
  ResultsPlot* plot = w->plot(ChartKind::kSpl);
  plot->resize(1000, 500);
  const PlotRange full = plot->view().visible();
  const PlotRect rect = plot->plotRect();
  const QPointF middle(rect.left + rect.width / 2, rect.top + rect.height / 2);

  sendMouse(plot, QEvent::MouseMove, middle, Qt::NoButton);
  ASSERT_TRUE(plot->cursorFrequency());
  EXPECT_NEAR(*plot->cursorFrequency(), std::sqrt(full.fLo * full.fHi), 1e-9 * full.fHi);

  sendWheel(plot, middle, 120);  // one notch in
  const PlotRange zoomed = plot->view().visible();
  EXPECT_GT(zoomed.fLo, full.fLo);
  EXPECT_LT(zoomed.fHi, full.fHi);
  EXPECT_LT(zoomed.yHi - zoomed.yLo, full.yHi - full.yLo);

  // A drag to the right by a quarter of the frame shows lower frequencies.
  sendMouse(plot, QEvent::MouseButtonPress, middle, Qt::LeftButton);
  sendMouse(plot, QEvent::MouseMove, middle + QPointF(rect.width / 4, 0), Qt::LeftButton);
  sendMouse(plot, QEvent::MouseButtonRelease, middle + QPointF(rect.width / 4, 0), Qt::NoButton);
  const PlotRange panned = plot->view().visible();
  EXPECT_LT(panned.fLo, zoomed.fLo);
  EXPECT_NEAR(std::log(panned.fHi / panned.fLo), std::log(zoomed.fHi / zoomed.fLo), 1e-9);
  EXPECT_NEAR(panned.yLo, zoomed.yLo, 1e-9);

  sendMouse(plot, QEvent::MouseButtonDblClick, middle, Qt::LeftButton);
  EXPECT_EQ(plot->view().visible(), full);
  // "Reset zoom" does the same for every chart.
  sendWheel(plot, middle, 240);
  EXPECT_TRUE(plot->view().zoomed());
  for (QPushButton* b : w->findChildren<QPushButton*>()) {
    if (b->text() == QString::fromUtf8(kResetZoomText.data())) b->click();
  }
  EXPECT_FALSE(plot->view().zoomed());
  EXPECT_FALSE(plot->grab().isNull());  // and it paints
}

// A far field computed for the run adds its curves to the SPL and group delay charts and
// the polar map tab.
TEST(ResultsWindowTest, AFarFieldAddsItsCurvesAndThePolarMap) {
  SweepResult sweep;
  sweep.microphones.resize(kMicrophoneCount);
  FarFieldResponse far;
  far.anglesDeg = {0, 45, 90};
  for (int i = 0; i < 3; ++i) {
    SweepRow row;
    row.frequency = 100.0 * (i + 1);
    row.levelDb.assign(kChannelCount, 80.0 + i);
    row.impedance = 8.0;
    sweep.rows.push_back(row);
    FarFieldRow f;
    f.frequency = row.frequency;
    f.levelDb = {85.0, 82.0, 76.0};
    f.phaseDeg = {0.0, 0.0, 0.0};
    f.polar.assign(3, {});
    f.onAxisDb = 85.0;
    f.powerDb = 92.0 + i;
    f.directivityIndexDb = 3.0 + i;
    f.groupDelayMs = 1.5;
    far.rows.push_back(f);
  }
  QWidget owner;
  ResultsWindow w(&owner);
  w.addRun(runFromSweep(sweep, {"box.bmp", "woofer.driver: Mms 1"}, 0.01, &far));
  const std::vector<QString> titles = tabTitles(w);
  ASSERT_EQ(titles.size(), 4u);
  EXPECT_EQ(titles[2], "Group delay");
  EXPECT_EQ(titles[3], "Polar map (box.bmp, woofer.driver)");
  ASSERT_NE(w.polarMap(), nullptr);
  EXPECT_FALSE(w.polarMap()->pixmap().isNull());
  const Chart& spl = w.plot(ChartKind::kSpl)->chart();
  ASSERT_EQ(spl.curves.size(), static_cast<std::size_t>(kChannelCount) + 3);
  EXPECT_EQ(spl.curves[kChannelCount].label, "far field on axis");
  EXPECT_EQ(spl.curves[kChannelCount + 1].value, (std::vector<double>{92.0, 93.0, 94.0}));
  EXPECT_EQ(spl.curves[kChannelCount + 2].value, (std::vector<double>{3.0, 4.0, 5.0}));
  EXPECT_EQ(w.plot(ChartKind::kGroupDelay)->chart().curves[0].value,
            (std::vector<double>{1.5, 1.5, 1.5}));
}

// Exported, then read back in a new program: the same numbers; a table named by its own comment
// lines, whatever lies beside it; an accurate table without them by the ZMA beside it, else by
// its file name.
TEST(ResultsWindowTest, OpenResultsReadsAnExportBackAsANamedOverlay) {
  const testing::TempFolder folder;
  std::vector<ResponseEntry> entries;
  {
    Desktop d;
    d.useSmallBox("closed_box.bmp");
    d.fastSweep();
    entries = entriesOf(d.window.lastResults());
    std::string chosen = folder.path("out.csv");
    platform::setFileChooserHook([&](const platform::FileChooserRequest&, auto&) {
      return std::optional<std::string>(chosen);
    });
    d.window.dispatchCommand(kExportResults);
    d.accurateSweep(1);
    chosen = folder.path("accurate.csv");
    d.window.dispatchCommand(kExportResults);
    platform::setFileChooserHook({});
    ASSERT_TRUE(d.backend.messageBoxes().empty());
  }
  ASSERT_FALSE(std::filesystem::exists(folder.path("out.zma")));
  std::filesystem::copy_file(folder.path("accurate.zma"), folder.path("out.zma"));
  // An accurate table written by the core's writer with no ZMA beside it.
  SweepResult accurate;
  accurate.microphones.resize(kMicrophoneCount + 1);
  for (int i = 0; i < 2; ++i) {
    SweepRow row;
    row.frequency = 100.0 + i;
    row.levelDb.assign(kChannelCount + 1, 90.5 + i);
    row.impedance = 7.25;
    row.impedancePhaseDeg = -10.5;
    row.excursionMm = 0.5;
    accurate.rows.push_back(row);
  }
  std::ofstream(folder.path("plain.csv")) << accurateCsv(accurate);

  Desktop d;
  d.openResults(folder.path("out.csv"));
  d.openResults(folder.path("plain.csv"));
  d.openResults(folder.path("accurate.csv"));
  ASSERT_TRUE(d.backend.messageBoxes().empty());
  ResultsWindow* w = d.window.resultsWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  ASSERT_EQ(w->overlays().runs().size(), 3u);
  EXPECT_EQ(w->overlays().runs()[2].name, "closed_box.bmp, typed driver");
  const ResultsRun& exported = w->overlays().runs()[0];
  EXPECT_EQ(exported.name, "closed_box.bmp, typed driver");
  EXPECT_EQ(w->overlays().runs()[1].name, "plain.csv");
  ASSERT_EQ(exported.frequency.size(), entries.size());
  for (std::size_t e = 0; e < entries.size(); ++e) {
    EXPECT_EQ(static_cast<float>(exported.frequency[e]), entries[e].frequency);
    EXPECT_EQ(static_cast<float>(exported.impedance[e]), entries[e].impedance);
    for (int c = 0; c < kChannelCount; ++c) {
      EXPECT_EQ(static_cast<float>(exported.levelDb[c][e]), entries[e].levelDb[c]);
    }
  }
  const ResultsRun& plain = w->overlays().runs()[1];
  EXPECT_EQ(plain.name, "plain.csv");
  ASSERT_EQ(plain.levelDb.size(), static_cast<std::size_t>(kChannelCount) + 1);
  EXPECT_EQ(plain.levelDb[kChannelCount][1], 91.5);
  EXPECT_EQ(plain.impedancePhaseDeg, (std::vector<double>{-10.5, -10.5}));
  // The accurate table brings its phase and excursion charts.
  EXPECT_NE(w->plot(ChartKind::kExcursion), nullptr);
}

TEST(ResultsWindowTest, OpenResultsRefusesABadFileByItsLineAndAMissingOne) {
  const testing::TempFolder folder;
  std::ofstream(folder.path("bad.csv")) << kCsvHeader << "\n10,1,2,3,4,5,6,7,8,9,6.5\n20,1,2\n";
  Desktop d;
  d.openResults(folder.path("bad.csv"));
  d.openResults(folder.path("missing.csv"));
  const auto& boxes = d.backend.messageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, folder.path("bad.csv") + ", line 3: has 3 cells, the header 11");
  EXPECT_EQ(boxes[0].caption, std::string(kErrorCaption));
  EXPECT_EQ(boxes[1].text, folder.path("missing.csv") + ": cannot open the file");
  EXPECT_EQ(d.window.resultsWindow(), nullptr);
}

TEST(ResultsWindowTest, TheCommandShowsTheLastResultsOrSaysThereAreNone) {
  Desktop d;
  d.window.dispatchCommand(kResultsWindow);
  ASSERT_EQ(d.backend.messageBoxes().size(), 1u);
  EXPECT_EQ(d.backend.messageBoxes()[0].text, std::string(kNothingToShowText));
  EXPECT_EQ(d.window.resultsWindow(), nullptr);
  d.useSmallBox();
  ResultsWindow* w = d.fastSweep();
  ASSERT_NE(w, nullptr);
  w->close();
  EXPECT_FALSE(w->isVisible());
  d.window.dispatchCommand(kResultsWindow);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->overlays().runs().size(), 1u);
}

}  // namespace
}  // namespace zozava::app
