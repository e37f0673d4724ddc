// The one list of the files a run writes: each with its role, its name and its bytes, built
// from the StudyResult alone. The batch runner maps the roles to its options and the
// desktop's Export to a base name; both write the bytes through the one atomic writer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "study/study_result.h"

namespace zozava {

enum class ExportRole {
  kCsv,             // the response table
  kChart,           // the built-in sweep's chart (labelled or not)
  kField,           // the built-in sweep's last field picture
  kChannelFrd,      // <drawing>_mic0.frd ...: one per channel, then one per extra microphone
  kPolarFrd,        // <drawing>_polar_000.frd ...: the far field per angle
  kPowerFrd,        // <drawing>_power.frd
  kDirectivityFrd,  // <drawing>_di.frd
  kZma,             // the impedance
  kPolarCsv,        // the far field's polar table
  kPolarMap,        // the polar map picture
  kFarFieldPlot,    // on-axis, listening window, power and DI against frequency
};

struct ExportedFile {
  ExportRole role = ExportRole::kCsv;
  std::string name;  // the drawing's stem and its own name (FRD), or the choice's stem and ending
  std::string bytes;
};

struct ExportChoice {
  std::string stem = "results";   // names <stem>.csv, <stem>.zma, <stem>.png, <stem>_polar.csv ...
  std::vector<ExportRole> roles;  // the roles wanted; empty: every role the result has
  bool labelledChart = false;     // the chart with the window's axis labels around it
};

// The files of `result` for the roles chosen, in the order of ExportRole. A role the result
// has none of (a far field not formed, a built-in sweep's FRD and ZMA files, a picture of one
// frequency) is absent from the list: `missingPicture` tells why a wanted picture is.
std::vector<ExportedFile> exportSet(const StudyResult& result, const ExportChoice& choice);

// Why the picture of `role` cannot be drawn from `result`, or nullopt.
std::optional<std::string> missingPicture(const StudyResult& result, ExportRole role);

// Why the far-field picture of `role` cannot be drawn from a run of so many frequencies at
// these angles (the rule and what the run has), or nullopt: for the checks before a run.
std::optional<std::string> farFieldPictureProblem(ExportRole role, std::size_t frequencies,
                                                  const std::vector<int>& anglesDeg);

// Whether the result can have files of `role` at all: the FRD and ZMA files only from the
// accuracy mode (the built-in sweep measures no phase and no steady state), the pictures of
// the chart and the field only from the built-in sweep, the far field's only when formed.
bool hasRole(const StudyResult& result, ExportRole role);

// What every FRD file's name of a run begins with: the drawing's file name (or path) without
// its extension, so that designs exported into one folder never overwrite each other. Kept
// harmless: a control character becomes '_', and so does a leading dot (no hidden file);
// kUnnamedDrawingStem when nothing is left.
inline constexpr const char* kUnnamedDrawingStem = "drawing";
std::string drawingStem(const std::string& drawing);

// The names the FRD files of a run of `drawing` (its file name or path) with this many
// channels and far-field angles take, exactly as exportSet names them (for checks before the
// run).
std::vector<std::string> frdNames(const std::string& drawing, std::size_t channels,
                                  const std::vector<int>& anglesDeg, bool farField);

// The run's id as its files carry it: 16 hexadecimal digits, a digest of its table, its far
// field and the drawing's and driver's names, so that the same run gives the same files
// wherever and however it was computed.
std::string runId(const StudyResult& result);

// The run's table for a person: what the batch runner prints and the desktop's table shows.
std::string resultTable(const StudyResult& result);

}  // namespace zozava
