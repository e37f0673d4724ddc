// The batch runner's accuracy mode, exports and validation command: options, the files they
// write, and the arguments refused before anything is read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <variant>

#include "accuracy/frequency_domain_solver.h"
#include "batch_request.h"
#include "batch_runner.h"
#include "batch_test_support.h"
#include "support/number_text.h"
#include "test_drawings.h"
#include "validation/validation.h"

namespace zozava::batch {
namespace {

using zozava::testing::readBytes;
using zozava::testing::readText;
using zozava::testing::TempFolder;

std::vector<std::string> lines(const std::string& text, bool comments) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && (line[0] == '*' || line[0] == '#') == comments) out.push_back(line);
  }
  return out;
}

TEST(BatchAccuracyOptionsTest, OptionsReachTheRunAndNeedTheirMode) {
  std::ostringstream out, err;
  const ParsedArguments parsed =
      parseBatchArguments({"sweep", "--enclosure", "b.bmp", "--accurate", "--points-per-octave",
                           "12", "--from", "20", "--to", "400", "--mic", "0,300", "--mic", "140,30",
                           "--normalize", "--frd", "out", "--zma", "b.zma"},
                          out, err);
  ASSERT_TRUE(parsed.options.has_value()) << err.str();
  const BatchOptions& o = *parsed.options;
  EXPECT_TRUE(o.accurate);
  EXPECT_EQ(o.request.pointsPerOctave, "12");
  EXPECT_EQ(o.request.fromHz, "20");
  EXPECT_EQ(o.request.toHz, "400");
  EXPECT_EQ(o.request.microphones, (std::vector<std::string>{"0,300", "140,30"}));
  EXPECT_TRUE(o.request.normalize);
  EXPECT_EQ(o.frdFolder, "out");
  EXPECT_EQ(o.zmaPath, "b.zma");
  EXPECT_EQ(o.request.solver, "frequency");  // the default of the accuracy mode

  // --normalize forms the far field too; its options then need nothing more.
  const ParsedArguments far = parseBatchArguments(
      {"sweep", "--enclosure", "b.bmp", "--accurate", "--normalize", "--distance", "3", "--angles",
       "0:60:10", "--polar-csv", "p.csv", "--polar-map", "m.png", "--plot", "c.png"},
      out, err);
  ASSERT_TRUE(far.options.has_value()) << err.str();
  EXPECT_TRUE(far.options->request.farField);
  EXPECT_FALSE(far.options->request.scaleToOneMetre);
  EXPECT_EQ(far.options->request.distance, "3");
  EXPECT_EQ(far.options->request.angles, "0:60:10");
  EXPECT_EQ(far.options->polarCsvPath, "p.csv");
  EXPECT_EQ(far.options->polarMapPath, "m.png");
  EXPECT_EQ(far.options->farFieldPlotPath, "c.png");

  const ParsedArguments v =
      parseBatchArguments({"validate", "--lumped", "--plot", "z.png", "--no-far-field"}, out, err);
  ASSERT_TRUE(v.validate.has_value());
  EXPECT_TRUE(v.validate->lumped);
  EXPECT_EQ(v.validate->plotPath, "z.png");
  EXPECT_FALSE(v.validate->farField);
  const ParsedArguments table =
      parseBatchArguments({"validate", "--enclosure", "b.bmp", "--driver", "d.driver",
                           "--no-finer-cells", "--moving-mass", "baffled"},
                          out, err);
  ASSERT_TRUE(table.validate.has_value());
  EXPECT_FALSE(table.validate->lumped);
  EXPECT_EQ(table.validate->driverFile, "d.driver");
  EXPECT_FALSE(table.validate->finerCells);
  EXPECT_TRUE(table.validate->timeSolver);
  EXPECT_EQ(table.validate->movingMass, "baffled");
  const ParsedArguments mass = parseBatchArguments(
      {"sweep", "--enclosure", "b.bmp", "--accurate", "--moving-mass", "bare"}, out, err);
  ASSERT_TRUE(mass.options.has_value());
  EXPECT_EQ(mass.options->request.movingMass, "bare");

  struct Case {
    std::vector<std::string> args;
    std::string errorPart;
  };
  const Case refused[] = {
      {{"sweep", "--enclosure", "b.bmp", "--points-per-octave", "6"}, "--accurate"},
      {{"sweep", "--enclosure", "b.bmp", "--mic", "0,300"}, "--accurate"},
      {{"sweep", "--enclosure", "b.bmp", "--normalize"}, "--accurate"},
      {{"sweep", "--enclosure", "b.bmp", "--far-field"}, "--accurate"},
      {{"sweep", "--enclosure", "b.bmp", "--scale-mics-to-1m"}, "--accurate"},
      {{"sweep", "--enclosure", "b.bmp", "--moving-mass", "bare"}, "--accurate"},
      {{"sweep", "--enclosure", "b.bmp", "--accurate", "--moving-mass", "free"}, "--moving-mass"},
      {{"sweep", "--enclosure", "b.bmp", "--accurate", "--distance", "2"}, "needs --far-field"},
      {{"sweep", "--enclosure", "b.bmp", "--accurate", "--angles", "0:90:5"}, "needs --far-field"},
      {{"sweep", "--enclosure", "b.bmp", "--accurate", "--polar-csv", "p.csv"},
       "needs --far-field"},
      {{"sweep", "--enclosure", "b.bmp", "--accurate", "--polar-map", "m.png"},
       "needs --far-field"},
      {{"sweep", "--enclosure", "b.bmp", "--accurate", "--plot", "p.png"}, "needs --far-field"},
      {{"sweep", "--enclosure", "b.bmp", "--accurate", "--chart", "c.png"}, "--chart"},
      {{"sweep", "--enclosure", "b.bmp", "--accurate", "--points-per-octave", "0"}, "octave"},
      {{"validate", "--threads", "0"}, "threads"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::ostringstream o2, e2;
    const ParsedArguments p = parseBatchArguments(c.args, o2, e2);
    EXPECT_FALSE(p.options.has_value());
    EXPECT_EQ(p.exitStatus, kExitBadArguments);
    EXPECT_NE(e2.str().find(c.errorPart), std::string::npos) << e2.str();
  }
}

TEST(BatchAccuracyRunTest, BadValuesStopBeforeAnythingIsRead) {
  TempFolder folder;
  const std::vector<std::pair<std::function<void(BatchOptions&)>, std::string>> cases = {
      {[](BatchOptions& o) { o.request.fromHz = "1,5"; }, "--from 1,5"},
      {[](BatchOptions& o) { o.request.toHz = "-3"; }, "--to -3"},
      {[](BatchOptions& o) {
         o.request.fromHz = "200";
         o.request.toHz = "100";
       },
       "lies above --to"},
      {[](BatchOptions& o) { o.request.microphones = {"12"}; }, "--mic 12"},
      {[](BatchOptions& o) { o.request.microphones = {"3,-1"}; }, "--mic 3,-1"},
      {[](BatchOptions& o) {
         o.request.farField = true;
         o.request.angles = "0:120:10";  // on the floor: at most 90
       },
       "--angles 0:120:10"},
      {[](BatchOptions& o) {
         o.request.farField = true;
         o.onFloor = false;
         o.request.angles = "40:20:5";
       },
       "--angles 40:20:5"},
      {[](BatchOptions& o) {
         o.request.farField = true;
         o.request.angles = "0:90:0";
       },
       "--angles 0:90:0"},
      {[](BatchOptions& o) {
         o.request.farField = true;
         o.request.distance = "-1";
       },
       "--distance -1"},
  };
  for (const auto& [change, part] : cases) {
    SCOPED_TRACE(part);
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    o.accurate = true;
    o.request.solver = "frequency";
    o.enclosure = folder.path("never-read.bmp");
    change(o);
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(o, out, err), kExitBadArguments);
    EXPECT_NE(err.str().find(part), std::string::npos) << err.str();
  }
}

TEST(BatchAccuracyRunTest, AccurateSweepWritesTableCsvFrdAndZma) {
  // Both solvers write the same files; each says how it solved.
  struct Case {
    const char* solver;
    const char* summary;
  };
  for (const Case& c : {Case{"frequency", "frequencies solved in the frequency domain"},
                        Case{"time", "x a default sweep of the same frequencies"}}) {
    SCOPED_TRACE(c.solver);
    TempFolder folder;
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    o.accurate = true;
    o.request.solver = c.solver;
    o.request.pointsPerOctave = "1";
    o.request.fromHz = "50";
    o.request.toHz = "200";
    o.request.microphones = {"20,60"};
    o.threads = 3;
    o.csvPath = folder.path("a.csv");
    o.frdFolder = folder.path("frd");  // made by the run
    o.zmaPath = folder.path("box.zma");
    std::ostringstream out, err;
    ASSERT_EQ(runBatch(o, out, err), kExitOk) << err.str();
    EXPECT_NE(out.str().find("|Z|/Ohm"), std::string::npos);
    EXPECT_NE(err.str().find(c.summary), std::string::npos) << err.str();

    const std::vector<std::string> csv = lines(readText(o.csvPath), false);
    ASSERT_EQ(csv.size(), 4u);  // header, 50, 100, 200 Hz
    EXPECT_EQ(
        csv[0],
        "frequency,L0,L1,L2,L3,L4,L5,L6,L7,L8,impedance,impedancePhaseDeg,excursionMm,L9,settled");
    EXPECT_EQ(csv[1].rfind("50.0000,", 0), 0u);
    for (int m = 0; m <= 9; ++m) {
      const std::string frd = readText(o.frdFolder + "/box_mic" + std::to_string(m) + ".frd");
      EXPECT_EQ(lines(frd, false).size(), 3u) << m;
      EXPECT_NE(frd.find("* mode: accuracy"), std::string::npos);
      EXPECT_NE(frd.find("* drawing: box.bmp"), std::string::npos);
    }
    const std::vector<std::string> zma = lines(readText(o.zmaPath), false);
    ASSERT_EQ(zma.size(), 3u);
    EXPECT_EQ(zma[2].rfind("200.0000 ", 0), 0u);
  }
}

// Two designs exported into one --frd folder: each keeps its own files, named after its
// drawing, and the checks before the second run knew those names.
TEST(BatchAccuracyRunTest, DesignsExportedIntoOneFolderKeepTheirOwnFiles) {
  TempFolder folder;
  const std::string frd = folder.path("frd");
  for (const char* drawing : {"box.bmp", "other.box.bmp"}) {
    SCOPED_TRACE(drawing);
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    o.enclosure = folder.write(drawing, readBytes(o.enclosure));
    o.accurate = true;
    o.request.pointsPerOctave = "1";
    o.request.fromHz = "100";
    o.request.toHz = "100";
    o.frdFolder = frd;
    std::ostringstream out, err;
    ASSERT_EQ(runBatch(o, out, err), kExitOk) << err.str();
  }
  for (const auto& [name, drawing] :
       {std::pair{"box_mic0.frd", "box.bmp"}, std::pair{"other.box_mic8.frd", "other.box.bmp"}}) {
    EXPECT_NE(readText(frd + "/" + name).find("\n* drawing: " + std::string(drawing) + "\n"),
              std::string::npos)
        << name;
  }
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(frd))
    files += entry.is_regular_file();
  EXPECT_EQ(files, 2u * kChannelCount);
}

// A drawing name long enough to make an FRD file's name longer than its folder allows is
// refused before the run, naming --frd, the name's length and the folder's limit; one byte
// shorter runs. The far field's names are the longest and count too.
TEST(BatchAccuracyRunTest, AnFrdNameLongerThanTheFolderAllowsIsRefusedBeforeTheRun) {
  TempFolder folder;
  const long limit = ::pathconf(folder.path("").c_str(), _PC_NAME_MAX);
  const std::string micName = "_mic0.frd", polarName = "_polar_000.frd";
  if (limit <= 0 || static_cast<std::size_t>(limit) < polarName.size() + 4) {
    GTEST_SKIP() << "the scratch folder states no name limit";
  }
  struct Case {
    const char* what;
    std::size_t stem;
    bool farField;
    bool existingFolder;
    int status;
  };
  const std::size_t most = static_cast<std::size_t>(limit);
  const Case cases[] = {
      {"the longest name that fits", most - micName.size(), false, true, kExitOk},
      {"one byte more, into a new folder", most - micName.size() + 1, false, false,
       kExitBadArguments},
      {"a far-field name one byte too long", most - polarName.size() + 1, true, true,
       kExitBadArguments},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    const std::string stem(c.stem, 'x');
    if (stem.size() + 4 > most) continue;  // the drawing itself could not be named so
    o.enclosure = folder.write(stem + ".bmp", readBytes(o.enclosure));
    o.accurate = true;
    o.request.pointsPerOctave = "1";
    o.request.fromHz = "100";
    o.request.toHz = "100";
    o.request.farField = c.farField;
    o.frdFolder = folder.path(c.existingFolder ? "old" : "new/frd");
    if (c.existingFolder) std::filesystem::create_directories(o.frdFolder);
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(o, out, err), c.status) << err.str();
    if (c.status == kExitOk) {
      EXPECT_TRUE(std::filesystem::exists(o.frdFolder + "/" + stem + micName));
      continue;
    }
    const std::string name = stem + (c.farField ? polarName : micName);
    EXPECT_EQ(err.str(), "zozava-batch: --frd " + o.frdFolder + ": the file name " + name + " is " +
                             std::to_string(most + 1) + " bytes long, more than the " +
                             std::to_string(most) +
                             " bytes a file name may have in that folder; every FRD file's name "
                             "begins with the drawing's, so give the drawing a shorter name\n");
    EXPECT_EQ(out.str(), "");  // refused before the run
    EXPECT_FALSE(std::filesystem::exists(folder.path("new")));
  }
}

// A memory budget that holds fewer jobs than the threads lowers the frequency solver's jobs
// rather than refusing the run, says so on stderr (not when quiet), and changes no number.
TEST(BatchAccuracyRunTest, AMemoryBudgetForFewerJobsLowersThemWithANotice) {
  TempFolder folder;
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  o.accurate = true;
  o.request.pointsPerOctave = "1";
  o.request.fromHz = "50";
  o.request.toHz = "200";
  o.threads = 3;
  // Jobs of some 60 MB, well above what the process's own memory moves between two runs.
  o.assignments.push_back("radialCells=200");
  o.assignments.push_back("axialCells=300");
  std::ostringstream preparing;
  auto prepared = prepareSweep(o, preparing);
  ASSERT_TRUE(std::holds_alternative<PreparedSweep>(prepared)) << preparing.str();
  AccurateRunOptions run;
  run.frequencies = {50.0};
  const auto cost = harmonicCost(std::get<PreparedSweep>(prepared).settings,
                                 std::get<PreparedSweep>(prepared).image, run);
  ASSERT_TRUE(std::holds_alternative<HarmonicCost>(cost));
  std::ostringstream allOut, allErr;
  ASSERT_EQ(runBatch(o, allOut, allErr), kExitOk) << allErr.str();
  EXPECT_EQ(allErr.str().find("notice"), std::string::npos) << allErr.str();
  const double perJob = static_cast<double>(std::get<HarmonicCost>(cost).bytesPerJob);
  constexpr double kMegabyte = 1024.0 * 1024.0;
  struct Case {
    double jobsRoom;
    Verbosity verbosity;
    const char* notice;  // nullptr: none
  };
  for (const Case& c :
       {Case{1.5, Verbosity::kNormal, "notice: the sweep runs 1 job at a time, not 3"},
        Case{2.5, Verbosity::kNormal, "notice: the sweep runs 2 jobs at a time, not 3"},
        Case{1.5, Verbosity::kQuiet, nullptr}}) {
    SCOPED_TRACE(c.jobsRoom);
    // What the run will count as held: this process as it stands and what the jobs share.
    releaseFreeHeap();
    const double held =
        static_cast<double>(residentBytes() + std::get<HarmonicCost>(cost).sharedBytes);
    o.memoryBudgetMb =
        static_cast<std::size_t>(std::ceil((held + c.jobsRoom * perJob) / kMegabyte));
    o.verbosity = c.verbosity;
    std::ostringstream out, err;
    ASSERT_EQ(runBatch(o, out, err), kExitOk) << err.str();
    EXPECT_EQ(out.str(), allOut.str());
    if (c.notice == nullptr) {
      EXPECT_EQ(err.str().find("notice"), std::string::npos) << err.str();
      continue;
    }
    EXPECT_NE(err.str().find(std::string(c.notice) + ": the memory budget of " +
                             std::to_string(o.memoryBudgetMb) + ".0 MB holds "),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find(" for the program and what its jobs share, and about " +
                             formatFixed(perJob / kMegabyte, 1) + " MB for each job\n"),
              std::string::npos)
        << err.str();
  }
}

// Every file of a run says what the driver's mass was taken to hold: the request's meaning in
// the accuracy mode (a datasheet's by default), the bare mass in the built-in sweep; a mass
// below the load it would hold is a refused run that names the choice lifting it.
TEST(BatchAccuracyRunTest, EveryFileStatesTheMovingMassAndTooSmallAMassIsRefused) {
  struct Case {
    bool accurate;
    std::string option;  // --moving-mass; empty: not given
    std::string stated;
  };
  const std::vector<Case> cases = {
      {true, "", "moving mass: datasheet (Mms includes the air load of both faces in free air)"},
      {true, "baffled", "moving mass: baffled (Mms includes the air load of both faces in an"},
      {true, "bare", "moving mass: bare (Mms is the diaphragm's alone): 50.000 g loaded"},
      {false, "", "moving mass: bare (the built-in sweep takes Mms as the diaphragm's alone)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + (c.accurate ? " accurate" : " built-in"));
    TempFolder folder;
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    o.accurate = c.accurate;
    if (c.accurate) {
      o.request.movingMass = c.option;
      o.request.pointsPerOctave = "1";
      o.request.fromHz = "100";
      o.request.toHz = "100";
    }
    o.csvPath = folder.path("a.csv");
    // The built-in sweep writes no FRD or ZMA: its CSV says it.
    if (c.accurate) {
      o.frdFolder = folder.path("frd");
      o.zmaPath = folder.path("a.zma");
    }
    std::ostringstream out, err;
    ASSERT_EQ(runBatch(o, out, err), kExitOk) << err.str();
    EXPECT_NE(readText(o.csvPath).find("# " + c.stated), std::string::npos);
    if (!c.accurate) continue;
    for (const std::string& file : {o.frdFolder + "/box_mic0.frd", o.zmaPath}) {
      EXPECT_NE(readText(file).find("* " + c.stated), std::string::npos) << readText(file);
    }
  }
  TempFolder folder;
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  o.accurate = true;
  o.assignments.push_back("mms=0.0001");
  o.request.pointsPerOctave = "1";
  o.request.fromHz = "100";
  o.request.toHz = "100";
  std::ostringstream out, err;
  EXPECT_EQ(runBatch(o, out, err), kExitRefused);
  EXPECT_NE(err.str().find("The driver's Mms 0.10 g is less than the drawn disc's free-air load "),
            std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("alone (--moving-mass bare)."), std::string::npos) << err.str();
  EXPECT_TRUE(out.str().empty());
}

// Splits a CSV line at its commas; quotes have no special meaning. An empty cell between two
// commas is kept, so the later columns keep their index, but an empty one at the very end is lost:
// "a,,b" gives three cells and "a," gives one.
std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) out.push_back(cell);
  return out;
}

TEST(BatchAccuracyRunTest, FarFieldWritesItsColumnsPolarTableFilesAndPictures) {
  TempFolder folder;
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  o.accurate = true;
  o.request.solver = "frequency";
  o.request.farField = true;
  o.request.pointsPerOctave = "1";
  o.request.fromHz = "50";
  o.request.toHz = "200";
  o.request.angles = "0:90:30";
  o.csvPath = folder.path("a.csv");
  o.polarCsvPath = folder.path("polar.csv");
  o.polarMapPath = folder.path("map.png");
  o.farFieldPlotPath = folder.path("plot.png");
  o.frdFolder = folder.path("frd");
  std::ostringstream out, err;
  ASSERT_EQ(runBatch(o, out, err), kExitOk) << err.str();

  const std::vector<std::string> csv = lines(readText(o.csvPath), false);
  ASSERT_EQ(csv.size(), 4u);
  EXPECT_EQ(csv[0],
            "frequency,L0,L1,L2,L3,L4,L5,L6,L7,L8,impedance,impedancePhaseDeg,excursionMm,settled,"
            "onAxisFarDb,onAxisFarPhaseDeg,groupDelayMs,powerDb,directivityIndexDb,"
            "listeningWindowDb");
  const std::vector<std::string> polar = lines(readText(o.polarCsvPath), false);
  ASSERT_EQ(polar.size(), 1u + 3u * 4u);  // header, then 3 frequencies x 4 angles
  EXPECT_EQ(polar[0], "frequency,angleDeg,levelDb,phaseDeg");
  EXPECT_EQ(polar[4].rfind("50.0000,90,", 0), 0u);
  for (std::size_t row = 1; row <= 3; ++row) {
    // The sweep CSV's on-axis columns are the polar table's 0 degrees, and the polar FRD's.
    const std::vector<std::string> sweep = cells(csv[row]);
    const std::vector<std::string> axis = cells(polar[1 + (row - 1) * 4]);
    EXPECT_EQ(axis[1], "0");
    EXPECT_EQ(sweep[14], axis[2]);
    EXPECT_EQ(sweep[15], axis[3]);
  }
  for (const char* name : {"box_polar_000.frd", "box_polar_030.frd", "box_polar_060.frd",
                           "box_polar_090.frd", "box_power.frd", "box_di.frd", "box_mic0.frd"}) {
    const std::string frd = readText(o.frdFolder + "/" + name);
    EXPECT_EQ(lines(frd, false).size(), 3u) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(o.frdFolder + "/box_polar_005.frd"));
  // Every level of the run at its own voltage (2.81 V from start-up), the far field too.
  const std::string polar030 = readText(o.frdFolder + "/box_polar_030.frd");
  EXPECT_NE(polar030.find("\n* voltage: levels at 2.81 V rms, as the run was driven"),
            std::string::npos)
      << polar030;
  EXPECT_NE(polar030.find("\n* distance: 1 m from the reference point"), std::string::npos);
  EXPECT_NE(readText(o.frdFolder + "/box_mic0.frd").find("\n* voltage: levels at 2.81 V rms"),
            std::string::npos);
  EXPECT_NE(readText(o.frdFolder + "/box_power.frd").find("half sphere"), std::string::npos);
  for (const std::string& png : {o.polarMapPath, o.farFieldPlotPath}) {
    const zozava::testing::PngPicture picture = zozava::testing::readPng(png);
    EXPECT_GT(picture.width, 0) << png;
  }
}

// A far-field picture the run's frequencies or angles cannot give is refused before the run
// (exit 2), naming the option and the rule: the polar map and the plot need two frequencies,
// the map also two angles from 0 degrees; the plot takes one angle.
TEST(BatchAccuracyRunTest, AFarFieldPictureThatCannotBeDrawnIsRefusedBeforeTheRun) {
  struct Case {
    const char* to;      // from 100 Hz, one point per octave
    const char* angles;  // empty: the default
    bool map, plot;
    std::string refusal;  // empty: the run goes ahead and draws them
  };
  const std::vector<Case> cases = {
      {"100", "", true, false,
       "zozava-batch: --polar-map: a polar map needs two frequencies or more; the run has 1\n"},
      {"100", "", false, true,
       "zozava-batch: --plot: the far-field plot needs two frequencies or more; the run has 1\n"},
      {"200", "0:0:5", true, false,
       "zozava-batch: --polar-map: a polar map needs two far-field angles or more from 0 degrees "
       "(the on-axis level it is drawn against); the run has 1, the first at 0 degrees\n"},
      {"200", "10:90:40", true, false,
       "zozava-batch: --polar-map: a polar map needs two far-field angles or more from 0 degrees "
       "(the on-axis level it is drawn against); the run has 3, the first at 10 degrees\n"},
      {"200", "0:0:5", false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    TempFolder folder;
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    o.accurate = true;
    o.request.farField = true;
    // Whole strings: GCC 12 sees a false overlap in assigning these literals here.
    o.request.pointsPerOctave = std::string("1");
    o.request.fromHz = std::string("100");
    o.request.toHz = std::string(c.to);
    o.request.angles = std::string(c.angles);
    if (c.map) o.polarMapPath = folder.path("map.png");
    if (c.plot) o.farFieldPlotPath = folder.path("plot.png");
    o.csvPath = folder.path("a.csv");
    std::ostringstream out, err;
    const int status = runBatch(o, out, err);
    if (c.refusal.empty()) {
      EXPECT_EQ(status, kExitOk) << err.str();
      EXPECT_GT(zozava::testing::readPng(o.farFieldPlotPath).width, 0);
      continue;
    }
    EXPECT_EQ(status, kExitBadArguments);
    EXPECT_EQ(err.str(), c.refusal);
    EXPECT_EQ(out.str(), "");  // no frequency ran
    EXPECT_FALSE(std::filesystem::exists(o.csvPath));
  }
}

TEST(BatchAccuracyRunTest, FarFieldThatCannotBeFormedIsRefusedBeforeTheRun) {
  // Points 5 cm from the diaphragm lie inside the surface around the drawing: said before the
  // sweep runs, not after it.
  TempFolder folder;
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  o.accurate = true;
  o.request.solver = "frequency";
  o.request.farField = true;
  o.request.pointsPerOctave = "1";
  o.request.fromHz = "50";
  o.request.toHz = "100";
  o.request.distance = "0.05";
  std::ostringstream out, err;
  EXPECT_EQ(runBatch(o, out, err), kExitRefused);
  EXPECT_NE(err.str().find("inside the far field's surface"), std::string::npos) << err.str();
  EXPECT_EQ(err.str().find("solved in the frequency domain"), std::string::npos) << err.str();
}

TEST(BatchAccuracyRunTest, NormalizeScalesMicrophonesToTheNormalVoltageOnly) {
  // --normalize: every level at 2.83 V, the microphones where they stand (no 1/r) with their
  // phase absolute, and the far field; without it every level is at the run's own voltage.
  TempFolder folder;
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  o.accurate = true;
  o.request.solver = "frequency";
  o.request.pointsPerOctave = "1";
  o.request.fromHz = "50";
  o.request.toHz = "100";
  o.request.farField = true;
  o.csvPath = folder.path("plain.csv");
  std::ostringstream out, err;
  ASSERT_EQ(runBatch(o, out, err), kExitOk) << err.str();
  o.request.normalize = true;
  o.csvPath = folder.path("normal.csv");
  o.frdFolder = folder.path("frd");
  ASSERT_EQ(runBatch(o, out, err), kExitOk) << err.str();
  const std::vector<std::string> plain = lines(readText(folder.path("plain.csv")), false);
  const std::vector<std::string> normal = lines(readText(folder.path("normal.csv")), false);
  ASSERT_EQ(plain.size(), normal.size());
  const double gain = 20.0 * std::log10(2.83 / startupSettings().sourceRmsVoltage);
  for (std::size_t row = 1; row < plain.size(); ++row) {
    const std::vector<std::string> a = cells(plain[row]), b = cells(normal[row]);
    for (int level = 1; level <= 9; ++level) {
      EXPECT_NEAR(std::stod(b[level]) - std::stod(a[level]), gain, 1e-3) << level;
    }
    for (std::size_t column : {14u, 17u, 19u}) {  // on axis, power, listening window
      EXPECT_NEAR(std::stod(b[column]) - std::stod(a[column]), gain, 1e-3) << column;
    }
    EXPECT_EQ(a[15], b[15]);  // the phase, the group delay and the directivity stay
    EXPECT_EQ(a[16], b[16]);
    EXPECT_EQ(a[18], b[18]);
  }
  const std::string mic = readText(o.frdFolder + "/box_mic0.frd");
  EXPECT_NE(mic.find("scaled to 2.83 V rms"), std::string::npos);
  EXPECT_NE(mic.find("absolute"), std::string::npos);

  // A voltage set on purpose is every level's unless normalised: twice 2.81 V is 6.02 dB more
  // level and power.
  o.request.normalize = false;
  o.frdFolder.clear();
  o.assignments.push_back("sourceRmsVoltage=5.62");
  o.csvPath = folder.path("doubled.csv");
  ASSERT_EQ(runBatch(o, out, err), kExitOk) << err.str();
  const std::vector<std::string> doubled = lines(readText(o.csvPath), false);
  for (std::size_t row = 1; row < plain.size(); ++row) {
    const std::vector<std::string> a = cells(plain[row]), b = cells(doubled[row]);
    for (std::size_t column : {14u, 17u, 19u}) {  // on axis, power, listening window
      EXPECT_NEAR(std::stod(b[column]) - std::stod(a[column]), 20.0 * std::log10(2.0), 1e-3);
    }
    EXPECT_NEAR(std::stod(b[18]), std::stod(a[18]), 1e-3);  // the directivity index
  }
}

// The accuracy mode refuses what the drawing cannot mean before any frequency runs: a red
// line drawn two rows thick (a drawing scaled up), and a diaphragm whose face above is covered
// by wall, which would give a table of silence.
TEST(BatchAccuracyRunTest, ADiaphragmTheDrawingCannotMeanIsRefusedBeforeTheRun) {
  struct Case {
    const char* what;
    int thickRows;  // red rows from row 6 down
    bool coveredAbove;
    const char* expected;
  };
  for (const Case& c : {Case{"thick", 2, false, "is 2 rows thick"},
                        Case{"covered", 1, true, "face above has no air"}}) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    o.enclosure = folder.write("line.bmp", zozava::testing::makeBmp(10, 12, [&](int i, int j) {
                                 if (i <= 3 && j <= 6 && j > 6 - c.thickRows) return Rgb{255, 0, 0};
                                 if (c.coveredAbove && i <= 5 && j == 7) return Rgb{0, 0, 0};
                                 return Rgb{255, 255, 255};
                               }));
    o.accurate = true;
    o.request.pointsPerOctave = "1";
    o.request.fromHz = "100";
    o.request.toHz = "100";
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(o, out, err), kExitRefused);
    EXPECT_NE(err.str().find(c.expected), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("solved in the frequency domain"), std::string::npos) << err.str();
  }
}

// A --mic must stand in air inside the room: one in the floor, on the diaphragm or outside
// the room is a wrong argument (exit 2, as a --set out of range is), said before any frequency.
TEST(BatchAccuracyRunTest, AMicrophoneWhereNoAirIsIsABadArgument) {
  struct Case {
    const char* mic;
    const char* expected;
  };
  for (const Case& c : {Case{"5,0", "5,0 lies in a wall (the drawing or the floor)"},
                        Case{"1,6", "1,6 lies on the diaphragm"},
                        Case{"100000,100000", "lies outside the room of"}}) {
    SCOPED_TRACE(c.mic);
    TempFolder folder;
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    o.accurate = true;
    o.request.pointsPerOctave = "1";
    o.request.fromHz = "100";
    o.request.toHz = "100";
    o.request.microphones = {c.mic};
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(o, out, err), kExitBadArguments) << err.str();
    EXPECT_NE(err.str().find(c.expected), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("(--mic " + std::string(c.mic) + ")"), std::string::npos) << err.str();
  }
}

// A refusal the core words neutrally is completed with the option that lifts it; one without
// a remedy is printed as it is.
TEST(BatchAccuracyRunTest, ARefusalsRemedyIsNamedByItsOption) {
  EXPECT_EQ(completedText(makeRefusal("It needs 900 MB; use the time solver.",
                                      {RequestField::kSolver, "time"})),
            "It needs 900 MB; use the time solver (--solver time).");
  EXPECT_EQ(completedText(makeRefusal("Give a larger distance.", {RequestField::kDistance, ""})),
            "Give a larger distance (--distance).");
  EXPECT_EQ(completedText(makeRefusal("No remedy.")), "No remedy.");
}

// The voltage every level is given at depends on the value only: the start-up voltage set
// on purpose writes the same bytes as no --set at all, in every file of the run.
TEST(BatchAccuracyRunTest, TheStartUpVoltageSetOnPurposeChangesNoFile) {
  TempFolder folder;
  auto run = [&](const std::string& name, std::vector<std::string> assignments) {
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    o.accurate = true;
    o.request.pointsPerOctave = "1";
    o.request.fromHz = "50";
    o.request.toHz = "100";
    o.request.farField = true;
    o.assignments = std::move(assignments);
    o.csvPath = folder.path(name + "/run.csv");
    o.zmaPath = folder.path(name + "/run.zma");
    o.polarCsvPath = folder.path(name + "/polar.csv");
    o.frdFolder = folder.path(name + "/frd");
    std::filesystem::create_directories(folder.path(name));
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(o, out, err), kExitOk) << err.str();
  };
  run("unset", {});
  run("set", {"sourceRmsVoltage=" + formatG9(startupSettings().sourceRmsVoltage)});
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path("unset"))) {
    if (!entry.is_regular_file()) continue;
    const std::string relative =
        std::filesystem::relative(entry.path(), folder.path("unset")).string();
    SCOPED_TRACE(relative);
    EXPECT_EQ(readText(entry.path().string()), readText(folder.path("set/" + relative)));
    ++files;
  }
  EXPECT_GT(files, 20u);  // the table, the ZMA, the polar table, every FRD
}

// The built-in sweep measures no phase and no steady state, so its FRD phases would all be 0
// and its ZMA |Z| the RMS ratio of a start from rest: --frd and --zma without --accurate are
// refused before the drawing is read, naming the option, why, and what writes them.
TEST(BatchAccuracyRunTest, TheBuiltInSweepRefusesFrdAndZmaBeforeAnythingIsRead) {
  TempFolder folder;
  const std::string why =
      ": the built-in sweep measures no phase and no steady state (its levels and impedance are "
      "RMS values of a run from rest), so it writes no ";
  struct Case {
    std::function<void(BatchOptions&)> change;
    std::string message;
  };
  const Case cases[] = {
      {[&](BatchOptions& o) { o.frdFolder = folder.path("frd"); },
       "zozava-batch: --frd" + why + "FRD files; --accurate writes them\n"},
      {[&](BatchOptions& o) { o.zmaPath = folder.path("d.zma"); },
       "zozava-batch: --zma" + why + "ZMA file; --accurate writes it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    o.enclosure = folder.path("never-read.bmp");
    o.csvPath = folder.path("d.csv");
    c.change(o);
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(o, out, err), kExitBadArguments);
    EXPECT_EQ(err.str(), c.message);
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(std::filesystem::exists(folder.path("d.csv")));
    EXPECT_FALSE(std::filesystem::exists(folder.path("frd")));
  }
}

// validate says "All targets met." only when it judged one: a drawing of one's own with the
// time-domain cross-check off has rows to show and none to judge, which is exit 5; and a
// driver whose coil the references leave out is refused, not judged without it.
TEST(BatchValidateTest, NothingJudgedIsNotAPassAndACoilIsNotDropped) {
  TempFolder folder;
  ValidateOptions v;
  // A box with a step inside: no closed cylinder, so no exact reference to hold it against.
  v.enclosure =
      folder.write("box.bmp", zozava::testing::makeBmp(12, 12, [](int i, int j) {
                     const bool red = j == 8 && i <= 3;
                     const bool wall = j <= 1 || i >= 10 || (j == 8 && i > 3) || (i <= 2 && j <= 3);
                     return red ? Rgb{255, 0, 0} : wall ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
                   }));
  v.timeSolver = false;
  v.finerCells = false;
  v.threads = 4;
  std::ostringstream out, err;
  EXPECT_EQ(runValidate(v, out, err), kExitNothingJudged) << err.str() << out.str();
  EXPECT_NE(out.str().find("No target was judged"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("All targets met."), std::string::npos) << out.str();

  const std::string coil = folder.path("coil.driver");
  std::ofstream(coil) << "sd = 320\nre = 6\nmms = 23.6\ncms = 0.6705\nrms = 1.1869\n"
                         "bl = 9.435\nle = 0.9\n";
  v.driverFile = coil;
  std::ostringstream out2, err2;
  EXPECT_EQ(runValidate(v, out2, err2), kExitRefused);
  EXPECT_NE(err2.str().find("references leave out"), std::string::npos) << err2.str();
  EXPECT_TRUE(out2.str().empty()) << out2.str();
}

// validate --memory-budget: a drawing far too large for it is refused from its cell count
// before any of its sweeps builds a field.
TEST(BatchValidateTest, ADrawingBeyondTheMemoryBudgetIsRefusedBeforeItRuns) {
  TempFolder folder;
  ValidateOptions v;
  v.enclosure = folder.write("large.bmp", zozava::testing::makeBoxBmp(400, 400, 300, 40));
  v.memoryBudgetMb = 4;
  v.threads = 2;
  std::ostringstream out, err;
  EXPECT_EQ(runValidate(v, out, err), kExitRefused);
  EXPECT_NE(err.str().find("needs at least about"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("memory budget of 4.0 MB"), std::string::npos) << err.str();

  std::ostringstream out2, err2;
  EXPECT_EQ(parseBatchArguments({"validate", "--memory-budget", "0100"}, out2, err2)
                .validate->memoryBudgetMb,
            100u);
}

// validate compares a drawing with its run at half its cells: a drawing whose finer run no
// run could hold (its halved drawing beyond the reader's side, or its room beyond the cells of
// one run) is refused at once, naming the limit, before any of its runs at its own cells.
// Without the finer cells the same drawing goes on to its own runs (here refused by a tiny
// memory budget from its cell count, before it builds anything).
TEST(BatchValidateTest, ADrawingWhoseFinerCellsNoRunCanHoldIsRefusedAtOnce) {
  TempFolder folder;
  struct Case {
    int width, height;
    const char* limit;
  };
  for (const Case& c :
       {Case{4200, 20, "8400 x 40 pixels, more than the 8192 a side"},
        Case{4000, 2100, " in all, more than the 33554432 that one run may hold"}}) {
    SCOPED_TRACE(c.width);
    ValidateOptions v;
    v.enclosure =
        folder.write("large.bmp", zozava::testing::makeBoxBmp(c.width, c.height, c.height - 4, 40));
    v.memoryBudgetMb = 4;
    v.threads = 2;
    std::ostringstream out, err;
    EXPECT_EQ(runValidate(v, out, err), kExitRefused);
    EXPECT_NE(err.str().find("The drawing's run at 0.5 cm (every cell halved) "), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find(c.limit), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(": validate it with --no-finer-cells."), std::string::npos)
        << err.str();
    EXPECT_EQ(out.str(), "");

    v.finerCells = false;
    std::ostringstream out2, err2;
    EXPECT_EQ(runValidate(v, out2, err2), kExitRefused);
    EXPECT_EQ(err2.str().find("every cell halved"), std::string::npos) << err2.str();
    EXPECT_NE(err2.str().find("needs at least about"), std::string::npos) << err2.str();
  }
}

TEST(BatchValidateTest, RunsPrintsTheTableAndDrawsThePlot) {
  TempFolder folder;
  ValidateOptions v;
  v.lumped = true;
  v.enclosure = folder.write("box.bmp", closedBoxBitmap(ClosedBoxMeasures{}, 0.04));
  v.cellSize = "0.04";
  v.farField = false;
  v.plotPath = folder.path("z.png");
  v.threads = 4;
  std::ostringstream out, err;
  const int status = runValidate(v, out, err);
  // Either status means that the check ran to its end. Whether cells as coarse as these reach the
  // accuracy target is not decided by this test.
  EXPECT_TRUE(status == kExitOk || status == kExitTargetMissed) << err.str();
  EXPECT_NE(out.str().find("Resonance (impedance peak)"), std::string::npos);
  EXPECT_TRUE(std::filesystem::file_size(v.plotPath) > 1000);

  ValidateOptions bad = v;
  bad.cellSize = "0,04";
  std::ostringstream o2, e2;
  EXPECT_EQ(runValidate(bad, o2, e2), kExitBadArguments);
  EXPECT_NE(e2.str().find("--cell-size 0,04"), std::string::npos);

  // The plot onto the drawing it checks: refused before the run, the drawing untouched.
  ValidateOptions onto = v;
  onto.plotPath = v.enclosure;
  const std::vector<unsigned char> drawing = zozava::testing::readBytes(v.enclosure);
  std::ostringstream o3, e3;
  EXPECT_EQ(runValidate(onto, o3, e3), kExitBadArguments);
  EXPECT_NE(e3.str().find("--plot " + v.enclosure + " is the same file as --enclosure"),
            std::string::npos)
      << e3.str();
  EXPECT_EQ(o3.str(), "");
  EXPECT_EQ(zozava::testing::readBytes(v.enclosure), drawing);
}

TEST(BatchValidateTest, TableOptionsAreRefusedWhereTheyMeanNothing) {
  // The plot, the cell size and the far field belong to the lumped check, whose driver is given
  // by its bare mass; a driver file needs a drawing to drive.
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"validate", "--plot", "z.png"}, "belong to validate --lumped"},
      {{"validate", "--cell-size", "0.02"}, "belong to validate --lumped"},
      {{"validate", "--no-far-field"}, "belong to validate --lumped"},
      {{"validate", "--lumped", "--moving-mass", "bare"}, "not to --lumped"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    const ParsedArguments p = parseBatchArguments(c.args, out, err);
    EXPECT_EQ(p.exitStatus, kExitBadArguments) << c.args[1];
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
  }
  ValidateOptions v;
  v.driverFile = "some.driver";
  std::ostringstream out, err;
  EXPECT_EQ(runValidate(v, out, err), kExitBadArguments);
  EXPECT_NE(err.str().find("only with --enclosure"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace zozava::batch
