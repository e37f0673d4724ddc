// The "Accurate sweep" dialog: the accuracy mode's options that are not paths (the solver,
// from and to in Hz, points per octave, extra microphones as R,Z pairs), as field texts read
// into run options. Used by the main window; the reading is a plain function for the tests.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "accuracy/accurate_run.h"

class QWidget;

namespace zozava::app {

struct AccurateSweepFields {
  bool frequencySolver = true;  // as the batch runner's --accurate
  std::string fromHz = "10";
  std::string toHz = "1000";
  std::string pointsPerOctave = "0";
  std::string microphones;  // "R,Z R,Z ...": blanks or semicolons between pairs
};

// The run options the fields ask for, or the text that says which field is wrong.
std::variant<AccurateRunOptions, std::string> accurateOptionsFromFields(
    const AccurateSweepFields& fields);

// Shows the dialog starting from `fields`; on OK returns the options (and leaves the texts
// in `fields` for the next time), on Cancel nothing. A wrong field is named in a box and the
// dialog stays open.
std::optional<AccurateRunOptions> runAccurateSweepDialog(QWidget* owner,
                                                         AccurateSweepFields& fields);

// The accuracy mode's table of `result` in a window of its own (not modal); owned by `owner`.
QWidget* showAccurateTable(QWidget* owner, const SweepResult& result);

}  // namespace zozava::app
