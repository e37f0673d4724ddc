// The accuracy mode's time-stepping solver: each frequency stepped from rest on the
// double-precision staggered grid with its matched layer until its fundamentals settle
// (SteadyStateWatch), then measured over whole periods. Made by runAccurateSweep's table of
// solvers (the time solver of both programs).
#pragma once

#include <memory>

#include "accuracy/accurate_plan.h"
#include "accuracy/steady_state_monitor.h"
#include "sweep/frequency_solver.h"

namespace zozava {

std::unique_ptr<FrequencySolver> makeTimeSteppingSolver(const AccurateRunPlan& plan,
                                                        const AccurateRunOptions& options,
                                                        SteadyStateMonitors monitors = {});

}  // namespace zozava
