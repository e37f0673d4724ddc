// The accuracy mode's run options of a request: what the study runner hands the solvers. Only
// the study's own units (and the tests) include it: the front ends reach the solvers through
// the study alone, so the solvers' headers are not on their include path.
#pragma once

#include "accuracy/accurate_run.h"
#include "study/accurate_request.h"

namespace zozava {

// The disc, the frequencies, the solver, the far field's surface.
AccurateRunOptions runOptions(const AccurateRequest& request);

}  // namespace zozava
