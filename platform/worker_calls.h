// The simulation worker's synchronous calls into the window's thread (repaint, erase, message
// boxes) and Stop's wait that keeps serving them. Used by the desktop run host and the main
// window; only our own mutex and a wake-up pipe cross the threads (visible to ThreadSanitizer).
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

class QSocketNotifier;

namespace zozava::platform {

class WorkerCalls {
 public:
  WorkerCalls();  // on the window's thread
  ~WorkerCalls();
  WorkerCalls(const WorkerCalls&) = delete;
  WorkerCalls& operator=(const WorkerCalls&) = delete;

  // Worker: runs `fn` on the window's thread and returns once it has run. No allocation.
  template <class F>
  void call(F&& fn) {
    using Fn = std::remove_reference_t<F>;
    Call c{[](void* f) { (*static_cast<Fn*>(f))(); },
           const_cast<void*>(static_cast<const void*>(&fn))};
    submit(c);
  }
  // Worker: asks the window's thread to present what was drawn, without waiting.
  void requestPresent();

  // Window's thread, before a worker thread is created / by that thread as its last act.
  void workerStarting();
  void workerEnded();
  // Whether the last worker has ended (false while it runs; true before the first).
  bool workerHasEnded() const;
  // True while the window's thread runs a worker's call.
  bool servingCall() const { return serving_ > 0; }

  // Window's thread: runs the calls that wait (unless held) and a present request.
  void serve();
  // Window's thread: waits for the worker to end, running its calls meanwhile (Stop).
  void serveUntilWorkerEnds();

  // Run on the window's thread for a present request, and once after a worker has ended.
  void setPresentHandler(std::function<void()> handler) { presentHandler_ = std::move(handler); }
  void setWorkerEndedHandler(std::function<void()> handler) { endedHandler_ = std::move(handler); }

  // Tests: called on the window's thread after each call has run, before the worker goes on.
  void setAfterCallHook(std::function<void()> hook) { afterCallHook_ = std::move(hook); }
  // Tests: while held, serve() leaves waiting calls alone, so the worker stays where it is
  // until Stop (serveUntilWorkerEnds, which ends the hold) or release().
  void hold();
  void release();

 private:
  struct Call {
    void (*invoke)(void*);
    void* target;
    bool done = false;
  };
  void submit(Call& call);
  void wake();
  void onWake();
  void runCall(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call*> pending_;  // at most one worker, so at most one waiting call
  bool presentRequested_ = false;
  bool ended_ = true;
  bool endReported_ = true;
  bool held_ = false;
  int serving_ = 0;  // window's thread only
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void()> presentHandler_;
  std::function<void()> endedHandler_;
  std::function<void()> afterCallHook_;
};

}  // namespace zozava::platform
