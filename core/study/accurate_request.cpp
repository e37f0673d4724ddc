// The one reader of an accurate request's texts.
#include "study/accurate_request.h"

#include "accuracy/accurate_run.h"

#include <tuple>

#include "accuracy/far_field.h"
#include "accuracy/radiation_surface.h"
#include "study/run_options.h"
#include "support/number_text.h"
#include "sweep/sweep_option_text.h"

namespace zozava {
namespace {

// The kind is left at its default, kBadValue, so only problems of another kind have to set it. The
// text is kept exactly as given, for the front end to quote.
RequestProblem badValue(RequestField field, const std::string& text, std::string reason) {
  RequestProblem p;
  p.field = field;
  p.text = text;
  p.reason = std::move(reason);
  return p;
}

}  // namespace

// The order of the tests is the rule: with both flags set, scaleToOneMetre wins. The far field is
// still formed then, because formsFarField looks at normalize and not at this result.
MicrophoneScaling AccurateRequest::levels() const {
  if (scaleToOneMetre) return MicrophoneScaling::kAtNormalVoltageAndOneMetre;
  if (normalize) return MicrophoneScaling::kAtNormalVoltage;
  return MicrophoneScaling::kAsSolved;
}

// Stops at the first problem, so the order of the blocks decides which one is reported when a
// request has several. driverRadiusCells has no text and keeps its default of 0 here.
std::variant<AccurateRequest, RequestProblem> readAccurateRequest(const AccurateRequestText& t,
                                                                  bool onFloor) {
  AccurateRequest r;
  // An empty name is a valid choice of the default; the optional is empty only for a name the
  // table does not know.
  const std::optional<AccurateSolverKind> solver =
      t.solver.empty() ? AccurateSolverKind::kFrequency : solverKindFromName(t.solver);
  if (!solver) {
    return badValue(RequestField::kSolver, t.solver,
                    "not a solver (" + std::string(solverName(AccurateSolverKind::kFrequency)) +
                        " or " + std::string(solverName(AccurateSolverKind::kTime)) + ")");
  }
  r.solver = *solver;
  const std::optional<MovingMassConvention> mass =
      t.movingMass.empty() ? MovingMassConvention::kDatasheet : movingMassFromName(t.movingMass);
  if (!mass) {
    return badValue(RequestField::kMovingMass, t.movingMass,
                    "not a meaning of the moving mass (" + std::string(movingMassNames()) + ")");
  }
  r.movingMass = *mass;
  // An empty text leaves the default already in r. Each target points into r, so a value that
  // reads well is stored at once, even if a later field is then refused.
  for (const auto& [field, text, target] : {std::tuple<RequestField, const std::string&, double*>{
                                                RequestField::kFrom, t.fromHz, &r.fromHz},
                                            {RequestField::kTo, t.toHz, &r.toHz}}) {
    if (text.empty()) continue;
    const OptionRead<double> value = readFrequencyText(text);
    if (const auto* problem = std::get_if<std::string>(&value)) {
      return badValue(field, text, *problem);
    }
    *target = std::get<double>(value);
  }
  // Compared only after both fields are read, since one left out takes part with its default: from
  // 2000 with no upper limit meets 1000 and is refused. Equal limits pass, and the negated form
  // also refuses a NaN.
  if (!(r.toHz >= r.fromHz)) {
    RequestProblem p;
    p.kind = RequestProblemKind::kFromAboveTo;
    p.field = RequestField::kFrom;
    p.fromHz = r.fromHz;
    p.toHz = r.toHz;
    return p;
  }
  if (!t.pointsPerOctave.empty()) {
    const std::optional<std::int32_t> points = parseInt(t.pointsPerOctave);
    // The empty optional is tested first, so the comparisons never dereference it. 0 passes, as it
    // selects the built-in sweep's frequencies.
    if (!points || *points < 0 || *points > kMaxPointsPerOctave) {
      return badValue(RequestField::kPointsPerOctave, t.pointsPerOctave,
                      "not a whole number from 0 to " + std::to_string(kMaxPointsPerOctave) +
                          " (0: the built-in sweep's frequencies)");
    }
    r.pointsPerOctave = *points;
  }
  // One unreadable position refuses the whole request, and the problem carries that position's
  // text alone. The order given is kept.
  for (const std::string& m : t.microphones) {
    const OptionRead<MicrophonePosition> mic = readMicrophoneText(m);
    if (const auto* problem = std::get_if<std::string>(&mic)) {
      return badValue(RequestField::kMicrophones, m, *problem);
    }
    r.microphones.push_back(std::get<MicrophonePosition>(mic));
  }
  // Tests the solver as read, not its text, so an empty solver name counts as frequency and allows
  // dispersion.
  if (t.dispersion && r.solver != AccurateSolverKind::kFrequency) {
    RequestProblem p;
    p.kind = RequestProblemKind::kNeedsFrequencySolver;
    p.field = RequestField::kDispersion;
    return p;
  }
  // The flags must be in r before the next loop, because formsFarField reads farField and
  // normalize from r.
  r.dispersion = t.dispersion;
  r.farField = t.farField;
  r.normalize = t.normalize;
  r.scaleToOneMetre = t.scaleToOneMetre;
  for (const auto& [field, text] :
       {std::pair<RequestField, const std::string&>{RequestField::kDistance, t.distance},
        {RequestField::kAngles, t.angles}}) {
    // A distance or an angle range means nothing without a far field, so it is refused rather than
    // ignored. If both are given, the distance is reported, being first in the list.
    if (!text.empty() && !r.formsFarField()) {
      RequestProblem p;
      p.kind = RequestProblemKind::kNeedsFarField;
      p.field = field;
      p.text = text;
      return p;
    }
  }
  if (!t.angles.empty()) {
    const OptionRead<std::vector<int>> angles = readAnglesText(t.angles, onFloor);
    if (const auto* problem = std::get_if<std::string>(&angles)) {
      return badValue(RequestField::kAngles, t.angles, *problem);
    }
    r.anglesDeg = std::get<std::vector<int>>(angles);
  }
  if (!t.distance.empty()) {
    const OptionRead<double> d = readDistanceText(t.distance);
    if (const auto* problem = std::get_if<std::string>(&d)) {
      return badValue(RequestField::kDistance, t.distance, *problem);
    }
    r.distance = std::get<double>(d);
  }
  return r;
}

std::string solverText(AccurateSolverKind kind) {
  return std::string(solverName(kind));
}

std::vector<int> farFieldAngles(const AccurateRequest& r, bool onFloor) {
  return r.anglesDeg.empty() ? defaultFarFieldAngles(onFloor) : r.anglesDeg;
}

// The part of the options that follows from the request alone. Threads, memory budget and
// callbacks stay at their defaults; runAccurateStudy adds them. The estimates start from the same
// options, so they plan the sweep that will run.
AccurateRunOptions runOptions(const AccurateRequest& r) {
  AccurateRunOptions o;
  o.solver = r.solver;
  o.matchTimeStep = r.dispersion;
  o.pointsPerOctave = r.pointsPerOctave;
  o.fromHz = r.fromHz;
  o.toHz = r.toHz;
  o.extraMicrophones = r.microphones;
  o.driverRadiusCells = r.driverRadiusCells;
  o.movingMass = r.movingMass;
  o.refuseFaceWithoutAir = true;
  if (r.formsFarField()) o.radiationSurfaceMargin = kDefaultSurfaceMargin;
  return o;
}

}  // namespace zozava
