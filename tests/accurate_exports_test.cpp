// The accuracy mode's exports: the response files' lines rising and finite, unsettled
// frequencies kept and marked in every file, every channel named; and the default mode's
// sweep unchanged against a stored table.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "accuracy/accurate_run.h"
#include "box_run.h"
#include "engine/simulation_run.h"
#include "io/response_files.h"
#include "io/response_tables.h"
#include "recording_host.h"
#include "sanitized_build.h"
#include "scratch_path.h"
#include "small_closed_box.h"
#include "support/number_text.h"
#include "test_drawings.h"

#ifndef ZOZAVA_TEST_DATA_DIR
#error "ZOZAVA_TEST_DATA_DIR must name tests/data"
#endif

namespace zozava {
namespace {

// The channel files and the impedance file in one list, the impedance named `zmaName` last.
std::vector<ExportFile> inOneList(const ResponseFileSet& set, const std::string& zmaName) {
  std::vector<ExportFile> files = set.channels;
  files.push_back({zmaName, set.impedance.text});
  return files;
}

using testing::SmallClosedBox;

// An accurate run's facts as these tests need them: its levels as solved at 2.83 V.
AccurateRunFacts factsOf(const ExportHeader& header) {
  return {header, AccurateSolverKind::kTime, MicrophoneScaling::kAsSolved, 2.83, 2.83, 0.01};
}

// ---- Exports ----

std::vector<std::string> dataLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '*') lines.push_back(line);
  }
  return lines;
}

TEST(ExportTest, ResponseFileLinesRiseStrictlyAndLeaveOutWhatIsNotFinite) {
  // A comma-decimal locale must not change a single character.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  const std::string text = formatResponseFile({"ZOZAVA test", "mode: test"},
                                              {{20.0, 81.25, -12.5},
                                               {10.0, 80.0, 5.0},
                                               {20.0, 99.0, 0.0},
                                               {40.0, -INFINITY, 0.0},
                                               {160.0, 70.5, std::nan("")}},
                                              "dB");
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(text.rfind("* ZOZAVA test\n* mode: test\n", 0), 0u);
  EXPECT_NE(text.find("* 40.0000 Hz left out: the value is not finite"), std::string::npos);
  EXPECT_NE(text.find("* 160.0000 Hz left out"), std::string::npos);
  const std::vector<std::string> lines = dataLines(text);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "10.0000 80.0000 5.000");
  EXPECT_EQ(lines[1], "20.0000 81.2500 -12.500");
}

// A frequency that gave up waiting for its steady state keeps its values everywhere and is
// marked: 0 in the CSV's last column, one comment line in every FRD and in the ZMA. An
// extrapolated steady state counts as settled.
TEST(ExportTest, UnsettledFrequenciesAreKeptAndMarkedInEveryFile) {
  SweepResult r;
  r.microphones.resize(kMicrophoneCount);
  const struct {
    double frequency;
    bool settled, extrapolated;
  } rows[] = {{50.0, true, false}, {905.0, false, false}, {1000.0, true, true}};
  for (const auto& c : rows) {
    SweepRow& row = r.rows.emplace_back();
    row.frequency = c.frequency;
    row.levelDb.assign(kChannelCount, 90.0);
    row.phaseDeg.assign(kChannelCount, 0.0);
    row.hasPhases = true;
    row.impedance = 7.0;
    row.settled = c.settled;
    row.extrapolated = c.extrapolated;
  }
  const std::string csv = accurateCsv(r);
  std::istringstream in(csv);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(lines[0].rfind(',')), ",settled");
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i + 1].substr(lines[i + 1].rfind(',')), rows[i].settled ? ",1" : ",0") << i;
  }
  const ExportHeader header{"box.bmp", driverDescription(startupSettings())};
  const std::vector<ExportFile> files =
      inOneList(accurateResponseFiles(r, factsOf(header)), "box.zma");
  ASSERT_EQ(files.size(), 10u);
  for (const ExportFile& f : files) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(dataLines(f.text).size(), 3u);
    const std::string mark = "* 905.0000 Hz not settled";
    const std::size_t at = f.text.find(mark);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(f.text.find(mark, at + 1), std::string::npos);
    EXPECT_EQ(f.text.find(" Hz not settled"), at + mark.find(" Hz"));  // only 905 Hz marked
  }
}

TEST(ExportTest, AccurateExportsNameEveryChannel) {
  const ExportHeader header{"box.bmp", driverDescription(startupSettings())};
  SmallClosedBox c;
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kTime;
  o.frequencies = {50.0, 70.0};
  o.extraMicrophones = {{0, 120}, {30, 30}};
  const SweepResult r = runAccurateSweep(c.settings, c.image, o);
  ASSERT_FALSE(r.refusal);
  const std::vector<ExportFile> accurate =
      inOneList(accurateResponseFiles(r, factsOf(header)), "z.zma");
  ASSERT_EQ(accurate.size(), 12u);
  EXPECT_EQ(accurate[0].name, "mic0.frd");
  EXPECT_EQ(accurate[8].name, "mic8.frd");
  EXPECT_EQ(accurate[10].name, "mic10.frd");
  EXPECT_NE(accurate[0].text.find("* drawing: box.bmp"), std::string::npos);
  EXPECT_NE(accurate[0].text.find("* driver: Mms 0.05 kg"), std::string::npos);
  EXPECT_NE(accurate[10].text.find("radial 30, axial 30 cells"), std::string::npos);
  EXPECT_NE(accurate[0].text.find("dB SPL re 20 uPa"), std::string::npos);
  const std::vector<std::string> z = dataLines(accurate[11].text);
  ASSERT_EQ(z.size(), 2u);
  EXPECT_EQ(z[0].rfind("50.0000 ", 0), 0u);

  const std::string csv = accurateCsv(r);
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "frequency,L0,L1,L2,L3,L4,L5,L6,L7,L8,impedance,impedancePhaseDeg,excursionMm,L9,L10,"
            "settled");
  EXPECT_EQ(dataLines(csv).size(), 3u);
}

// ---- The default mode, unchanged ----

std::string defaultSweepCsv() {
  // The small sweep of the run tests: a closed box 10 x 12 on the floor, R = 3, window 2.5 m.
  testing::BoxRun run;  // the fixture's defaults are that small sweep
  run.start(1);
  const ResponseTable& table = run.table;
  SimulationContext& ctx = run.ctx;
  runSimulation(ctx);
  std::string out = "frequency,L0,L1,L2,L3,L4,L5,L6,L7,L8,impedance\n";
  for (int e = 0; e < ctx.frequencyIndex; ++e) {
    out.append(formatExact(table.frequency[e]));
    for (int c = 0; c < kChannelCount; ++c)
      out.append(",").append(formatExact(table.levelDb[c][e]));
    out.append(",").append(formatExact(table.impedance[e])).append("\n");
  }
  return out;
}

TEST(DefaultModeTest, SweepEqualsTheStoredTableBitForBit) {
  const std::filesystem::path stored =
      std::filesystem::path(ZOZAVA_TEST_DATA_DIR) / "default_sweep.csv";
  std::ifstream in(stored);
  ASSERT_TRUE(in) << stored;
  std::stringstream expected;
  expected << in.rdbuf();
  const std::string actual = defaultSweepCsv();
  // Every float is written as the shortest text that reads back as the same value, so equal
  // text is equal bits.
  // A differing table is kept in the test's temporary folder, never in the source tree.
  const std::filesystem::path kept =
      std::filesystem::path(::testing::TempDir()) / "default_sweep.actual.csv";
  if (actual != expected.str()) std::ofstream(kept) << actual;
  EXPECT_EQ(actual, expected.str()) << "the actual table is in " << kept.string();
}

// A file name may hold any byte but the slash: a line break or another control character in
// the drawing's or the driver's name is escaped, so it can never start a data line of its own.
TEST(ExportTest, ControlCharactersInNamesCannotBreakAFile) {
  SweepResult r;
  r.microphones.resize(kMicrophoneCount);
  for (const double frequency : {10.0, 20.0}) {
    SweepRow& row = r.rows.emplace_back();
    row.frequency = frequency;
    row.levelDb.assign(kChannelCount, 90.0);
    row.phaseDeg.assign(kChannelCount, 0.0);
    row.impedance = 7.0;
  }
  const ExportHeader header{"box\n10 99 0\r\x01.bmp", "my\tdriver\n20 1 2"};
  const ResponseFileSet files = accurateResponseFiles(r, factsOf(header));
  for (const ExportFile& f : inOneList(files, "z.zma")) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(dataLines(f.text).size(), 2u);
    EXPECT_NE(f.text.find("* drawing: box\\n10 99 0\\r\\x01.bmp\n"), std::string::npos);
    EXPECT_NE(f.text.find("* driver: my\\tdriver\\n20 1 2\n"), std::string::npos);
  }
  EXPECT_EQ(commentText("plain name.bmp"), "plain name.bmp");
  EXPECT_EQ(commentText(std::string("a\x7f", 2)), "a\\x7f");
}

}  // namespace
}  // namespace zozava
