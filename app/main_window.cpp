// The main window: menu, commands, the worker's start and Stop, and paintViews.
#include "main_window.h"

#include <algorithm>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <system_error>

#include "dialogs/dialogs.h"
#include "display/field_view.h"
#include "platform/message_box.h"
#include "platform/web_address.h"
#include "settings/driver_file.h"
#include "settings/settings_registry.h"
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
}

MainWindow::~MainWindow() {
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
  QMenu* actionMenu = bar->addMenu(text(kActionMenuTitle));
  for (const MenuItem& item : kActionMenu) addCommand(actionMenu, item);
  QMenu* advancedMenu = bar->addMenu(text(kAdvancedMenuTitle));
  for (const MenuItem& item : kAdvancedMenu) addCommand(advancedMenu, item);
  // The popup is grayed, so its items cannot be chosen from the menu; the commands are still
  // carried out when they arrive.
  advancedMenu->menuAction()->setEnabled(false);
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
    case kSaveDriverFile:
      driverFileSaveCommand();
      return true;
    case kStartSimulation:
      startRun(true);
      return true;
    case kSingleFrequencyRun:
      startRun(false);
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
    case kSetDriverManually:
      runDriverParametersDialog(this, settings_);
      break;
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

void MainWindow::startRun(bool sweep) {
  if (worker_.joinable()) {
    if (!calls_.workerHasEnded()) {
      platform::showMessageBox(this, std::string(kInProgressText), "");
      return;
    }
    worker_.join();
  }
  // A failed allocation leaves the grids absent; the worker then refuses the run with its
  // own message.
  beginRun(state_, grids_, settings_, sweep);
  // The run works on the drawing as it is now; an import during the run applies to the next.
  runImage_ = importedImage_;
  calls_.workerStarting();
  try {
    worker_ = std::thread([this] {
      reportBrokenFrequency(runSimulation(context_));
      calls_.workerEnded();
    });
  } catch (const std::system_error&) {
    // Nothing is reported; the flags stay set until a Stop clears them.
    calls_.workerEnded();
  }
}

void MainWindow::reportBrokenFrequency(const RunResult& result) {
  // The window runs whatever values it is given and keeps its pictures as they are; it only
  // says, once, where the numbers stopped being numbers. A run ended by Stop says nothing.
  if (state_.stopRequested != 0) return;
  for (const ResponseEntry& entry : result.entries) {
    const std::optional<BrokenResult> broken = brokenResult(rowFromEntry(entry));
    if (!broken) continue;
    const MaterialMap& map = grids_.materialMap;
    const int row = context_.geometry.driverAxialIndex - 1;
    std::optional<int> drawn;
    if (row >= 0 && row < map.axialCount && map.radialCount >= 2 &&
        map.cells.size() == static_cast<std::size_t>(map.radialCount) * map.axialCount &&
        map.at(1, row) == kDriver) {
      drawn = drawnDriverRadius(map, row);
    }
    host_.showMessage(brokenResultRefusal(*broken, settings_, drawn), true);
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
  stopRun();
  event->accept();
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
  for (std::string_view name : load.fields) {
    const SettingsField* field = findSettingsField(name);
    field->assign(settings_, field->value(loaded));
  }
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
                     chartScale(settings_)};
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
  const int viewOriginX = settings_.viewOriginX;
  const int viewOriginY = settings_.viewOriginY;
  // The grids belong to the worker while it runs; they are read here only while it waits for
  // this very paint, or once it has ended.
  if (calls_.servingCall() || calls_.workerHasEnded()) {
    paintedFieldWidth_ = grids_.fieldImageWidth;
    paintedFieldHeight_ = grids_.fieldImageHeight;
    if (grids_.fieldImage.allocated()) {
      area_.copyBitmap(kFieldSlot, viewOriginX + kFieldViewGapX, viewOriginY, grids_.fieldImage);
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

}  // namespace zozava::app
