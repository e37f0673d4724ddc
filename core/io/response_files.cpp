// FRD, ZMA and CSV text.
#include "io/response_files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "io/output_file.h"
#include "support/number_text.h"
#include "sweep/response_table.h"

namespace zozava {
namespace {

// Digits after the point in the data lines: four for a frequency, a level or an impedance, three
// for a phase.
constexpr int kFrequencyDecimals = 4;
constexpr int kValueDecimals = 4;
constexpr int kPhaseDecimals = 3;

// Every file's comment lines, in one place: what it holds, the drawing, the driver, then how
// its numbers were made (the solver that ran), the voltage its levels are at, the distance
// they are at, and what they are relative to.
constexpr const char* kTitleHead = "ZOZAVA ";
constexpr const char* kChannelTitle = "channel ";
constexpr const char* kSideChannelsTitle =
    "channel 8: power mean of the side channels 3 to 7 (it has no phase: written as 0)";
constexpr const char* kMicrophoneTitleRadial = ": microphone at radial ";
constexpr const char* kMicrophoneTitleAxial = ", axial ";
constexpr const char* kMicrophoneTitleCells = " cells";
constexpr const char* kImpedanceTitle = "impedance";
constexpr const char* kPolarTitleHead = "far field at ";
constexpr const char* kPolarTitleTail = " degrees from the +z axis";
constexpr const char* kAboveTheFloor = " (above the floor)";
constexpr const char* kPowerTitle = "sound power";
constexpr const char* kDirectivityTitle = "directivity index";
constexpr const char* kNoDrawing = "-";

constexpr const char* kModeHead = "mode: accuracy, ";
constexpr const char* kTimeSolverMode =
    "time-stepping solver (each frequency run from rest until it settles, its fundamental "
    "measured over whole periods)";
constexpr const char* kFrequencySolverMode =
    "frequency-domain solver (each frequency's steady state solved directly, one sparse "
    "factorisation per frequency)";
constexpr const char* kFarFieldMode =
    "; far field by the Kirchhoff-Helmholtz integral over a surface around the drawing";

constexpr const char* kLevelsAt = "voltage: levels at ";
constexpr const char* kAsDriven =
    " V rms, as the run was driven (the amplifier's open-circuit voltage)";
constexpr const char* kLevelsScaledTo = "voltage: levels scaled to ";
constexpr const char* kFromTheDrive = " V rms from the run's drive of ";
constexpr const char* kDrivenAt = "voltage: the run driven at ";
constexpr const char* kOpenCircuit = " V rms (the amplifier's open-circuit voltage)";

constexpr int kMetreDecimals = 3;
constexpr const char* kDistanceHead = "distance: ";
constexpr const char* kFromTheCentre = " m from the diaphragm's front-face centre";
constexpr const char* kScaledToOneMetre =
    "scaled to 1 m from the diaphragm's front-face centre as 1/r";
constexpr const char* kMicrophoneStands = "the microphone stands ";
constexpr const char* kMicrophoneAt = "the microphone ";
constexpr const char* kFromTheAxis = " m from the axis, ";
constexpr const char* kAbove = " m above that centre";
constexpr const char* kBelow = " m below that centre";
constexpr std::size_t kFirstSideChannel = 3;  // channels 3 to 7 stand beside the drawing
constexpr const char* kSideChannels = "the side microphones 3 to 7, ";
constexpr const char* kEachScaled = "each ";
constexpr const char* kDistanceTo = " to ";
constexpr const char* kFromTheReferencePoint =
    " m from the reference point (the diaphragm's front-face centre)";
constexpr const char* kRingIntegral = ", the exact ring integral";
constexpr const char* kFarFieldLimit = ", the far-field limit scaled by 1/r";
// Used for the printed text only: the levels in the file are taken as they come, and this names
// the distance they belong to.
constexpr double kFarFieldLimitDistance = 1.0;  // m: where the far-field limit is given
constexpr const char* kPowerDistance =
    "distance: none, the far field's whole radiated power (it does not depend on a distance)";
constexpr const char* kDirectivityDistance =
    "distance: the far-field limit, where the index does not depend on a distance";
constexpr const char* kImpedanceDistance =
    "distance: none (the impedance at the driver's terminals)";

constexpr const char* kMicrophoneLevels =
    "level reference: dB SPL re 20 uPa at the microphone (steady-state fundamental)";
constexpr const char* kOneMetreLevels =
    "level reference: dB SPL re 20 uPa brought to 1 m as 1/r (steady-state fundamental, "
    "meaningful for a microphone in the far field only)";
constexpr const char* kMicrophonePhase =
    "; phase in degrees relative to the amplifier's open-circuit voltage, absolute (the "
    "propagation to the microphone kept)";
constexpr const char* kImpedanceReference =
    "impedance: terminal voltage over coil current, steady-state fundamentals, phase in degrees";
constexpr const char* kPolarReference =
    "level reference: dB SPL re 20 uPa; phase relative to the amplifier's open-circuit voltage "
    "with the propagation from the reference point (the diaphragm's front-face centre) taken off";
constexpr const char* kPowerReferenceHead =
    "level reference: sound power level dB re 1 pW, the far-field intensity over ";
constexpr const char* kDirectivityReferenceHead =
    "directivity index: on-axis intensity over the mean over ";
constexpr const char* kDirectivityReferenceTail = ", dB";
constexpr const char* kNoPhase = "; phase 0";
constexpr const char* kWholeSphere = "the whole sphere";
constexpr const char* kHalfSphere = "the half sphere above the floor";

// A voltage as the run was given it: the settings hold floats, so the float's shortest text
// ("2.81", not 2.80999994).
std::string voltageText(double volts) {
  return formatExact(static_cast<float>(volts));
}

// Three decimals, so to the millimetre. A minus sign would be printed as it is, which is why
// microphonePlaceText passes a height without its sign.
std::string metres(double m) {
  return formatFixed(m, kMetreDecimals);
}

// A kind other than kTime gets the frequency-domain words, so a further solver kind would need its
// own case here.
std::string modeLine(AccurateSolverKind solver) {
  return std::string(kModeHead) +
         (solver == AccurateSolverKind::kTime ? kTimeSolverMode : kFrequencySolverMode);
}

// The voltage the levels are at: the run's own, or scaled to another from it.
std::string levelVoltageLine(double levelVoltage, double driveVoltage) {
  // The two voltages are compared as the text that will be printed, not as doubles. A level
  // voltage of 2.81 and a drive that came from the float 2.81 (2.80999994 as a double) both read
  // "2.81" and count as the same voltage, where comparing the doubles would announce a scaling
  // that did not happen.
  const std::string level = voltageText(levelVoltage), drive = voltageText(driveVoltage);
  if (level == drive) return kLevelsAt + level + kAsDriven;
  return kLevelsScaledTo + level + kFromTheDrive + drive + kOpenCircuit;
}

std::string microphonePlaceText(const MicrophonePlace& p) {
  return metres(p.radial) + kFromTheAxis + metres(std::abs(p.height)) +
         (p.height < 0.0 ? kBelow : kAbove);
}

std::string microphoneDistanceLine(const MicrophonePlace& p, MicrophoneScaling levels) {
  // Scaled levels belong to 1 m, so that distance leads and the microphone's real place follows in
  // brackets. Levels as solved belong to the microphone's own distance, which then leads the line
  // below.
  if (levels == MicrophoneScaling::kAtNormalVoltageAndOneMetre) {
    return std::string(kDistanceHead) + kScaledToOneMetre + " (" + kMicrophoneStands +
           metres(p.distance) + kFromTheCentre + ", " + microphonePlaceText(p) + ")";
  }
  return kDistanceHead + metres(p.distance) + kFromTheCentre + " (" + kMicrophoneAt +
         microphonePlaceText(p) + ")";
}

// Channel 8 stands for the side microphones together.
std::string sideChannelsDistanceLine(const SweepResult& r, double cellSize,
                                     MicrophoneScaling levels) {
  // The first piece is made a std::string because two C strings cannot be joined with +.
  std::string line = std::string(kDistanceHead) + kSideChannels;
  if (levels == MicrophoneScaling::kAtNormalVoltageAndOneMetre) {
    // Once scaled, the side microphones share the one distance of 1 m, so there is no range to
    // work out.
    return line + kEachScaled + kScaledToOneMetre;
  }
  // Start values that the first distance replaces on both sides. Distances of 0.8, 1.1 and 0.95 m
  // end as nearest 0.8 and farthest 1.1, written "0.800 to 1.100".
  double nearest = INFINITY, farthest = 0.0;
  // Stopping at kMicrophoneCount keeps the extra microphones out of the range, as they are no part
  // of the side channels' mean; the second bound covers a shorter list.
  for (std::size_t m = kFirstSideChannel; m < kMicrophoneCount && m < r.microphones.size(); ++m) {
    const double d = microphoneDistance(r, r.microphones[m], cellSize);
    nearest = std::min(nearest, d);
    farthest = std::max(farthest, d);
  }
  return line + metres(nearest) + kDistanceTo + metres(farthest) + kFromTheCentre;
}

std::string farFieldDistanceLine(const FarFieldResponse& f) {
  // The distance also tells which method made the levels: above zero it is the ring integral at
  // that distance, and zero or less means the far-field limit, whose levels are stated at 1 m.
  return f.distance > 0.0
             ? kDistanceHead + formatG9(f.distance) + kFromTheReferencePoint + kRingIntegral
             : kDistanceHead + formatG9(kFarFieldLimitDistance) + kFromTheReferencePoint +
                   kFarFieldLimit;
}

// Filled by position in braces, and every field is a string, so two values in the wrong order
// would compile and put a wrong line in the file. The fields stand in the order in which
// commonComments writes them.
struct FileLines {
  std::string what, mode, voltage, distance, reference;
};

// The line that says what the driver's mass was taken to hold, after the driver's values.
void addMovingMassComment(const ExportHeader& h, std::vector<std::string>& lines) {
  if (!h.movingMass.empty()) {
    lines.push_back(std::string(kMovingMassComment) + commentText(h.movingMass));
  }
}

// The lines that name the run, in every file that has comments: what it holds, the run's id,
// the drawing, the driver (and what its mass was taken to hold).
std::vector<std::string> namingComments(const ExportHeader& h, const std::string& what) {
  std::vector<std::string> lines{kTitleHead + what};
  if (!h.runId.empty()) lines.push_back(std::string(kRunComment) + commentText(h.runId));
  // The drawing and the driver lines are written for every run, with "-" where there is no drawing
  // name, while the run id and the moving mass drop out when empty. The names go through
  // commentText first, because a line break inside one would end the comment line.
  lines.push_back(std::string(kDrawingComment) +
                  (h.drawing.empty() ? std::string(kNoDrawing) : commentText(h.drawing)));
  lines.push_back(std::string(kDriverComment) + commentText(h.driver));
  addMovingMassComment(h, lines);
  return lines;
}

std::vector<std::string> commonComments(const ExportHeader& h, const FileLines& l) {
  std::vector<std::string> lines = namingComments(h, l.what);
  // The loop runs over pointers so that the strings are copied once, into the list, and not a
  // second time into the braced list.
  for (const std::string* line : {&l.mode, &l.voltage, &l.distance, &l.reference}) {
    lines.push_back(*line);
  }
  return lines;
}

// Channels and microphones are numbered differently from kMicrophoneCount on. That channel number
// is the side channels' mean and has no microphone, so each later channel stands one above its
// index in the microphone list: with a count of 8, channel 7 is mics[7], channel 8 is the mean and
// channel 9 is mics[8].
std::string channelTitle(std::size_t channel, const std::vector<MicrophonePosition>& mics) {
  if (channel == kMicrophoneCount) return kSideChannelsTitle;
  const std::size_t mic = channel < kMicrophoneCount ? channel : channel - 1;
  std::string t = kChannelTitle + std::to_string(channel);
  // A channel without an entry in the list keeps the bare title, such as "channel 5". The place is
  // given here in grid cells; the distance line gives it in metres.
  if (mic < mics.size()) {
    t += kMicrophoneTitleRadial + std::to_string(mics[mic].radial) + kMicrophoneTitleAxial +
         std::to_string(mics[mic].axial) + kMicrophoneTitleCells;
  }
  return t;
}

}  // namespace

// Two texts grow side by side: out takes the comment lines, including the remarks on single points
// met during the loop, and body takes the data. Joining them at the end puts every remark above
// the first data line. The points come by value, so sorting them leaves the caller's list as it
// was.
std::string formatResponseFile(const std::vector<std::string>& comments,
                               std::vector<ResponsePoint> points, const std::string& unit) {
  // The stable sort keeps points of equal frequency in the order they were given, which decides
  // the one that is kept: the first with finite values.
  std::stable_sort(
      points.begin(), points.end(),
      [](const ResponsePoint& a, const ResponsePoint& b) { return a.frequency < b.frequency; });
  std::string out;
  for (const std::string& c : comments) {
    out += kFileCommentLead;
    out += c + "\n";
  }
  out += "* frequency/Hz magnitude/" + unit + " phase/deg\n";
  std::string body;
  // Below zero, so that a first point at 0 Hz still counts as rising.
  double last = -1.0;
  for (const ResponsePoint& p : points) {
    // With finite values at 20, 20 and 25 Hz, the first sets last to 20, the second is not above
    // it and is dropped without a remark, and 25 goes in. A frequency that is not finite is
    // dropped without a remark too.
    if (!std::isfinite(p.frequency) || !(p.frequency > last)) continue;
    const std::string f = formatFixed(p.frequency, kFrequencyDecimals);
    // This comes before last is moved on, so a point that is left out does not use up its
    // frequency: a second point at the same frequency with finite values can still be written.
    if (!std::isfinite(p.magnitude) || !std::isfinite(p.phaseDeg)) {
      out += "* " + f + " Hz left out: the value is not finite\n";
      continue;
    }
    last = p.frequency;
    // An unsettled point gets its remark and still goes into the data below.
    if (!p.settled) {
      out += "* " + f + " Hz not settled: its values are those of the last whole periods\n";
    }
    body += f + " " + formatFixed(p.magnitude, kValueDecimals) + " " +
            formatFixed(p.phaseDeg, kPhaseDecimals) + "\n";
  }
  return out + body;
}

ExportHeader namedExportHeader(const std::string& drawingPath, const std::string& driverFilePath,
                               const ModelSettings& s) {
  std::string driver = driverDescription(s);
  // Without a driver file the description holds the values alone; with one it opens with the
  // file's name, as in "woofer.txt: Mms ...".
  if (!driverFilePath.empty()) {
    driver = std::filesystem::path(driverFilePath).filename().string() + ": " + driver;
  }
  // The run id stays empty here, and the moving mass takes its empty default, so neither line
  // appears in a file unless the caller fills the field before writing.
  return {std::filesystem::path(drawingPath).filename().string(), driver, {}};
}

std::string csvComments(const ExportHeader& header) {
  std::string out;
  // The naming lines alone, without those on solver, voltage, distance and level reference, which
  // belong to the FRD and ZMA files.
  for (const std::string& line : namingComments(header, "results")) {
    out += kCsvCommentLead;
    out += line;
    out += '\n';
  }
  return out;
}

std::string commentText(std::string_view name) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char ch : name) {
    // A plain char may be signed, and a byte from 0x80 up would then be negative: it would fail
    // the test against 0x20 and be taken for a control character. As an unsigned char it passes,
    // so the bytes of a UTF-8 name go through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7f) {
      out.push_back(ch);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      // Two hex digits, high half first: the byte 0x1b gives 1 and then b, written \x1b.
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xf]);
    }
  }
  return out;
}

std::string driverDescription(const ModelSettings& s) {
  // Taking a float keeps the settings' own precision, so formatExact works on the value as it was
  // stored.
  auto v = [](float x) { return formatExact(x); };
  return "Mms " + v(s.mms) + " kg, Cms " + v(s.cms) + " m/N, Rms " + v(s.rms) + " N s/m, Sd " +
         v(s.sd) + " m2, Re " + v(s.re) + " Ohm, BL " + v(s.bl) + " T m, amplifier " +
         v(s.sourceRmsVoltage) + " V rms, Rg " + v(s.sourceResistance) + " Ohm";
}

// The lines that are the same for each channel are made once, ahead of the loop; title, distance
// and points are made per channel. The indexing counts on at least kMicrophoneCount microphones in
// the result.
ResponseFileSet accurateResponseFiles(const SweepResult& r, const AccurateRunFacts& facts) {
  const std::string mode = modeLine(facts.solver);
  const std::string voltage = levelVoltageLine(facts.levelVoltage, facts.driveVoltage);
  // The phase text is added for both scalings, since bringing a level to another voltage or to 1 m
  // changes the level only.
  const std::string reference =
      (facts.levels == MicrophoneScaling::kAtNormalVoltageAndOneMetre ? kOneMetreLevels
                                                                      : kMicrophoneLevels) +
      std::string(kMicrophonePhase);
  ResponseFileSet files;
  // One more than the microphones, for the side channels' mean: 10 microphones give channels 0 to
  // 10, that is mic0.frd to mic10.frd.
  const std::size_t channels = r.microphones.size() + 1;
  for (std::size_t c = 0; c < channels; ++c) {
    std::vector<ResponsePoint> points;
    for (const SweepRow& row : r.rows) {
      // A row with too few levels gives this channel no point, and its file then has no line for
      // that frequency. The phases are read at the same index without a test of their own, so they
      // must be as many as the levels.
      if (c < row.levelDb.size())
        points.push_back({row.frequency, row.levelDb[c], row.phaseDeg[c], row.settled});
    }
    // The same shift past the mean channel as in channelTitle. For the mean itself the index is
    // worked out but not used.
    const std::size_t mic = c < kMicrophoneCount ? c : c - 1;
    const std::string distance =
        c == kMicrophoneCount
            ? sideChannelsDistanceLine(r, facts.cellSize, facts.levels)
            : microphoneDistanceLine(microphonePlace(r, r.microphones[mic], facts.cellSize),
                                     facts.levels);
    files.channels.push_back(
        {channelFileName(c),
         formatResponseFile(commonComments(facts.header, {channelTitle(c, r.microphones), mode,
                                                          voltage, distance, reference}),
                            points, "dB")});
  }
  std::vector<ResponsePoint> z;
  for (const SweepRow& row : r.rows) {
    z.push_back({row.frequency, row.impedance, row.impedancePhaseDeg, row.settled});
  }
  // The name is left empty for the caller to set. The voltage line names the drive and not the
  // level voltage, because the impedance is not scaled along with the levels.
  files.impedance = {
      "",
      formatResponseFile(
          commonComments(facts.header, {kImpedanceTitle, mode,
                                        kDrivenAt + voltageText(facts.driveVoltage) + kOpenCircuit,
                                        kImpedanceDistance, kImpedanceReference}),
          z, "Ohm")};
  return files;
}

std::string channelFileName(std::size_t channel) {
  return "mic" + std::to_string(channel) + ".frd";
}

std::string polarFileName(int angleDeg) {
  // Padding to three digits makes the names sort by angle: 5 becomes "005" and 90 becomes "090",
  // so polar_005.frd comes before polar_090.frd.
  std::string digits = std::to_string(angleDeg);
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  return "polar_" + digits + ".frd";
}

FarFieldFileSet farFieldFiles(const FarFieldResponse& f, const AccurateRunFacts& facts) {
  const std::string mode = modeLine(facts.solver) + kFarFieldMode;
  // The far field brings its own level voltage, so facts.levelVoltage is not used here; the drive
  // still comes from the facts.
  const std::string voltage = levelVoltageLine(f.voltage, facts.driveVoltage);
  const std::string distance = farFieldDistanceLine(f);
  FarFieldFileSet files;
  // The angle's index also picks the level and the phase in each row, so every row must hold one
  // of both for each angle.
  for (std::size_t a = 0; a < f.anglesDeg.size(); ++a) {
    std::vector<ResponsePoint> points;
    for (const FarFieldRow& row : f.rows) {
      // Far-field rows are passed on as settled, so these files get no remark of that kind; a
      // value that is not finite is still left out with its remark.
      points.push_back({row.frequency, row.levelDb[a], row.phaseDeg[a], true});
    }
    const std::string title = kPolarTitleHead + std::to_string(f.anglesDeg[a]) + kPolarTitleTail +
                              (f.halfSpace ? kAboveTheFloor : "");
    files.polar.push_back(
        {polarFileName(f.anglesDeg[a]),
         formatResponseFile(
             commonComments(facts.header, {title, mode, voltage, distance, kPolarReference}),
             points, "dB")});
  }
  std::vector<ResponsePoint> power, di;
  for (const FarFieldRow& row : f.rows) {
    // Neither power nor directivity has a phase, but the file format has a third column, so it is
    // filled with 0 and the reference line says so.
    power.push_back({row.frequency, row.powerDb, 0.0, true});
    di.push_back({row.frequency, row.directivityIndexDb, 0.0, true});
  }
  // The same space is named in both files, since the power is summed over it and the directivity
  // index takes its mean over it.
  const std::string space = f.halfSpace ? kHalfSphere : kWholeSphere;
  files.power = {
      kPowerFileName,
      formatResponseFile(commonComments(facts.header, {kPowerTitle, mode, voltage, kPowerDistance,
                                                       kPowerReferenceHead + space + kNoPhase}),
                         power, "dB")};
  files.directivity = {
      kDirectivityFileName,
      formatResponseFile(
          commonComments(facts.header, {kDirectivityTitle, mode, voltage, kDirectivityDistance,
                                        kDirectivityReferenceHead + space +
                                            kDirectivityReferenceTail + kNoPhase}),
          di, "dB")};
  return files;
}

}  // namespace zozava
