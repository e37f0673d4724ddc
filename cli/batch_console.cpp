/*
 * Formats the batch runner's messages and writes them to the stream the caller supplies. Boxes,
 * warnings and notices end their line at once, while the two progress classes return to the line's
 * start with a carriage return and leave it open. Their finish must therefore run before other
 * output, or that output lands on the progress text.
 */
#include "batch_console.h"

#include <algorithm>

#include "batch_request.h"

#include "batch_runner.h"
#include "support/number_text.h"

namespace zozava::batch {

// Quiet silences just the unowned box; an owned one goes through print whatever the verbosity.
void BatchHost::showMessage(const Refusal& m, bool owned) {
  if (owned) {
    print(m);
  } else if (verbosity_ != Verbosity::kQuiet) {
    err_ << kProgram << kNotice;
    if (!m.caption.empty()) err_ << m.caption << ": ";
    err_ << completedText(m) << '\n';
  }
}

void BatchHost::print(const Refusal& m, std::string_view file) {
  err_ << kProgram;
  if (!file.empty()) err_ << file << ": ";
  // "Error" says nothing that the line does not say already.
  if (!m.caption.empty() && m.caption != kErrorCaption) err_ << m.caption << ": ";
  err_ << completedText(m) << '\n';
}

void ProgressLine::update(int done, int total) {
  if (!enabled_) return;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // The mean time per finished frequency times those left: 10 of 40 after 3 s gives 3 / 10 * 30 =
  // 9 s. The test avoids dividing by zero.
  const double left = done > 0 ? elapsed / done * (total - done) : 0.0;
  err_ << '\r' << kProgram << done << '/' << total << " frequencies done, "
       << formatFixed(elapsed, 1) << " s elapsed, about " << formatFixed(left, 1) << " s left   "
       << std::flush;
  shown_ = true;
}

void ProgressLine::finish() {
  if (shown_) err_ << '\n';
}

std::string caseProgressText(const std::string& name, int index, int total, double elapsedSeconds) {
  std::string text = "case " + std::to_string(index + 1) + " of " + std::to_string(total);
  if (!name.empty()) text += " (" + name + ")";
  if (index > 0) {
    // `index` is also the number of cases finished: index 2 of 17 after 8 s gives 8 / 2 * 15 = 60
    // s.
    const double left = elapsedSeconds / index * (total - index);
    text += ", about " + formatFixed(left, 0) + " s left";
  }
  return text;
}

void StatusLine::show(std::string text) {
  text = kProgram + text;
  // One column stays free, since filling the last one can wrap the cursor on some terminals.
  const std::size_t room = static_cast<std::size_t>(std::max(width_ - 1, 1));
  if (text.size() > room) text.resize(room);
  // Taken before the padding, so blanks never count as text: 24 characters after 30 get 6 spaces,
  // and 24 is stored.
  const std::size_t length = text.size();
  // Spaces over what a longer line before left on screen.
  if (length < shown_) text.append(shown_ - length, ' ');
  err_ << '\r' << text << std::flush;
  shown_ = length;
}

void StatusLine::finish() {
  if (shown_ > 0) err_ << '\n';
  // The reset makes a second finish write nothing and lets a later show start without padding.
  shown_ = 0;
}

std::string shownValue(std::string_view value) {
  return value.empty() ? std::string(kEmptyValueShown) : std::string(value);
}

void warn(std::ostream& err, Verbosity verbosity, const std::string& text) {
  if (verbosity != Verbosity::kQuiet) err << kProgram << kWarning << text << '\n';
}

void notify(std::ostream& err, Verbosity verbosity, const std::string& text) {
  if (verbosity != Verbosity::kQuiet) err << kProgram << kNotice << text << '\n';
}

int badArgument(std::ostream& err, const std::string& message) {
  err << kProgram << message << '\n';
  return kExitBadArguments;
}

int cannotWrite(std::ostream& err, const std::string& message) {
  err << kProgram << message << '\n';
  return kExitCannotWrite;
}

}  // namespace zozava::batch
