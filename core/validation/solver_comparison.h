// The time-domain solver's cross-check: the frequencies a case gives it and its reference
// (`CrossCheck`), both solvers run there (`crossCheckSolvers`), and the rows made of them
// (`addSolverComparisonRows`, in validation_suite.h for its tests). Used by the case runs.
#pragma once

#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "validation/case_sweeps.h"
#include "validation/suite_report.h"

namespace zozava::suite {

// The time solver's frequencies of a case and its reference: near fc (the reference taken at
// f fcRatio, as the frequency solver's rows within +-20 % of fc) and away from it (at f).
struct CrossCheck {
  std::vector<double> near, away;
  std::function<std::complex<double>(double)> reference;  // empty: none
  double fcRatio = 1.0;                                   // the reference's fc / the solver's
  std::string referenceName = "exact";
  bool judgeReference = true;
};

// The time-domain solver against the frequency-domain one (the same discretisation with the
// time step's dispersion put in) and against a reference where there is one.
void crossCheckSolvers(Runner& solve, Table& table, const CaseSetup& c, const std::string& name,
                       const CrossCheck& x);

}  // namespace zozava::suite
