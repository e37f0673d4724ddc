// The results the desktop keeps, and its Export and results window commands.
#include "app/results_desk.h"

#include <filesystem>

#include "app/commands.h"
#include "io/output_set.h"
#include "io/response_csv_reader.h"
#include "platform/message_box.h"
#include "study/export_set.h"

namespace zozava::app {
namespace {

constexpr std::string_view kCsvExtension = ".csv";

}  // namespace

std::optional<std::string> exportResults(const StudyResult& result, const std::string& csvPath) {
  std::filesystem::path base(csvPath);
  if (base.extension() == kCsvExtension) base.replace_extension();
  const std::filesystem::path folder = base.parent_path();
  ExportChoice choice;
  choice.stem = base.filename().string();
  // The window's Export writes what the run has; the field picture is the batch runner's.
  for (ExportRole role :
       {ExportRole::kCsv, ExportRole::kChart, ExportRole::kChannelFrd, ExportRole::kPolarFrd,
        ExportRole::kPowerFrd, ExportRole::kDirectivityFrd, ExportRole::kZma, ExportRole::kPolarCsv,
        ExportRole::kPolarMap, ExportRole::kFarFieldPlot}) {
    choice.roles.push_back(role);
  }
  // All the files or none: an export that fails half-way leaves the folder as it was.
  OutputSet set;
  for (const ExportedFile& file : exportSet(result, choice)) {
    if (auto failed = set.add((folder / file.name).string(), file.bytes)) return failed->text;
  }
  if (auto failed = set.commit()) return failed->text;
  return std::nullopt;
}

ResultsRun runFromStudy(const StudyResult& r) {
  return runFromSweep(r.sweep, r.header, r.settings.cellSize, r.farField ? &*r.farField : nullptr);
}

void ResultsDesk::keep(StudyResult result) {
  if (result.empty()) return;
  std::lock_guard lock(mutex_);
  last_ = std::move(result);
}

StudyResult ResultsDesk::last() const {
  std::lock_guard lock(mutex_);
  return last_;
}

void ResultsDesk::show(const StudyResult& result) {
  showRun(runFromStudy(result));
}

void ResultsDesk::showRun(ResultsRun run) {
  if (!window_) window_ = new ResultsWindow(owner_);
  window_->addRun(std::move(run));
  window_->show();
  window_->raise();
}

void ResultsDesk::exportCommand() {
  const StudyResult results = last();
  if (results.empty()) {
    platform::showMessageBox(owner_, std::string(kNothingToExportText),
                             std::string(kExportCaption));
    return;
  }
  // The names start with the drawing's, as the FRD files beside the table do, so that designs
  // exported into one folder never overwrite each other.
  const auto path =
      platform::chooseFileToSave(owner_, exportChooser_, std::string(kExportFilter),
                                 drawingStem(results.header.drawing) + std::string(kCsvExtension));
  if (!path) return;
  if (auto problem = exportResults(results, *path)) {
    platform::showMessageBox(owner_, *problem, std::string(kExportCaption));
  }
}

void ResultsDesk::resultsWindowCommand() {
  if (!window_ || window_->overlays().empty()) {
    const StudyResult results = last();
    if (results.empty()) {
      platform::showMessageBox(owner_, std::string(kNothingToShowText),
                               std::string(kResultsWindowCaption));
      return;
    }
    show(results);
    return;
  }
  window_->show();
  window_->raise();
}

void ResultsDesk::openResultsCommand() {
  const auto path = platform::chooseFileToOpen(owner_, resultsChooser_, std::string(kExportFilter));
  if (!path) return;
  std::variant<ResponseCsv, Refusal> read = readResponseCsv(*path);
  if (const Refusal* refusal = std::get_if<Refusal>(&read)) {
    platform::showMessageBox(owner_, refusal->text, refusal->caption);
    return;
  }
  // The CSV names its run in its comment lines. An older accurate table has the ZMA written
  // beside it by Export or the batch runner; a built-in sweep writes no ZMA, so one beside its
  // table is another run's.
  const ResponseCsv& table = std::get<ResponseCsv>(read);
  std::optional<ExportHeader> header;
  if (!table.header.drawing.empty() || !table.header.driver.empty()) header = table.header;
  if (!header && table.accurate) header = exportHeaderBeside(*path);
  const std::string name =
      header ? runName(*header) : std::filesystem::path(*path).filename().string();
  showRun(runFromCsv(table, name));
}

}  // namespace zozava::app
