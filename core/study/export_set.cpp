// The export set: every file of a run from its StudyResult, in one place for both programs.
#include "study/export_set.h"

#include <algorithm>
#include <filesystem>

#include "display/far_field_pictures.h"
#include "display/labelled_chart.h"
#include "io/png_file.h"
#include "io/response_files.h"
#include "io/response_tables.h"
#include "sweep/response_table.h"

namespace zozava {
namespace {

constexpr const char* kCsvEnding = ".csv";
constexpr const char* kChartEnding = ".png";
constexpr const char* kFieldEnding = "_field.png";
constexpr const char* kZmaEnding = ".zma";
constexpr const char* kPolarCsvEnding = "_polar.csv";
constexpr const char* kPolarMapEnding = "_polar_map.png";
constexpr const char* kFarFieldPlotEnding = "_far_field.png";
constexpr const char* kNoFarField = "the run formed no far field";

constexpr char kStemSeparator = '_';
constexpr char kHarmlessCharacter = '_';

// A drawing's FRD file: its stem, the separator, the file's own name (mic0.frd ...).
std::string frdName(const std::string& stem, const std::string& own) {
  return stem + kStemSeparator + own;
}

bool wanted(const ExportChoice& c, ExportRole role) {
  return c.roles.empty() || std::find(c.roles.begin(), c.roles.end(), role) != c.roles.end();
}

std::string pngBytes(const Image24& image) {
  const std::optional<std::vector<std::uint8_t>> bytes = encodePng(image);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

bool accurate(const StudyResult& r) {
  return r.mode == StudyMode::kAccurate;
}

// How the run's numbers were made, as its FRD and ZMA files state it.
AccurateRunFacts runFacts(const StudyResult& r) {
  return {r.header,           r.solver, r.levels, r.levelVoltage, r.settings.sourceRmsVoltage,
          r.settings.cellSize};
}

Image24 farFieldPicture(const StudyResult& r, ExportRole role) {
  return role == ExportRole::kPolarMap ? polarMapImage(*r.farField)
                                       : farFieldPlotImage(*r.farField);
}

}  // namespace

bool hasRole(const StudyResult& r, ExportRole role) {
  switch (role) {
    case ExportRole::kCsv:
      return true;
    // The built-in sweep measures no phase and no steady state: its FRD phases would all be 0
    // and its |Z| the start-up RMS ratio, which a crossover tool would take for the real thing.
    case ExportRole::kChannelFrd:
    case ExportRole::kZma:
      return accurate(r);
    case ExportRole::kChart:
      return !accurate(r) && r.chart.allocated();
    case ExportRole::kField:
      return !accurate(r) && r.field.allocated();
    case ExportRole::kPolarFrd:
    case ExportRole::kPowerFrd:
    case ExportRole::kDirectivityFrd:
    case ExportRole::kPolarCsv:
    case ExportRole::kPolarMap:
    case ExportRole::kFarFieldPlot:
      return accurate(r) && r.farField.has_value();
  }
  return false;
}

std::optional<std::string> farFieldPictureProblem(ExportRole role, std::size_t frequencies,
                                                  const std::vector<int>& anglesDeg) {
  if (role == ExportRole::kPolarMap) return polarMapProblem(frequencies, anglesDeg);
  if (role == ExportRole::kFarFieldPlot) return farFieldPlotProblem(frequencies);
  return std::nullopt;
}

std::optional<std::string> missingPicture(const StudyResult& r, ExportRole role) {
  if (role != ExportRole::kPolarMap && role != ExportRole::kFarFieldPlot) return std::nullopt;
  if (!hasRole(r, role)) return std::string(kNoFarField);
  return farFieldPictureProblem(role, r.farField->rows.size(), r.farField->anglesDeg);
}

std::string drawingStem(const std::string& drawing) {
  std::string stem = std::filesystem::path(drawing).filename().stem().string();
  for (char& ch : stem) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) ch = kHarmlessCharacter;
  }
  if (stem.empty()) return kUnnamedDrawingStem;
  if (stem.front() == '.') stem.front() = kHarmlessCharacter;
  return stem;
}

std::vector<std::string> frdNames(const std::string& drawing, std::size_t channels,
                                  const std::vector<int>& anglesDeg, bool farField) {
  const std::string stem = drawingStem(drawing);
  std::vector<std::string> names;
  for (std::size_t c = 0; c < channels; ++c) names.push_back(frdName(stem, channelFileName(c)));
  if (farField) {
    for (int angle : anglesDeg) names.push_back(frdName(stem, polarFileName(angle)));
    names.push_back(frdName(stem, kPowerFileName));
    names.push_back(frdName(stem, kDirectivityFileName));
  }
  return names;
}

std::vector<ExportedFile> exportSet(const StudyResult& r, const ExportChoice& c) {
  std::vector<ExportedFile> files;
  auto add = [&](ExportRole role, std::string name, std::string bytes) {
    files.push_back({role, std::move(name), std::move(bytes)});
  };
  const std::vector<SweepRow>& rows = r.sweep.rows;
  const FarFieldResponse* far = r.farField ? &*r.farField : nullptr;
  if (wanted(c, ExportRole::kCsv)) {
    add(ExportRole::kCsv, c.stem + kCsvEnding,
        accurate(r) ? accurateCsv(r.sweep, far) : builtInCsv(rows));
  }
  if (wanted(c, ExportRole::kChart) && hasRole(r, ExportRole::kChart)) {
    add(ExportRole::kChart, c.stem + kChartEnding,
        pngBytes(c.labelledChart ? labelledChart(r.chart, r.settings, r.fieldImageWidth)
                                 : r.chart));
  }
  if (wanted(c, ExportRole::kField) && hasRole(r, ExportRole::kField)) {
    add(ExportRole::kField, c.stem + kFieldEnding, pngBytes(r.field));
  }
  const bool channels = wanted(c, ExportRole::kChannelFrd) && hasRole(r, ExportRole::kChannelFrd);
  const bool impedance = wanted(c, ExportRole::kZma) && hasRole(r, ExportRole::kZma);
  const ResponseFileSet response =
      channels || impedance ? accurateResponseFiles(r.sweep, runFacts(r)) : ResponseFileSet{};
  const std::string stem = drawingStem(r.header.drawing);
  if (channels) {
    for (const ExportFile& f : response.channels) {
      add(ExportRole::kChannelFrd, frdName(stem, f.name), f.text);
    }
  }
  if (far && (wanted(c, ExportRole::kPolarFrd) || wanted(c, ExportRole::kPowerFrd) ||
              wanted(c, ExportRole::kDirectivityFrd))) {
    const FarFieldFileSet farFiles = farFieldFiles(*far, runFacts(r));
    if (wanted(c, ExportRole::kPolarFrd)) {
      for (const ExportFile& f : farFiles.polar) {
        add(ExportRole::kPolarFrd, frdName(stem, f.name), f.text);
      }
    }
    if (wanted(c, ExportRole::kPowerFrd)) {
      add(ExportRole::kPowerFrd, frdName(stem, farFiles.power.name), farFiles.power.text);
    }
    if (wanted(c, ExportRole::kDirectivityFrd)) {
      add(ExportRole::kDirectivityFrd, frdName(stem, farFiles.directivity.name),
          farFiles.directivity.text);
    }
  }
  if (impedance) add(ExportRole::kZma, c.stem + kZmaEnding, response.impedance.text);
  if (far && wanted(c, ExportRole::kPolarCsv)) {
    add(ExportRole::kPolarCsv, c.stem + kPolarCsvEnding, polarCsv(*far));
  }
  for (const auto& [role, ending] : {std::pair{ExportRole::kPolarMap, kPolarMapEnding},
                                     std::pair{ExportRole::kFarFieldPlot, kFarFieldPlotEnding}}) {
    if (!far || !wanted(c, role)) continue;
    const Image24 picture = farFieldPicture(r, role);
    if (picture.allocated()) add(role, c.stem + ending, pngBytes(picture));
  }
  return files;
}

std::string resultTable(const StudyResult& r) {
  return accurate(r) ? accurateTable(r.sweep) : builtInTable(r.sweep.rows);
}

}  // namespace zozava
