// Everything the batch runner checks of its inputs before a run, so that a typo costs no time:
// the input files, the --set names and values, the accuracy mode's own options (the outputs
// are checked in batch_outputs).
// prepareSweep (batch_runner.h) then reads the drawing and applies the driver and the settings.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "accuracy/accurate_run.h"
#include "accuracy/far_field.h"
#include "batch_runner.h"

namespace zozava::batch {

// The accuracy mode's own options, checked before anything is read; on failure the message
// has gone to `err` and the exit status is returned.
std::variant<AccurateRunOptions, int> accurateOptions(const BatchOptions& o, std::ostream& err);

// The far-field stage's options (--distance, --angles), checked before anything is read (the
// voltages are the run's to set). On failure the message has gone to
// `err` and the exit status is returned.
std::variant<FarFieldOptions, int> farFieldOptions(const BatchOptions& o, std::ostream& err);

// The angles the far field is given at: --angles, or the default for the floor option.
std::vector<int> farFieldAngles(const BatchOptions& o);

}  // namespace zozava::batch
