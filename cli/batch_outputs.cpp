#include "batch_outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <iostream>
#include <tuple>

#include "batch_console.h"
#include "io/output_file.h"
#include "io/output_set.h"
#include "study/accurate_study.h"
#include "study/export_set.h"
#include "support/number_text.h"
#include "sweep/response_table.h"

namespace zozava::batch {
namespace {

// Why the built-in sweep writes no files for crossover tools: its FRD phases would all be 0
// and its ZMA |Z| the RMS ratio from a start at rest, which a crossover tool takes for a
// measurement.
constexpr const char* kBuiltInMeasuresNoPhase =
    ": the built-in sweep measures no phase and no steady state (its levels and impedance are "
    "RMS values of a run from rest), so it writes no ";
constexpr const char* kFrdFilesWritten = "FRD files; --accurate writes them";
constexpr const char* kZmaFileWritten = "ZMA file; --accurate writes it";
constexpr const char* kNameLimitRule =
    " bytes a file name may have in that folder; every FRD file's name begins with the "
    "drawing's, so give the drawing a shorter name";

// A path paired with the option that gave it, so that a message can name both sides of a
// collision.
struct NamedPath {
  std::string option;
  std::string path;
  bool inNewFolder = false;  // in an --frd folder made after the run: checked as the folder
};

// What makes two paths the same file: the device and inode of one that exists (links
// followed), the canonical folder and name of one that does not exist yet.
struct FileKey {
  // When this is set the other members keep their defaults and mean nothing.
  bool standardOutput = false;
  bool exists = false;
  bool replaceable = false;  // a regular file or a new path, which a write replaces
  // Device and inode count only when `exists` is true; `canonical` is filled only when it is
  // false.
  dev_t device = 0;
  ino_t inode = 0;
  std::string canonical;
};

// Tries three cases in turn: the standard output, a path that stat can reach, and a path taken as
// new. The first two return early, so each key carries just the members its case needs.
FileKey fileKey(const std::string& path) {
  FileKey key;
  if (path == kStandardOutputName) {
    key.standardOutput = true;
    return key;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    key.exists = true;
    // A device or FIFO is left not replaceable, which lets checkOutputs accept it for two outputs.
    key.replaceable = S_ISREG(st.st_mode);
    key.device = st.st_dev;
    key.inode = st.st_ino;
    return key;
  }
  key.replaceable = true;
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(outputTarget(path), ec);
  // The folder is resolved apart from the name because the file is not there yet, and
  // weakly_canonical accepts folders that are missing too. So "plots/../a.csv" and "a.csv" give
  // one key when plots is an ordinary folder or does not exist.
  key.canonical = (std::filesystem::weakly_canonical(p.parent_path(), ec) / p.filename()).string();
  return key;
}

// Keys of different kinds never match: the standard output equals only itself, and a file that
// exists cannot be one that does not.
bool sameFile(const FileKey& a, const FileKey& b) {
  if (a.standardOutput || b.standardOutput) return a.standardOutput && b.standardOutput;
  if (a.exists != b.exists) return false;
  return a.exists ? a.device == b.device && a.inode == b.inode : a.canonical == b.canonical;
}

std::string frdPath(const BatchOptions& o, const std::string& name) {
  return (std::filesystem::path(o.frdFolder) / name).string();
}

// The FRD files a run of these options writes: one per channel, then one per --mic, then the
// far field's.
std::vector<std::string> frdNamesOf(const BatchOptions& o, const AccurateRequest* request) {
  const std::size_t channels = kChannelCount + (request ? request->microphones.size() : 0);
  const bool far = request && request->formsFarField();
  const std::vector<int> angles = far ? farFieldAngles(*request, o.onFloor) : std::vector<int>{};
  return frdNames(o.enclosure, channels, angles, far);
}

// The collisions first (bad arguments), then whether each output can be written.
int checkOutputs(const std::vector<NamedPath>& inputs, const std::vector<NamedPath>& outputs,
                 std::ostream& err) {
  std::vector<FileKey> inputKeys, outputKeys;
  for (const NamedPath& input : inputs) inputKeys.push_back(fileKey(input.path));
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const NamedPath& output = outputs[i];
    std::error_code ec;
    if (output.path != kStandardOutputName && std::filesystem::is_directory(output.path, ec)) {
      return badArgument(err, output.option + " " + output.path + ": is a folder");
    }
    const FileKey key = fileKey(output.path);
    for (std::size_t j = 0; j < inputs.size(); ++j) {
      if (sameFile(key, inputKeys[j])) {
        return badArgument(err, output.option + " " + output.path + " is the same file as " +
                                    inputs[j].option + " " + inputs[j].path +
                                    ": an output must not overwrite an input");
      }
    }
    // Two streams into /dev/null or a FIFO harm nothing; two writes onto one file lose one.
    for (std::size_t j = 0; j < i; ++j) {
      if ((key.replaceable || key.standardOutput) && sameFile(key, outputKeys[j])) {
        return badArgument(err, output.option + " " + output.path + " is the same file as " +
                                    outputs[j].option + " " + outputs[j].path +
                                    ": one output would overwrite the other");
      }
    }
    outputKeys.push_back(key);
  }
  for (const NamedPath& output : outputs) {
    if (auto problem =
            output.inNewFolder ? outputNameProblem(output.path) : outputFileProblem(output.path)) {
      return cannotWrite(err, output.option + " " + *problem);
    }
  }
  return kExitOk;
}

// --frd is a folder, made if missing: "-" or a file are bad arguments.
int frdFolderMistake(const BatchOptions& o, std::ostream& err) {
  if (o.frdFolder == kStandardOutputName) {
    return badArgument(err, "--frd -: a folder of files cannot go to the standard output");
  }
  std::error_code ec;
  if (std::filesystem::exists(o.frdFolder, ec) && !std::filesystem::is_directory(o.frdFolder, ec)) {
    return badArgument(err, "--frd " + o.frdFolder + ": is a file, not a folder");
  }
  return kExitOk;
}

// The --frd folder, or the nearest one above it that exists: a missing folder is made after
// the run inside it, so on its file system (a path that does not exist is no mount point).
std::filesystem::path nearestExistingFolder(const std::string& folder) {
  std::error_code ec;
  if (std::filesystem::exists(folder, ec)) return folder;
  // A link to a folder not made yet: the folder is made where the link points.
  const std::filesystem::path target = outputTarget(folder);
  std::filesystem::path existing = std::filesystem::absolute(target, ec).parent_path();
  while (!existing.empty() && !std::filesystem::exists(existing, ec)) {
    existing = existing.parent_path();
  }
  return existing;
}

// Every FRD file's name begins with the drawing's: a long drawing name can make one longer than
// a name in that folder may be, which the write would find only after the run.
int frdNameTooLong(const BatchOptions& o, const std::vector<std::string>& names,
                   std::ostream& err) {
  const long limit = ::pathconf(nearestExistingFolder(o.frdFolder).c_str(), _PC_NAME_MAX);
  const std::size_t longest = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
  for (const std::string& name : names) {
    if (name.size() <= longest) continue;
    return badArgument(err, "--frd " + o.frdFolder + ": the file name " + name + " is " +
                                std::to_string(name.size()) + " bytes long, more than the " +
                                std::to_string(longest) + kNameLimitRule);
  }
  return kExitOk;
}

// A missing --frd folder is made after the run: the nearest folder that exists must take a
// new entry. An existing one has its files checked one by one.
int newFrdFolderProblem(const BatchOptions& o, std::ostream& err) {
  std::error_code ec;
  if (std::filesystem::exists(o.frdFolder, ec)) return kExitOk;
  const std::filesystem::path existing = nearestExistingFolder(o.frdFolder);
  if (!std::filesystem::is_directory(existing, ec) ||
      outputFileProblem((existing / "mic0.frd").string())) {
    return cannotWrite(err,
                       "--frd " + o.frdFolder + ": cannot make the folder in " + existing.string());
  }
  return kExitOk;
}

// The option that takes each role's files, and the path it gives (the FRD roles share the
// --frd folder).
struct RoleOption {
  ExportRole role;
  const char* option;
  std::string BatchOptions::*path;
};
constexpr RoleOption kRoleOptions[] = {
    {ExportRole::kCsv, "--csv", &BatchOptions::csvPath},
    {ExportRole::kChart, "--chart", &BatchOptions::chartPath},
    {ExportRole::kField, "--field", &BatchOptions::fieldPath},
    {ExportRole::kChannelFrd, "--frd", &BatchOptions::frdFolder},
    {ExportRole::kPolarFrd, "--frd", &BatchOptions::frdFolder},
    {ExportRole::kPowerFrd, "--frd", &BatchOptions::frdFolder},
    {ExportRole::kDirectivityFrd, "--frd", &BatchOptions::frdFolder},
    {ExportRole::kZma, "--zma", &BatchOptions::zmaPath},
    {ExportRole::kPolarCsv, "--polar-csv", &BatchOptions::polarCsvPath},
    {ExportRole::kPolarMap, "--polar-map", &BatchOptions::polarMapPath},
    {ExportRole::kFarFieldPlot, "--plot", &BatchOptions::farFieldPlotPath},
};

bool inFrdFolder(ExportRole role) {
  return role == ExportRole::kChannelFrd || role == ExportRole::kPolarFrd ||
         role == ExportRole::kPowerFrd || role == ExportRole::kDirectivityFrd;
}

// Where a file of the export set goes: its option and path; an empty path when the run was
// not asked for it.
NamedPath destination(const BatchOptions& o, ExportRole role, const std::string& name) {
  for (const RoleOption& r : kRoleOptions) {
    if (r.role != role) continue;
    const std::string& path = o.*r.path;
    if (path.empty() || !inFrdFolder(role)) return {r.option, path};
    return {r.option, frdPath(o, name)};
  }
  return {};
}

// The roles the options ask for.
ExportChoice exportChoice(const BatchOptions& o) {
  ExportChoice c;
  c.labelledChart = o.labels;
  for (const RoleOption& r : kRoleOptions) {
    if (!(o.*r.path).empty()) c.roles.push_back(r.role);
  }
  return c;
}

// What the accuracy mode says beside its table: the frequencies that did not settle, and
// what the solver did.
void accurateNotes(const StudyResult& r, std::ostream& err) {
  for (const SweepRow& row : r.sweep.rows) {
    if (!row.settled) {
      err << kProgram << formatFixed(row.frequency, 2)
          << " Hz did not reach its steady state within " << formatG9(r.maximumSettleSeconds)
          << " s of simulated time; its values are those of the last whole periods\n";
    }
  }
  if (r.solver == AccurateSolverKind::kFrequency) {
    err << kProgram << "accuracy mode: " << r.sweep.rows.size()
        << " frequencies solved in the frequency domain\n";
  } else {
    err << kProgram << "accuracy mode: " << r.sweep.totalSteps << " time steps, "
        << formatFixed(static_cast<double>(r.sweep.totalSteps) /
                           static_cast<double>(std::max(1LL, r.sweep.defaultModeSteps)),
                       2)
        << " x a default sweep of the same frequencies\n";
  }
}

}  // namespace

int checkSweepOutputs(const BatchOptions& o, const AccurateRequest* request, std::ostream& err) {
  if (!o.accurate) {
    for (const auto& [option, path, written] : {std::tuple{"--frd", &o.frdFolder, kFrdFilesWritten},
                                                std::tuple{"--zma", &o.zmaPath, kZmaFileWritten}}) {
      if (!path->empty()) {
        return badArgument(err, std::string(option) + kBuiltInMeasuresNoPhase + written);
      }
    }
  }
  std::vector<NamedPath> inputs = {{"--enclosure", o.enclosure}};
  if (!o.driverFile.empty()) inputs.push_back({"--driver", o.driverFile});
  std::vector<NamedPath> outputs;
  for (const NamedPath& output :
       {NamedPath{"--csv", o.csvPath}, NamedPath{"--chart", o.chartPath},
        NamedPath{"--field", o.fieldPath}, NamedPath{"--zma", o.zmaPath},
        NamedPath{"--polar-csv", o.polarCsvPath}, NamedPath{"--polar-map", o.polarMapPath},
        NamedPath{"--plot", o.farFieldPlotPath}}) {
    if (!output.path.empty()) outputs.push_back(output);
  }
  if (!o.frdFolder.empty()) {
    if (const int status = frdFolderMistake(o, err); status != kExitOk) return status;
    const std::vector<std::string> names = frdNamesOf(o, request);
    if (const int status = frdNameTooLong(o, names, err); status != kExitOk) return status;
    std::error_code ec;
    const bool newFolder = !std::filesystem::exists(o.frdFolder, ec);
    for (const std::string& name : names) outputs.push_back({"--frd", frdPath(o, name), newFolder});
  }
  if (const int status = checkOutputs(inputs, outputs, err); status != kExitOk) return status;
  return o.frdFolder.empty() ? kExitOk : newFrdFolderProblem(o, err);
}

int checkFarFieldPictures(const BatchOptions& o, const AccurateRequest& request,
                          const ModelSettings& settings, std::ostream& err) {
  if (!request.formsFarField()) return kExitOk;
  const std::size_t frequencies = studyFrequencies(settings, request).size();
  const std::vector<int> angles = farFieldAngles(request, o.onFloor);
  for (ExportRole role : {ExportRole::kPolarMap, ExportRole::kFarFieldPlot}) {
    const NamedPath to = destination(o, role, "");
    if (to.path.empty()) continue;
    if (const auto problem = farFieldPictureProblem(role, frequencies, angles)) {
      return badArgument(err, to.option + ": " + *problem);
    }
  }
  return kExitOk;
}

int checkValidateOutputs(const ValidateOptions& v, std::ostream& err) {
  if (v.plotPath.empty()) return kExitOk;
  std::vector<NamedPath> inputs;
  if (!v.enclosure.empty()) inputs.push_back({"--enclosure", v.enclosure});
  return checkOutputs(inputs, {{"--plot", v.plotPath}}, err);
}

bool sweepWritesToStandardOutput(const BatchOptions& o) {
  // The same seven paths as in checkSweepOutputs. An output option added there but not here would
  // have the table mixed into its data on the standard output.
  for (const std::string* path : {&o.csvPath, &o.chartPath, &o.fieldPath, &o.zmaPath,
                                  &o.polarCsvPath, &o.polarMapPath, &o.farFieldPlotPath}) {
    if (*path == kStandardOutputName) return true;
  }
  return false;
}

int writeOutputSet(OutputSet& set, const std::vector<std::string>& options, std::ostream& err) {
  std::optional<OutputSetFailure> failed = set.commit([&err](const std::string& folder) {
    err << kProgram << "waiting for another run writing into " << folder << '\n';
  });
  if (!failed) return kExitOk;
  // A reader of the standard output that went away (`| head`) wanted no more: no message.
  if (failed->error == EPIPE) return kExitCannotWrite;
  const std::string option = failed->file < options.size() ? options[failed->file] : "";
  return cannotWrite(err, option.empty() ? failed->text : option + " " + failed->text);
}

int writeStudyOutputs(const BatchOptions& o, const StudyResult& result, std::ostream& out,
                      std::ostream& err) {
  if (result.mode == StudyMode::kAccurate && o.verbosity != Verbosity::kQuiet) {
    accurateNotes(result, err);
  }
  const std::vector<ExportedFile> files = exportSet(result, exportChoice(o));
  // A picture asked for that the set could not draw says why (each is drawn once, there),
  // and the run writes nothing: a command that fails leaves the old outputs as they were.
  for (ExportRole role : {ExportRole::kPolarMap, ExportRole::kFarFieldPlot}) {
    const NamedPath to = destination(o, role, "");
    if (to.path.empty()) continue;
    const bool drawn = std::any_of(files.begin(), files.end(),
                                   [&](const ExportedFile& f) { return f.role == role; });
    if (const std::optional<std::string> missing =
            drawn ? std::nullopt : missingPicture(result, role)) {
      return cannotWrite(err, to.option + ": " + *missing);
    }
  }
  // A folder made here and left empty by a set that failed goes again.
  bool madeFolder = false;
  if (!o.frdFolder.empty()) {
    std::error_code ec;
    const std::filesystem::path folder = outputTarget(o.frdFolder);
    madeFolder = !std::filesystem::exists(folder, ec);
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
      return cannotWrite(err, "--frd " + o.frdFolder + ": cannot make the folder");
    }
  }
  // Every file complete beside its place first, then all of them put there in one step, the
  // table on the standard output last: a reader of the table that stops early loses no file.
  OutputSet set(&out == &std::cout ? nullptr : &out);
  std::vector<std::string> options;
  int status = kExitOk;
  for (const ExportedFile& file : files) {
    const NamedPath to = destination(o, file.role, file.name);
    if (to.path.empty()) continue;
    options.push_back(to.option);
    if (std::optional<OutputSetFailure> failed = set.add(to.path, file.bytes)) {
      status = failed->error == EPIPE ? kExitCannotWrite
                                      : cannotWrite(err, to.option + " " + failed->text);
      break;
    }
  }
  if (status == kExitOk && !sweepWritesToStandardOutput(o)) {
    options.emplace_back();
    if (std::optional<OutputSetFailure> failed =
            set.add(std::string(kStandardOutputName), resultTable(result))) {
      status = cannotWrite(err, failed->text);
    }
  }
  if (status == kExitOk) status = writeOutputSet(set, options, err);
  if (status != kExitOk && madeFolder) {
    std::error_code ec;
    std::filesystem::remove(outputTarget(o.frdFolder), ec);  // only when empty
  }
  return status;
}

}  // namespace zozava::batch
