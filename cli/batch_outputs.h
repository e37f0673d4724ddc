// What a batch run writes, in every mode: the table on stdout, the CSV, the chart and field
// pictures, the FRD and ZMA files for crossover tools, the validation's plot; and the checks
// before the run that no output destroys an input or another output and that each can be
// written. Used by batch_runner.cpp.
#pragma once

#include <ostream>

#include "batch_runner.h"
#include "io/response_files.h"
#include "sweep/far_field_response.h"
#include "sweep/sweep_row.h"

namespace zozava::batch {

// Before a sweep runs: an output onto an input or onto another output, an output that is a
// folder, an empty or "-" --frd give kExitBadArguments; an output that cannot be written gives
// kExitCannotWrite. The message names the options; kExitOk when all is well.
int checkSweepOutputs(const BatchOptions& o, std::ostream& err);

// The same for the validation's --plot against its --enclosure.
int checkValidateOutputs(const ValidateOptions& v, std::ostream& err);

// Whether an output of the sweep goes to the standard output ("-"): then the table does not.
bool sweepWritesToStandardOutput(const BatchOptions& o);

// The built-in run's outputs: the table, --csv, --chart (--labels), --field, --frd, --zma.
// A file that cannot be written is named on `err` and gives kExitCannotWrite.
int writeBuiltInOutputs(const BatchOptions& o, const PreparedSweep& prepared, const SweepRun& run,
                        std::ostream& out, std::ostream& err);

// The accuracy mode's outputs: the table, the settling notes, --csv, --frd, --zma; with a far
// field its CSV columns, --polar-csv and its FRD files.
int writeAccurateOutputs(const BatchOptions& o, const ModelSettings& s, const SweepResult& result,
                         MicrophoneScaling levels, const FarFieldResponse* farField,
                         double maximumSettleSeconds, std::ostream& out, std::ostream& err);

}  // namespace zozava::batch
