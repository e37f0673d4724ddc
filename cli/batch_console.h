// What the batch runner shows on its streams: message boxes as "CAPTION: TEXT" lines, the
// progress line, and the "zozava-batch: " lines that name a bad argument or an output not
// written. Used by every run kind of the batch runner.
#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "batch_runner.h"
#include "sweep/run_host.h"

namespace zozava::batch {

inline constexpr const char* kProgramName = "zozava-batch";
// The start of every line the batch runner writes to stderr.
inline constexpr const char* kProgram = "zozava-batch: ";
// An option's value as its message shows it: an empty one as '', as a shell would take it.
inline constexpr const char* kEmptyValueShown = "''";
// What an empty --driver-ts list lacks, when its reader names nothing more precise.
inline constexpr const char* kEmptyDriverList = "the list names no value";
std::string shownValue(std::string_view value);
// What validate --cell-size must be.
inline constexpr const char* kNotACellSize = "not a cell size in metres";

// The batch runner's window: every message box becomes one line on the error stream,
// "zozava-batch: TEXT" for a refusal (caption "Error") or a box without a caption,
// "zozava-batch: CAPTION: TEXT" for any other; a box shown without an owner window is a notice
// the run goes on after ("Driver (in red color) is not found"), said once as
// "zozava-batch: notice: CAPTION: TEXT", and not at all when quiet. Nothing is drawn.
class BatchHost : public RunHost {
 public:
  explicit BatchHost(std::ostream& err, Verbosity verbosity = Verbosity::kNormal)
      : err_(err), verbosity_(verbosity) {}
  void showMessage(const Refusal& m, bool owned) override;
  // The box as a line, after "FILE: " when it is about a file.
  void print(const Refusal& m, std::string_view file = {});

 private:
  std::ostream& err_;
  Verbosity verbosity_;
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

// The validation's case line on a terminal, "case 3 of 17 (NAME), about 40 s left" as case
// `index` (from 0) of `total` starts after `elapsedSeconds`: the time left as the cases done
// took on average, none before the first is done.
std::string caseProgressText(const std::string& name, int index, int total, double elapsedSeconds);

// A line on a terminal rewritten in place, cut to `width` columns so that it never wraps.
class StatusLine {
 public:
  StatusLine(std::ostream& err, int width) : err_(err), width_(width) {}
  void show(std::string text);
  void finish();

 private:
  std::ostream& err_;
  int width_;
  std::size_t shown_ = 0;  // the length of the line on screen, 0 when none
};

// A value the run takes though it is unlikely (a unit slip), and what the run does other than
// asked (a coil the built-in sweep ignores): "zozava-batch: warning: TEXT" and "zozava-batch:
// notice: TEXT" on `err`, not at all when quiet. Neither changes the exit status.
inline constexpr const char* kWarning = "warning: ";
inline constexpr const char* kNotice = "notice: ";
void warn(std::ostream& err, Verbosity verbosity, const std::string& text);
void notify(std::ostream& err, Verbosity verbosity, const std::string& text);

// "zozava-batch: MESSAGE" on `err`; returns the exit status of bad arguments.
int badArgument(std::ostream& err, const std::string& message);

// "zozava-batch: MESSAGE" on `err`; returns the exit status of an output not written.
int cannotWrite(std::ostream& err, const std::string& message);

}  // namespace zozava::batch
