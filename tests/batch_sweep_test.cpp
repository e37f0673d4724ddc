// The batch runner's sweep: the same ResponseTable whatever the number of threads and the
// same as the desktop's serial run, the printed entries as stored, the pictures, the
// refusals with their exit statuses, and the progress line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include "batch_runner.h"
#include "batch_test_support.h"
#include "engine/simulation_run.h"
#include "io/response_tables.h"
#include "recording_host.h"
#include "test_drawings.h"

namespace zozava::batch {
namespace {

using zozava::testing::PngPicture;
using zozava::testing::readPng;
using zozava::testing::RecordingHost;
using zozava::testing::TempFolder;

// Builds the shared tiny sweep, appends the extra "name=value" settings after the shared ones and
// prepares it in-process. If preparation is refused, the expectation prints the runner's own error
// text, and std::get then throws std::bad_variant_access, so a test can't go on with a
// half-prepared sweep.
PreparedSweep prepareTiny(const TempFolder& folder, const std::vector<std::string>& extra) {
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  o.assignments.insert(o.assignments.end(), extra.begin(), extra.end());
  std::ostringstream err;
  auto prepared = prepareSweep(o, err);
  EXPECT_TRUE(std::holds_alternative<PreparedSweep>(prepared)) << err.str();
  return std::get<PreparedSweep>(std::move(prepared));
}

// Takes the prepared sweep by value, so a test can run the same preparation repeatedly without one
// run's changes reaching the next. The checks are EXPECT rather than ASSERT because gtest's ASSERT
// macros need a function returning void. Both state flags must be back at 0 once the sweep
// returns.
std::unique_ptr<SweepRun> runTiny(PreparedSweep prepared, int threads, bool field = false) {
  auto run = std::make_unique<SweepRun>();
  RecordingHost host;
  EXPECT_EQ(runPreparedSweep(prepared, threads, field, host, nullptr, *run), kExitOk);
  EXPECT_EQ(run->state.sweepMode, 0);
  EXPECT_EQ(run->state.running, 0);
  return run;
}

// Turns floats into their bit patterns, so that comparing them is stricter and steadier than ==:
// 0.0 and -0.0 differ, while a NaN equals another with the same bits. The column must hold at
// least count values.
std::vector<std::uint32_t> bits(const std::vector<float>& column, int count) {
  std::vector<std::uint32_t> b;
  for (int i = 0; i < count; ++i) b.push_back(std::bit_cast<std::uint32_t>(column[i]));
  return b;
}

// Compares just the first count entries of each column; what lies beyond them is not looked at.
// EXPECT lets a mismatch in one channel still show how the others fare.
void expectSameTable(const ResponseTable& a, const ResponseTable& b, int count) {
  EXPECT_EQ(bits(a.frequency, count), bits(b.frequency, count));
  for (int c = 0; c < kChannelCount; ++c) {
    EXPECT_EQ(bits(a.levelDb[c], count), bits(b.levelDb[c], count)) << "channel " << c;
  }
  EXPECT_EQ(bits(a.impedance, count), bits(b.impedance, count));
}

TEST(BatchSweepTest, ThreadCountsAndTheDesktopRunGiveTheSameTableBitForBit) {
  TempFolder folder;
  const PreparedSweep prepared = prepareTiny(folder, {});

  // The desktop worker's serial run on the same drawing and settings.
  PreparedSweep desktop = prepared;
  RunState state;
  SimulationGrids grids;
  ResponseTable table;
  RecordingHost host;
  SimulationContext ctx(desktop.settings, state, grids, desktop.image, table, host);
  ASSERT_TRUE(beginRun(state, grids, desktop.settings, true));
  runSimulation(ctx);
  ASSERT_EQ(ctx.frequencyIndex, 7);  // 10 Hz to 640 Hz in octaves

  const auto one = runTiny(prepared, 1);
  ASSERT_EQ(one->rows.size(), 7u);
  expectSameTable(one->table, table, 7);
  EXPECT_EQ(one->grids.chartImage.bytes, grids.chartImage.bytes);
  for (int threads : {2, 3, 7, 16}) {
    SCOPED_TRACE(threads);
    const auto many = runTiny(prepared, threads);
    ASSERT_EQ(many->rows.size(), 7u);
    expectSameTable(many->table, table, 7);
    EXPECT_EQ(many->grids.chartImage.bytes, grids.chartImage.bytes);
    EXPECT_EQ(builtInCsv(many->rows), builtInCsv(one->rows));
  }
  // The sweep reached the microphones: a plausible, finite table.
  for (const SweepRow& e : one->rows) {
    EXPECT_TRUE(std::isfinite(e.levelDb[0])) << e.frequency;
    EXPECT_GT(e.impedance, 9.0) << e.frequency;  // never below Re = 10 by much
  }
}

TEST(BatchSweepTest, MemoryBudgetCapsTheJobsButNotTheResult) {
  TempFolder folder;
  const PreparedSweep prepared = prepareTiny(folder, {});
  const auto unbounded = runTiny(prepared, 4);
  // One byte of budget leaves room for a single job; the other threads only help it.
  PreparedSweep tight = prepared;
  SweepRun run;
  RecordingHost host;
  ASSERT_EQ(runPreparedSweep(tight, 4, false, host, nullptr, run, 1), kExitOk);
  ASSERT_EQ(run.rows.size(), 7u);
  expectSameTable(run.table, unbounded->table, 7);

  std::ostringstream out, err;
  const ParsedArguments parsed =
      parseBatchArguments({"sweep", "--enclosure", "b.bmp", "--memory-budget", "64"}, out, err);
  ASSERT_TRUE(parsed.options.has_value()) << err.str();
  EXPECT_EQ(parsed.options->memoryBudgetMb, 64u);
  const ParsedArguments zero =
      parseBatchArguments({"sweep", "--enclosure", "b.bmp", "--memory-budget", "0"}, out, err);
  EXPECT_EQ(zero.exitStatus, kExitBadArguments);
}

TEST(BatchSweepTest, PrintedEntriesAreAsStoredBeforeTheChartLimit) {
  // A chart top of 1 Ohm lowers every impedance in the table (all but the run's first
  // entry, which the chart never limits); the printed entries keep the stored values.
  TempFolder folder;
  const auto run = runTiny(prepareTiny(folder, {"chartTopOhm=1"}), 3);
  ASSERT_EQ(run->rows.size(), 7u);
  EXPECT_EQ(run->table.impedance[0], static_cast<float>(run->rows[0].impedance));
  for (int i = 1; i < 7; ++i) {
    EXPECT_EQ(run->table.impedance[i], 1.0f);
    EXPECT_GT(run->rows[i].impedance, 1.0);
    EXPECT_EQ(run->table.frequency[i], static_cast<float>(run->rows[i].frequency));
    for (int c = 0; c < kChannelCount; ++c) {
      EXPECT_EQ(run->table.levelDb[c][i], static_cast<float>(run->rows[i].levelDb[c]));
    }
  }
}

TEST(BatchSweepTest, WritesTheChartAndTheLastFieldPicture) {
  TempFolder folder;
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  o.chartPath = folder.path("chart.png");
  o.fieldPath = folder.path("field.png");
  o.csvPath = folder.path("table.csv");
  o.threads = 4;
  std::ostringstream out, err;
  ASSERT_EQ(runBatch(o, out, err), kExitOk) << err.str();

  // The chart file is the ChartImage pixel for pixel, rows flipped to top-down.
  const auto reference = runTiny(prepareTiny(folder, {}), 1, true);
  const PngPicture chart = readPng(o.chartPath);
  ASSERT_EQ(chart.width, 400);
  ASSERT_EQ(chart.height, 400);
  const Image24& chartImage = reference->grids.chartImage;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) {
      const std::uint8_t* png = &chart.rgb[(static_cast<std::size_t>(399 - y) * 400 + x) * 3];
      const std::uint8_t* bmp = chartImage.pixel(x, y);
      ASSERT_TRUE(png[0] == bmp[2] && png[1] == bmp[1] && png[2] == bmp[0]) << x << "," << y;
    }
  }
  // The field picture: radialCells x axialCells, the same as the one-thread run's, with
  // channel 0's marker beside the axis at z0 = 0 + 12 + 100.
  const PngPicture field = readPng(o.fieldPath);
  ASSERT_EQ(field.width, 112);
  ASSERT_EQ(field.height, 156);
  const Image24& fieldImage = reference->grids.fieldImage;
  int differences = 0;
  for (int y = 0; y < 156; ++y) {
    for (int x = 0; x < 112; ++x) {
      const std::uint8_t* png = &field.rgb[(static_cast<std::size_t>(155 - y) * 112 + x) * 3];
      const std::uint8_t* bmp = fieldImage.pixel(x, y);
      differences += png[0] != bmp[2] || png[1] != bmp[1] || png[2] != bmp[0];
    }
  }
  EXPECT_EQ(differences, 0);
  const std::uint8_t* marker = &field.rgb[(static_cast<std::size_t>(155 - 112) * 112 + 2) * 3];
  EXPECT_EQ((Rgb{marker[0], marker[1], marker[2]}), kChannelColours[0]);
  const std::uint8_t* wall = &field.rgb[(static_cast<std::size_t>(155 - 0) * 112 + 50) * 3];
  EXPECT_EQ((Rgb{wall[0], wall[1], wall[2]}), kWallBlue);  // the floor

  // The labelled chart is larger and holds the chart.
  o.labels = true;
  std::ostringstream out2, err2;
  ASSERT_EQ(runBatch(o, out2, err2), kExitOk) << err2.str();
  const PngPicture labelled = readPng(o.chartPath);
  EXPECT_GT(labelled.width, 400);
  EXPECT_GT(labelled.height, 400);
  // stdout: two header lines and one row per frequency; the CSV a header and seven rows.
  const std::string table = out.str();
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 2 + 7);
  const std::string csv = zozava::testing::withoutComments(zozava::testing::readText(o.csvPath));
  EXPECT_EQ(csv.rfind("frequency,L0,L1,L2,L3,L4,L5,L6,L7,L8,impedance\n10,", 0), 0u);
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 7);
}

TEST(BatchSweepTest, DrawingsTheImportRefuses) {
  TempFolder folder;
  std::vector<unsigned char> bits32 = zozava::testing::makeBoxBmp(10, 12, 6, 4);
  bits32[28] = 32;
  std::vector<unsigned char> compressed = zozava::testing::makeBoxBmp(10, 12, 6, 4);
  compressed[30] = 1;
  struct Case {
    std::string name;
    std::vector<unsigned char> file;
    std::string problem;  // after "zozava-batch: FILE: "
  };
  const std::string hint = std::string(kRgb24Hint) + "\n";
  const std::vector<Case> cases = {
      {"32-bit", bits32, "Image is not RGB24\n" + hint},
      {"compressed", compressed, "Image is not RGB24\n" + hint},
      {"not a BMP", {'G', 'I', 'F', '8', '9', 'a'}, "This is not valid BMP-file!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    o.enclosure = folder.write("drawing.bmp", c.file);
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(o, out, err), kExitRefused);
    EXPECT_EQ(err.str(), "zozava-batch: " + o.enclosure + ": " + c.problem);
    EXPECT_EQ(out.str(), "");
  }
  EXPECT_NE(std::string(kRgb24Hint).find("convert in.png -type TrueColor BMP3:out.bmp"),
            std::string::npos);
}

TEST(BatchSweepTest, ADiscWiderThanTheDrawnDriverRunsWithANotice) {
  TempFolder folder;
  struct Case {
    const char* disc;
    bool notice;
  };
  // The tiny box's red line covers columns 0 to 3.
  for (const Case c : {Case{"driverRadiusCells=3", false}, Case{"driverRadiusCells=6", true}}) {
    SCOPED_TRACE(c.disc);
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    o.assignments.push_back(c.disc);
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(o, out, err), kExitOk);
    // The notice gives both the width and the columns, counted from 0: a 4-cell driver covers
    // columns 0 to 3. It is a notice and not a refusal, so the exit status stays kExitOk.
    const bool noticed =
        err.str().find(
            "zozava-batch: notice: the drawn driver is 4 cells wide (columns 0 to 3), "
            "narrower than the disc of driverRadiusCells = 6 cells that the run "
            "drives\n") != std::string::npos;
    EXPECT_EQ(noticed, c.notice) << err.str();
  }
}

TEST(BatchSweepTest, AFrequencyWhoseNumbersBreakDownEndsTheRunWithItsLikelySetting) {
  // Values that pass every check before the run but break its numbers: the run stops at the
  // first such frequency, writes nothing and names the setting to look at.
  TempFolder folder;
  struct Case {
    const char* name;
    std::vector<std::string> assignments;
    bool accurate;
    std::vector<std::string> errParts;
  };
  const std::vector<Case> cases = {
      {"cone too light",
       {"mms=1e-30"},
       false,
       {"zozava-batch: At 10 Hz the level L0 is nan", "mms or cms"}},
      {"area too large", {"sd=2"}, false, {"At 10 Hz", "sd, mms or airDensity"}},
      // The accuracy mode's diaphragm also carries the air in front of its faces, so a cone of
      // no mass does not break its stepping; a spring far too stiff does.
      {"steady state, spring too stiff", {"cms=1e-30"}, true, {"At ", "Hz the ", "mms or cms"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    o.assignments.insert(o.assignments.end(), c.assignments.begin(), c.assignments.end());
    o.accurate = c.accurate;
    // What such a cone breaks is the time-domain run's stepping (the explicit update of the
    // diaphragm); the frequency-domain solve of its steady state stays finite.
    if (c.accurate) o.request.solver = "time";
    o.csvPath = folder.path(std::string(c.name) + ".csv");
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(o, out, err), kExitRefused);
    for (const std::string& part : c.errParts) {
      EXPECT_NE(err.str().find(part), std::string::npos) << part << "\n" << err.str();
    }
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(std::filesystem::exists(o.csvPath));
  }
}

TEST(BatchSweepTest, ImportMessagesOnlyWithVerboseAndAMissingDriverRefusesTheRun) {
  TempFolder folder;
  // A closed box with its red line, and the same baffle without one.
  const std::string drawing = folder.write("box.bmp", zozava::testing::makeBoxBmp(10, 12, 6, 4));
  struct Case {
    Verbosity verbosity;
    std::string err;  // the whole of stderr
  };
  for (const Case& c : std::vector<Case>{
           {Verbosity::kNormal, ""},
           {Verbosity::kVerbose, "zozava-batch: " + drawing + ": Image width: 10\nzozava-batch: " +
                                     drawing + ": Image height: 12\nzozava-batch: " + drawing +
                                     ": BMP image imported successfully\n"},
           {Verbosity::kQuiet, ""},
       }) {
    SCOPED_TRACE(static_cast<int>(c.verbosity));
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    o.enclosure = drawing;
    o.threads = 2;
    o.verbosity = c.verbosity;
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(o, out, err), kExitOk);
    EXPECT_EQ(err.str(), c.err);
    const std::string table = out.str();
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 2 + 7);
  }
  // Without a diaphragm every level would be silence: the built-in sweep refuses the drawing
  // (the classic window keeps running it), said once, nothing written. A red line that does
  // not start at the axis is no missing driver: said where it starts and the rule, in the
  // accuracy mode's words, which refuses it alike.
  const std::string offAxis =
      "zozava-batch: The red line in image row 5 from the top starts at column 3, off the axis: "
      "the diaphragm is one red line, one pixel row thick, from the axis (column 0 or 1) without "
      "a gap.\n";
  struct Refused {
    const char* name;
    std::vector<unsigned char> drawing;
    std::string err;
    bool accurateAlike;
  };
  const Refused refused[] = {
      {"nodriver", zozava::testing::makeBoxBmp(10, 12, 6, 0),
       "zozava-batch: Driver (in red color) is not found in the BMP image: ERROR\n", false},
      {"offaxis",
       zozava::testing::makeBmp(
           10, 12,
           [](int i, int j) {
             return j == 6 && i >= 3 && i <= 5 ? Rgb{255, 0, 0} : Rgb{255, 255, 255};
           }),
       offAxis, true},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    for (const bool accurate : {false, r.accurateAlike}) {
      BatchOptions o = zozava::testing::tinySweepOptions(folder);
      o.enclosure = folder.write(std::string(r.name) + ".bmp", r.drawing);
      o.csvPath = folder.path(std::string(r.name) + ".csv");
      o.accurate = accurate;
      std::ostringstream out, err;
      EXPECT_EQ(runBatch(o, out, err), kExitRefused);
      EXPECT_EQ(err.str(), r.err);
      EXPECT_EQ(out.str(), "");
      EXPECT_FALSE(std::filesystem::exists(o.csvPath));
    }
  }
}

// The built-in sweep reads a drawing as it always has, the top red line the diaphragm and other
// red pixels wall: a second line runs with a notice naming the rows; a line two rows thick
// (a drawing scaled up) turns its own lower row into wall, and that face, like one covered by
// the drawing's wall, is refused.
TEST(BatchSweepTest, ADiaphragmTheBuiltInSweepCannotMeanIsRefusedAnOddOneSaid) {
  TempFolder folder;
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  o.enclosure =
      folder.write("two.bmp", zozava::testing::makeBmp(10, 12, [](int i, int j) {
                     return i <= 3 && (j == 6 || j == 2) ? Rgb{255, 0, 0} : Rgb{255, 255, 255};
                   }));
  std::ostringstream out, err;
  EXPECT_EQ(runBatch(o, out, err), kExitOk) << err.str();
  EXPECT_NE(err.str().find("notice: The drawing has red in 2 rows apart (image rows 5, 9 from "
                           "the top)"),
            std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("goes on with the top red line"), std::string::npos) << err.str();

  struct Case {
    const char* name;
    bool thick;
    const char* face;
  };
  for (const Case& c : {Case{"thick", true, "face below has no air"},
                        Case{"covered", false, "face above has no air"}}) {
    SCOPED_TRACE(c.name);
    o.enclosure = folder.write(
        std::string(c.name) + ".bmp", zozava::testing::makeBmp(10, 12, [&](int i, int j) {
          if (i <= 3 && (j == 6 || (c.thick && j == 5))) {
            return Rgb{255, 0, 0};
          }
          return !c.thick && i <= 5 && j == 7 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
        }));
    std::ostringstream out2, err2;
    EXPECT_EQ(runBatch(o, out2, err2), kExitRefused);
    EXPECT_NE(err2.str().find(c.face), std::string::npos) << err2.str();
  }
}

TEST(BatchSweepTest, ProgressLineOnlyWhenAsked) {
  TempFolder folder;
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  // The sweep ends below the next step of 200 x 20 = 4000 Hz, so two frequencies remain and the
  // counter texts below are known exactly.
  o.assignments.push_back("sweepStepRatio=20");  // 10 and 200 Hz
  for (bool progress : {false, true}) {
    o.progress = progress;
    std::ostringstream out, err;
    ASSERT_EQ(runBatch(o, out, err), kExitOk);
    const std::string e = err.str();
    EXPECT_EQ(e.find("frequencies done") != std::string::npos, progress) << e;
    if (progress) {
      // The leading carriage return makes each update overwrite the previous one on the same
      // terminal line. The closing newline checked below keeps later output from landing on top of
      // it.
      EXPECT_NE(e.find("\rzozava-batch: 1/2 frequencies done, "), std::string::npos);
      EXPECT_NE(e.find("\rzozava-batch: 2/2 frequencies done, "), std::string::npos);
      EXPECT_NE(e.find(" s elapsed, about "), std::string::npos);
      EXPECT_EQ(e.back(), '\n');
    }
  }
}

TEST(BatchSweepTest, ThreadCount) {
  struct Case {
    int requested, frequencies;
    std::size_t perJob, budget;
    int expected;
  };
  // The job count is the smallest of three limits, but at least 1. In order: the request of 4 wins
  // over a budget for 10; 40 frequencies cap 64 threads; 250 / 100 leaves room for 2; 10 / 1000
  // gives 0 and is raised to 1; a job size of 0 must not lead to a division by zero.
  const std::vector<Case> cases = {
      {4, 40, 100, 1000, 4}, {64, 40, 100, 100000, 40}, {8, 40, 100, 250, 2},
      {8, 40, 1000, 10, 1},  {1, 40, 0, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sweepJobCount(c.requested, c.frequencies, c.perJob, c.budget), c.expected);
  }
  // A request of 0 leaves the choice to the function, and its result may depend on the machine, so
  // only the lower bound is checked.
  const int all = sweepJobCount(0, 1000, 1, 1 << 30);
  EXPECT_GE(all, 1);
}

// The executable itself: exit statuses, stdout, and the same CSV on one and on three threads.

int runProcess(const std::string& arguments, std::string& out) {
  return zozava::testing::runCommand(std::string(ZOZAVA_BATCH_EXECUTABLE) + " " + arguments, out);
}

TEST(BatchProcessTest, ExitStatusesAndTheSameCsvOnOneAndThreeThreads) {
  TempFolder folder;
  const std::string box = folder.write("box.bmp", zozava::testing::makeBoxBmp(10, 12, 6, 4));
  std::string sets;
  for (const std::string& a : zozava::testing::tinySweepAssignments()) sets += " --set " + a;
  const std::string errFile = folder.path("err.txt");
  std::string out;
  for (int threads : {1, 3}) {
    std::string name = "t";
    name += std::to_string(threads);
    const std::string csv = folder.path(name + ".csv");
    EXPECT_EQ(runProcess("sweep --enclosure " + box + sets + " --threads " +
                             std::to_string(threads) + " --csv " + csv + " 2>" + errFile,
                         out),
              0);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2 + 7);
    // stderr is a file, not a terminal: no progress line.
    EXPECT_EQ(zozava::testing::readText(errFile).find("frequencies done"), std::string::npos);
  }
  EXPECT_EQ(zozava::testing::readText(folder.path("t1.csv")),
            zozava::testing::readText(folder.path("t3.csv")));
  EXPECT_EQ(runProcess("sweep --enclosure " + box + " --set cellSize=0 2>" + errFile, out), 2);
  EXPECT_EQ(runProcess("sweep --enclosure " + box + " --bogus 2>" + errFile, out), 2);
  EXPECT_EQ(runProcess("sweep 2>" + errFile, out), 2);
  EXPECT_EQ(runProcess("--help 2>" + errFile, out), 0);
  // The program's own stdout takes the CSV; a full device is found when written, exit 3.
  EXPECT_EQ(runProcess("sweep --enclosure " + box + sets + " --csv - 2>" + errFile, out), 0);
  EXPECT_EQ(out, zozava::testing::readText(folder.path("t1.csv")));
  EXPECT_EQ(runProcess("sweep --enclosure " + box + sets + " --csv /dev/full 2>" + errFile, out),
            3);
  EXPECT_NE(zozava::testing::readText(errFile).find("--csv /dev/full: cannot write the file"),
            std::string::npos);
  EXPECT_EQ(runProcess("sweep --enclosure " + box + " --csv " + box + " 2>" + errFile, out), 2);
  std::vector<unsigned char> bits32 = zozava::testing::makeBoxBmp(10, 12, 6, 4);
  bits32[28] = 32;
  const std::string bad = folder.write("bad.bmp", bits32);
  EXPECT_EQ(runProcess("sweep --enclosure " + bad + " 2>" + errFile, out), 1);
  EXPECT_EQ(zozava::testing::readText(errFile),
            "zozava-batch: " + bad + ": Image is not RGB24\n" + std::string(kRgb24Hint) + "\n");
}

}  // namespace
}  // namespace zozava::batch
