// The "Accurate sweep" dialog: every option of `sweep --accurate` that is not a path, as field
// texts read by the core's request reader (a plain function, for the tests), and the results'
// table window. Used by the main window.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "study/accurate_request.h"
#include "study/study_result.h"

class QWidget;

namespace zozava::app {

struct AccurateSweepFields {
  bool frequencySolver = true;  // as the batch runner's --accurate
  std::string fromHz = "10";
  std::string toHz = "1000";
  std::string pointsPerOctave = "0";
  std::string microphones = "";      // "R,Z R,Z ...": blanks or semicolons between pairs
  bool farField = false;             // --far-field
  std::string distance = "";         // --distance R; empty: the far-field limit at 1 m
  std::string angles = "";           // --angles FROM:TO:STEP; empty: 0:180:5, 0:90:5 on a floor
  bool dispersion = false;           // --dispersion (the frequency solver only)
  bool normalize = false;            // --normalize: the microphones at 2.83 V, and the far field
  bool scaleMicsToOneMetre = false;  // --scale-mics-to-1m
  // --moving-mass: what the driver's Mms holds, by the conventions' names.
  std::string movingMass = std::string(movingMassName(MovingMassConvention::kDatasheet));
};

// The request the fields ask for, read by the core's one reader, or the text that says which
// field is wrong and why (the batch runner's reason for the same value, the field named by
// its label). `onFloor`: the drawing stands on the floor, so the far field's angles end at 90
// degrees.
std::variant<AccurateRequest, std::string> accurateRequestFromFields(
    const AccurateSweepFields& fields, bool onFloor);

// A refusal's text completed with the dialog's field that would lift it: "... use the time
// solver (Solver: time)."
std::string completedForDialog(const Refusal& refusal);

// Shows the dialog starting from `fields`; on OK returns the choice (and leaves the texts in
// `fields` for the next time), on Cancel nothing. A wrong field is named in a box and the
// dialog stays open.
std::optional<AccurateRequest> runAccurateSweepDialog(QWidget* owner, AccurateSweepFields& fields,
                                                      bool onFloor);

// The run's table in a window of its own (not modal); owned by `owner`.
QWidget* showAccurateTable(QWidget* owner, const StudyResult& result);

}  // namespace zozava::app
