// Everything the batch runner checks before a run, so that a typo costs no time: the input
// files, the output folders, the --set names and values, the accuracy mode's own options.
// prepareSweep (batch_runner.h) then reads the drawing and applies the driver and the settings.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "accuracy/accurate_run.h"
#include "batch_runner.h"

namespace zozava::batch {

// An output goes into a folder that must exist; the file itself is written after the run.
std::optional<std::string> outputFolderProblem(const std::string& option, const std::string& path);

// The whole of `text` as a double ('+' allowed), without the locale.
std::optional<double> parseDouble(const std::string& text);

// The accuracy mode's own options, checked before anything is read; on failure the message
// has gone to `err` and the exit status is returned.
std::variant<AccurateRunOptions, int> accurateOptions(const BatchOptions& o, std::ostream& err);

}  // namespace zozava::batch
