// The standard files a crossover tool reads: one FRD file per channel (frequency, level in
// dB, phase in degrees) and a ZMA impedance file (frequency, Ohm, degrees), with `*` comment
// lines naming the drawing, the driver, the solver, the voltage, the distance and the level
// reference. Dot decimals in
// every locale. The accuracy mode's alone: the built-in sweep measures no phase and no steady
// state. Used by the export set (the batch runner's --frd and --zma, the desktop's Export).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "settings/model_settings.h"
#include "sweep/far_field_response.h"
#include "sweep/solver_kind.h"
#include "sweep/sweep_row.h"

namespace zozava {

// How the files name their run: a comment line opens with kFileCommentLead in the FRD and ZMA
// files, with kCsvCommentLead in a CSV table; the keys are the same in both.
inline constexpr std::string_view kFileCommentLead = "* ";
inline constexpr std::string_view kCsvCommentLead = "# ";
inline constexpr std::string_view kRunComment = "run: ";
inline constexpr std::string_view kDrawingComment = "drawing: ";
inline constexpr std::string_view kDriverComment = "driver: ";
inline constexpr std::string_view kMovingMassComment = "moving mass: ";

struct ExportHeader {
  std::string drawing;  // the enclosure drawing's file name
  std::string driver;   // see driverDescription
  // A digest of the run's results and of the names above: every file of one run carries the
  // same, so a folder whose files carry two was written by two runs.
  std::string runId = {};
  // What the driver's Mms was taken to hold and what the run took off it (the study's words);
  // empty: no such line.
  std::string movingMass = {};
};

// The comment lines a CSV table opens with ("# ZOZAVA results", "# run: ...", "# drawing:
// ...", "# driver: ..."), as the FRD and ZMA files' "* " lines name them.
std::string csvComments(const ExportHeader& header);

struct ResponsePoint {
  double frequency = 0.0;
  double magnitude = 0.0;
  double phaseDeg = 0.0;
  // False for a frequency whose run gave up before its steady state: kept, and marked by a
  // comment line so that a reader of the file can tell.
  bool settled = true;
};

// One file's text: comment lines, then `frequency magnitude phase` lines with strictly rising
// frequencies (sorted, repeated frequencies dropped); a point whose magnitude is not finite, or
// is left out with a comment line.
std::string formatResponseFile(const std::vector<std::string>& comments,
                               std::vector<ResponsePoint> points, const std::string& unit);

struct ExportFile {
  std::string
      name;  // mic0.frd .. mic8.frd, mic9.frd .. for the extra microphones, polar_000.frd ..
  std::string text;
};

// A name as a comment line may hold it: a control character (a line break in a file name) is
// written as \n, \r, \t or \xNN, so that no name can end the comment and start a data line.
std::string commentText(std::string_view name);

// "Mms 0.05 kg, Cms 0.6 m/N, ..." as the run used it.
std::string driverDescription(const ModelSettings& s);

// The header both programs write for a run: the drawing by its file name only, the driver as
// its values, preceded by its file's name (no folders) when it came from a driver file, so
// that the same run exported from the window and from the batch runner gives the same bytes.
ExportHeader namedExportHeader(const std::string& drawingPath, const std::string& driverFilePath,
                               const ModelSettings& s);

// A run's channel files (mic0.frd ...) and its impedance file, kept apart so that each
// front end names them as it names them.
struct ResponseFileSet {
  std::vector<ExportFile> channels;
  ExportFile impedance;
};

// How an accurate run's numbers were made, as every one of its files states it.
struct AccurateRunFacts {
  ExportHeader header;
  AccurateSolverKind solver = AccurateSolverKind::kFrequency;  // the solver that ran
  MicrophoneScaling levels = MicrophoneScaling::kAsSolved;
  double levelVoltage = 0.0;  // V rms every level is given at
  double driveVoltage = 0.0;  // V rms the run was driven at: the amplifier's open-circuit voltage
  double cellSize = 0.0;      // m, for the microphones' places
};

// Accuracy mode: levels dB SPL re 20 uPa (or scaled) at `facts.levelVoltage` V rms, phase
// relative to the amplifier (the propagation to the microphone included, whatever the
// scaling); each file names the solver, the voltage and the microphone's place and distance
// from the diaphragm's front-face centre in metres.
ResponseFileSet accurateResponseFiles(const SweepResult& result, const AccurateRunFacts& facts);

// The far field's files: polar_000.frd, polar_005.frd, ... (level and phase relative to the
// reference point at each angle), power.frd (sound power level re 1 pW) and di.frd
// (directivity index), phase 0 in the last two.
struct FarFieldFileSet {
  std::vector<ExportFile> polar;
  ExportFile power;
  ExportFile directivity;
};
FarFieldFileSet farFieldFiles(const FarFieldResponse& farField, const AccurateRunFacts& facts);

// The files' own names: mic0.frd for channel 0, polar_000.frd for 0 degrees, power.frd, di.frd.
std::string channelFileName(std::size_t channel);
std::string polarFileName(int angleDeg);
inline constexpr const char* kPowerFileName = "power.frd";
inline constexpr const char* kDirectivityFileName = "di.frd";

}  // namespace zozava
