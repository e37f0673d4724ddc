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

// An empty list of roles means every role, not none.
bool wanted(const ExportChoice& c, ExportRole role) {
  return c.roles.empty() || std::find(c.roles.begin(), c.roles.end(), role) != c.roles.end();
}

// An image that cannot be encoded gives an empty string.
std::string pngBytes(const Image24& image, const std::string& comment) {
  const std::optional<std::vector<std::uint8_t>> bytes = encodePng(image, comment);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

bool accurate(const StudyResult& r) {
  return r.mode == StudyMode::kAccurate;
}

// FNV-1a, 64 bits: a digest to tell runs apart, not to guard against anyone.
std::uint64_t digest(std::string_view bytes, std::uint64_t h = 14695981039346656037ull) {
  for (const char c : bytes) {
    // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and flip
    // the upper bits of h, so the same file would get another id on another platform.
    h ^= static_cast<unsigned char>(c);
    // The product is meant to wrap modulo 2^64, which unsigned arithmetic guarantees.
    h *= 1099511628211ull;
  }
  return h;
}

// `far` is null without a far field. The built-in table has no use for it.
std::string tableCsv(const StudyResult& r, const FarFieldResponse* far) {
  return accurate(r) ? accurateCsv(r.sweep, far) : builtInCsv(r.sweep.rows);
}

// How the run's numbers were made, as its FRD and ZMA files state it; `header` with its id.
AccurateRunFacts runFacts(const StudyResult& r, const ExportHeader& header) {
  return {
      header, r.solver, r.levels, r.levelVoltage, r.settings.sourceRmsVoltage, r.settings.cellSize};
}

// Dereferences the far field unchecked, so callers must first make sure that there is one. Any
// role but the polar map gives the plot.
Image24 farFieldPicture(const StudyResult& r, ExportRole role) {
  return role == ExportRole::kPolarMap ? polarMapImage(*r.farField)
                                       : farFieldPlotImage(*r.farField);
}

}  // namespace

namespace {

// The id from the run's tables as its files hold them (`polar` empty without a far field).
std::string idOf(std::string_view table, std::string_view polar, const ExportHeader& header) {
  // Each digest is the start value of the next, so the order table, polar, drawing, driver is part
  // of the id. The newline before each name keeps neighbours apart: drawing "ab" with driver "c"
  // would otherwise hash like "a" with "bc".
  std::uint64_t h = digest(polar, digest(table));
  for (const std::string* name : {&header.drawing, &header.driver}) {
    h = digest(*name, digest("\n", h));
  }
  constexpr char kHex[] = "0123456789abcdef";
  std::string id(16, '0');
  // Fills the digits from the right, the lowest four bits first, so the id is always 16 characters
  // long with its leading zeros: 0x1f becomes fourteen zeros and "1f". The test decrements after
  // comparing, which lets the unsigned index reach 0 and stop.
  for (std::size_t i = id.size(); i-- > 0; h >>= 4) id[i] = kHex[h & 0xf];
  return id;
}

}  // namespace

// Hashes the tables without their comment lines, as exportSet does, so both arrive at the same id
// for the same result.
std::string runId(const StudyResult& r) {
  const FarFieldResponse* far = r.farField ? &*r.farField : nullptr;
  return idOf(tableCsv(r, far), far ? polarCsv(*far) : std::string(), r.header);
}

// Says whether the result holds the data for a role, apart from whether the user wants it. The
// switch has no default, so a compiler can warn when a new role is not handled here.
bool hasRole(const StudyResult& r, ExportRole role) {
  switch (role) {
    case ExportRole::kCsv:
      return true;
    // The built-in sweep measures no phase and no steady state: its FRD phases would all be 0
    // and its |Z| the start-up RMS ratio, which a crossover tool would take for the real thing.
    case ExportRole::kChannelFrd:
    case ExportRole::kZma:
      return accurate(r);
    // The accurate mode never offers these grids, and a built-in run does so only if its image was
    // allocated.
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

// An empty answer means that nothing stands in the way, or that the role is not one of the two
// far-field pictures. hasRole must come first, because the last line dereferences the far field.
std::optional<std::string> missingPicture(const StudyResult& r, ExportRole role) {
  if (role != ExportRole::kPolarMap && role != ExportRole::kFarFieldPlot) return std::nullopt;
  if (!hasRole(r, role)) return std::string(kNoFarField);
  return farFieldPictureProblem(role, r.farField->rows.size(), r.farField->anglesDeg);
}

// Drops the folders and the last ending only: "plans/horn.v2.png" gives "horn.v2". The result
// starts file names, so it is never empty and never begins with a dot.
std::string drawingStem(const std::string& drawing) {
  std::string stem = std::filesystem::path(drawing).filename().stem().string();
  for (char& ch : stem) {
    // As a signed char, a byte of a UTF-8 letter would be negative and pass for a control
    // character. With the cast, bytes from 0x80 up are kept.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) ch = kHarmlessCharacter;
  }
  if (stem.empty()) return kUnnamedDrawingStem;
  // A name such as ".png" counts wholly as a stem, so it arrives here with its dot and becomes
  // "_png".
  if (stem.front() == '.') stem.front() = kHarmlessCharacter;
  return stem;
}

// Gives the FRD names without needing a result. It builds them with the same stem and frdName as
// exportSet and in the same order, so a change to the naming there has to be made here too.
// Without a far field the angles are ignored.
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

// The files come in the fixed order of the blocks below, whatever the order of the roles in the
// choice. A wanted role the result has no data for is left out silently.
std::vector<ExportedFile> exportSet(const StudyResult& r, const ExportChoice& c) {
  std::vector<ExportedFile> files;
  auto add = [&](ExportRole role, std::string name, std::string bytes) {
    files.push_back({role, std::move(name), std::move(bytes)});
  };
  const FarFieldResponse* far = r.farField ? &*r.farField : nullptr;
  // Every file names the run: its text files in their comment lines, its pictures in a PNG
  // comment.
  const std::string table = tableCsv(r, far);
  const std::string polar = far ? polarCsv(*far) : std::string();
  ExportHeader header = r.header;
  // The id is taken before any comment line is written, because those lines contain it. Only this
  // copy of the header carries it; r stays unchanged.
  header.runId = idOf(table, polar, r.header);
  const std::string pictureComment = "ZOZAVA run " + header.runId;
  // No hasRole test is needed, since every result has a table.
  if (wanted(c, ExportRole::kCsv)) {
    add(ExportRole::kCsv, c.stem + kCsvEnding, csvComments(header) + table);
  }
  if (wanted(c, ExportRole::kChart) && hasRole(r, ExportRole::kChart)) {
    add(ExportRole::kChart, c.stem + kChartEnding,
        pngBytes(c.labelledChart ? labelledChart(r.chart, r.settings, r.fieldImageWidth) : r.chart,
                 pictureComment));
  }
  if (wanted(c, ExportRole::kField) && hasRole(r, ExportRole::kField)) {
    add(ExportRole::kField, c.stem + kFieldEnding, pngBytes(r.field, pictureComment));
  }
  const bool channels = wanted(c, ExportRole::kChannelFrd) && hasRole(r, ExportRole::kChannelFrd);
  const bool impedance = wanted(c, ExportRole::kZma) && hasRole(r, ExportRole::kZma);
  // One call makes both the channel files and the impedance file, so it runs once if either is
  // wanted and not at all otherwise.
  const ResponseFileSet response = channels || impedance
                                       ? accurateResponseFiles(r.sweep, runFacts(r, header))
                                       : ResponseFileSet{};
  // FRD files are named after the drawing, while the other files take c.stem, so the two can
  // differ within one set.
  const std::string stem = drawingStem(r.header.drawing);
  if (channels) {
    for (const ExportFile& f : response.channels) {
      add(ExportRole::kChannelFrd, frdName(stem, f.name), f.text);
    }
  }
  // The three kinds come from one call, which is skipped when none is wanted; each is then picked
  // out by its own test.
  if (far && (wanted(c, ExportRole::kPolarFrd) || wanted(c, ExportRole::kPowerFrd) ||
              wanted(c, ExportRole::kDirectivityFrd))) {
    const FarFieldFileSet farFiles = farFieldFiles(*far, runFacts(r, header));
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
    add(ExportRole::kPolarCsv, c.stem + kPolarCsvEnding, csvComments(header) + polar);
  }
  for (const auto& [role, ending] : {std::pair{ExportRole::kPolarMap, kPolarMapEnding},
                                     std::pair{ExportRole::kFarFieldPlot, kFarFieldPlotEnding}}) {
    if (!far || !wanted(c, role)) continue;
    const Image24 picture = farFieldPicture(r, role);
    // A picture that could not be drawn comes back unallocated and adds no file.
    if (picture.allocated()) add(role, c.stem + ending, pngBytes(picture, pictureComment));
  }
  return files;
}

std::string resultTable(const StudyResult& r) {
  return accurate(r) ? accurateTable(r.sweep) : builtInTable(r.sweep.rows);
}

}  // namespace zozava
