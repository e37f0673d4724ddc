// The main window: menu, commands, the worker's start and Stop, and paintViews.
#include "main_window.h"

#include <algorithm>
#include <filesystem>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <system_error>

#include "app/driver_commands.h"
#include "app/install_locations.h"
#include "dialogs/dialogs.h"
#include "display/field_view.h"
#include "platform/file_chooser.h"
#include "platform/menu_bar_style.h"
#include "platform/message_box.h"
#include "platform/web_address.h"
#include "settings/driver_file.h"
#include "settings/settings_registry.h"
#include "support/number_text.h"
#include "sweep/result_guard.h"
#include "sweep/sweep_runner.h"

#ifndef ZOZAVA_VERSION
#define ZOZAVA_VERSION ""
#endif

namespace zozava::app {
namespace {
constexpr int kMaxDesktopBandThreads = 4;

// The installed program's own folder, links resolved (Qt reads /proc/self/exe): the docs and
// the examples are found from it.
std::filesystem::path programFolder() {
  return QCoreApplication::applicationDirPath().toStdString();
}

int desktopBandThreads() {
  return std::clamp(machineThreads() - 1, 1, kMaxDesktopBandThreads);
}
}  // namespace
namespace {

QString text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

constexpr std::string_view kAboutText =
    "ZOZAVA " ZOZAVA_VERSION
    "\n\nThe sound field of an axially symmetric loudspeaker enclosure in a room, with the "
    "levels at eight microphones and the driver's impedance over a sweep from 10 Hz to 1 kHz."
    "\n\nWritten by the ZOZAVA developers."
    "\nQuestions and reports: see the README that comes with the program.";

}  // namespace

bool MainWindow::LabelKey::operator==(const LabelKey& o) const {
  return viewOriginX == o.viewOriginX && viewOriginY == o.viewOriginY &&
         fieldWidth == o.fieldWidth && fieldHeight == o.fieldHeight &&
         scale.width == o.scale.width && scale.height == o.scale.height &&
         scale.topDb == o.scale.topDb && scale.bottomDb == o.scale.bottomDb &&
         scale.topOhm == o.scale.topOhm && scale.bottomOhm == o.scale.bottomOhm;
}

MainWindow::MainWindow(ModelSettings& settings, QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      area_(platform::GlyphAtlas::windowFont()),
      host_(*this, calls_, area_),
      context_(settings_, state_, grids_, runImage_, table_, host_),
      fastSettings_(settings_),
      fastContext_(fastSettings_, state_, grids_, runImage_, table_, host_),
      fastPictures_(host_, area_, calls_),
      shownSettings_(&settings_),
      results_(this),
      accurateJob_(this, [this](StudyResult result) { accurateSweepEnded(std::move(result)); }),
      homePageAddress_(readmeAddress(programFolder())) {
  grids_.fieldImageWidth = settings_.radialCells;
  grids_.fieldImageHeight = settings_.axialCells;
  platform::setChooserFolder(examplesFolder(programFolder()));
  // One frequency is shown live, so its steps are split into row bands over a few cores;
  // the window's own painting keeps one core of its own.
  context_.bandThreads = desktopBandThreads();
  paintedFieldWidth_ = grids_.fieldImageWidth;
  paintedFieldHeight_ = grids_.fieldImageHeight;

  setWindowTitle(text(kWindowCaption));
  view_ = new platform::ClientAreaWidget(area_, this);
  view_->setErasedHandler([this] { paintViews(); });
  setCentralWidget(view_);
  buildMenu();
  resize(kWindowWidth, kWindowHeight);

  calls_.setPresentHandler([this] { view_->presentLater(); });
  calls_.setWorkerEndedHandler([this] {
    zoomed_.fresh = false;
    view_->presentLater();
    emit workerEnded();
  });
  connect(this, &MainWindow::workerEnded, this, [this] { fastSweepEnded(); });
}

MainWindow::~MainWindow() {
  closing_ = true;
  stopRun();
  calls_.setPresentHandler(nullptr);
  calls_.setWorkerEndedHandler(nullptr);
}

void MainWindow::buildMenu() {
  auto addCommand = [this](auto* owner, const MenuItem& item) {
    QAction* action = owner->addAction(text(item.text));
    action->setData(static_cast<int>(item.command));
    action->setObjectName(QStringLiteral("cmd%1").arg(static_cast<int>(item.command)));
    const int command = item.command;
    connect(action, &QAction::triggered, this, [this, command] { dispatchCommand(command); });
  };
  QMenuBar* bar = menuBar();
  platform::highlightFocusedMenuTitles(*bar);
  QMenu* actionMenu = bar->addMenu(text(kActionMenuTitle));
  for (const MenuItem& item : kActionMenu) addCommand(actionMenu, item);
  QMenu* advancedMenu = bar->addMenu(text(kAdvancedMenuTitle));
  for (const MenuItem& item : kAdvancedMenu) addCommand(advancedMenu, item);
  // The popup is grayed, so its items cannot be chosen from the menu; the commands are still
  // carried out when they arrive.
  advancedMenu->menuAction()->setEnabled(false);
  // The Analysis popup: the same commands as the classic items (and the new ones), each with
  // a mnemonic and a shortcut of its own.
  auto addShortcut = [this](QMenu* owner, const ShortcutItem& item) {
    QAction* action = owner->addAction(text(item.text));
    action->setData(static_cast<int>(item.command));
    action->setObjectName(QStringLiteral("analysis%1").arg(static_cast<int>(item.command)));
    action->setShortcut(QKeySequence(text(item.shortcut)));
    const int command = item.command;
    connect(action, &QAction::triggered, this, [this, command] { dispatchCommand(command); });
  };
  QMenu* analysisMenu = bar->addMenu(text(kAnalysisMenuTitle));
  analysisMenu->setObjectName(QStringLiteral("analysisMenu"));
  addShortcut(analysisMenu, kAnalysisMenu[0]);
  addShortcut(analysisMenu, kAnalysisMenu[1]);
  QMenu* settingsMenu = analysisMenu->addMenu(text(kAnalysisSettingsTitle));
  for (const ShortcutItem& item : kAnalysisSettingsMenu) addShortcut(settingsMenu, item);
  QMenu* viewMenu = analysisMenu->addMenu(text(kAnalysisViewTitle));
  for (const ShortcutItem& item : kAnalysisViewMenu) addShortcut(viewMenu, item);
  analysisMenu->addSeparator();
  addShortcut(analysisMenu, kAnalysisMenu[2]);
  for (const ShortcutItem& item : kAnalysisResultsMenu) addShortcut(analysisMenu, item);
  for (const MenuItem& item : kMenuBarItems) addCommand(bar, item);
}

bool MainWindow::dispatchCommand(int command) {
  switch (command) {
    case kSetDriverManually:
    case kImportSpeakerShape:
    case kSignalParameters:
    case kRecordingWindow:
    case kGridSize:
      runDialog(static_cast<Command>(command));
      return true;
    case kImportDriverFile:
      if (!state_.inProgress()) openDriverFile(this, settings_, driverChoosers_, driverFilePath_);
      return true;
    case kDriverExtras:
      runDriverExtrasDialog(this, settings_);
      return true;
    case kImportDriverText:
      if (!state_.inProgress()) openDriverText(this, settings_, driverChoosers_, driverFilePath_);
      return true;
    case kSaveDriverFile:
      if (!state_.inProgress()) saveDriver(this, settings_, driverChoosers_);
      return true;
    case kStartSimulation:
      startRun(true);
      return true;
    case kSingleFrequencyRun:
      startRun(false);
      return true;
    case kFastSweep:
      startFastSweep();
      return true;
    case kAccurateSweep:
      startAccurateSweep();
      return true;
    case kExportResults:
      results_.exportCommand();
      return true;
    case kResultsWindow:
      results_.resultsWindowCommand();
      return true;
    case kOpenResults:
      results_.openResultsCommand();
      return true;
    case kZoomOneToOne:
    case kZoomTimes2:
    case kZoomTimes3:
    case kZoomTimes4:
    case kZoomTimes5:
    case kZoomTimes6:
    case kZoomTimes7:
    case kZoomTimes8:
    case kZoomHalf:
    case kZoomThird:
    case kZoomQuarter:
    case kZoomFit:
      setZoom(static_cast<Command>(command));
      return true;
    case kStop:
      stopRun();
      return true;
    case kExit:
      exitProgram();
      return true;
    case kAbout:
      showAbout();
      return true;
    case kHome:
      platform::openWebAddress(homePageAddress_);
      return true;
    default:  // 40041, 40052 and unknown numbers
      return false;
  }
}

// The dialogs are carried out in every state. A run fixes its geometry at its start and
// works on its own copy of the drawing, so an import or a grid-size change during a run
// applies from the next run.
void MainWindow::runDialog(Command command) {
  switch (command) {
    case kSetDriverManually: {
      // Values typed over a driver file's make it a typed driver in the exports.
      const std::string before = driverDescription(settings_);
      runDriverParametersDialog(this, settings_);
      if (driverDescription(settings_) != before) driverFilePath_.clear();
      break;
    }
    case kImportSpeakerShape:
      runImportDialog(this, settings_, importedImage_, importChooser_);
      break;
    case kSignalParameters:
      runSignalDialog(this, settings_);
      break;
    case kRecordingWindow:
      runRecordingWindowDialog(this, settings_);
      break;
    case kGridSize:
      runGridSizeDialog(this, settings_);
      break;
    default:
      break;
  }
}

bool MainWindow::refuseWhileRunning() {
  if (worker_.joinable()) {
    if (!calls_.workerHasEnded()) {
      platform::showMessageBox(this, std::string(kInProgressText), "");
      return true;
    }
    worker_.join();
  }
  return false;
}

ExportHeader MainWindow::currentHeader(const ModelSettings& s) const {
  const std::string drawing = !importedImage_.present ? std::string() : importChooser_.lastPath;
  return namedExportHeader(drawing, driverFilePath_, s);
}

void MainWindow::keepResults(const RunResult& result, const ModelSettings& s,
                             const ExportHeader& header) {
  // A run that finished no frequency leaves the last results as they were.
  if (result.rows.empty()) return;
  results_.keep(builtInStudyResult(result.rows, grids_, s, header));
}

void MainWindow::noticeCoilInductance() {
  // The built-in run's coil is a plain resistor: it runs the driver without the inductance,
  // and says so rather than drop it without a word.
  if (const std::optional<std::string> notice = builtInCoilNotice(settings_, kAccurateSweepOnly)) {
    platform::showMessageBox(this, *notice, std::string(kBuiltInSweepCaption));
  }
}

void MainWindow::startRun(bool sweep) {
  if (refuseWhileRunning()) return;
  noticeCoilInductance();
  shownSettings_ = &settings_;
  host_.setObservers({&host_.windowPictures()});
  fastRunning_ = false;
  // A failed allocation leaves the grids absent; the worker then refuses the run with its
  // own message.
  beginRun(state_, grids_, settings_, sweep);
  // The run works on the drawing as it is now; an import during the run applies to the next.
  runImage_ = importedImage_;
  const ExportHeader header = currentHeader(settings_);
  calls_.workerStarting();
  try {
    worker_ = std::thread([this, header] {
      const RunResult result = runSimulation(context_);
      keepResults(result, settings_, header);
      reportBrokenFrequency(result, context_);
      calls_.workerEnded();
    });
  } catch (const std::system_error&) {
    // Nothing is reported; the flags stay set until a Stop clears them.
    calls_.workerEnded();
  }
}

// The built-in sweep at the batch runner's speed: the same run on every core through the one
// sweep runner, the first job's frequency shown live at the display's rate; it ends with
// the pictures "Start Simulation" leaves.
void MainWindow::startFastSweep() {
  if (refuseWhileRunning()) return;
  noticeCoilInductance();
  fastSettings_ = settings_;
  shownSettings_ = &fastSettings_;
  beginRun(state_, grids_, fastSettings_, true);
  runImage_ = importedImage_;
  const FieldZoom zoom = fieldZoom();
  fastPictures_.begin(kFieldSlot, kViewOrigin + kFieldViewGapX, kViewOrigin,
                      grids_.fieldImage.width, grids_.fieldImage.height, zoom);
  host_.setObservers({&fastPictures_});
  fastRunning_ = true;
  const ExportHeader header = currentHeader(fastSettings_);
  calls_.workerStarting();
  try {
    worker_ = std::thread([this, header] {
      RunLimits limits;
      limits.threads = 0;
      limits.liveObserver = &fastPictures_;
      const RunResult result = runSimulation(fastContext_, limits);
      keepResults(result, fastSettings_, header);
      fastResultsKept_ = !result.rows.empty();
      reportBrokenFrequency(result, fastContext_);
      calls_.workerEnded();
    });
  } catch (const std::system_error&) {
    calls_.workerEnded();
  }
}

void MainWindow::reportBrokenFrequency(const RunResult& result, const SimulationContext& ctx) {
  // The window runs whatever values it is given and keeps its pictures as they are; it only
  // says, once, where the numbers stopped being numbers. A run ended by Stop says nothing.
  if (state_.stopRequested != 0) return;
  for (const SweepRow& stored : result.rows) {
    const std::optional<BrokenResult> broken = brokenResult(stored);
    if (!broken) continue;
    const MaterialMap& map = grids_.materialMap;
    const int row = ctx.geometry.driverAxialIndex - 1;
    std::optional<int> drawn;
    if (row >= 0 && row < map.axialCount && map.radialCount >= 2 &&
        map.cells.size() == static_cast<std::size_t>(map.radialCount) * map.axialCount &&
        map.at(1, row) == kDriver) {
      drawn = drawnDriverRadius(map, row);
    }
    host_.showMessage(brokenResultRefusal(*broken, ctx.settings, drawn), true);
    return;
  }
}

void MainWindow::stopRun() {
  state_.running = 0;
  state_.sweepMode = 0;
  state_.stopRequested = 1;
  if (worker_.joinable()) {
    // The worker finishes at most the time step in progress; its repaint and message calls
    // are served meanwhile, or the two threads would wait for each other.
    calls_.serveUntilWorkerEnds();
    worker_.join();
  }
  releaseGrids(grids_);
}

void MainWindow::exitProgram() {
  stopRun();
  if (quitHandler_) {
    quitHandler_();
  } else {
    QCoreApplication::quit();
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  closing_ = true;
  stopRun();
  closing_ = false;
  event->accept();
}

void MainWindow::showAbout() {
  platform::showMessageBox(this, std::string(kAboutText), std::string(kAboutCaption));
}

const std::vector<TextItem>& MainWindow::labels(int viewOriginX, int viewOriginY) {
  const LabelKey key{viewOriginX, viewOriginY, paintedFieldWidth_, paintedFieldHeight_,
                     chartScale(*shownSettings_)};
  if (!labelsBuilt_ || !(key == labelKey_)) {
    labels_ = fieldLabels(viewOriginX, viewOriginY, paintedFieldWidth_, paintedFieldHeight_);
    const std::vector<TextItem> chart =
        chartLabels(viewOriginX, viewOriginY, paintedFieldWidth_, key.scale);
    labels_.insert(labels_.end(), chart.begin(), chart.end());
    labelKey_ = key;
    labelsBuilt_ = true;
  }
  return labels_;
}

void MainWindow::paintViews() {
  const int viewOriginX = shownSettings_->viewOriginX;
  const int viewOriginY = shownSettings_->viewOriginY;
  // The grids belong to the worker while it runs; they are read here only while it waits for
  // this very paint, or once it has ended.
  if (calls_.servingCall() || calls_.workerHasEnded()) {
    const FieldZoom zoom = fieldZoom();
    paintedFieldWidth_ = zoomedLength(grids_.fieldImageWidth, zoom);
    paintedFieldHeight_ = zoomedLength(grids_.fieldImageHeight, zoom);
    if (fastRunning_ && fastPictures_.liveFieldShown() && !calls_.workerHasEnded()) {
      // The fast sweep's live frame stands there; the run's own picture is not drawn yet.
      area_.redrawSlot(kFieldSlot);
    } else if (grids_.fieldImage.allocated()) {
      area_.copyBitmap(kFieldSlot, viewOriginX + kFieldViewGapX, viewOriginY,
                       zoom == kClassicZoom ? grids_.fieldImage : zoomedField(zoom));
    } else {
      area_.forgetSlot(kFieldSlot);
    }
    if (grids_.chartImage.allocated()) {
      area_.copyBitmap(kChartSlot, viewOriginX + paintedFieldWidth_ + kChartGapX, viewOriginY,
                       grids_.chartImage);
    } else {
      area_.forgetSlot(kChartSlot);
    }
  } else {
    area_.redrawSlot(kFieldSlot);
    area_.redrawSlot(kChartSlot);
  }
  if (state_.chartLabelsVisible != 0) {
    for (const TextItem& label : labels(viewOriginX, viewOriginY)) {
      area_.drawText(label.x, label.y, label.text, label.foreground, label.background);
    }
  }
}

// The zoomed field is made once per new picture (after the worker drew one, at its end, for
// a new zoom) and only copied by the paints in between: a resize or an expose.
const Image24& MainWindow::zoomedField(FieldZoom zoom) {
  if (!zoomed_.fresh || !(zoomed_.zoom == zoom)) {
    zoomed_.image = zoomedImage(grids_.fieldImage, zoom);
    zoomed_.zoom = zoom;
    zoomed_.fresh = true;
  }
  return zoomed_.image;
}

void MainWindow::eraseAndPaint() {
  zoomed_.fresh = false;
  area_.erase();
  paintViews();
  view_->presentNow();
}

void MainWindow::repaintViews() {
  zoomed_.fresh = false;
  paintViews();
  view_->presentNow();
}

void MainWindow::presentDrawn() {
  view_->presentNow();
}

FieldZoom MainWindow::fieldZoom() const {
  if (zoomCommand_ == kZoomFit) {
    return fittingZoom(grids_.fieldImageWidth, grids_.fieldImageHeight, grids_.chartImage.width,
                       kViewOrigin + kFieldViewGapX, kChartGapX - kFieldViewGapX, area_.width(),
                       area_.height());
  }
  for (const ZoomStep& step : kZoomSteps) {
    if (step.command == zoomCommand_) return {step.zoomIn, step.zoomOut};
  }
  return kClassicZoom;
}

// The zoom applies from the next paint; a fast sweep's live frames keep the zoom it started
// with until it ends.
void MainWindow::setZoom(Command command) {
  zoomCommand_ = command;
  zoomed_.fresh = false;
  area_.erase();
  paintViews();
  view_->presentNow();
}

void MainWindow::startAccurateSweep() {
  if (accurateJob_.running()) {
    platform::showMessageBox(this, std::string(kAccurateBusyText), "");
    return;
  }
  const std::optional<AccurateRequest> chosen =
      accurateDialogHook_
          ? accurateDialogHook_()
          : runAccurateSweepDialog(this, accurateFields_, settings_.speakerOnFloor != 0);
  if (!chosen) return;
  // The run takes the settings, the drawing and the driver as they are now.
  StudyInput input;
  input.settings = settings_;
  input.image = importedImage_;
  input.request = *chosen;
  input.header = currentHeader(settings_);
  accurateJob_.start(std::move(input));
}

void MainWindow::accurateSweepEnded(StudyResult result) {
  if (result.refusal) {
    platform::showMessageBox(this, completedForDialog(*result.refusal), result.refusal->caption);
    return;
  }
  accurateTable_ = showAccurateTable(this, result);
  results_.show(result);
  results_.keep(std::move(result));
}

// A fast sweep that kept rows (to its end or to Stop) shows them; the flag was set by the
// worker before it ended.
void MainWindow::fastSweepEnded() {
  if (!fastResultsKept_.exchange(false) || closing_) return;
  results_.show(results_.last());
}

}  // namespace zozava::app
