// What the desktop keeps of its runs and does with them: the last StudyResult (from the
// classic worker, the fast sweep or the accurate job), the results window it feeds, and the
// commands over them ("Export results…", "&Results window", "Open results…"). Owned by the
// main window, which hands it each finished run.
#pragma once

#include <QPointer>
#include <mutex>
#include <optional>
#include <string>

#include "app/results_window.h"
#include "platform/file_chooser.h"
#include "study/study_result.h"

class QWidget;

namespace zozava::app {

// Writes every file of `result`'s export set: `<base>.csv` and, for a built-in sweep, its chart
// `<base>.png`; for an accurate one `<base>.zma`, `<base>_polar.csv` ... and the FRD files
// beside them. Returns the first file that could not be written, with its reason, or nothing.
std::optional<std::string> exportResults(const StudyResult& result, const std::string& csvPath);

// The run as the results window shows it.
ResultsRun runFromStudy(const StudyResult& result);

class ResultsDesk {
 public:
  explicit ResultsDesk(QWidget* owner) : owner_(owner) {}

  // Any thread: the run's result becomes the last one, unless it has no rows (a run that
  // finished no frequency leaves the last results as they were).
  void keep(StudyResult result);
  // A copy of the last results (empty before the first finished frequency).
  StudyResult last() const;

  // The window's thread: shows the run in the results window (opening it).
  void show(const StudyResult& result);

  void exportCommand();
  void resultsWindowCommand();
  void openResultsCommand();

  ResultsWindow* resultsWindow() const { return window_; }

 private:
  void showRun(ResultsRun run);

  QWidget* owner_;
  mutable std::mutex mutex_;
  StudyResult last_;  // under mutex_
  QPointer<ResultsWindow> window_;
  platform::FileChooserState exportChooser_;
  platform::FileChooserState resultsChooser_;
};

}  // namespace zozava::app
