// Golden results of the shipped batch runner on the bundled closed box and woofer: the
// digests of the accuracy mode's CSV, FRD and ZMA files (the built-in 40 frequencies and six
// per octave), and of the decoded pixels of the chart, the labelled chart and the field
// picture of the built-in sweep. They were taken once from a run of the program before its
// sweep machinery was restructured; a rework of the internals must leave every one of them
// as it is. A deliberate change of a result updates its digest here, in the same commit (the
// FRD and ZMA comment lines naming the solver, the voltage and the distance did).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "batch_test_support.h"
#include "content_hash.h"
#include "sanitized_build.h"

namespace zozava {
namespace {

using testing::contentHash;
using testing::hashText;
using testing::TempFolder;

std::string examplePath(const std::string& name) {
  return std::string(ZOZAVA_EXAMPLES_DIR) + "/" + name;
}

// Runs the shipped program with `args` after the bundled drawing and driver; true on exit 0.
bool runBatch(const std::vector<std::string>& args, const TempFolder& folder) {
  std::string command = std::string("'") + ZOZAVA_BATCH_EXECUTABLE + "' sweep --enclosure '" +
                        examplePath("closed_box.bmp") + "' --driver '" +
                        examplePath("woofer.driver") + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " > '" + folder.path("stdout.txt") + "' 2> '" + folder.path("stderr.txt") + "'";
  return std::system(command.c_str()) == 0;
}

struct Golden {
  std::string file;  // in the run's folder
  const char* digest;
};

// A text file's numbers and words without the lines that name its run: the CSV's leading
// "# " lines and the FRD and ZMA files' "* run: " line, whose id is checked apart. The
// digests were taken before the files carried them.
std::string withoutRunNames(const std::string& text, std::string& runId) {
  std::string kept;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string_view line(text.data() + start, end - start);
    for (const std::string_view lead : {std::string_view("# run: "), std::string_view("* run: ")}) {
      if (line.starts_with(lead)) runId = line.substr(lead.size(), line.size() - lead.size() - 1);
    }
    if (!line.starts_with("# ") && !line.starts_with("* run: ")) kept += line;
    start = end;
  }
  return kept;
}

void expectDigests(const TempFolder& folder, const std::vector<Golden>& golden) {
  std::string firstRunId;
  for (const Golden& g : golden) {
    SCOPED_TRACE(g.file);
    const std::string path = folder.path(g.file);
    ASSERT_TRUE(std::filesystem::exists(path));
    const bool picture = path.ends_with(".png");
    std::string runId;
    const std::uint64_t digest = picture
                                     ? contentHash(testing::readPng(path).rgb)
                                     : contentHash(withoutRunNames(testing::readText(path), runId));
    EXPECT_EQ(hashText(digest), g.digest);
    // Every file of the run names it alike (the table on stdout names none).
    if (runId.empty()) continue;
    if (firstRunId.empty()) firstRunId = runId;
    EXPECT_EQ(runId, firstRunId);
    EXPECT_EQ(runId.size(), 16u);
  }
}

std::vector<Golden> exportDigests(const std::vector<const char*>& digests) {
  // The CSV, the table on stdout, closed_box_mic0.frd .. closed_box_mic8.frd, the ZMA file.
  std::vector<std::string> files = {"table.csv", "stdout.txt"};
  for (int c = 0; c < 9; ++c) files.push_back("frd/closed_box_mic" + std::to_string(c) + ".frd");
  files.push_back("box.zma");
  std::vector<Golden> golden;
  for (std::size_t i = 0; i < files.size() && i < digests.size(); ++i) {
    golden.push_back({files[i], digests[i]});
  }
  return golden;
}

// The accuracy mode's time-domain run with `args`, writing the CSV, FRD and ZMA files.
void expectAccuracyExports(std::vector<std::string> args, const std::vector<const char*>& digests) {
  TempFolder folder;
  args.insert(args.begin(), {"--accurate", "--solver", "time"});
  args.insert(args.end(), {"--csv", folder.path("table.csv"), "--frd", folder.path("frd"), "--zma",
                           folder.path("box.zma")});
  ASSERT_TRUE(runBatch(args, folder)) << testing::readText(folder.path("stderr.txt"));
  expectDigests(folder, exportDigests(digests));
}

// Under the sanitizers a full accuracy sweep of the bundled box takes the better part of an
// hour on two cores: there the program runs the accuracy mode on one frequency with every
// export, which must succeed and write every file, and the digests are left to the normal
// build.
void runReducedAccuracyExports() {
  TempFolder folder;
  ASSERT_TRUE(runBatch({"--accurate", "--solver", "time", "--points-per-octave", "1", "--from",
                        "200", "--to", "200", "--csv", folder.path("table.csv"), "--frd",
                        folder.path("frd"), "--zma", folder.path("box.zma")},
                       folder))
      << testing::readText(folder.path("stderr.txt"));
  for (const Golden& g : exportDigests(std::vector<const char*>(12, ""))) {
    EXPECT_TRUE(std::filesystem::exists(folder.path(g.file))) << g.file;
  }
}

TEST(GoldenResultsTest, AccuracyModeOfTheBuiltInFrequencies) {
  if (testing::kSanitizedBuild) {
    GTEST_SKIP() << "reduced under the sanitizers: the 40 built-in frequencies of the accuracy "
                    "mode and their digests run in the normal build only (AccuracyModeSixPer"
                    "Octave runs the program's accuracy mode on one frequency here)";
  }
  const std::vector<const char*> digests = {
      "0xc2ddfc0f389b43b8", "0x19cd899d189c81a9", "0x563c90464c9bc612", "0x5cd13257d6755026",
      "0x8ac89d9546c774bb", "0x4f025883db9ab09d", "0x8789e75c06db7107", "0xd54d0b326a3bf0e2",
      "0x89d277809002b3cd", "0x8c9eb97ed7896533", "0x528ab32547abf169", "0x2779d5ca068bd57e",
  };
  expectAccuracyExports({}, digests);
}

TEST(GoldenResultsTest, AccuracyModeSixPerOctave) {
  if (testing::kSanitizedBuild) {
    runReducedAccuracyExports();
    if (HasFailure()) return;
    GTEST_SKIP() << "reduced under the sanitizers: 200 Hz alone, every export written; the "
                    "six per octave and their digests run in the normal build";
  }
  const std::vector<const char*> digests = {
      "0xc2ddfc0f389b43b8", "0x19cd899d189c81a9", "0x563c90464c9bc612", "0x5cd13257d6755026",
      "0x8ac89d9546c774bb", "0x4f025883db9ab09d", "0x8789e75c06db7107", "0xd54d0b326a3bf0e2",
      "0x89d277809002b3cd", "0x8c9eb97ed7896533", "0x528ab32547abf169", "0x2779d5ca068bd57e",
  };
  expectAccuracyExports({"--points-per-octave", "6"}, digests);
}

TEST(GoldenResultsTest, PicturesOfTheBuiltInSweep) {
  TempFolder folder;
  ASSERT_TRUE(
      runBatch({"--chart", folder.path("chart.png"), "--field", folder.path("field.png")}, folder))
      << testing::readText(folder.path("stderr.txt"));
  TempFolder labelled;
  ASSERT_TRUE(runBatch({"--chart", labelled.path("chart.png"), "--labels"}, labelled))
      << testing::readText(labelled.path("stderr.txt"));
  expectDigests(folder, {{"chart.png", "0xd57d778e6239b7ef"},
                         {"field.png", "0xae37ea8007798a5a"},
                         {"stdout.txt", "0x375609969d28f522"}});
  expectDigests(labelled, {{"chart.png", "0x1427afea7ebbc98a"}});
}

}  // namespace
}  // namespace zozava
