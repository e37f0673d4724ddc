// A message the system shows to the user as a box with one OK button: the core returns it,
// the front end shows it (a message box on the desktop, "CAPTION: TEXT" on stderr in batch).
// A refusal that another choice of the run's request would lift names that choice by its
// field; each front end completes the text in its own words (option or dialog label).
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace zozava {

// The caption of every box that tells the user why something was refused.
inline constexpr std::string_view kErrorCaption = "Error";

// The fields of an accurate run's request, as the batch runner's options and the desktop's
// dialog both offer them: a reader's problem and a refusal's remedy name one of these.
enum class RequestField {
  kNone,
  kSolver,
  kDispersion,
  kFrom,
  kTo,
  kPointsPerOctave,
  kMicrophones,
  kFarField,
  kDistance,
  kAngles,
  kNormalize,
  kScaleToOneMetre,
  kMemoryBudget,
  kMovingMass,
};

// What would lift a refusal: a field and, when there is one, the value to give it ("time" for
// the solver); kNone when no choice of the request helps.
struct Remedy {
  RequestField field = RequestField::kNone;
  std::string value;
};

struct Refusal {
  Refusal() = default;
  Refusal(std::string caption, std::string text, Remedy remedy = {})
      : caption(std::move(caption)), text(std::move(text)), remedy(std::move(remedy)) {}
  std::string caption;
  std::string text;
  Remedy remedy;
};

// A refusal under the usual caption.
inline Refusal makeRefusal(std::string text, Remedy remedy = {}) {
  return Refusal{std::string(kErrorCaption), std::move(text), std::move(remedy)};
}

// The refusal's text with the remedy in the front end's own words after it: "... use the time
// solver (--solver time)." The text alone when the refusal names no remedy.
inline std::string completedText(const Refusal& refusal, std::string_view remedyWords) {
  if (refusal.remedy.field == RequestField::kNone) return refusal.text;
  std::string text = refusal.text;
  const bool stop = !text.empty() && text.back() == '.';
  if (stop) text.pop_back();
  text.append(" (").append(remedyWords).append(")");
  if (stop) text.push_back('.');
  return text;
}

}  // namespace zozava
