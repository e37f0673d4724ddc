// The main window: menu, commands, the worker's start and Stop, and paintViews.
#include "main_window.h"

#include <algorithm>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QTimer>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "accuracy/far_field.h"
#include "accuracy/level_scaling.h"
#include "dialogs/dialogs.h"
#include "display/far_field_pictures.h"
#include "display/field_view.h"
#include "io/png_file.h"
#include "io/response_csv_reader.h"
#include "io/response_tables.h"
#include "platform/menu_bar_style.h"
#include "platform/message_box.h"
#include "platform/web_address.h"
#include "settings/driver_file.h"
#include "settings/settings_registry.h"
#include "support/number_text.h"
#include "sweep/result_guard.h"
#include "sweep/sweep_runner.h"

#ifndef ZOZAVA_HOME_PAGE
#define ZOZAVA_HOME_PAGE ""
#endif
#ifndef ZOZAVA_VERSION
#define ZOZAVA_VERSION ""
#endif

namespace zozava::app {
namespace {
constexpr int kMaxDesktopBandThreads = 4;
constexpr std::string_view kInductanceNeedsBatch =
    ": gives the voice coil an inductance (le, l2 or r2), which only the accuracy mode models: "
    "run it with zozava-batch sweep --accurate";

int desktopBandThreads() {
  return std::clamp(machineThreads() - 1, 1, kMaxDesktopBandThreads);
}
}  // namespace
namespace {

QString text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// How often the window looks at an accurate sweep's progress.
constexpr int kAccuratePollMs = 100;
constexpr std::string_view kAccurateProgressCaption = "Accurate sweep";
constexpr std::string_view kCancelText = "Cancel";
constexpr std::string_view kCsvExtension = ".csv";
constexpr std::string_view kPngExtension = ".png";
constexpr std::string_view kZmaExtension = ".zma";
// The far field's table and pictures beside the CSV: what --polar-csv, --polar-map and --plot
// write.
constexpr std::string_view kPolarCsvEnding = "_polar.csv";
constexpr std::string_view kPolarMapEnding = "_polar_map.png";
constexpr std::string_view kFarFieldPlotEnding = "_far_field.png";

std::string progressText(int done, int total, double secondsLeft) {
  std::string line = formatCount(static_cast<std::uintmax_t>(done)) + " of " +
                     formatCount(static_cast<std::uintmax_t>(total)) + " frequencies";
  if (done > 0 && done < total) line += ", about " + formatFixed(secondsLeft, 0) + " s left";
  return line;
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
      homePageAddress_(ZOZAVA_HOME_PAGE) {
  grids_.fieldImageWidth = settings_.radialCells;
  grids_.fieldImageHeight = settings_.axialCells;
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
    view_->presentLater();
    emit workerEnded();
  });
  connect(this, &MainWindow::workerEnded, this, [this] { fastSweepEnded(); });
}

MainWindow::~MainWindow() {
  closing_ = true;
  stopRun();
  // An accurate sweep cannot be stopped midway: its result is dropped once it ends.
  accurateCancelled_ = true;
  if (accurateThread_.joinable()) accurateThread_.join();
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
      driverFileOpenCommand();
      return true;
    case kDriverExtras:
      runDriverExtrasDialog(this, settings_);
      return true;
    case kImportDriverText:
      driverTextOpenCommand();
      return true;
    case kSaveDriverFile:
      driverFileSaveCommand();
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
      exportCommand();
      return true;
    case kResultsWindow:
      resultsWindowCommand();
      return true;
    case kOpenResults:
      openResultsCommand();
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

void MainWindow::keepResults(const RunResult& result, const ExportHeader& header) {
  // A run that finished no frequency leaves the last results as they were.
  if (result.entries.empty()) return;
  LastResults kept;
  kept.entries = result.entries;
  kept.chart = grids_.chartImage;
  kept.header = header;
  std::lock_guard lock(resultsMutex_);
  results_ = std::move(kept);
}

LastResults MainWindow::lastResults() const {
  std::lock_guard lock(resultsMutex_);
  return results_;
}

bool MainWindow::refuseCoilInductance() {
  // The built-in run's coil is a plain resistor: it would drop the inductance without a word.
  const std::vector<std::string> refusals = builtInCoilRefusals(
      settings_, [](std::string_view) { return true; }, "", kAccurateSweepOnly);
  if (refusals.empty()) return false;
  std::string text;
  for (const std::string& line : refusals) text += (text.empty() ? "" : "\n") + line;
  const Refusal refusal = makeRefusal(text);
  platform::showMessageBox(this, refusal.text, refusal.caption);
  return true;
}

void MainWindow::startRun(bool sweep) {
  if (refuseWhileRunning() || refuseCoilInductance()) return;
  shownSettings_ = &settings_;
  host_.replaceObserver(nullptr);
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
      keepResults(result, header);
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
  if (refuseWhileRunning() || refuseCoilInductance()) return;
  fastSettings_ = settings_;
  shownSettings_ = &fastSettings_;
  beginRun(state_, grids_, fastSettings_, true);
  runImage_ = importedImage_;
  const FieldZoom zoom = fieldZoom();
  fastPictures_.begin(kFieldSlot, kViewOrigin + kFieldViewGapX, kViewOrigin,
                      grids_.fieldImage.width, grids_.fieldImage.height, zoom);
  host_.replaceObserver(&fastPictures_);
  fastRunning_ = true;
  const ExportHeader header = currentHeader(fastSettings_);
  calls_.workerStarting();
  try {
    worker_ = std::thread([this, header] {
      RunLimits limits;
      limits.threads = 0;
      limits.liveObserver = &fastPictures_;
      const RunResult result = runSimulation(fastContext_, limits);
      keepResults(result, header);
      fastResultsKept_ = !result.entries.empty();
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
  for (const ResponseEntry& entry : result.entries) {
    const std::optional<BrokenResult> broken = brokenResult(rowFromEntry(entry));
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

// Only the fields the file gave change; the file then names the driver in the exports.
void MainWindow::adoptDriver(const ModelSettings& loaded, const DriverFileLoad& load,
                             const std::string& path) {
  for (std::string_view name : load.fields) {
    const SettingsField* field = findSettingsField(name);
    field->assign(settings_, field->value(loaded));
  }
  driverFilePath_ = path;
}

void MainWindow::driverFileOpenCommand() {
  if (state_.inProgress()) return;
  const auto path =
      platform::chooseFileToOpen(this, driverChooser_, std::string(kDriverFileFilter));
  if (!path) return;
  // A refused file leaves every field as it was; only a file that is there and is not a
  // driver file gets a box, an unopenable one stays as silent as it always was.
  ModelSettings loaded = settings_;
  const DriverFileLoad load = loadDriverFile(*path, loaded);
  if (!load && !load.unopened) {
    const Refusal refusal = makeRefusal(load.refusal);
    platform::showMessageBox(this, refusal.text, refusal.caption);
    return;
  }
  if (!load) return;
  // The window runs the built-in model, whose coil is a plain resistor: a text file's coil
  // inductance would be dropped without a word.
  if (loaded.le != 0.0f || loaded.l2 != 0.0f || loaded.r2 != 0.0f) {
    const Refusal refusal = makeRefusal(*path + std::string(kInductanceNeedsBatch));
    platform::showMessageBox(this, refusal.text, refusal.caption);
    return;
  }
  adoptDriver(loaded, load, *path);
}

// The text driver file with its coil: read by the core's text reader, a refusal said with
// its line; the fields it gives are set as "Import driver TS data from file" sets them, and
// the file names the driver in the exports as the batch runner's --driver does.
void MainWindow::driverTextOpenCommand() {
  if (state_.inProgress()) return;
  const auto path =
      platform::chooseFileToOpen(this, driverTextChooser_, std::string(kDriverTextFilter));
  if (!path) return;
  ModelSettings loaded = settings_;
  const DriverFileLoad load = loadDriverTextFile(*path, loaded);
  if (!load) {
    const Refusal refusal = makeRefusal(load.refusal);
    platform::showMessageBox(this, refusal.text, refusal.caption);
    return;
  }
  adoptDriver(loaded, load, *path);
}

void MainWindow::driverFileSaveCommand() {
  if (state_.inProgress()) return;
  const auto path =
      platform::chooseFileToSave(this, driverChooser_, std::string(kDriverFileFilter));
  if (!path) return;
  zozava::saveDriverFile(*path, settings_);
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
      area_.copyBitmap(
          kFieldSlot, viewOriginX + kFieldViewGapX, viewOriginY,
          zoom == kClassicZoom ? grids_.fieldImage : zoomedImage(grids_.fieldImage, zoom));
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

void MainWindow::eraseAndPaint() {
  area_.erase();
  paintViews();
  view_->presentNow();
}

void MainWindow::repaintViews() {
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
  area_.erase();
  paintViews();
  view_->presentNow();
}

void MainWindow::startAccurateSweep() {
  if (accurateThread_.joinable()) {
    platform::showMessageBox(this, std::string(kAccurateBusyText), "");
    return;
  }
  const std::optional<AccurateSweepChoice> chosen =
      accurateDialogHook_
          ? accurateDialogHook_()
          : runAccurateSweepDialog(this, accurateFields_, settings_.speakerOnFloor != 0);
  if (!chosen) return;
  AccurateRunOptions options = chosen->options;
  options.threads = 0;
  // The run takes the settings, the drawing and the driver as they are now.
  const ModelSettings runSettings = settings_;
  const ImportedImage runImage = importedImage_;
  std::optional<FarFieldOptions> far = chosen->farField;
  if (far) {
    // A surface that does not fit, or a distance inside it, is said before the sweep runs.
    if (const std::optional<Refusal> problem =
            farFieldPreflight(runSettings, runImage, options, *far)) {
      platform::showMessageBox(this, problem->text, problem->caption);
      return;
    }
    // The far field at 2.83 V, the level a designer compares, as the batch runner gives it
    // unless the amplifier's voltage was set on purpose (here: changed from the start-up's).
    far->sourceRmsVoltage = runSettings.sourceRmsVoltage;
    far->voltage = runSettings.sourceRmsVoltage == startupSettings().sourceRmsVoltage
                       ? kNormalVoltage
                       : static_cast<double>(runSettings.sourceRmsVoltage);
  }
  accurateHeader_ = currentHeader(runSettings);
  accurateCellSize_ = runSettings.cellSize;
  accurateLevels_ = chosen->levels;
  accurateFarField_.reset();
  accurateDone_ = 0;
  accurateTotal_ = static_cast<int>(accurateFrequencies(runSettings, options).size());
  accurateEnded_ = false;
  accurateCancelled_ = false;
  accurateStart_ = std::chrono::steady_clock::now();
  options.progress = [this](int done, int total) {
    accurateTotal_ = total;
    accurateDone_ = done;
  };
  options.stopRequested = [this] { return accurateCancelled_.load(); };
  try {
    accurateThread_ = std::thread([this, runSettings, runImage, options, far] {
      SweepResult result = runAccurateSweep(runSettings, runImage, options);
      // The far field from the rows as solved, then the microphones' levels scaled: the
      // batch runner's order.
      if (!result.refusal && far) accurateFarField_ = farFieldResponse(result, *far);
      if (!result.refusal) {
        scaleLevels(result, accurateLevels_, runSettings.sourceRmsVoltage, runSettings.cellSize);
      }
      accurateResult_ = std::move(result);
      accurateEnded_ = true;
    });
  } catch (const std::system_error&) {
    return;
  }
  accurateProgress_ = new QProgressDialog(this);
  accurateProgress_->setObjectName(QStringLiteral("accurateProgress"));
  accurateProgress_->setWindowTitle(text(kAccurateProgressCaption));
  accurateProgress_->setCancelButtonText(text(kCancelText));
  accurateProgress_->setWindowModality(Qt::NonModal);
  accurateProgress_->setRange(0, std::max(1, accurateTotal_.load()));
  accurateProgress_->setMinimumDuration(0);
  accurateProgress_->setAutoClose(false);
  accurateProgress_->setAutoReset(false);
  accurateProgress_->setLabelText(text(progressText(0, accurateTotal_, 0.0)));
  // Cancel drops the run's result: the window is free at once, and the sweep stops the
  // frequencies in progress.
  connect(accurateProgress_, &QProgressDialog::canceled, this, [this] {
    accurateCancelled_ = true;
    accurateProgress_->hide();
  });
  accurateProgress_->show();
  accurateTimer_ = new QTimer(this);
  connect(accurateTimer_, &QTimer::timeout, this, [this] { pollAccurateSweep(); });
  accurateTimer_->start(kAccuratePollMs);
}

void MainWindow::pollAccurateSweep() {
  if (accurateProgress_ && accurateProgress_->wasCanceled()) accurateCancelled_ = true;
  if (accurateEnded_) {
    finishAccurateSweep();
    return;
  }
  if (accurateCancelled_ || !accurateProgress_) return;
  const int done = accurateDone_;
  const int total = accurateTotal_;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - accurateStart_).count();
  const double left = done > 0 ? elapsed * static_cast<double>(total - done) / done : 0.0;
  accurateProgress_->setMaximum(std::max(1, total));
  accurateProgress_->setValue(done);
  accurateProgress_->setLabelText(text(progressText(done, total, left)));
}

void MainWindow::finishAccurateSweep() {
  accurateThread_.join();
  accurateTimer_->stop();
  accurateTimer_->deleteLater();
  accurateTimer_ = nullptr;
  accurateProgress_->deleteLater();
  accurateProgress_ = nullptr;
  if (accurateCancelled_) return;
  if (accurateResult_.refusal) {
    platform::showMessageBox(this, accurateResult_.refusal->text, accurateResult_.refusal->caption);
    return;
  }
  if (accurateFarField_ && accurateFarField_->refusal) {
    platform::showMessageBox(this, accurateFarField_->refusal->text,
                             accurateFarField_->refusal->caption);
    return;
  }
  LastResults kept;
  kept.accurate = true;
  kept.accurateResult = accurateResult_;
  kept.farField = accurateFarField_;
  kept.levels = accurateLevels_;
  kept.header = accurateHeader_;
  {
    std::lock_guard lock(resultsMutex_);
    results_ = kept;
  }
  accurateTable_ = showAccurateTable(this, accurateResult_);
  showResults(runFromSweep(accurateResult_, accurateHeader_, accurateCellSize_,
                           accurateFarField_ ? &*accurateFarField_ : nullptr));
}

void MainWindow::exportCommand() {
  const LastResults results = lastResults();
  if (results.empty()) {
    platform::showMessageBox(this, std::string(kNothingToExportText), std::string(kExportCaption));
    return;
  }
  const auto path = platform::chooseFileToSave(this, exportChooser_, std::string(kExportFilter));
  if (!path) return;
  if (auto problem = exportResults(results, *path)) {
    platform::showMessageBox(this, *problem, std::string(kExportCaption));
  }
}

// A fast sweep that kept rows (to its end or to Stop) shows them; the flag was set by the
// worker before it ended.
void MainWindow::fastSweepEnded() {
  if (!fastResultsKept_.exchange(false) || closing_) return;
  const LastResults results = lastResults();
  showResults(runFromEntries(results.entries, results.header, fastSettings_));
}

void MainWindow::showResults(ResultsRun run) {
  if (!resultsWindow_) resultsWindow_ = new ResultsWindow(this);
  resultsWindow_->addRun(std::move(run));
  resultsWindow_->show();
  resultsWindow_->raise();
}

void MainWindow::resultsWindowCommand() {
  if (!resultsWindow_ || resultsWindow_->overlays().empty()) {
    const LastResults results = lastResults();
    if (results.empty()) {
      platform::showMessageBox(this, std::string(kNothingToShowText),
                               std::string(kResultsWindowCaption));
      return;
    }
    showResults(results.accurate
                    ? runFromSweep(results.accurateResult, results.header, accurateCellSize_,
                                   results.farField ? &*results.farField : nullptr)
                    : runFromEntries(results.entries, results.header, *shownSettings_));
    return;
  }
  resultsWindow_->show();
  resultsWindow_->raise();
}

void MainWindow::openResultsCommand() {
  const auto path = platform::chooseFileToOpen(this, resultsChooser_, std::string(kExportFilter));
  if (!path) return;
  std::variant<ResponseCsv, Refusal> read = readResponseCsv(*path);
  if (const Refusal* refusal = std::get_if<Refusal>(&read)) {
    platform::showMessageBox(this, refusal->text, refusal->caption);
    return;
  }
  // The CSV names nothing; the ZMA written beside it by Export or the batch runner does.
  const std::optional<ExportHeader> header = exportHeaderBeside(*path);
  const std::string name =
      header ? runName(*header) : std::filesystem::path(*path).filename().string();
  showResults(runFromCsv(std::get<ResponseCsv>(read), name));
}

std::optional<std::string> exportResults(const LastResults& results, const std::string& csvPath) {
  std::filesystem::path base(csvPath);
  if (base.extension() == kCsvExtension) base.replace_extension();
  const std::filesystem::path folder = base.parent_path();
  const std::string stem = base.filename().string();
  const std::string zmaName = stem + std::string(kZmaExtension);
  std::string csv;
  std::vector<ExportFile> files;
  if (results.accurate) {
    const FarFieldResponse* far = results.farField ? &*results.farField : nullptr;
    csv = accurateCsv(results.accurateResult, far);
    files = accurateModeExports(results.accurateResult, results.header, results.levels, zmaName);
    if (far) {
      // Before the ZMA file, which stays the list's last.
      std::vector<ExportFile> farFiles = farFieldExports(*far, results.header);
      files.insert(files.end() - 1, farFiles.begin(), farFiles.end());
    }
  } else {
    std::ostringstream out;
    writeResponseCsv(out, results.entries);
    csv = out.str();
    files = defaultModeExports(results.entries, results.header, zmaName);
  }
  if (auto error = writeTextFile(base.string() + std::string(kCsvExtension), csv)) return error;
  for (std::size_t i = 0; i + 1 < files.size(); ++i) {
    if (auto error = writeTextFile((folder / files[i].name).string(), files[i].text)) return error;
  }
  if (!files.empty()) {
    if (auto error = writeTextFile((folder / zmaName).string(), files.back().text)) return error;
  }
  if (results.accurate && results.farField) {
    const FarFieldResponse& far = *results.farField;
    if (auto error = writeTextFile(base.string() + std::string(kPolarCsvEnding), polarCsv(far))) {
      return error;
    }
    // Like the batch runner's pictures, they need two frequencies; one frequency has none.
    for (const auto& [ending, draw] :
         {std::pair<std::string_view, Image24 (*)(const FarFieldResponse&)>{kPolarMapEnding,
                                                                            polarMapImage},
          {kFarFieldPlotEnding, farFieldPlotImage}}) {
      const Image24 picture = draw(far);
      if (!picture.allocated()) continue;
      if (auto error = writePng(base.string() + std::string(ending), picture)) return error;
    }
  }
  if (!results.accurate && results.chart.allocated()) {
    if (auto error = writePng(base.string() + std::string(kPngExtension), results.chart)) {
      return error;
    }
  }
  return std::nullopt;
}

}  // namespace zozava::app
