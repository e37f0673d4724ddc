// The main window " ZOZAVA": its menu, the dispatch of every command, the start and the Stop
// of the classic worker, and paintViews over the retained client area. Owns the state of the
// desktop program: the run flags, the grids, the imported drawing and the response table; the
// accurate job, the results and the driver files have units of their own.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/accurate_job.h"
#include "app/accurate_sweep_dialog.h"
#include "app/commands.h"
#include "app/desktop_run_host.h"
#include "app/driver_commands.h"
#include "app/fast_sweep_pictures.h"
#include "app/field_zoom.h"
#include "app/results_desk.h"
#include "app/results_window.h"
#include "dialogs/dialogs.h"
#include "display/response_chart.h"
#include "display/text_item.h"
#include "engine/run_state.h"
#include "engine/simulation_run.h"
#include "geometry/imported_image.h"
#include "geometry/simulation_grids.h"
#include "platform/client_area.h"
#include "platform/client_area_widget.h"
#include "platform/file_chooser.h"
#include "platform/worker_calls.h"
#include "settings/model_settings.h"

class QProgressDialog;

namespace zozava::app {

// Where paintViews puts the images: the field view at (viewOriginX + 20, viewOriginY), the
// chart at (viewOriginX + fieldImageWidth + 80, viewOriginY).
inline constexpr int kFieldViewGapX = 20;
inline constexpr int kFieldSlot = 0;
inline constexpr int kChartSlot = 1;

class MainWindow final : public QMainWindow, private RunWindow {
  Q_OBJECT

 public:
  explicit MainWindow(ModelSettings& settings, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Carries out `command` as its menu item does (also those of the grayed popup). Returns
  // false for the numbers the window leaves alone (40041, 40052 and every unknown number).
  bool dispatchCommand(int command);

  ModelSettings& settings() { return settings_; }
  RunState& runState() { return state_; }
  // Read these only while no worker runs (workerRunning() false).
  const SimulationGrids& grids() const { return grids_; }
  const ResponseTable& responseTable() const { return table_; }
  // The last drawing imported; a run works on the copy it took at its start.
  ImportedImage& importedImage() { return importedImage_; }
  platform::ClientArea& clientArea() { return area_; }
  platform::ClientAreaWidget& clientAreaWidget() { return *view_; }
  platform::WorkerCalls& workerCalls() { return calls_; }
  platform::FileChooserState& driverFileChooser() { return driverChoosers_.binary; }
  const std::string& homePageAddress() const { return homePageAddress_; }

  // A worker has been started and has not ended yet.
  bool workerRunning() const { return worker_.joinable() && !calls_.workerHasEnded(); }

  // A copy of the last results (empty before the first finished frequency).
  StudyResult lastResults() const { return results_.last(); }
  // The accurate sweep's job has been started and its end not yet handled; its progress
  // window while it runs (nullptr otherwise), and the table window its last run opened.
  bool accurateRunning() const { return accurateJob_.running(); }
  QProgressDialog* accurateProgress() const { return accurateJob_.progressWindow(); }
  QWidget* accurateTableWindow() const { return accurateTable_; }
  // The tests answer the "Accurate sweep" dialog with this in place of the dialog.
  void setAccurateDialogHook(std::function<std::optional<AccurateRequest>()> hook) {
    accurateDialogHook_ = std::move(hook);
  }
  // The field view's zoom as the last zoom command set it (Fit: as it fits now).
  FieldZoom fieldZoom() const;
  // The results window (nullptr until a sweep or a command opened it, or once it is closed
  // for good by its owner).
  ResultsWindow* resultsWindow() const { return results_.resultsWindow(); }
  // The import dialog's chooser: its last path names the drawing in the exports.
  ImportDialogState& importChooser() { return importChooser_; }

  // What "&Exit" does once the worker has stopped (default: leave the event loop).
  void setQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }

 signals:
  // The worker has ended by itself or after Stop (emitted on the window's thread).
  void workerEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenu();
  void startRun(bool sweep);
  void startFastSweep();
  bool refuseWhileRunning();
  // A box that says so when the coil has an inductance, which the built-in run ignores.
  void noticeCoilInductance();
  // On the worker: its rows become the last results.
  void keepResults(const RunResult& result, const ModelSettings& s, const ExportHeader& header);
  ExportHeader currentHeader(const ModelSettings& s) const;
  void startAccurateSweep();
  void accurateSweepEnded(StudyResult result);
  void fastSweepEnded();
  void setZoom(Command command);
  void stopRun();
  // On the worker, once its run has ended: the first frequency whose numbers broke down, in
  // one message box.
  void reportBrokenFrequency(const RunResult& result, const SimulationContext& ctx);
  void exitProgram();
  void showAbout();
  void runDialog(Command command);

  // paintViews: the images (when allocated) and, once a sweep has started, the labels.
  void paintViews();
  const Image24& zoomedField(FieldZoom zoom);
  const std::vector<TextItem>& labels(int viewOriginX, int viewOriginY);

  // RunWindow, for the worker's calls.
  void eraseAndPaint() override;
  void repaintViews() override;
  void presentDrawn() override;
  QWidget* messageOwner() override { return this; }

  ModelSettings& settings_;
  RunState state_;
  SimulationGrids grids_;
  ImportedImage importedImage_;
  ImportedImage runImage_;
  ResponseTable table_;
  platform::ClientArea area_;
  platform::WorkerCalls calls_;
  DesktopRunHost host_;
  SimulationContext context_;
  // The fast sweep works on a copy of the settings taken at its start.
  ModelSettings fastSettings_;
  SimulationContext fastContext_;
  FastSweepPictures fastPictures_;
  // The settings of the run the window shows (the view origin, the chart's scale).
  const ModelSettings* shownSettings_ = nullptr;
  std::atomic<bool> fastRunning_{false};

  std::string driverFilePath_;  // the driver file last read, until the values are typed
  DriverChoosers driverChoosers_;

  // What the runs leave (the results window and Export), and the accurate sweep's job. A
  // fast sweep that kept rows leaves the flag set for the window's thread, which shows them
  // once the worker has ended.
  ResultsDesk results_;
  AccurateJob accurateJob_;
  QPointer<QWidget> accurateTable_;  // null once the user has closed it
  AccurateSweepFields accurateFields_;
  std::function<std::optional<AccurateRequest>()> accurateDialogHook_;
  std::atomic<bool> fastResultsKept_{false};
  bool closing_ = false;

  Command zoomCommand_ = kZoomOneToOne;
  platform::ClientAreaWidget* view_ = nullptr;
  std::thread worker_;
  ImportDialogState importChooser_;
  std::string homePageAddress_;
  std::function<void()> quitHandler_;

  // The field size of the last paint that read the grids; a paint while the worker runs
  // (a resize) shows the images of the worker's last repaint at that place.
  struct ZoomedField {
    FieldZoom zoom;
    bool fresh = false;
    Image24 image;
  };
  ZoomedField zoomed_;
  int paintedFieldWidth_ = 0;
  int paintedFieldHeight_ = 0;

  // The labels depend only on these; kept so that a repaint does not build them again.
  struct LabelKey {
    int viewOriginX = 0;
    int viewOriginY = 0;
    int fieldWidth = 0;
    int fieldHeight = 0;
    ChartScale scale;
    bool operator==(const LabelKey& o) const;
  };
  LabelKey labelKey_;
  std::vector<TextItem> labels_;
  bool labelsBuilt_ = false;
};

}  // namespace zozava::app
