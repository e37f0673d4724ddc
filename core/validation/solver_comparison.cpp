// The two solvers at the same frequencies and the rows of their comparison: the worst
// differences, the time solver against the reference away from and near fc, and how many
// frequencies settled.
#include "validation/solver_comparison.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "support/number_text.h"

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;

}  // namespace

namespace suite {

// Runs both solvers over one list of frequencies, pairs their results by position and hands the
// pairs to addSolverComparisonRows. The comparison adds nothing to the table when a run is
// refused.
void crossCheckSolvers(Runner& solve, Table& table, const CaseSetup& c, const std::string& name,
                       const CrossCheck& x) {
  // Both solvers get this same list, near frequencies first, which is what lets time[i] and
  // freq[i] be compared below.
  std::vector<double> f = x.near;
  f.insert(f.end(), x.away.begin(), x.away.end());
  const std::vector<Solved> time = solve(c, f, AccurateSolverKind::kTime);
  const std::vector<Solved> freq = solve(c, f, AccurateSolverKind::kFrequency, true);
  // Lists of different lengths cannot be paired by index, so they end the comparison just as a
  // refusal does.
  if (solve.refusal || time.size() != freq.size()) return;
  std::vector<SolverComparison> points;
  for (std::size_t i = 0; i < time.size(); ++i) {
    SolverComparison p;
    p.frequency = time[i].frequency;
    p.timeMagnitude = time[i].magnitude;
    p.timePhaseDeg = time[i].phaseDeg;
    p.frequencyMagnitude = freq[i].magnitude;
    p.frequencyPhaseDeg = freq[i].phaseDeg;
    p.settled = time[i].settled;
    // The zone comes from the frequency's value, not from its place in the list. The relative
    // tolerance of 1e-9 absorbs rounding, and a frequency given in both lists counts as near.
    p.nearFc = std::any_of(x.near.begin(), x.near.end(),
                           [&](double n) { return std::abs(n / p.frequency - 1.0) < 1e-9; });
    // Near fc the two are compared at equal f/fc: with an fcRatio of 1.02, the solver's value at
    // 50 Hz is set against the reference at 51 Hz. Without a reference function the optional stays
    // empty and the point joins only the solver-to-solver rows.
    if (x.reference) p.reference = x.reference(p.nearFc ? p.frequency * x.fcRatio : p.frequency);
    points.push_back(p);
  }
  addSolverComparisonRows(name, points, x.referenceName, x.judgeReference, table.rows, table.notes);
}

}  // namespace suite

void addSolverComparisonRows(const std::string& caseName,
                             const std::vector<SolverComparison>& points,
                             const std::string& referenceName, bool judgeReference,
                             std::vector<CaseCheck>& rows, std::vector<std::string>& notes) {
  suite::Table table{rows, notes};
  double worstMag = 0, worstPhase = 0;
  // [0]: away from fc, [1]: within +-20 % of it, on f/fc.
  double worstRefMag[2] = {0, 0}, worstRefPhase[2] = {0, 0};
  int withReference[2] = {0, 0};
  int settled = 0;
  for (const SolverComparison& p : points) {
    worstMag = std::max(worstMag, std::abs(p.timeMagnitude / p.frequencyMagnitude - 1.0));
    // The difference is wrapped before its size is taken, so phases of 179 and -179 degrees count
    // as 2 degrees apart, not 358.
    worstPhase =
        std::max(worstPhase, std::abs(suite::wrapDegrees(p.timePhaseDeg - p.frequencyPhaseDeg)));
    if (p.reference) {
      const int zone = p.nearFc ? 1 : 0;
      ++withReference[zone];
      worstRefMag[zone] =
          std::max(worstRefMag[zone], std::abs(p.timeMagnitude / std::abs(*p.reference) - 1.0));
      worstRefPhase[zone] = std::max(
          worstRefPhase[zone],
          std::abs(suite::wrapDegrees(p.timePhaseDeg - std::arg(*p.reference) * 180 / kPi)));
    }
    if (p.settled) {
      ++settled;
    } else {
      // An unsettled point has already entered the maxima above, so it still weighs on the judged
      // rows; the note tells the reader so.
      notes.push_back(caseName + ": the time solver did not settle at " +
                      formatFixed(p.frequency, 2) +
                      " Hz within its cap; its rows take the values of its last periods.");
    }
  }
  auto count = [](int n) { return " (" + std::to_string(n) + " frequencies)"; };
  const int n = static_cast<int>(points.size());
  table.addWorst(caseName, "time vs frequency solver |Z|" + count(n), worstMag, false,
                 kSolverMagnitudeTolerance);
  table.addWorst(caseName, "time vs frequency solver phase" + count(n), worstPhase, true,
                 kSolverPhaseToleranceDeg);
  // The label for points away from fc is needed only when there are near rows to tell them from.
  const bool aroundFc = withReference[1] > 0;
  for (int zone = 0; zone < 2; ++zone) {
    // A zone without points would otherwise show a worst error of 0, which reads as a perfect
    // match.
    if (withReference[zone] == 0) continue;
    const std::string where = zone == 1 ? " on f/fc, +-20 %" : aroundFc ? ", >20 % from fc" : "";
    table.addWorst(caseName,
                   "time solver |Z| vs " + referenceName + where + count(withReference[zone]),
                   worstRefMag[zone], false, kShapeMagnitudeTolerance, judgeReference);
    table.addWorst(caseName,
                   "time solver phase vs " + referenceName + where + count(withReference[zone]),
                   worstRefPhase[zone], true, kShapePhaseToleranceDeg, judgeReference);
  }
  // Shown without a target: 38 settled out of 40 gives an error of -5 %.
  table.add(caseName, "time solver frequencies settled", settled, n, 0.0, false, "");
}

}  // namespace zozava
