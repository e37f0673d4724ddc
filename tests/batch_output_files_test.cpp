// How the batch runner's outputs reach their files: never onto an input or onto each other,
// through a temporary file renamed into place, devices and FIFOs written directly, "-" on
// stdout, and what cannot be written found before the run whenever it can be.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "batch_runner.h"
#include "batch_test_support.h"
#include "io/output_file.h"

namespace zozava::batch {
namespace {

using zozava::testing::readBytes;
using zozava::testing::readText;
using zozava::testing::TempFolder;

// Compared as a prefix, newline included, so a column added, renamed or appended to the CSV has to
// be changed here too.
const std::string kCsvHeader = "frequency,L0,L1,L2,L3,L4,L5,L6,L7,L8,impedance\n";

// stat() follows links, and a path that cannot be examined counts as no device. The cases below
// use it to show that a device node was written into and not replaced by a regular file renamed
// over it.
bool isCharacterDevice(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

// Files larger than `bytes` cannot be written while it lives: write() then fails with EFBIG
// (SIGXFSZ ignored), a failed write that no root privilege gets around.
class FileSizeLimit {
 public:
  // Both the limit and the signal disposition belong to the whole process, so other threads' file
  // writes are limited too while an instance lives. Keep its scope to the one call under test.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Ignored before the limit is lowered: the default action of SIGXFSZ ends the process, so
    // write() would never get to return EFBIG.
    previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    // Only the soft limit goes down. The hard limit stays as it was, which lets the destructor
    // raise the soft one again without privileges.
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  // Undone in reverse order: the limit is lifted while the signal is still ignored, so there is no
  // moment with the low limit and the old handler together.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previousHandler_);
  }
  // A copy would restore the saved limit and handler a second time, perhaps in the middle of
  // another instance's life.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previousHandler_ = SIG_DFL;
};

// The accuracy mode on one frequency: the built-in sweep writes no FRD or ZMA file.
void accurateOnce(BatchOptions& o) {
  o.accurate = true;
  o.request.pointsPerOctave = "1";
  o.request.fromHz = "100";
  o.request.toHz = "100";
}

// Lists dot files and dangling links as well, so a temporary file left behind shows up under
// whatever name it has. Sorted because directory_iterator gives no fixed order.
std::vector<std::string> folderEntries(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path(""))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Each case changes the tiny sweep's outputs; `ran` says whether the run took place and wrote
// its set (the table on stdout comes after the files), so that what is found before the run
// costs no run.
TEST(BatchOutputFilesTest, OutputsThatWouldDestroySomethingOrCannotBeWritten) {
  TempFolder folder;
  const std::string driver = folder.write("d.driver", std::vector<unsigned char>(28, 0));
  const std::string existing = folder.write("old.csv", {'o', 'l', 'd', '\n'});
  std::filesystem::create_symlink(existing, folder.path("link.csv"));
  std::filesystem::create_symlink(folder.path("new.csv"), folder.path("dangling.csv"));
  const std::string longName = folder.path(std::string(300, 'x') + ".csv");
  struct Case {
    std::string name;
    std::function<void(BatchOptions&)> change;
    int status;
    std::vector<std::string> errorTexts;
    bool ran;
  };
  const std::vector<Case> cases = {
      {"csv onto the drawing",
       [](BatchOptions& o) { o.csvPath = o.enclosure; },
       kExitBadArguments,
       {"--csv", "is the same file as --enclosure", "must not overwrite an input"},
       false},
      {"chart onto the drawing by another name",
       [&](BatchOptions& o) { o.chartPath = folder.path("./box.bmp"); },
       kExitBadArguments,
       {"--chart", "--enclosure"},
       false},
      {"zma onto the driver file",
       [&](BatchOptions& o) {
         accurateOnce(o);
         o.driverFile = driver;
         o.zmaPath = driver;
       },
       kExitBadArguments,
       {"--zma " + driver + " is the same file as --driver " + driver},
       false},
      {"two outputs onto one new file",
       [&](BatchOptions& o) {
         accurateOnce(o);
         o.csvPath = folder.path("a.csv");
         o.zmaPath = folder.path("sub/../a.csv");
       },
       kExitBadArguments,
       {"--zma", "is the same file as --csv", "overwrite the other"},
       false},
      {"two outputs onto one file through a link",
       [&](BatchOptions& o) {
         accurateOnce(o);
         o.csvPath = existing;
         o.zmaPath = folder.path("link.csv");
       },
       kExitBadArguments,
       {"--zma " + folder.path("link.csv") + " is the same file as --csv"},
       false},
      {"two outputs onto one new file through a dangling link",
       [&](BatchOptions& o) {
         o.csvPath = folder.path("dangling.csv");
         o.chartPath = folder.path("new.csv");
       },
       kExitBadArguments,
       {"--chart", "--csv"},
       false},
      {"an FRD file onto the CSV",
       [&](BatchOptions& o) {
         accurateOnce(o);
         o.frdFolder = folder.path("frd");
         o.csvPath = folder.path("frd/box_mic8.frd");
       },
       kExitBadArguments,
       {"--frd", "box_mic8.frd is the same file as --csv"},
       false},
      {"csv and zma both on stdout",
       [](BatchOptions& o) {
         accurateOnce(o);
         o.csvPath = "-";
         o.zmaPath = "-";
       },
       kExitBadArguments,
       {"--zma - is the same file as --csv -"},
       false},
      {"frd on stdout",
       [](BatchOptions& o) {
         accurateOnce(o);
         o.frdFolder = "-";
       },
       kExitBadArguments,
       {"--frd -: a folder of files cannot go to the standard output"},
       false},
      {"chart into a folder",
       [&](BatchOptions& o) { o.chartPath = folder.path("sub"); },
       kExitBadArguments,
       {"is a folder"},
       false},
      {"a name too long",
       [&](BatchOptions& o) { o.csvPath = longName; },
       kExitCannotWrite,
       {"--csv", "File name too long"},
       false},
      {"a folder that does not exist",
       [&](BatchOptions& o) { o.csvPath = folder.path("no/o.csv"); },
       kExitCannotWrite,
       {"--csv", "does not exist"},
       false},
      {"frd under a file",
       [&](BatchOptions& o) {
         accurateOnce(o);
         o.frdFolder = existing + "/frd";
       },
       kExitCannotWrite,
       {"--frd", "cannot make the folder"},
       false},
      {"zma onto a full device",
       [](BatchOptions& o) {
         accurateOnce(o);
         o.zmaPath = "/dev/full";
       },
       kExitCannotWrite,
       {"--zma /dev/full: cannot write the file (No space left on device)"},
       false},  // the run took place; a device fails only when written, and then no table
      {"csv onto /dev/null", [](BatchOptions& o) { o.csvPath = "/dev/null"; }, kExitOk, {}, true},
      {"outputs onto /dev/null together",
       [](BatchOptions& o) {
         accurateOnce(o);
         o.csvPath = "/dev/null";
         o.zmaPath = "/dev/null";
       },
       kExitOk,
       {},
       true},
  };
  std::filesystem::create_directory(folder.path("sub"));
  const std::vector<unsigned char> drawing =
      readBytes(zozava::testing::tinySweepOptions(folder).enclosure);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    c.change(o);
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(o, out, err), c.status) << err.str();
    for (const std::string& text : c.errorTexts) {
      EXPECT_NE(err.str().find(text), std::string::npos) << err.str();
    }
    EXPECT_EQ(out.str().empty(), !c.ran) << out.str();
    // Nothing given as an input or written before has changed, and nothing new is left.
    EXPECT_EQ(readBytes(o.enclosure), drawing);
    EXPECT_EQ(readBytes(driver), std::vector<unsigned char>(28, 0));
    EXPECT_EQ(readText(existing), "old\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path("a.csv")));
    EXPECT_FALSE(std::filesystem::exists(folder.path("new.csv")));
    EXPECT_FALSE(std::filesystem::exists(folder.path("frd")));
    EXPECT_TRUE(isCharacterDevice("/dev/null"));
    EXPECT_TRUE(isCharacterDevice("/dev/full"));
  }
  EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"box.bmp", "d.driver", "dangling.csv",
                                                             "link.csv", "old.csv", "sub"}));
}

TEST(BatchOutputFilesTest, AFailedWriteLeavesTheOldCsvIntactAndNoTemporaryFile) {
  TempFolder folder;
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  o.csvPath = folder.write("old.csv", {'o', 'l', 'd', '\n'});
  ::chmod(o.csvPath.c_str(), 0640);
  std::ostringstream out, err;
  {
    const FileSizeLimit limit(100);  // the drawing is read, the CSV of seven rows does not fit
    EXPECT_EQ(runBatch(o, out, err), kExitCannotWrite);
  }
  EXPECT_NE(err.str().find("--csv " + o.csvPath + ": cannot write the file (File too large)"),
            std::string::npos)
      << err.str();
  // The run took place (the limit is met only by the write), but a set that fails prints no
  // table: it comes after the files.
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(readText(o.csvPath), "old\n");
  EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"box.bmp", "old.csv"}));

  // Without the limit the same file is replaced whole, and keeps its permissions.
  std::ostringstream out2, err2;
  ASSERT_EQ(runBatch(o, out2, err2), kExitOk) << err2.str();
  EXPECT_EQ(zozava::testing::withoutComments(readText(o.csvPath)).rfind(kCsvHeader, 0), 0u);
  EXPECT_EQ(std::filesystem::status(o.csvPath).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"box.bmp", "old.csv"}));
}

TEST(BatchOutputFilesTest, CsvToStdoutInsteadOfTheTableAndThroughALink) {
  TempFolder folder;
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  o.csvPath = "-";
  std::ostringstream out, err;
  ASSERT_EQ(runBatch(o, out, err), kExitOk) << err.str();
  const std::string csv = out.str();
  const std::string table = zozava::testing::withoutComments(csv);
  EXPECT_EQ(table.rfind(kCsvHeader, 0), 0u) << csv;
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 1 + 7);  // the header, seven rows

  // A link to the CSV stays a link; the file it names gets the same CSV.
  const std::string target = folder.write("target.csv", {'x'});
  std::filesystem::create_symlink("target.csv", folder.path("link.csv"));
  o.csvPath = folder.path("link.csv");
  std::ostringstream out2, err2;
  ASSERT_EQ(runBatch(o, out2, err2), kExitOk) << err2.str();
  EXPECT_TRUE(std::filesystem::is_symlink(o.csvPath));
  EXPECT_EQ(readText(target), csv);
  EXPECT_NE(out2.str().find("frequency"), std::string::npos);  // the table is back on stdout
}

// An --frd folder through a link to a folder not made yet is made where the link points; one
// that cannot be made, or whose files' paths (or their temporaries') would not fit, is found
// before the run, which then writes nothing.
TEST(BatchOutputFilesTest, AnFrdFolderThroughALinkOrTooDeepIsJudgedBeforeTheRun) {
  TempFolder folder;
  std::filesystem::create_symlink(folder.path("made/frd"), folder.path("to-new"));
  std::filesystem::create_symlink("/proc/no-such/frd", folder.path("to-nowhere"));
  std::string deep = folder.path("");
  while (deep.size() < PATH_MAX - 40) deep += std::string(200, 'd') + "/";
  struct Case {
    const char* name;
    std::string frd;
    int status;
    const char* message;
  };
  for (const Case& c :
       {Case{"a link to a folder to make", folder.path("to-new"), kExitOk, ""},
        Case{"a link into /proc", folder.path("to-nowhere"), kExitCannotWrite,
             ": cannot make the folder in /proc"},
        Case{"paths beyond PATH_MAX", deep + "frd", kExitCannotWrite, "File name too long"}}) {
    SCOPED_TRACE(c.name);
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    o.accurate = true;
    o.request.pointsPerOctave = "1";
    o.request.fromHz = "100";
    o.request.toHz = "200";
    o.frdFolder = c.frd;
    o.csvPath = folder.path("table" + std::to_string(c.status) + ".csv");
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(o, out, err), c.status) << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_EQ(std::filesystem::exists(o.csvPath), c.status == kExitOk);
    if (c.status != kExitOk) {
      // Refused before the run: it said nothing of its solve, and printed no table.
      EXPECT_EQ(err.str().find("accuracy mode:"), std::string::npos) << err.str();
      EXPECT_EQ(out.str(), "");
      continue;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(c.frd));
    bool mic0 = false;
    for (const auto& e : std::filesystem::directory_iterator(folder.path("made/frd"))) {
      mic0 = mic0 || e.path().filename().string().ends_with("mic0.frd");
    }
    EXPECT_TRUE(mic0);
  }
}

TEST(BatchOutputFilesTest, EmptyOutputPathsAreBadArguments) {
  for (const char* option : {"--csv", "--chart", "--field", "--frd", "--zma"}) {
    SCOPED_TRACE(option);
    std::ostringstream out, err;
    // No box.bmp is made here: the empty path must be refused while parsing, before any file is
    // needed. The whole error text is compared, so no second message may appear.
    const ParsedArguments p =
        parseBatchArguments({"sweep", "--enclosure", "box.bmp", option, ""}, out, err);
    EXPECT_FALSE(p.options.has_value());
    EXPECT_EQ(p.exitStatus, kExitBadArguments);
    EXPECT_EQ(err.str(), std::string("zozava-batch: ") + option + ": the path is empty\n");
  }
  std::ostringstream out, err;
  const ParsedArguments p = parseBatchArguments({"validate", "--plot", ""}, out, err);
  EXPECT_FALSE(p.validate.has_value());
  EXPECT_EQ(p.exitStatus, kExitBadArguments);
  EXPECT_NE(err.str().find("--plot: the path is empty"), std::string::npos);
}

TEST(BatchOutputFilesTest, HelpStatesTheExitStatuses) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"sweep", "--help"}, {"validate", "--help"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(parseBatchArguments(args, out, err).exitStatus, kExitOk);
    // The numbers are part of the texts, so renumbering an exit status means changing the help and
    // this list together.
    for (const char* status :
         {"0 done", "1 the drawing, the driver file or the run was refused", "2 bad arguments",
          "3 an output could not be written", "4 validate missed a target"}) {
      EXPECT_NE(out.str().find(status), std::string::npos) << args[0] << ": " << status;
    }
  }
}

// The writer itself, below the batch runner: a FIFO is written into, not replaced.
TEST(OutputFileTest, AFifoIsWrittenDirectly) {
  TempFolder folder;
  const std::string fifo = folder.path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string read;
  // Opening a FIFO for writing blocks until someone opens it for reading, so the reader needs its
  // own thread, started first. It finishes when the writer closes its end.
  std::thread reader([&] { read = readText(fifo); });
  // An empty result means success. EXPECT and not ASSERT, because returning early would destroy a
  // thread that is still joinable and end the process.
  EXPECT_FALSE(writeOutputFile(fifo, "through the pipe\n").has_value());
  // `read` belongs to the reader thread until this join.
  reader.join();
  EXPECT_EQ(read, "through the pipe\n");
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  // Nobody reads the pipe any more, so a check that opened it for writing in the ordinary blocking
  // way would hang here.
  EXPECT_FALSE(outputFileProblem(fifo).has_value());
}

TEST(OutputFileTest, ProblemsFoundWithoutWriting) {
  TempFolder folder;
  const std::string plain = folder.write("plain.txt", {'a'});
  struct Case {
    std::string path;
    std::string problemText;  // empty: no problem
  };
  // The last name has 256 characters, one more than the usual limit of 255. The one before it uses
  // a regular file as if it were a folder.
  const std::vector<Case> cases = {
      {"-", ""},
      {"/dev/null", ""},
      {"/dev/full", ""},  // it fails only when written
      {folder.path("new.txt"), ""},
      {plain, ""},
      {folder.path(""), "is a folder"},
      {folder.path("missing/new.txt"), "the folder " + folder.path("missing") + " does not exist"},
      {plain + "/new.txt", "Not a directory"},
      {folder.path(std::string(256, 'n')), "File name too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<std::string> problem = outputFileProblem(c.path);
    if (c.problemText.empty()) {
      EXPECT_FALSE(problem.has_value()) << *problem;
    } else {
      // ASSERT guards the dereference below; when it fails, the remaining cases are not run.
      ASSERT_TRUE(problem.has_value());
      EXPECT_NE(problem->find(c.problemText), std::string::npos) << *problem;
    }
  }
  // An existing file passes the check with its content kept, so the check must not open it in a
  // way that truncates it.
  EXPECT_EQ(readText(plain), "a");
  EXPECT_FALSE(std::filesystem::exists(folder.path("new.txt")));
  // plain.txt is the one entry: checking a path leaves neither the output nor a trial file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path("")),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace zozava::batch
