// The batch runner's words for the request's fields.
#include "batch_request.h"

#include "batch_console.h"
#include "support/number_text.h"

namespace zozava::batch {

// The switch has no default, so a compiler that warns about unhandled enumerators points at a
// field added without its option. The return after it serves only values outside the list.
std::string optionName(RequestField field) {
  switch (field) {
    case RequestField::kNone:
      return "";
    case RequestField::kSolver:
      return "--solver";
    case RequestField::kDispersion:
      return "--dispersion";
    case RequestField::kFrom:
      return "--from";
    case RequestField::kTo:
      return "--to";
    case RequestField::kPointsPerOctave:
      return "--points-per-octave";
    case RequestField::kMicrophones:
      return "--mic";
    case RequestField::kFarField:
      return "--far-field";
    case RequestField::kDistance:
      return "--distance";
    case RequestField::kAngles:
      return "--angles";
    case RequestField::kNormalize:
      return "--normalize";
    case RequestField::kScaleToOneMetre:
      return "--scale-mics-to-1m";
    case RequestField::kMemoryBudget:
      return "--memory-budget";
    case RequestField::kMovingMass:
      return "--moving-mass";
  }
  return "";
}

// Parsing is left to readAccurateRequest; this function only words its problem. The int
// alternative is an exit status that runBatch returns as it stands, before it checks outputs or
// reads the drawing.
std::variant<AccurateRequest, int> readRequest(const BatchOptions& o, std::ostream& err) {
  std::variant<AccurateRequest, RequestProblem> read = readAccurateRequest(o.request, o.onFloor);
  if (AccurateRequest* request = std::get_if<AccurateRequest>(&read)) return *request;
  const RequestProblem& p = std::get<RequestProblem>(read);
  const std::string option = optionName(p.field);
  switch (p.kind) {
    case RequestProblemKind::kBadValue:
      return badArgument(err, option + " " + shownValue(p.text) + ": " + p.reason);
    // The problem lies between two options, so both are named here with their parsed values and
    // p.field goes unused.
    case RequestProblemKind::kFromAboveTo:
      return badArgument(err,
                         "--from " + formatG9(p.fromHz) + " lies above --to " + formatG9(p.toHz));
    case RequestProblemKind::kNeedsFarField:
      return badArgument(err, option + " needs --far-field (or --normalize)");
    case RequestProblemKind::kNeedsFrequencySolver:
      return badArgument(err, option + " belongs to the frequency solver, not to --solver time");
  }
  return kExitBadArguments;
}

// Field kSolver with value "time" becomes "--solver time"; an empty value leaves the option alone,
// and kNone with no value passes on empty words.
std::string completedText(const Refusal& refusal) {
  std::string words = optionName(refusal.remedy.field);
  if (!refusal.remedy.value.empty()) words += " " + refusal.remedy.value;
  // The qualifier picks the outer namespace's two-argument function, which shares this one's name.
  return zozava::completedText(refusal, words);
}

}  // namespace zozava::batch
