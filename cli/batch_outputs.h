// What a batch sweep writes after its run, in both modes: the table on stdout, the CSV, the
// chart and field pictures, and the FRD and ZMA files for crossover tools. A file that cannot
// be written is named on the error stream and gives the exit status of bad arguments.
#pragma once

#include <ostream>

#include "batch_runner.h"
#include "sweep/sweep_row.h"

namespace zozava::batch {

// The built-in run's outputs: the table, --csv, --chart (--labels), --field, --frd, --zma.
int writeBuiltInOutputs(const BatchOptions& o, const PreparedSweep& prepared, const SweepRun& run,
                        std::ostream& out, std::ostream& err);

// The accuracy mode's outputs: the table, the settling notes, --csv, --frd, --zma.
int writeAccurateOutputs(const BatchOptions& o, const ModelSettings& s, const SweepResult& result,
                         double maximumSettleSeconds, std::ostream& out, std::ostream& err);

}  // namespace zozava::batch
