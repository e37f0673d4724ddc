/*
 * Settles before a run whether its outputs can go where the options say, and after the run turns
 * the results into those files. The checks gather paths with their option names, reduce them to
 * FileKey values and compare these, so that two spellings of one file still collide. They belong
 * before the sweep, while nothing has been written yet. The two writers share one rule: a file
 * that fails is reported on `err`, later files are still tried, and the failure stays in the
 * returned status. FRD and ZMA texts travel as one list whose last entry is the ZMA file, an order
 * that writeExports depends on.
 */
#include "batch_outputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <tuple>

#include "batch_console.h"
#include "batch_inputs.h"
#include "chart_picture.h"
#include "display/far_field_pictures.h"
#include "io/output_file.h"
#include "io/png_file.h"
#include "io/response_files.h"
#include "io/response_tables.h"
#include "support/number_text.h"

namespace zozava::batch {
namespace {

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

// The FRD files a run of these options writes: one per channel, then one per --mic.
std::vector<std::string> frdNames(const BatchOptions& o) {
  // Microphones count only in the accuracy mode; numbering runs on from the channels, so the first
  // --mic file is "mic" followed by kChannelCount.
  const std::size_t channels = kChannelCount + (o.accurate ? o.microphones.size() : 0);
  std::vector<std::string> names;
  for (std::size_t c = 0; c < channels; ++c) names.push_back("mic" + std::to_string(c) + ".frd");
  // These names must agree with those in the list that writeExports receives: the checks before
  // the run see only the names built here.
  if (formsFarField(o)) {
    for (int angle : farFieldAngles(o)) names.push_back(polarFileName(angle));
    names.push_back("power.frd");
    names.push_back("di.frd");
  }
  return names;
}

// The collisions first (bad arguments), then whether each output can be written.
int checkOutputs(const std::vector<NamedPath>& inputs, const std::vector<NamedPath>& outputs,
                 std::ostream& err) {
  // Both lists run parallel to their paths: inputKeys[j] belongs to inputs[j], and outputKeys[j]
  // to outputs[j].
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
      // Unlike the test between outputs, this one makes no exception for devices or FIFOs.
      if (sameFile(key, inputKeys[j])) {
        return badArgument(err, output.option + " " + output.path + " is the same file as " +
                                    inputs[j].option + " " + inputs[j].path +
                                    ": an output must not overwrite an input");
      }
    }
    // Two streams into /dev/null or a FIFO harm nothing; two writes onto one file lose one.
    for (std::size_t j = 0; j < i; ++j) {
      // Testing `key` alone is enough, since a match means both are the same kind of target. For
      // example, "-" given to both --csv and --chart is refused, while /dev/null given to both
      // passes.
      if ((key.replaceable || key.standardOutput) && sameFile(key, outputKeys[j])) {
        return badArgument(err, output.option + " " + output.path + " is the same file as " +
                                    outputs[j].option + " " + outputs[j].path +
                                    ": one output would overwrite the other");
      }
    }
    outputKeys.push_back(key);
  }
  // A separate loop, so that a collision between later outputs is reported ahead of an earlier
  // output that cannot be written.
  for (const NamedPath& output : outputs) {
    if (output.inNewFolder) continue;
    if (auto problem = outputFileProblem(output.path)) {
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

// A missing --frd folder is made after the run: the nearest folder that exists must take a
// new entry. An existing one has its files checked one by one.
int newFrdFolderProblem(const BatchOptions& o, std::ostream& err) {
  std::error_code ec;
  if (std::filesystem::exists(o.frdFolder, ec)) return kExitOk;
  std::filesystem::path existing = std::filesystem::absolute(o.frdFolder, ec).parent_path();
  // Climbs until something exists. With only /w present, --frd /w/a/b/c tries /w/a/b, then /w/a,
  // and stops at /w.
  while (!existing.empty() && !std::filesystem::exists(existing, ec)) {
    existing = existing.parent_path();
  }
  // What was found may be a file, under which no folder can be made. The name mic0.frd merely
  // probes whether a new entry could be created there.
  if (!std::filesystem::is_directory(existing, ec) ||
      outputFileProblem((existing / "mic0.frd").string())) {
    return cannotWrite(err,
                       "--frd " + o.frdFolder + ": cannot make the folder in " + existing.string());
  }
  return kExitOk;
}

// The FRD files into --frd (made if missing), the ZMA file (the list's last) to --zma.
int writeExports(const std::vector<ExportFile>& files, const BatchOptions& o, std::ostream& out,
                 std::ostream& err) {
  int status = kExitOk;
  if (!o.frdFolder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.frdFolder, ec);
    // The error code of create_directories is not consulted: what matters is that a folder stands
    // there now, whether just made or already present.
    if (!std::filesystem::is_directory(o.frdFolder, ec)) {
      return cannotWrite(err, "--frd " + o.frdFolder + ": cannot make the folder");
    }
    // Leaves out the last entry, the ZMA file. Written as i + 1 < size because size() - 1 would
    // wrap round on an empty list; here 0 + 1 < 0 is simply false.
    for (std::size_t i = 0; i + 1 < files.size(); ++i) {
      // No stream is passed, unlike for --zma, because frdFolderMistake refuses "-" as the folder.
      if (auto error = writeTextFile(frdPath(o, files[i].name), files[i].text)) {
        status = cannotWrite(err, "--frd " + *error);
      }
    }
  }
  if (!o.zmaPath.empty() && !files.empty()) {
    if (auto error = writeTextFile(o.zmaPath, files.back().text, &out)) {
      status = cannotWrite(err, "--zma " + *error);
    }
  }
  return status;
}

ExportHeader exportHeader(const BatchOptions& o, const ModelSettings& s) {
  return namedExportHeader(o.enclosure, o.driverFile, s);
}

// A name is supplied even without --zma, as the export list is built for --frd alone too. For
// "out/box.zma" it is "box.zma".
std::string zmaName(const BatchOptions& o) {
  return o.zmaPath.empty() ? "impedance.zma" : std::filesystem::path(o.zmaPath).filename().string();
}

}  // namespace

int checkSweepOutputs(const BatchOptions& o, std::ostream& err) {
  std::vector<NamedPath> inputs = {{"--enclosure", o.enclosure}};
  if (!o.driverFile.empty()) inputs.push_back({"--driver", o.driverFile});
  std::vector<NamedPath> outputs;
  // An empty path means the option was not given. The order here decides the wording of a
  // collision: the later output is named first, as the one that clashes.
  for (const NamedPath& output :
       {NamedPath{"--csv", o.csvPath}, NamedPath{"--chart", o.chartPath},
        NamedPath{"--field", o.fieldPath}, NamedPath{"--zma", o.zmaPath},
        NamedPath{"--polar-csv", o.polarCsvPath}, NamedPath{"--polar-map", o.polarMapPath},
        NamedPath{"--plot", o.farFieldPlotPath}}) {
    if (!output.path.empty()) outputs.push_back(output);
  }
  if (!o.frdFolder.empty()) {
    if (const int status = frdFolderMistake(o, err); status != kExitOk) return status;
    std::error_code ec;
    // Asked once for the whole folder; when it is missing, its files skip the write check and
    // newFrdFolderProblem answers for them at the end.
    const bool newFolder = !std::filesystem::exists(o.frdFolder, ec);
    for (const std::string& name : frdNames(o)) {
      outputs.push_back({"--frd", frdPath(o, name), newFolder});
    }
  }
  if (const int status = checkOutputs(inputs, outputs, err); status != kExitOk) return status;
  return o.frdFolder.empty() ? kExitOk : newFrdFolderProblem(o, err);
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

int writeBuiltInOutputs(const BatchOptions& o, const PreparedSweep& prepared, const SweepRun& run,
                        std::ostream& out, std::ostream& err) {
  if (!sweepWritesToStandardOutput(o)) writeResponseTable(out, run.entries);
  int status = kExitOk;
  if (!o.csvPath.empty()) {
    std::ostringstream csv;
    writeResponseCsv(csv, run.entries);
    if (auto error = writeTextFile(o.csvPath, csv.str(), &out)) {
      status = cannotWrite(err, "--csv " + *error);
    }
  }
  if (!o.chartPath.empty()) {
    const Image24 picture =
        o.labels ? labelledChart(run.grids.chartImage, prepared.settings, run.grids.fieldImageWidth)
                 : run.grids.chartImage;
    if (auto error = writePng(o.chartPath, picture, &out)) {
      status = cannotWrite(err, "--chart " + *error);
    }
  }
  if (!o.fieldPath.empty()) {
    if (auto error = writePng(o.fieldPath, run.grids.fieldImage, &out)) {
      status = cannotWrite(err, "--field " + *error);
    }
  }
  if (!o.frdFolder.empty() || !o.zmaPath.empty()) {
    const int written = writeExports(
        defaultModeExports(run.entries, exportHeader(o, prepared.settings), zmaName(o)), o, out,
        err);
    // Assigned only on failure, so that successful exports do not clear an earlier error from
    // --csv, --chart or --field.
    if (written != kExitOk) status = written;
  }
  return status;
}

// `farField` may be null, which leaves out the polar CSV, both far-field pictures and the
// far-field FRD files.
int writeAccurateOutputs(const BatchOptions& o, const ModelSettings& s, const SweepResult& result,
                         MicrophoneScaling levels, const FarFieldResponse* farField,
                         double maximumSettleSeconds, std::ostream& out, std::ostream& err) {
  if (!sweepWritesToStandardOutput(o)) out << accurateTable(result);
  for (const SweepRow& row : result.rows) {
    // An unsettled frequency is only a note: its row is still written and the exit status does not
    // change.
    if (!row.settled) {
      err << kProgram << formatFixed(row.frequency, 2)
          << " Hz did not reach its steady state within " << formatG9(maximumSettleSeconds)
          << " s of simulated time; its values are those of the last whole periods\n";
    }
  }
  if (o.solver == "frequency") {
    err << kProgram << "accuracy mode: " << result.rows.size()
        << " frequencies solved in the frequency domain\n";
  } else {
    err << kProgram << "accuracy mode: " << result.totalSteps << " time steps, "
        << formatFixed(static_cast<double>(result.totalSteps) /
                           static_cast<double>(std::max(1LL, result.defaultModeSteps)),
                       2)
        << " x a default sweep of the same frequencies\n";
  }
  int status = kExitOk;
  if (!o.csvPath.empty()) {
    if (auto error = writeTextFile(o.csvPath, accurateCsv(result, farField), &out)) {
      status = cannotWrite(err, "--csv " + *error);
    }
  }
  if (farField && !o.polarCsvPath.empty()) {
    if (auto error = writeTextFile(o.polarCsvPath, polarCsv(*farField), &out)) {
      status = cannotWrite(err, "--polar-csv " + *error);
    }
  }
  // Pairs each picture option with its path and drawing function, so that both share the checks
  // below. The tuples hold references to the paths in `o`, not copies.
  for (const auto& [option, path, draw] :
       {std::tuple<const char*, const std::string&, Image24 (*)(const FarFieldResponse&)>{
            "--polar-map", o.polarMapPath, polarMapImage},
        {"--plot", o.farFieldPlotPath, farFieldPlotImage}}) {
    if (!farField || path.empty()) continue;
    const Image24 picture = draw(*farField);
    // Without an allocated picture nothing is written for this option, but the loop and the
    // exports after it go on.
    if (!picture.allocated()) {
      err << kProgram << option << ": a far-field picture needs two frequencies or more\n";
      status = kExitCannotWrite;
    } else if (auto error = writePng(path, picture, &out)) {
      status = cannotWrite(err, std::string(option) + " " + *error);
    }
  }
  if (!o.frdFolder.empty() || !o.zmaPath.empty()) {
    std::vector<ExportFile> files =
        accurateModeExports(result, exportHeader(o, s), levels, zmaName(o));
    if (farField) {
      // Before the ZMA file, which writeExports takes as the list's last.
      std::vector<ExportFile> far = farFieldExports(*farField, exportHeader(o, s));
      // Needs a list that is not empty, since end() - 1 must be a valid position. From mic0, ZMA
      // and a far list of power, di comes mic0, power, di, ZMA.
      files.insert(files.end() - 1, far.begin(), far.end());
    }
    const int written = writeExports(files, o, out, err);
    if (written != kExitOk) status = written;
  }
  return status;
}

}  // namespace zozava::batch
