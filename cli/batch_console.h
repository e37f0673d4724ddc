// What the batch runner shows on its streams: message boxes as "CAPTION: TEXT" lines, the
// progress line, and the "zozava-batch: " lines that name a bad argument or an output not
// written. Used by every run kind of the batch runner.
#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "sweep/run_host.h"

namespace zozava::batch {

inline constexpr const char* kProgramName = "zozava-batch";
// The start of every line the batch runner writes to stderr.
inline constexpr const char* kProgram = "zozava-batch: ";

// The batch runner's window: every message box becomes "CAPTION: TEXT" on the error stream
// (the text alone when the box has no caption); nothing is drawn.
class BatchHost : public RunHost {
 public:
  explicit BatchHost(std::ostream& err) : err_(err) {}
  void showMessage(const Refusal& m, bool owned) override {
    print(m);
    if (!owned) notices.push_back(m);
  }
  void print(const Refusal& m);

  // The boxes shown without an owner window: notices the run goes on after ("Driver (in red
  // color) is not found"), which the batch runner repeats in its last lines.
  std::vector<Refusal> notices;

 private:
  std::ostream& err_;
};

// "12/40 frequencies done, 3.4 s elapsed, about 8.0 s left", rewritten in place.
class ProgressLine {
 public:
  ProgressLine(std::ostream& err, bool enabled)
      : err_(err), enabled_(enabled), start_(std::chrono::steady_clock::now()) {}
  void update(int done, int total);
  void finish();

 private:
  std::ostream& err_;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
};

// "zozava-batch: MESSAGE" on `err`; returns the exit status of bad arguments.
int badArgument(std::ostream& err, const std::string& message);

// "zozava-batch: MESSAGE" on `err`; returns the exit status of an output not written.
int cannotWrite(std::ostream& err, const std::string& message);

}  // namespace zozava::batch
