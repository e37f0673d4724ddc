// The "Accurate sweep" dialog: every option of `sweep --accurate` that is not a path, as field
// texts read with the batch runner's readers into a run and its far field (a plain function,
// for the tests), and the results' table window. Used by the main window.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "accuracy/accurate_run.h"
#include "accuracy/far_field.h"
#include "io/response_files.h"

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
};

// What an accurate sweep is asked for: the run, the far-field stage after it (when the far
// field is on) and what the microphones' levels stand for.
struct AccurateSweepChoice {
  AccurateSweepChoice() = default;
  // Not explicit: run options alone are a choice without a far field, levels as solved.
  AccurateSweepChoice(AccurateRunOptions run) : options(std::move(run)) {}
  AccurateRunOptions options;
  std::optional<FarFieldOptions> farField;
  MicrophoneScaling levels = MicrophoneScaling::kAsSolved;
};

// The choice the fields ask for, or the text that says which field is wrong and why (the
// batch runner's reason for the same value). `onFloor`: the drawing stands on the floor, so
// the far field's angles end at 90 degrees.
std::variant<AccurateSweepChoice, std::string> accurateOptionsFromFields(
    const AccurateSweepFields& fields, bool onFloor);

// Shows the dialog starting from `fields`; on OK returns the choice (and leaves the texts in
// `fields` for the next time), on Cancel nothing. A wrong field is named in a box and the
// dialog stays open.
std::optional<AccurateSweepChoice> runAccurateSweepDialog(QWidget* owner,
                                                          AccurateSweepFields& fields,
                                                          bool onFloor);

// The accuracy mode's table of `result` in a window of its own (not modal); owned by `owner`.
QWidget* showAccurateTable(QWidget* owner, const SweepResult& result);

}  // namespace zozava::app
