// The rows of the validation's table as the case runs add them (`Table`: a quantity against
// its reference, a worst figure, an error in dB); the table's text is `formatSuiteReport`
// (validation_suite.h). Used by the case runs and the solver comparison.
#pragma once

#include <string>
#include <vector>

#include "validation/validation_suite.h"

namespace zozava::suite {

struct Table {
  std::vector<CaseCheck>& rows;
  std::vector<std::string>& notes;
  void add(const std::string& name, const std::string& quantity, double sim, double ref,
           double target, bool judged = true, const std::string& unit = "Hz");
  void addWorst(const std::string& name, const std::string& quantity, double worst, bool degrees,
                double target, bool judged = true);
  // An error in dB, judged on its size against `target` unless `judged` is false.
  void addDb(const std::string& name, const std::string& quantity, double errorDb, double target,
             bool judged = true);
};

}  // namespace zozava::suite
