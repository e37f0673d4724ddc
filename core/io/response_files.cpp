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

constexpr float kNoWindowLevel = -1000.0f;  // the default mode's level before any window sample
constexpr int kFrequencyDecimals = 4;
constexpr int kValueDecimals = 4;
constexpr int kPhaseDecimals = 3;

const char* kDefaultLevelReference =
    "level reference: default mode, 20*log10(rms * 70500) over the recording window (2.98 dB "
    "above dB SPL re 20 uPa); phase not computed, written as 0";
// The levels as solved are at the amplifier's own voltage, which the header states.
const char* kAccurateLevelReferenceHead = "level reference: dB SPL re 20 uPa at the microphone at ";
const char* kAccurateLevelReferenceTail =
    " V rms (steady-state fundamental); phase in degrees relative to the amplifier's "
    "open-circuit voltage";
const char* kNormalVoltageLevelReference =
    "level reference: dB SPL re 20 uPa at the microphone, scaled to 2.83 V rms; phase relative to "
    "the amplifier's open-circuit voltage, absolute (the propagation to the microphone kept)";
const char* kNormalizedLevelReference =
    "level reference: dB SPL re 20 uPa scaled to 2.83 V rms and 1 m from the diaphragm's centre "
    "(far field, 1/r); phase relative to the amplifier's open-circuit voltage";
const char* kFarFieldMode = "accuracy, far field (Kirchhoff-Helmholtz integral over a surface)";

// A voltage as the run was given it: the settings hold floats, so the float's shortest text
// ("2.81", not 2.80999994).
std::string voltageText(double volts) {
  return formatExact(static_cast<float>(volts));
}

// The line that says what the driver's mass was taken to hold, after the driver's values.
void addMovingMassComment(const ExportHeader& h, std::vector<std::string>& lines) {
  if (!h.movingMass.empty()) {
    lines.push_back(std::string(kMovingMassComment) + commentText(h.movingMass));
  }
}

// The lines that name the run, in every file that has comments.
std::vector<std::string> namingComments(const ExportHeader& h, const std::string& what) {
  std::vector<std::string> lines{"ZOZAVA " + what};
  if (!h.runId.empty()) lines.push_back(std::string(kRunComment) + commentText(h.runId));
  lines.push_back(std::string(kDrawingComment) +
                  (h.drawing.empty() ? std::string("-") : commentText(h.drawing)));
  lines.push_back(std::string(kDriverComment) + commentText(h.driver));
  addMovingMassComment(h, lines);
  return lines;
}

std::vector<std::string> commonComments(const ExportHeader& h, const std::string& what,
                                        const std::string& mode, const std::string& reference) {
  std::vector<std::string> lines = namingComments(h, what);
  lines.push_back("mode: " + mode);
  lines.push_back(reference);
  return lines;
}

std::string micName(std::size_t channel) {
  return "mic" + std::to_string(channel) + ".frd";
}

std::string channelTitle(std::size_t channel, const std::vector<MicrophonePosition>& mics) {
  if (channel == kMicrophoneCount) {
    return "channel 8: power mean of the side channels 3 to 7 (it has no phase: written as 0)";
  }
  const std::size_t mic = channel < kMicrophoneCount ? channel : channel - 1;
  std::string t = "channel " + std::to_string(channel);
  if (mic < mics.size()) {
    t += ": microphone at radial " + std::to_string(mics[mic].radial) + ", axial " +
         std::to_string(mics[mic].axial) + " cells";
  }
  return t;
}

}  // namespace

std::string formatResponseFile(const std::vector<std::string>& comments,
                               std::vector<ResponsePoint> points, const std::string& unit) {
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
  double last = -1.0;
  for (const ResponsePoint& p : points) {
    if (!std::isfinite(p.frequency) || !(p.frequency > last)) continue;
    const std::string f = formatFixed(p.frequency, kFrequencyDecimals);
    if (!std::isfinite(p.magnitude) || !std::isfinite(p.phaseDeg)) {
      out += "* " + f + " Hz left out: the value is not finite\n";
      continue;
    }
    if (p.magnitude == static_cast<double>(kNoWindowLevel)) {
      out += "* " + f + " Hz left out: no sample fell inside the recording window\n";
      continue;
    }
    last = p.frequency;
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
  if (!driverFilePath.empty()) {
    driver = std::filesystem::path(driverFilePath).filename().string() + ": " + driver;
  }
  return {std::filesystem::path(drawingPath).filename().string(), driver, {}};
}

std::string csvComments(const ExportHeader& header) {
  std::string out;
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
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xf]);
    }
  }
  return out;
}

std::string driverDescription(const ModelSettings& s) {
  auto v = [](float x) { return formatExact(x); };
  return "Mms " + v(s.mms) + " kg, Cms " + v(s.cms) + " m/N, Rms " + v(s.rms) + " N s/m, Sd " +
         v(s.sd) + " m2, Re " + v(s.re) + " Ohm, BL " + v(s.bl) + " T m, amplifier " +
         v(s.sourceRmsVoltage) + " V rms, Rg " + v(s.sourceResistance) + " Ohm";
}

ResponseFileSet builtInResponseFiles(const std::vector<SweepRow>& rows,
                                     const ExportHeader& header) {
  const std::string mode = "default (sweep from rest, RMS over the recording window)";
  ResponseFileSet files;
  for (int c = 0; c < kChannelCount; ++c) {
    std::vector<ResponsePoint> points;
    for (const SweepRow& row : rows) points.push_back({row.frequency, row.levelDb[c], 0.0});
    std::string title =
        c == kMicrophoneCount ? channelTitle(c, {}) : "channel " + std::to_string(c);
    files.channels.push_back(
        {micName(c), formatResponseFile(commonComments(header, title, mode, kDefaultLevelReference),
                                        points, "dB")});
  }
  std::vector<ResponsePoint> z;
  for (const SweepRow& row : rows) z.push_back({row.frequency, row.impedance, 0.0});
  files.impedance = {
      "", formatResponseFile(commonComments(header, "impedance", mode,
                                            "impedance: RMS terminal voltage over RMS coil current "
                                            "over the whole frequency, transient included; phase "
                                            "not computed, written as 0"),
                             z, "Ohm")};
  return files;
}

ResponseFileSet accurateResponseFiles(const SweepResult& r, const ExportHeader& header,
                                      MicrophoneScaling levels, double levelVoltage) {
  const std::string mode = "accuracy (steady state, fundamental over whole periods)";
  const std::string reference = levels == MicrophoneScaling::kAtNormalVoltageAndOneMetre
                                    ? kNormalizedLevelReference
                                : levels == MicrophoneScaling::kAtNormalVoltage
                                    ? kNormalVoltageLevelReference
                                    : std::string(kAccurateLevelReferenceHead) +
                                          voltageText(levelVoltage) + kAccurateLevelReferenceTail;
  ResponseFileSet files;
  const std::size_t channels = r.microphones.size() + 1;
  for (std::size_t c = 0; c < channels; ++c) {
    std::vector<ResponsePoint> points;
    for (const SweepRow& row : r.rows) {
      if (c < row.levelDb.size())
        points.push_back({row.frequency, row.levelDb[c], row.phaseDeg[c], row.settled});
    }
    files.channels.push_back(
        {micName(c),
         formatResponseFile(commonComments(header, channelTitle(c, r.microphones), mode, reference),
                            points, "dB")});
  }
  std::vector<ResponsePoint> z;
  for (const SweepRow& row : r.rows) {
    z.push_back({row.frequency, row.impedance, row.impedancePhaseDeg, row.settled});
  }
  files.impedance = {
      "", formatResponseFile(commonComments(header, "impedance", mode,
                                            "impedance: terminal voltage over coil current, "
                                            "steady-state fundamentals, phase in degrees"),
                             z, "Ohm")};
  return files;
}

std::string polarFileName(int angleDeg) {
  std::string digits = std::to_string(angleDeg);
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  return "polar_" + digits + ".frd";
}

FarFieldFileSet farFieldFiles(const FarFieldResponse& f, const ExportHeader& header) {
  const std::string where =
      f.distance > 0.0 ? formatG9(f.distance) + " m from the reference point (ring integral)"
                       : "1 m, the far-field limit scaled by 1/r";
  const std::string reference = "level reference: dB SPL re 20 uPa at " + voltageText(f.voltage) +
                                " V rms, " + where +
                                "; phase relative to the amplifier's open-circuit voltage with "
                                "the propagation from the reference point (the diaphragm's "
                                "front-face centre) taken off";
  FarFieldFileSet files;
  for (std::size_t a = 0; a < f.anglesDeg.size(); ++a) {
    std::vector<ResponsePoint> points;
    for (const FarFieldRow& row : f.rows) {
      points.push_back({row.frequency, row.levelDb[a], row.phaseDeg[a], true});
    }
    const std::string title = "far field at " + std::to_string(f.anglesDeg[a]) +
                              " degrees from the +z axis" +
                              (f.halfSpace ? " (above the floor)" : "");
    files.polar.push_back(
        {polarFileName(f.anglesDeg[a]),
         formatResponseFile(commonComments(header, title, kFarFieldMode, reference), points,
                            "dB")});
  }
  std::vector<ResponsePoint> power, di;
  for (const FarFieldRow& row : f.rows) {
    power.push_back({row.frequency, row.powerDb, 0.0, true});
    di.push_back({row.frequency, row.directivityIndexDb, 0.0, true});
  }
  const std::string space = f.halfSpace ? "the half sphere above the floor" : "the whole sphere";
  files.power = {
      "power.frd",
      formatResponseFile(
          commonComments(header, "sound power", kFarFieldMode,
                         "level reference: sound power level dB re 1 pW at " +
                             voltageText(f.voltage) + " V rms, the far-field intensity over " +
                             space + "; phase 0"),
          power, "dB")};
  files.directivity = {
      "di.frd",
      formatResponseFile(commonComments(header, "directivity index", kFarFieldMode,
                                        "directivity index: on-axis intensity over the mean over " +
                                            space + ", dB; phase 0"),
                         di, "dB")};
  return files;
}

std::optional<std::string> writeTextFile(const std::string& path, const std::string& text,
                                         std::ostream* standardOutput) {
  return writeOutputFile(path, text, standardOutput);
}

}  // namespace zozava
