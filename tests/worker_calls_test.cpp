// The worker's synchronous calls into the window's thread: they run there, one at a time,
// and Stop's wait keeps serving them without the event loop.
#include "platform/worker_calls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <thread>

#include "gui_support.h"

namespace zozava::platform {
namespace {

using testing::waitUntil;

struct Counting {
  WorkerCalls calls;
  int served = 0;  // written on the window's thread only
  bool wrongThread = false;
  std::thread worker;

  void start(int count) {
    calls.workerStarting();
    worker = std::thread([this, count] {
      for (int i = 0; i < count; ++i) {
        calls.call([this] {
          if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            wrongThread = true;
          }
          ++served;
        });
      }
      calls.workerEnded();
    });
  }
};

TEST(WorkerCallsTest, CallsRunOnTheWindowThreadThroughTheEventLoop) {
  Counting c;
  bool endReported = false;
  c.calls.setWorkerEndedHandler([&] { endReported = true; });
  c.start(200);
  waitUntil([&] { return endReported; });
  c.worker.join();
  EXPECT_EQ(c.served, 200);
  EXPECT_FALSE(c.wrongThread);
  EXPECT_TRUE(c.calls.workerHasEnded());
}

TEST(WorkerCallsTest, StopWaitServesCallsWithoutTheEventLoop) {
  Counting c;
  c.start(500);
  c.calls.serveUntilWorkerEnds();  // would never return if it did not serve
  c.worker.join();
  EXPECT_EQ(c.served, 500);
  EXPECT_FALSE(c.wrongThread);
}

// A held worker stays in its call until Stop's wait takes over.
TEST(WorkerCallsTest, HoldKeepsTheWorkerWhereItIsUntilStop) {
  Counting c;
  c.calls.setAfterCallHook([&] {
    if (c.served == 3) c.calls.hold();
  });
  c.start(10);
  waitUntil([&] { return c.served == 3; });
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(c.served, 3);
  EXPECT_FALSE(c.calls.workerHasEnded());
  c.calls.serveUntilWorkerEnds();
  c.worker.join();
  EXPECT_EQ(c.served, 10);
}

}  // namespace
}  // namespace zozava::platform
