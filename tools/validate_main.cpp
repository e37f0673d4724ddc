// zozava-validate: runs the closed-box validation of the accuracy mode and prints its table;
// the batch runner's `validate` command does the same through runValidation.
//   zozava-validate [--plot OUT.png] [--threads N] [--cell-size METRES] [--no-far-field]
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "accuracy/validation.h"

namespace {

// Succeeds only if from_chars uses up the whole text: "8" passes, while "8x" and an empty string
// fail. "8x" still stores 8 in value, so callers must not go on after false.
template <class T>
bool parse(std::string_view text, T& value) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

int usage() {
  std::cerr << "usage: zozava-validate [--plot OUT.png] [--threads N] [--cell-size METRES] "
               "[--no-far-field]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zozava::ValidationOptions options;
  // hardware_concurrency() may return 0 when the count is unknown; max raises that to one thread.
  options.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::string plot;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option that needs a value but comes last matches no branch below and ends in usage().
    const bool hasValue = i + 1 < argc;
    if (arg == "--plot" && hasValue) {
      plot = argv[++i];
    } else if (arg == "--threads" && hasValue) {
      if (!parse(argv[++i], options.threads) || options.threads < 1) return usage();
    } else if (arg == "--cell-size" && hasValue) {
      // The negated comparison also rejects NaN, which "> 0.0" alone reports as false.
      if (!parse(argv[++i], options.cellSize) || !(options.cellSize > 0.0)) return usage();
    } else if (arg == "--no-far-field") {
      options.farField = false;
    } else {
      return usage();
    }
  }
  // Progress goes to stderr so that stdout carries just the report.
  options.progress = [](const std::string& line) { std::cerr << line << "\n"; };
  const zozava::ValidationReport report = zozava::runValidation(options);
  std::cout << zozava::formatValidationReport(report);
  // A refusal is tested after the report is printed but before any plot is written.
  if (report.refusal) return 2;
  if (!plot.empty() && !zozava::writeValidationPlot(report, plot)) {
    std::cerr << "Error: cannot write " << plot << "\n";
    return 2;
  }
  // A failed validation still gets its plot, then exits with 1; status 2 means no verdict or no
  // plot file.
  return report.passed ? 0 : 1;
}
