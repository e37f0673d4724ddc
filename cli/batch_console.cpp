#include "batch_console.h"

#include "batch_request.h"

#include "batch_runner.h"
#include "support/number_text.h"

namespace zozava::batch {

void BatchHost::print(const Refusal& m) {
  const std::string text = completedText(m);
  if (m.caption.empty()) {
    err_ << text << '\n';
  } else {
    err_ << m.caption << ": " << text << '\n';
  }
}

void ProgressLine::update(int done, int total) {
  if (!enabled_) return;
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double left = done > 0 ? elapsed / done * (total - done) : 0.0;
  err_ << '\r' << kProgram << done << '/' << total << " frequencies done, "
       << formatFixed(elapsed, 1) << " s elapsed, about " << formatFixed(left, 1) << " s left   "
       << std::flush;
  shown_ = true;
}

void ProgressLine::finish() {
  if (shown_) err_ << '\n';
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
