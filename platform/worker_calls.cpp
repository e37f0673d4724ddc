// The hand-over of the worker's calls: a waiting list under one mutex, a condition variable
// for the worker's wait and for Stop's wait, and a non-blocking pipe that wakes the event
// loop of the window's thread.
#include "worker_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <stdexcept>

namespace zozava::platform {

WorkerCalls::WorkerCalls() {
  std::array<int, 2> fds{};
  if (::pipe2(fds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("cannot create the worker's wake-up pipe");
  }
  wakeRead_ = fds[0];
  wakeWrite_ = fds[1];
  pending_.reserve(4);
  notifier_ = std::make_unique<QSocketNotifier>(wakeRead_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { onWake(); });
}

WorkerCalls::~WorkerCalls() {
  notifier_.reset();
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void WorkerCalls::wake() {
  const char byte = 1;
  // A full pipe already holds a wake-up that has not been read; nothing is lost.
  [[maybe_unused]] const auto written = ::write(wakeWrite_, &byte, 1);
}

void WorkerCalls::submit(Call& call) {
  std::unique_lock lock(mutex_);
  pending_.push_back(&call);
  changed_.notify_all();
  lock.unlock();
  wake();
  lock.lock();
  changed_.wait(lock, [&] { return call.done; });
}

void WorkerCalls::requestPresent() {
  {
    std::lock_guard lock(mutex_);
    if (presentRequested_) return;
    presentRequested_ = true;
  }
  wake();
}

void WorkerCalls::workerStarting() {
  std::lock_guard lock(mutex_);
  ended_ = false;
  endReported_ = false;
}

void WorkerCalls::workerEnded() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }
  wake();
}

bool WorkerCalls::workerHasEnded() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

void WorkerCalls::hold() {
  std::lock_guard lock(mutex_);
  held_ = true;
}

void WorkerCalls::release() {
  {
    std::lock_guard lock(mutex_);
    held_ = false;
  }
  wake();
}

// Takes the first waiting call, runs it unlocked and hands it back as done.
void WorkerCalls::runCall(std::unique_lock<std::mutex>& lock) {
  Call* call = pending_.front();
  pending_.erase(pending_.begin());
  lock.unlock();
  ++serving_;
  call->invoke(call->target);
  if (afterCallHook_) afterCallHook_();
  --serving_;
  lock.lock();
  call->done = true;
  changed_.notify_all();
}

void WorkerCalls::serve() {
  std::unique_lock lock(mutex_);
  while (!held_ && !pending_.empty()) runCall(lock);
  const bool present = presentRequested_;
  presentRequested_ = false;
  const bool reportEnd = ended_ && !endReported_ && pending_.empty();
  if (reportEnd) endReported_ = true;
  lock.unlock();
  if (present && presentHandler_) presentHandler_();
  if (reportEnd && endedHandler_) endedHandler_();
}

void WorkerCalls::serveUntilWorkerEnds() {
  std::unique_lock lock(mutex_);
  held_ = false;
  while (true) {
    if (!pending_.empty()) {
      runCall(lock);
      continue;
    }
    if (ended_) break;
    changed_.wait(lock);
  }
  lock.unlock();
  serve();
}

void WorkerCalls::onWake() {
  std::array<char, 64> sink{};
  while (::read(wakeRead_, sink.data(), sink.size()) > 0) {
  }
  serve();
}

}  // namespace zozava::platform
