// The desktop's accurate sweep as a background job: the core's study pipeline on a thread of
// its own, its progress and time left carried to the window's thread through WorkerCalls as
// the classic worker's calls are, a progress window with Cancel. The main window starts it and
// receives the finished StudyResult; a cancelled job's result is dropped.
#pragma once

#include <QPointer>
#include <QProgressDialog>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "platform/worker_calls.h"
#include "study/accurate_study.h"

class QWidget;

namespace zozava::app {

// "3 of 40 frequencies, about 12 s left".
std::string progressText(int done, int total, double secondsLeft);

class AccurateJob {
 public:
  // `finished` is called on the window's thread with the result of a job that was not
  // cancelled (a refusal included).
  AccurateJob(QWidget* owner, std::function<void(StudyResult)> finished);
  ~AccurateJob();  // cancels a job in progress and waits for it
  AccurateJob(const AccurateJob&) = delete;
  AccurateJob& operator=(const AccurateJob&) = delete;

  // Starts the study; false when a job already runs (or no thread could be had).
  bool start(StudyInput input);
  // A job has been started and its end not yet handled.
  bool running() const { return running_; }
  // The progress window while a job runs (nullptr otherwise).
  QProgressDialog* progressWindow() const { return progress_; }
  // Cancel: the frequencies in progress stop, the result is dropped, the window is free.
  void cancel();

 private:
  void showProgress(int done, int total);
  void ended();

  QWidget* owner_;
  std::function<void(StudyResult)> finished_;
  platform::WorkerCalls calls_;
  std::thread thread_;
  std::atomic<bool> cancelled_{false};
  bool running_ = false;
  StudyResult result_;  // written by the job's thread before it ends
  std::chrono::steady_clock::time_point start_;
  QPointer<QProgressDialog> progress_;
};

}  // namespace zozava::app
