// The accurate sweep's job. Its thread hands each finished frequency's count to the window's
// thread (a call it waits for, as the classic worker's repaints) and ends with
// WorkerCalls::workerEnded, whose handler collects the result there.
#include "app/accurate_job.h"

#include <QProgressDialog>
#include <system_error>

#include "support/number_text.h"

namespace zozava::app {
namespace {

constexpr std::string_view kProgressCaption = "Accurate sweep";
constexpr std::string_view kCancelText = "Cancel";

QString text(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

// The time left is added only while some but not all frequencies are done. With a total of 40,
// done = 0 and done = 40 give the bare count, because the estimate means nothing before the first
// result or after the last.
std::string progressText(int done, int total, double secondsLeft) {
  std::string line = formatCount(static_cast<std::uintmax_t>(done)) + " of " +
                     formatCount(static_cast<std::uintmax_t>(total)) + " frequencies";
  if (done > 0 && done < total) line += ", about " + formatFixed(secondsLeft, 0) + " s left";
  return line;
}

AccurateJob::AccurateJob(QWidget* owner, std::function<void(StudyResult)> finished)
    : owner_(owner), finished_(std::move(finished)) {
  calls_.setWorkerEndedHandler([this] { ended(); });
}

// Setting the flag first makes stopRequested answer true and makes ended() drop the result. The
// job's thread may be blocked in calls_.call, waiting for this thread, so its calls are served
// until it ends; joining straight away would leave each waiting for the other.
AccurateJob::~AccurateJob() {
  cancelled_ = true;
  if (thread_.joinable()) {
    calls_.serveUntilWorkerEnds();
    thread_.join();
  }
  calls_.setWorkerEndedHandler(nullptr);
  delete progress_;
}

bool AccurateJob::start(StudyInput input) {
  if (running_) return false;
  // Counted here because input is moved into the thread below.
  const int total = static_cast<int>(studyFrequencies(input.settings, input.request).size());
  cancelled_ = false;
  start_ = std::chrono::steady_clock::now();
  input.progress = [this](int done, int all) { calls_.call([&] { showProgress(done, all); }); };
  input.stopRequested = [this] { return cancelled_.load(); };
  // Paired with one workerEnded: the thread's own last call, or the catch block's when no thread
  // could be created.
  calls_.workerStarting();
  try {
    thread_ = std::thread([this, in = std::move(input)] {
      result_ = runAccurateStudy(in);
      calls_.workerEnded();
    });
  } catch (const std::system_error&) {
    calls_.workerEnded();
    return false;
  }
  running_ = true;
  progress_ = new QProgressDialog(owner_);
  progress_->setObjectName(QStringLiteral("accurateProgress"));
  progress_->setWindowTitle(text(kProgressCaption));
  progress_->setCancelButtonText(text(kCancelText));
  progress_->setWindowModality(Qt::NonModal);
  progress_->setRange(0, std::max(1, total));
  progress_->setMinimumDuration(0);
  // Left on, these would reset and hide the window as soon as the value reaches the maximum,
  // before ended() has run.
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  progress_->setLabelText(text(progressText(0, total, 0.0)));
  QObject::connect(progress_, &QProgressDialog::canceled, [this] { cancel(); });
  progress_->show();
  return true;
}

// Only raises the flag and hides the window; running_ stays true until ended() runs, so start()
// keeps refusing in between.
void AccurateJob::cancel() {
  cancelled_ = true;
  if (progress_) progress_->hide();
}

void AccurateJob::showProgress(int done, int total) {
  if (cancelled_ || !progress_) return;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // Assumes the remaining frequencies take as long on average as the finished ones: 3 of 40 done
  // in 6 s gives 6 * 37 / 3 = 74 s.
  const double left = done > 0 ? elapsed * static_cast<double>(total - done) / done : 0.0;
  progress_->setMaximum(std::max(1, total));
  progress_->setValue(done);
  progress_->setLabelText(text(progressText(done, total, left)));
}

void AccurateJob::ended() {
  // The join comes before result_ is read, so the thread has finished with it.
  if (thread_.joinable()) thread_.join();
  running_ = false;
  if (progress_) progress_->deleteLater();
  progress_ = nullptr;
  // Members are back in their idle state before finished_ runs, so the callback may start the next
  // job without disturbing the result it was handed.
  StudyResult result = std::move(result_);
  result_ = StudyResult{};
  if (!cancelled_ && finished_) finished_(std::move(result));
}

}  // namespace zozava::app
