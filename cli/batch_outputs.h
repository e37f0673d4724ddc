// What a batch run writes, in every mode: the table on stdout, the CSV, the chart and field
// pictures, the FRD and ZMA files for crossover tools, the validation's plot; and the checks
// before the run that no output destroys an input or another output and that each can be
// written. Used by batch_runner.cpp.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "batch_runner.h"
#include "io/output_set.h"
#include "study/accurate_request.h"
#include "study/study_result.h"

namespace zozava::batch {

// Before a sweep runs: --frd or --zma without --accurate (the built-in sweep writes neither),
// an output onto an input or onto another output, an output that is a folder, an empty or "-"
// --frd give kExitBadArguments (`request`: the accurate run's, or null); an
// output that cannot be written gives kExitCannotWrite. The message names the options; kExitOk when
// all is well.
int checkSweepOutputs(const BatchOptions& o, const AccurateRequest* request, std::ostream& err);

// Once the settings are read, before the run: --polar-map or --plot that the run's frequencies
// or far-field angles cannot give (fewer than two frequencies; for the map fewer than two
// angles from 0 degrees) gives kExitBadArguments, naming the option and the rule.
int checkFarFieldPictures(const BatchOptions& o, const AccurateRequest& request,
                          const ModelSettings& settings, std::ostream& err);

// The same for the validation's --plot against its --enclosure.
int checkValidateOutputs(const ValidateOptions& v, std::ostream& err);

// Whether an output of the sweep goes to the standard output ("-"): then the table does not.
bool sweepWritesToStandardOutput(const BatchOptions& o);

// A run's outputs, either mode: the accuracy mode's notes, every file of the export set the
// options ask for, each where its option says, then the table on stdout (unless an output goes
// there), all written as one set. A file that cannot be written is named on `err` and gives
// kExitCannotWrite, and then no old output has changed; a closed standard output gives it
// without a message.
// The final step of `set`: kExitOk, or the failure named on `err` with the option of its file
// (`options`, in the order the files were added) and kExitCannotWrite.
int writeOutputSet(OutputSet& set, const std::vector<std::string>& options, std::ostream& err);

int writeStudyOutputs(const BatchOptions& o, const StudyResult& result, std::ostream& out,
                      std::ostream& err);

}  // namespace zozava::batch
