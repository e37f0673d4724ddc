// A run's files as one set: all replaced or none, a failed rename undone, stale temporaries of
// dead processes removed, a second writer waiting on the folder's lock, SIGINT abandoning the
// staged set or letting the renames finish; and the batch runner's standard output written
// after its files, a closed pipe and a full device both exit 3 with the files kept.
#include "io/output_set.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <future>
#include <thread>

#include "batch_test_support.h"
#include "test_drawings.h"

namespace zozava {
namespace {

using zozava::testing::readText;
using zozava::testing::TempFolder;

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void writeText(const std::string& path, const std::string& text) {
  OutputSet set;
  ASSERT_FALSE(set.add(path, text).has_value());
  ASSERT_FALSE(set.commit().has_value());
}

std::string folderOf(const TempFolder& f) {
  return std::filesystem::path(f.path("x")).parent_path().string();
}

TEST(OutputSetTest, EveryFileReplacedInOneStepAndNothingBeforeTheCommit) {
  TempFolder folder;
  {
    OutputSet set;
    ASSERT_FALSE(set.add(folder.path("a.csv"), "old a\n").has_value());
    ASSERT_FALSE(set.commit().has_value());
  }
  ::chmod(folder.path("a.csv").c_str(), 0640);
  OutputSet set;
  ASSERT_FALSE(set.add(folder.path("a.csv"), "new a\n").has_value());
  ASSERT_FALSE(set.add(folder.path("b.zma"), "new b\n").has_value());
  // Staged, not yet in place: the old file is whole, the new one absent.
  EXPECT_EQ(readText(folder.path("a.csv")), "old a\n");
  EXPECT_FALSE(std::filesystem::exists(folder.path("b.zma")));
  ASSERT_FALSE(set.commit().has_value());
  EXPECT_EQ(readText(folder.path("a.csv")), "new a\n");
  EXPECT_EQ(readText(folder.path("b.zma")), "new b\n");
  EXPECT_EQ(std::filesystem::status(folder.path("a.csv")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  EXPECT_EQ(entries(folderOf(folder)), (std::vector<std::string>{"a.csv", "b.zma"}));
}

TEST(OutputSetTest, AFailureAnywhereLeavesTheOldSetAndNoTemporary) {
  TempFolder folder;
  writeText(folder.path("a.csv"), "old a\n");
  writeText(folder.path("c.frd"), "old c\n");
  {
    // Staging fails on a folder that is not there: nothing else is written either.
    OutputSet set;
    ASSERT_FALSE(set.add(folder.path("a.csv"), "new a\n").has_value());
    const std::optional<OutputSetFailure> failed = set.add(folder.path("no/b.zma"), "b\n");
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->file, 1u);
    EXPECT_NE(failed->text.find("does not exist"), std::string::npos) << failed->text;
    EXPECT_TRUE(set.commit().has_value());  // an abandoned set writes nothing
  }
  EXPECT_EQ(readText(folder.path("a.csv")), "old a\n");
  EXPECT_EQ(entries(folderOf(folder)), (std::vector<std::string>{"a.csv", "c.frd"}));
  {
    // The third rename fails (its target became a folder with a file in it): the first file
    // gets its old content back, the new second one goes, the third keeps its own.
    OutputSet set;
    ASSERT_FALSE(set.add(folder.path("a.csv"), "new a\n").has_value());
    ASSERT_FALSE(set.add(folder.path("b.zma"), "new b\n").has_value());
    ASSERT_FALSE(set.add(folder.path("d.png"), "new d\n").has_value());
    std::filesystem::create_directory(folder.path("d.png"));
    writeText(folder.path("d.png/inside"), "x");
    const std::optional<OutputSetFailure> failed = set.commit();
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->file, 2u);
  }
  EXPECT_EQ(readText(folder.path("a.csv")), "old a\n");
  EXPECT_EQ(readText(folder.path("c.frd")), "old c\n");
  EXPECT_EQ(entries(folderOf(folder)), (std::vector<std::string>{"a.csv", "c.frd", "d.png"}));
}

TEST(OutputSetTest, TemporariesOfThisMachinesDeadProcessesAreRemoved) {
  TempFolder folder;
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);  // its number now names no process
  const std::string host = temporaryHostName();
  const std::string dead = ".zozava-" + host + "-" + std::to_string(child) + "-0.tmp";
  const std::string deadKept = ".zozava-" + host + "-" + std::to_string(child) + "-1.old";
  const std::string alive = ".zozava-" + host + "-1-0.tmp";  // init lives as long as we do
  const std::string otherMachine = ".zozava-elsewhere-" + std::to_string(child) + "-0.tmp";
  const std::string notOurs = ".zozava-" + host + "-" + std::to_string(child) + "-0.tmp~";
  for (const std::string& name : {dead, deadKept, alive, otherMachine, notOurs}) {
    writeText(folder.path(name), "left\n");
  }
  OutputSet set;
  ASSERT_FALSE(set.add(folder.path("a.csv"), "a\n").has_value());
  ASSERT_FALSE(set.commit().has_value());
  std::vector<std::string> kept = {alive, otherMachine, notOurs, "a.csv"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(entries(folderOf(folder)), kept);
  // The names the rule reads, and those it leaves alone.
  pid_t pid = 0;
  EXPECT_TRUE(isTemporaryOf(".zozava-my-host-42-7.tmp", "my-host", pid));
  EXPECT_EQ(pid, 42);
  EXPECT_FALSE(isTemporaryOf(".zozava-my-host-42-7.tmp", "host", pid));
  EXPECT_FALSE(isTemporaryOf(".zozava-my-host-42.tmp", "my-host", pid));
  EXPECT_FALSE(isTemporaryOf(".zozava-my-host--7.tmp", "my-host", pid));
  EXPECT_FALSE(isTemporaryOf(".zozava-my-host-99999999999-7.tmp", "my-host", pid));
}

TEST(OutputSetTest, ASecondWriterWaitsForTheFolderAndThenWritesItsWholeSet) {
  TempFolder folder;
  writeText(folder.path("a.csv"), "first a\n");
  writeText(folder.path("b.zma"), "first b\n");
  // Another run in its final step: it holds the folder's lock.
  const int held = ::open(folderOf(folder).c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  OutputSet set;
  ASSERT_FALSE(set.add(folder.path("a.csv"), "second a\n").has_value());
  ASSERT_FALSE(set.add(folder.path("b.zma"), "second b\n").has_value());
  std::promise<std::string> waiting;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    const auto failed = set.commit([&](const std::string& f) { waiting.set_value(f); });
    EXPECT_FALSE(failed.has_value());
    done.store(true);
  });
  EXPECT_EQ(waiting.get_future().get(), folderOf(folder));
  EXPECT_FALSE(done.load());
  EXPECT_EQ(readText(folder.path("a.csv")), "first a\n");
  EXPECT_EQ(readText(folder.path("b.zma")), "first b\n");
  ::close(held);
  writer.join();
  EXPECT_EQ(readText(folder.path("a.csv")), "second a\n");
  EXPECT_EQ(readText(folder.path("b.zma")), "second b\n");
}

std::atomic<int> interrupts{0};
extern "C" void countInterrupt(int) {
  interrupts.fetch_add(1);
}

// SIGINT while files are staged abandons the set; during the final step it waits for the
// renames. Either way the signal reaches the process's own handler once, afterwards.
TEST(OutputSetTest, AnInterruptAbandonsAStagedSetButNotItsFinalStep) {
  TempFolder folder;
  struct sigaction count {
  }, previous{};
  count.sa_handler = countInterrupt;
  ::sigemptyset(&count.sa_mask);
  ASSERT_EQ(::sigaction(SIGINT, &count, &previous), 0);
  interrupts.store(0);
  {
    OutputSet set;
    ASSERT_FALSE(set.add(folder.path("a.csv"), "a\n").has_value());
    ::raise(SIGINT);
    EXPECT_EQ(interrupts.load(), 0);  // held while the set is written
    const std::optional<OutputSetFailure> failed = set.add(folder.path("b.zma"), "b\n");
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->error, EINTR);
  }
  EXPECT_EQ(interrupts.load(), 1);
  EXPECT_TRUE(entries(folderOf(folder)).empty());
  {
    OutputSet set;
    ASSERT_FALSE(set.add(folder.path("a.csv"), "a\n").has_value());
    ASSERT_FALSE(set.add(folder.path("b.zma"), "b\n").has_value());
    ::raise(SIGINT);  // after the last file is staged: the step goes through
    EXPECT_FALSE(set.commit().has_value());
  }
  EXPECT_EQ(interrupts.load(), 2);
  EXPECT_EQ(entries(folderOf(folder)), (std::vector<std::string>{"a.csv", "b.zma"}));
  ::sigaction(SIGINT, &previous, nullptr);
}

// The program itself with its standard output on a pipe whose reader is gone, or on a full
// device: exit 3 (without a word for the pipe), and the files written before it.
TEST(OutputSetTest, TheBatchRunnersStandardOutputComesAfterItsFiles) {
  TempFolder folder;
  const std::string box = folder.write("box.bmp", zozava::testing::makeBoxBmp(10, 12, 6, 4));
  std::vector<std::string> args = {ZOZAVA_BATCH_EXECUTABLE, "sweep", "--enclosure", box};
  for (const std::string& a : zozava::testing::tinySweepAssignments()) {
    args.push_back("--set");
    args.push_back(a);
  }
  struct Case {
    const char* name;
    bool closedPipe;  // else /dev/full
    const char* message;
  };
  for (const Case& c : {Case{"a closed pipe", true, ""},
                        Case{"a full device", false,
                             "zozava-batch: -: cannot write the standard output (No space left "
                             "on device)\n"}}) {
    SCOPED_TRACE(c.name);
    const std::string csv = folder.path(std::string(c.closedPipe ? "pipe" : "full") + ".csv");
    const std::string errPath = csv + ".err";
    std::vector<std::string> run = args;
    run.insert(run.end(), {"--csv", csv});
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      const int out = c.closedPipe ? pipeEnds[1] : ::open("/dev/full", O_WRONLY);
      ::dup2(out, STDOUT_FILENO);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(err, STDERR_FILENO);
      ::close(pipeEnds[0]);
      std::vector<char*> argv;
      for (std::string& a : run) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(pipeEnds[0]);  // nobody reads: the first write gets EPIPE
    ::close(pipeEnds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(readText(errPath), c.message);
    EXPECT_EQ(zozava::testing::withoutComments(readText(csv)).rfind("frequency,L0", 0), 0u);
  }
}

}  // namespace
}  // namespace zozava
