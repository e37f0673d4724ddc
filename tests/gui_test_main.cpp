// Entry of the GUI tests: Qt's offscreen platform (no display needed), then the tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
// Qt's own threads (the file dialog's file information gatherer) hand memory to the window's
// thread under Qt's futex-based locks, which ThreadSanitizer cannot see, as Qt is not built
// with it. The allocations and frees that Qt itself makes go unchecked; every access of our
// code is still checked.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so.6\n";
}
#endif

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
