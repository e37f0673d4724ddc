#include "batch_outputs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "batch_console.h"
#include "chart_picture.h"
#include "io/png_file.h"
#include "io/response_files.h"
#include "io/response_tables.h"
#include "support/number_text.h"

namespace zozava::batch {
namespace {

// The FRD files into --frd (made if missing), the ZMA file (the list's last) to --zma.
int writeExports(const std::vector<ExportFile>& files, const BatchOptions& o, std::ostream& err) {
  int status = kExitOk;
  if (!o.frdFolder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.frdFolder, ec);
    if (!std::filesystem::is_directory(o.frdFolder, ec)) {
      return badArgument(err, "--frd " + o.frdFolder + ": cannot make the folder");
    }
    for (std::size_t i = 0; i + 1 < files.size(); ++i) {
      const std::string path = (std::filesystem::path(o.frdFolder) / files[i].name).string();
      if (!writeTextFile(path, files[i].text)) {
        status = badArgument(err, "--frd " + path + ": cannot write the file");
      }
    }
  }
  if (!o.zmaPath.empty() && !files.empty() && !writeTextFile(o.zmaPath, files.back().text)) {
    status = badArgument(err, "--zma " + o.zmaPath + ": cannot write the file");
  }
  return status;
}

ExportHeader exportHeader(const BatchOptions& o, const ModelSettings& s) {
  std::string driver = driverDescription(s);
  if (!o.driverFile.empty()) {
    driver = std::filesystem::path(o.driverFile).filename().string() + ": " + driver;
  }
  return {std::filesystem::path(o.enclosure).filename().string(), driver};
}

std::string zmaName(const BatchOptions& o) {
  return o.zmaPath.empty() ? "impedance.zma" : std::filesystem::path(o.zmaPath).filename().string();
}

}  // namespace

int writeBuiltInOutputs(const BatchOptions& o, const PreparedSweep& prepared, const SweepRun& run,
                        std::ostream& out, std::ostream& err) {
  writeResponseTable(out, run.entries);
  int status = kExitOk;
  if (!o.csvPath.empty()) {
    std::ofstream csv(o.csvPath, std::ios::binary | std::ios::trunc);
    writeResponseCsv(csv, run.entries);
    csv.close();
    if (!csv) status = badArgument(err, "--csv " + o.csvPath + ": cannot write the file");
  }
  if (!o.chartPath.empty()) {
    const Image24 picture =
        o.labels ? labelledChart(run.grids.chartImage, prepared.settings, run.grids.fieldImageWidth)
                 : run.grids.chartImage;
    if (auto error = writePng(o.chartPath, picture)) status = badArgument(err, "--chart " + *error);
  }
  if (!o.fieldPath.empty()) {
    if (auto error = writePng(o.fieldPath, run.grids.fieldImage)) {
      status = badArgument(err, "--field " + *error);
    }
  }
  if (!o.frdFolder.empty() || !o.zmaPath.empty()) {
    const int written = writeExports(
        defaultModeExports(run.entries, exportHeader(o, prepared.settings), zmaName(o)), o, err);
    if (written != kExitOk) status = written;
  }
  return status;
}

int writeAccurateOutputs(const BatchOptions& o, const ModelSettings& s, const SweepResult& result,
                         double maximumSettleSeconds, std::ostream& out, std::ostream& err) {
  out << accurateTable(result);
  for (const SweepRow& row : result.rows) {
    if (!row.settled) {
      err << kProgram << formatFixed(row.frequency, 2)
          << " Hz did not reach its steady state within " << formatG9(maximumSettleSeconds)
          << " s of simulated time; its values are those of the last whole periods\n";
    }
  }
  err << kProgram << "accuracy mode: " << result.totalSteps << " time steps, "
      << formatFixed(static_cast<double>(result.totalSteps) /
                         static_cast<double>(std::max(1LL, result.defaultModeSteps)),
                     2)
      << " x a default sweep of the same frequencies\n";
  int status = kExitOk;
  if (!o.csvPath.empty() && !writeTextFile(o.csvPath, accurateCsv(result))) {
    status = badArgument(err, "--csv " + o.csvPath + ": cannot write the file");
  }
  if (!o.frdFolder.empty() || !o.zmaPath.empty()) {
    const int written = writeExports(
        accurateModeExports(result, exportHeader(o, s), o.normalize, zmaName(o)), o, err);
    if (written != kExitOk) status = written;
  }
  return status;
}

}  // namespace zozava::batch
