// Golden results of the shipped batch runner on the bundled closed box and woofer: the
// digests of the accuracy mode's CSV, FRD and ZMA files (the built-in 40 frequencies and six
// per octave, the woofer's Mms a datasheet's; and with it taken as the bare mass, the results
// from before the meanings of the mass), and of the decoded pixels of the chart, the labelled
// chart and the field picture of the built-in sweep. They were taken once from a run of the
// program before its sweep machinery was restructured; a rework of the internals must leave
// every one of them as it is. A deliberate change of a result updates its digest here, in the
// same commit (the FRD and ZMA comment lines naming the solver, the voltage and the
// distance did).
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
// "# " lines and the FRD and ZMA files' "* run: " line, whose id is checked apart, and their
// "* moving mass: " line, which `movingMass` gets. The digests were taken before the files
// carried them.
std::string withoutRunNames(const std::string& text, std::string& runId, std::string& movingMass) {
  std::string kept;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string_view line(text.data() + start, end - start);
    for (const std::string_view lead : {std::string_view("# run: "), std::string_view("* run: ")}) {
      if (line.starts_with(lead)) runId = line.substr(lead.size(), line.size() - lead.size() - 1);
    }
    constexpr std::string_view kMassLead = "* moving mass: ";
    if (line.starts_with(kMassLead)) movingMass = line.substr(kMassLead.size());
    if (!line.starts_with("# ") && !line.starts_with("* run: ") && !line.starts_with(kMassLead)) {
      kept += line;
    }
    start = end;
  }
  return kept;
}

// The digests of a run's files; each FRD and ZMA file's moving-mass line begins with `mass`.
void expectDigests(const TempFolder& folder, const std::vector<Golden>& golden,
                   std::string_view mass = {}) {
  std::string firstRunId;
  for (const Golden& g : golden) {
    SCOPED_TRACE(g.file);
    const std::string path = folder.path(g.file);
    ASSERT_TRUE(std::filesystem::exists(path));
    const bool picture = path.ends_with(".png");
    std::string runId, movingMass;
    const std::uint64_t digest =
        picture ? contentHash(testing::readPng(path).rgb)
                : contentHash(withoutRunNames(testing::readText(path), runId, movingMass));
    EXPECT_EQ(hashText(digest), g.digest);
    if (g.file.ends_with(".frd") || g.file.ends_with(".zma")) {
      EXPECT_TRUE(movingMass.starts_with(mass)) << movingMass;
    }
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

// The accuracy mode's time-domain run with `args`, writing the CSV, FRD and ZMA files, whose
// moving-mass lines begin with `mass`.
void expectAccuracyExports(std::vector<std::string> args, const std::vector<const char*>& digests,
                           std::string_view mass) {
  TempFolder folder;
  args.insert(args.begin(), {"--accurate", "--solver", "time"});
  args.insert(args.end(), {"--csv", folder.path("table.csv"), "--frd", folder.path("frd"), "--zma",
                           folder.path("box.zma")});
  ASSERT_TRUE(runBatch(args, folder)) << testing::readText(folder.path("stderr.txt"));
  expectDigests(folder, exportDigests(digests), mass);
}

// The default meaning of the woofer's Mms is a datasheet's: the run takes the drawn disc's
// free-air load off it. Taken as the diaphragm's alone (bare), every result is as the
// accuracy mode gave it before the meanings existed, bit for bit.
constexpr std::string_view kDatasheetMass = "datasheet (";
constexpr std::string_view kBareMass = "bare (";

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
      "0xa3b16fbe9dba710e", "0xc99a57726203eba8", "0x3bd85ad99f4c7081", "0xa551dd8093cd29d0",
      "0xd2956c1b1c8d8ea0", "0x7170395d30bcc342", "0xde08d6264ea64041", "0xc29113b808c15d85",
      "0xd4040825416102dc", "0x0084322f1f304256", "0x4ff69ed773984e8e", "0x17fa3e5e6365cf88",
  };
  expectAccuracyExports({}, digests, kDatasheetMass);
}

TEST(GoldenResultsTest, AccuracyModeWithTheBareMassIsAsBefore) {
  if (testing::kSanitizedBuild) {
    GTEST_SKIP() << "reduced under the sanitizers: the bare mass's 40 built-in frequencies and "
                    "their digests run in the normal build only";
  }
  const std::vector<const char*> digests = {
      "0xc2ddfc0f389b43b8", "0x19cd899d189c81a9", "0x563c90464c9bc612", "0x5cd13257d6755026",
      "0x8ac89d9546c774bb", "0x4f025883db9ab09d", "0x8789e75c06db7107", "0xd54d0b326a3bf0e2",
      "0x89d277809002b3cd", "0x8c9eb97ed7896533", "0x528ab32547abf169", "0x2779d5ca068bd57e",
  };
  expectAccuracyExports({"--moving-mass", "bare"}, digests, kBareMass);
}

TEST(GoldenResultsTest, AccuracyModeSixPerOctave) {
  if (testing::kSanitizedBuild) {
    runReducedAccuracyExports();
    if (HasFailure()) return;
    GTEST_SKIP() << "reduced under the sanitizers: 200 Hz alone, every export written; the "
                    "six per octave and their digests run in the normal build";
  }
  const std::vector<const char*> digests = {
      "0xea9d3305993e8233", "0xc99a57726203eba8", "0x3bd85ad99f4c7081", "0xa551dd8093cd29d0",
      "0xd2956c1b1c8d8ea0", "0x7170395d30bcc342", "0xde08d6264ea64041", "0xc29113b808c15d85",
      "0xd4040825416102dc", "0x0084322f1f304256", "0x4ff69ed773984e8e", "0x03bfb38785fcbdf9",
  };
  expectAccuracyExports({"--points-per-octave", "6"}, digests, kDatasheetMass);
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
