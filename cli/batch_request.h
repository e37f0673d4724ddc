// The accurate request as the batch runner's options give it: the options' texts read by the
// core's one reader, and every problem and remedy said with the options' names. Used by the
// batch runner's sweep and by its console when it prints a refusal.
#pragma once

#include <ostream>
#include <string>
#include <variant>

#include "batch_runner.h"
#include "study/accurate_request.h"

namespace zozava::batch {

// The option that sets a field of the request ("--solver", "--distance", ...).
std::string optionName(RequestField field);

// The request of --accurate's options, or the exit status after the problem went to `err`.
std::variant<AccurateRequest, int> readRequest(const BatchOptions& o, std::ostream& err);

// The refusal's text completed with the option that would lift it: "... use the time solver
// (--solver time)."
std::string completedText(const Refusal& refusal);

}  // namespace zozava::batch
