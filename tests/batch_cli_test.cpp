// The batch runner's command line: option parsing, the bad arguments that end with status 2,
// the --set rules and range checks, the datasheet driver and the order of effects.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "batch_runner.h"
#include "batch_test_support.h"
#include "set_assignments.h"
#include "settings/driver_file.h"
#include "settings/settings_registry.h"
#include "support/number_text.h"
#include "test_drawings.h"

namespace zozava::batch {
namespace {

using zozava::testing::TempFolder;

// One command line and the answer that parseBatchArguments has to give. An empty errorPart checks
// nothing, because a search for an empty string succeeds at position 0; the help rows use this.
struct ParseCase {
  std::vector<std::string> args;
  int status;
  std::string errorPart;  // a piece of the error text, for the failing cases
};

TEST(BatchOptionsTest, ParseErrorsAndHelp) {
  const std::vector<ParseCase> cases = {
      {{}, kExitBadArguments, "subcommand"},
      {{"sweep"}, kExitBadArguments, "--enclosure"},
      {{"sweep", "--enclosure", "a.bmp", "--frequency", "3"},
       kExitBadArguments,
       "zozava-batch: unknown option --frequency\nzozava-batch: see zozava-batch sweep --help\n"},
      // An unknown option is named even where a required one is missing, and without its value.
      {{"sweep", "--bogus"}, kExitBadArguments, "zozava-batch: unknown option --bogus\n"},
      {{"sweep", "--bogus=3", "--enclosure", "a.bmp"},
       kExitBadArguments,
       "zozava-batch: unknown option --bogus\n"},
      {{"validate", "--lumpy"}, kExitBadArguments, "zozava-batch: unknown option --lumpy\n"},
      {{"--bogus"}, kExitBadArguments, "zozava-batch: unknown option --bogus\n"},
      {{"sweep", "--enclosure", "a.bmp", "extra"},
       kExitBadArguments,
       "zozava-batch: unexpected argument extra\n"},
      {{"sweep", "--enclosure", "a.bmp", "--floor", "--no-floor"}, kExitBadArguments, "excludes"},
      {{"sweep", "--enclosure", "a.bmp", "--labels"}, kExitBadArguments, "--chart"},
      {{"sweep", "--enclosure", "a.bmp", "--threads", "0"}, kExitBadArguments, "threads"},
      {{"sweep", "--enclosure", "a.bmp", "--threads", "many"}, kExitBadArguments, "threads"},
      {{"sweep", "--enclosure", "a.bmp", "--set"}, kExitBadArguments, "--set"},
      {{"render", "--enclosure", "a.bmp"},
       kExitBadArguments,
       "zozava-batch: unexpected argument render\n"
       "zozava-batch: the commands are sweep, validate and fields"},
      {{"sweep", "--enclosure", ""}, kExitBadArguments, "--enclosure: the path is empty"},
      {{"sweep", "--enclosure", "a.bmp", "--driver", ""},
       kExitBadArguments,
       "--driver: the path is empty"},
      {{"validate", "--enclosure", ""}, kExitBadArguments, "--enclosure: the path is empty"},
      {{"--help"}, kExitOk, ""},
      {{"sweep", "--help"}, kExitOk, ""},
  };
  for (const ParseCase& c : cases) {
    std::ostringstream out, err;
    const ParsedArguments parsed = parseBatchArguments(c.args, out, err);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_FALSE(parsed.options.has_value());
    EXPECT_EQ(parsed.exitStatus, c.status);
    EXPECT_NE(err.str().find(c.errorPart), std::string::npos) << err.str();
    if (c.status == kExitOk) {
      EXPECT_NE(out.str().find("sweep"), std::string::npos);
    }
  }
}

// The whole-number options are read by the one strict decimal reader: a leading zero is a
// decimal digit (CLI11 alone reads "0100" as octal 64), and a fraction, a hexadecimal number
// or one past an int says what the option wants.
TEST(BatchOptionsTest, WholeNumberOptionsAreReadAsDecimals) {
  struct Case {
    std::vector<std::string> args;
    std::string refusal;  // empty: read
  };
  const std::vector<Case> cases = {
      {{"--threads", "0100"}, ""},
      {{"--memory-budget", "0100"}, ""},
      {{"--accurate", "--points-per-octave", "010"}, ""},
      {{"--threads", "2.5"}, "--threads: \"2.5\" is not a whole number from 1 to 1024"},
      {{"--threads", "99999999999"}, "is not a whole number from 1 to 1024"},
      {{"--memory-budget", "0x10"}, "\"0x10\" is not a whole number from 1 to 1073741824"},
      {{"--accurate", "--points-per-octave", "2.5"}, "is not a whole number from 1 to 1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = {"sweep", "--enclosure", "b.bmp"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::ostringstream out, err;
    const ParsedArguments parsed = parseBatchArguments(args, out, err);
    if (!c.refusal.empty()) {
      EXPECT_EQ(parsed.exitStatus, kExitBadArguments);
      EXPECT_NE(err.str().find(c.refusal), std::string::npos) << err.str();
      continue;
    }
    ASSERT_TRUE(parsed.options.has_value()) << err.str();
    if (c.args[0] == "--threads") {
      EXPECT_EQ(parsed.options->threads, 100);
    } else if (c.args[0] == "--memory-budget") {
      EXPECT_EQ(parsed.options->memoryBudgetMb, 100u);
    } else {
      EXPECT_EQ(parsed.options->request.pointsPerOctave, "10");
    }
  }
}

// An empty value given to an option that takes one would otherwise read as the option left
// out, its default, without a word: every such option refuses it as it refuses any text that
// is not a value (exit 2), before anything is read.
TEST(BatchOptionsTest, AnEmptyValueIsRefusedNotTakenForTheDefault) {
  struct Case {
    std::vector<std::string> args;  // after the command
    std::string refusal;            // the whole first line of stderr
  };
  const std::string sweep[] = {"sweep", "--enclosure", "b.bmp"};
  const std::vector<std::string> accurate = {"sweep", "--enclosure", "b.bmp", "--accurate"};
  auto with = [](std::vector<std::string> head, std::initializer_list<std::string> tail) {
    head.insert(head.end(), tail);
    return head;
  };
  const std::vector<Case> cases = {
      {with(accurate, {"--from", ""}),
       "zozava-batch: --from '': not a frequency in Hz (a number greater than 0)"},
      {with(accurate, {"--to", ""}),
       "zozava-batch: --to '': not a frequency in Hz (a number greater than 0)"},
      {with(accurate, {"--far-field", "--distance", ""}),
       "zozava-batch: --distance '': not a distance in metres above 0"},
      {with(accurate, {"--far-field", "--angles", ""}),
       "zozava-batch: --angles '': expected FROM:TO:STEP, whole degrees from 0 to 90 above the "
       "floor, FROM at most TO, STEP 1 or more"},
      {with(accurate, {"--no-floor", "--far-field", "--angles", ""}),
       "zozava-batch: --angles '': expected FROM:TO:STEP, whole degrees from 0 to 180, FROM at "
       "most TO, STEP 1 or more"},
      {{sweep[0], sweep[1], sweep[2], "--driver-ts", ""},
       "zozava-batch: --driver-ts '': expected NAME=VALUE, got ''"},
      {{"validate", "--lumped", "--cell-size", ""},
       "zozava-batch: --cell-size '': not a cell size in metres"},
      // Those whose readers already refused it, held to it.
      {with(accurate, {"--points-per-octave", ""}),
       "zozava-batch: --points-per-octave: \"\" is not a whole number from 1 to 1000"},
      {{sweep[0], sweep[1], sweep[2], "--threads", ""},
       "zozava-batch: --threads: \"\" is not a whole number from 1 to 1024"},
      {{sweep[0], sweep[1], sweep[2], "--memory-budget", ""},
       "zozava-batch: --memory-budget: \"\" is not a whole number from 1 to 1073741824"},
      {{sweep[0], sweep[1], sweep[2], "--set", ""}, "zozava-batch: --set '': expected NAME=VALUE"},
      {with(accurate, {"--mic", ""}),
       "zozava-batch: --mic '': expected R,Z, two cell indices 0 or more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::ostringstream out, err;
    ParsedArguments parsed = parseBatchArguments(c.args, out, err);
    // --set and the --mic text are read when the sweep runs, still before the drawing is.
    int status = parsed.exitStatus;
    if (parsed.options) status = runBatch(*parsed.options, out, err);
    EXPECT_EQ(status, kExitBadArguments);
    EXPECT_EQ(err.str().substr(0, err.str().find('\n')), c.refusal);
    EXPECT_EQ(out.str(), "");
  }
}

TEST(BatchOptionsTest, EveryOptionReachesTheOptions) {
  std::ostringstream out, err;
  const ParsedArguments parsed = parseBatchArguments(
      {"sweep",    "--enclosure",   "box.bmp",     "--no-floor",
       "--driver", "w.driver",      "--driver-ts", "fs=40,qms=5,qes=0.4,vas=100",
       "--set",    "cellSize=0.02", "--set",       "radialCells=400",
       "--csv",    "o.csv",         "--threads",   "3",
       "--chart",  "c.png",         "--labels",    "--field",
       "f.png"},
      out, err);
  ASSERT_TRUE(parsed.options.has_value()) << err.str();
  const BatchOptions& o = *parsed.options;
  EXPECT_EQ(o.enclosure, "box.bmp");
  EXPECT_FALSE(o.onFloor);
  EXPECT_EQ(o.driverFile, "w.driver");
  EXPECT_EQ(o.driverTs, "fs=40,qms=5,qes=0.4,vas=100");
  EXPECT_EQ(o.assignments, (std::vector<std::string>{"cellSize=0.02", "radialCells=400"}));
  EXPECT_EQ(o.csvPath, "o.csv");
  EXPECT_EQ(o.threads, 3);
  EXPECT_EQ(o.chartPath, "c.png");
  EXPECT_TRUE(o.labels);
  EXPECT_EQ(o.fieldPath, "f.png");

  const ParsedArguments plain = parseBatchArguments({"sweep", "--enclosure", "b.bmp"}, out, err);
  ASSERT_TRUE(plain.options.has_value());
  EXPECT_TRUE(plain.options->onFloor);
  // 0 is what stands when the option is absent. Typed as --threads 0 it is refused, as the test
  // above shows, so the two cannot be confused.
  EXPECT_EQ(plain.options->threads, 0);
}

// Each case changes the tiny sweep so that it must stop before reading or running anything
// it cannot trust, with status 2 and a message that names the culprit.
TEST(BatchArgumentsTest, BadArgumentsExitWithStatusTwo) {
  TempFolder folder;
  struct Case {
    std::string name;
    std::function<void(BatchOptions&)> change;
    std::string errorPart;
  };
  const std::vector<Case> cases = {
      {"unknown field", [](BatchOptions& o) { o.assignments.push_back("cellsize=0.02"); },
       "no settings field named 'cellsize'"},
      {"no equals sign", [](BatchOptions& o) { o.assignments.push_back("cellSize"); },
       "NAME=VALUE"},
      {"float unparsable", [](BatchOptions& o) { o.assignments.push_back("cellSize=0,02"); },
       "'0,02' is not a 32-bit floating-point number"},
      {"float out of range", [](BatchOptions& o) { o.assignments.push_back("mms=1e40"); },
       "not a 32-bit floating-point number"},
      {"int with decimals", [](BatchOptions& o) { o.assignments.push_back("radialCells=400.5"); },
       "'400.5' is not a 32-bit integer"},
      {"int too large", [](BatchOptions& o) { o.assignments.push_back("axialCells=3000000000"); },
       "not a 32-bit integer"},
      {"empty value", [](BatchOptions& o) { o.assignments.push_back("re="); },
       "not a 32-bit floating-point number"},
      {"derived field", [](BatchOptions& o) { o.assignments.push_back("timeStepMs=0.01"); },
       "timeStepMs is derived by the run and cannot be set"},
      {"missing drawing", [&](BatchOptions& o) { o.enclosure = folder.path("none.bmp"); },
       "--enclosure"},
      {"missing driver file", [&](BatchOptions& o) { o.driverFile = folder.path("none.driver"); },
       "--driver"},
      {"chart into a folder", [&](BatchOptions& o) { o.chartPath = folder.path(""); },
       "is a folder"},
      {"datasheet key missing", [](BatchOptions& o) { o.driverTs = "fs=40,qms=5,qes=0.4"; },
       "--driver-ts fs=40,qms=5,qes=0.4: gives no vas"},
      {"datasheet key twice", [](BatchOptions& o) { o.driverTs = "fs=40,fs=41,qes=0.4,vas=1"; },
       "fs is given twice"},
      {"datasheet unknown key", [](BatchOptions& o) { o.driverTs = "fs=40,spl=88,qes=0.4,vas=1"; },
       "unknown name 'spl'"},
      {"datasheet zero", [](BatchOptions& o) { o.driverTs = "fs=40,qms=0,qes=0.4,vas=100"; },
       "qms = 0: must be greater than 0"},
      {"datasheet values that disagree",
       [](BatchOptions& o) { o.driverTs = "fs=40,qms=5,qes=0.4,vas=100,sd=320,re=6,bl=5"; },
       "--driver-ts fs=40,qms=5,qes=0.4,vas=100,sd=320,re=6,bl=5: bl = 5 T m and qes = 0.4 "
       "disagree by 46 %"},
      {"datasheet with zero re",
       [](BatchOptions& o) {
         o.driverTs = "fs=40,qms=5,qes=0.4,vas=100";
         o.assignments.push_back("sd=0");
       },
       "sd and re must be greater than 0"},
      {"range check", [](BatchOptions& o) { o.assignments.push_back("cellSize=0"); },
       "invalid --set cellSize=0"},
      // The driver would be computed from the list's Sd and stored with --set's.
      {"datasheet sd given by --set too",
       [](BatchOptions& o) {
         o.driverTs = "fs=40,qms=5,qes=0.4,vas=100,SD=320";
         o.assignments.push_back("sd=0.05");
       },
       "--driver-ts fs=40,qms=5,qes=0.4,vas=100,SD=320: sd is given by --set too; give it once"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    c.change(o);
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(o, out, err), kExitBadArguments);
    EXPECT_NE(err.str().find(c.errorPart), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
  }
}

TEST(BatchArgumentsTest, DerivedFieldsCannotBeSetOthersCan) {
  const std::vector<std::string> derived = {"switchOnTime",   "switchOffTime",    "timeStepMs",
                                            "courantSquared", "driverAxialIndex", "viewOriginX",
                                            "viewOriginY"};
  for (const std::string& name : derived) {
    ModelSettings s;
    std::set<std::string> names;
    // applyAssignment returns the error text, or nothing when the assignment was taken. A refused
    // name is not entered in names, so names lists just the fields that were really set.
    const auto error = applyAssignment(name + "=1", s, names);
    ASSERT_TRUE(error.has_value()) << name;
    EXPECT_NE(error->find("cannot be set"), std::string::npos);
    EXPECT_TRUE(names.empty());
  }
  // A direct assignment to the field of that name, floats and ints alike.
  ModelSettings s;
  std::set<std::string> names;
  EXPECT_FALSE(applyAssignment("switchOffDistance=3", s, names));
  EXPECT_FALSE(applyAssignment("cellSize=0.02", s, names));
  EXPECT_FALSE(applyAssignment("radialCells=+400", s, names));
  // An array element is addressed by the index in its name. Its neighbour, element 5, has to keep
  // the 0.2 it had before, which is checked below. The plus sign in +400 above is accepted as part
  // of an integer.
  EXPECT_FALSE(applyAssignment("sideAmplitudes[4]=-0.25", s, names));
  EXPECT_EQ(s.switchOffDistance, 3.0f);
  EXPECT_EQ(s.cellSize, 0.02f);
  EXPECT_EQ(s.radialCells, 400);
  EXPECT_EQ(s.sideAmplitudes[4], -0.25f);
  EXPECT_EQ(s.sideAmplitudes[5], 0.2f);
  EXPECT_EQ(names, (std::set<std::string>{"cellSize", "radialCells", "sideAmplitudes[4]",
                                          "switchOffDistance"}));
  // Every field of the record is one 4-byte word, and each has its entry: a field added to
  // the record without one here makes this fail.
  EXPECT_EQ(settingsFields().size() * 4, sizeof(ModelSettings));
}

// What the registry holds is what --set reaches: every field but the derived ones.
TEST(BatchArgumentsTest, EveryRegisteredFieldCanBeSetUnlessDerived) {
  for (const SettingsField& field : settingsFields()) {
    ModelSettings s;
    std::set<std::string> names;
    // The value 1 suits floats and ints alike. It is judged here by its type and not by its range:
    // radialCells=1 is taken, though prepareSweep would later demand a multiple of 4 between 4 and
    // 20000.
    const auto error = applyAssignment(std::string(field.name) + "=1", s, names);
    EXPECT_EQ(error.has_value(), field.derived) << field.name;
    EXPECT_EQ(names.size(), field.derived ? 0u : 1u) << field.name;
    if (!field.derived) {
      EXPECT_EQ(field.value(s), 1.0) << field.name;
    }
  }
}

// The settings as the tiny sweep prepares them, with `extra` set on top.
struct RangeCase {
  // Assignments in the form that --set takes. A message may show a value as the float holds it and
  // not as it was typed: -0.001 comes back as -0.00100000005 and 1e38 as 9.99999968e+37.
  std::vector<std::string> extra;
  std::string errorPart;  // empty: accepted
};

// prepareSweep does the reading and checking that comes before the run and answers with a variant:
// the PreparedSweep, or the exit status as an int. Calling it directly lets the accepted rows at
// the end stop there, with no sweep to wait for.
TEST(BatchRangeCheckTest, RefusesWhatWouldBreakTheRun) {
  TempFolder folder;
  // Some rows can be followed by hand. With axialCells=112 the last axial index is 111, so
  // microphone 0 at index 112 falls outside. A grid of 20000 by 20000 keeps each side in range but
  // has 400,000,000 cells, above the 33554432 allowed. The ratios 1.0232 and 1.0234 lie on either
  // side of the limit of 200 frequencies. And re=0 passes when sourceResistance is 0.5, because
  // the rule is about their sum.
  const std::vector<RangeCase> cases = {
      // Divisions by zero and values that are no numbers.
      {{"cellSize=0"}, "invalid --set cellSize=0: must be greater than 0"},
      {{"soundSpeed=-340"}, "invalid --set soundSpeed=-340: must be greater than 0"},
      {{"cellSize=nan"}, "invalid --set cellSize=nan: must be a finite number"},
      {{"bl=inf"}, "invalid --set bl=inf: must be a finite number"},
      {{"mms=0"}, "invalid --set mms=0"},
      {{"cms=-0.001"}, "invalid --set cms=-0.00100000005"},
      {{"re=-2", "sourceResistance=1"}, "re + sourceResistance is -1"},
      {{"driverRadiusCells=0"}, "at least 1"},
      {{"chartTopDb=70"}, "chartTopDb - chartBottomDb"},
      {{"chartBottomOhm=60"}, "chartTopOhm must exceed chartBottomOhm"},
      // Buffers: rows of 4-byte words, the drawing's pixels, the grid's edges.
      {{"radialCells=114"}, "invalid --set radialCells=114: must be a multiple of 4"},
      {{"chartWidth=402"}, "must be a multiple of 4"},
      {{"chartHeight=0"}, "between 1 and 4000"},
      {{"radialCells=0"}, "between 4 and 20000"},
      {{"axialCells=2"}, "between 3 and 20000"},
      {{"radialCells=20000", "axialCells=20000"}, "more than the 33554432"},
      {{"imageWidth=11"}, "would read past the 384 pixel bytes"},
      {{"imageAxialOffset=-1"}, "between 0 and 20000"},
      {{"axialCells=112"}, "microphone 0 (radial index 0, axial index 112) would lie outside"},
      {{"imageAxialOffset=6"}, "microphone 7 (radial index 110, axial index 156) would lie"},
      {{"driverRadiusCells=112"}, "smaller than radialCells (112)"},
      {{"speakerOnFloor=2"}, "must be 0 or 1"},
      {{"waveform=-1"}, "must be 0 or 1"},
      // Hangs and the response table.
      {{"sweepStepRatio=1"}, "at most 200 frequencies"},
      {{"sweepStepRatio=1.0232"}, "at most 200 frequencies"},
      {{"switchOffDistance=1e6"}, "would not end in reasonable time"},
      // Values that mean nothing to a run, or whose derived values overflow its floats.
      {{"rms=-100"}, "invalid --set rms=-100: must be at least 0"},
      {{"sd=0"}, "invalid --set sd=0: must be greater than 0"},
      {{"airDensity=-584"}, "invalid --set airDensity=-584: must be greater than 0"},
      {{"sourceRmsVoltage=0"}, "invalid --set sourceRmsVoltage=0: must be greater than 0"},
      {{"switchOffDistance=-1"}, "invalid --set switchOffDistance=-1: must be greater than 0"},
      {{"switchOnDistance=2"}, "switchOffDistance (1.5 m) must be greater than switchOnDistance"},
      {{"soundSpeed=1e-30"}, "invalid --set soundSpeed=1e-30: the cone's step per newton"},
      {{"bl=1e38"}, "invalid --set bl=9.99999968e+37: the coil's damping"},
      {{"re=1e30"}, "invalid --set re=1.00000002e+30: the coil current"},
      {{"switchOffDistance=-1e30"},
       "invalid --set switchOffDistance=-1.00000002e+30: must be "
       "greater than 0"},
      {{"cellSize=1e-7"}, "would not end in reasonable time"},
      // Accepted: values a designer means.
      {{"sweepStepRatio=1.0234"}, ""},
      {{"cellSize=0.02", "switchOffDistance=3"}, ""},
      {{"imageWidth=9", "imageHeight=11"}, ""},
      {{"re=0", "sourceResistance=0.5"}, ""},
      {{"bl=-17", "rms=0", "switchOnDistance=0"}, ""},
      {{"chartTopDb=100", "chartBottomDb=-20", "chartWidth=800"}, ""},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.extra));
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    // Added behind the helper's own assignments, because for a field that is named twice the later
    // one counts. This is how radialCells=114 takes the place of the tiny grid's 112.
    o.assignments.insert(o.assignments.end(), c.extra.begin(), c.extra.end());
    std::ostringstream err;
    const auto prepared = prepareSweep(o, err);
    if (c.errorPart.empty()) {
      EXPECT_TRUE(std::holds_alternative<PreparedSweep>(prepared)) << err.str();
    } else {
      ASSERT_TRUE(std::holds_alternative<int>(prepared));
      EXPECT_EQ(std::get<int>(prepared), kExitBadArguments);
      EXPECT_NE(err.str().find(c.errorPart), std::string::npos) << err.str();
    }
  }
}

TEST(BatchRangeCheckTest, ARuleNeverRunsOnAValueAnEarlierOneRefused) {
  // Values near the int's limit: the microphone layout adds to them, so it must not be
  // computed once their ranges have refused them (that addition would overflow).
  TempFolder folder;
  // Each value is the largest 32-bit int, so adding even 1 to it is signed overflow, which C++
  // leaves undefined. The checks therefore have to go in order: the ranges first, and the
  // microphone layout only once they have passed.
  for (const char* assignment :
       {"imageHeight=2147483647", "imageAxialOffset=2147483647", "imageWidth=2147483647"}) {
    SCOPED_TRACE(assignment);
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    o.assignments.push_back(assignment);
    std::ostringstream err;
    const auto prepared = prepareSweep(o, err);
    ASSERT_TRUE(std::holds_alternative<int>(prepared));
    EXPECT_EQ(std::get<int>(prepared), kExitBadArguments);
    EXPECT_NE(err.str().find("between"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("microphone"), std::string::npos) << err.str();
  }
  // A grid the microphones do not fit keeps the radius rule from judging a disc of no cells;
  // the disc's area ratio must not then divide by its zero area.
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  // Assigned and not appended, so these two are the whole list. Both are wrong, yet the answer has
  // to be about the microphones: a disc of no cells has an area of 0, and a ratio formed with it
  // could be reported as an overflow instead.
  o.assignments = {"axialCells=112", "driverRadiusCells=0"};
  std::ostringstream err;
  const auto prepared = prepareSweep(o, err);
  ASSERT_TRUE(std::holds_alternative<int>(prepared));
  EXPECT_NE(err.str().find("microphone 0"), std::string::npos) << err.str();
  EXPECT_EQ(err.str().find("overflows"), std::string::npos) << err.str();
}

TEST(BatchRangeCheckTest, ASweepOfHoursRunsOnlyWhenAskedFor) {
  // A window of 100 km passes the per-frequency cap but would run for hours.
  TempFolder folder;
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  o.assignments.push_back("switchOffDistance=1e5");
  o.assignments.push_back("radialCells=2000");
  o.assignments.push_back("axialCells=2000");
  o.threads = 4;
  std::ostringstream out, err;
  EXPECT_EQ(runBatch(o, out, err), kExitBadArguments);
  EXPECT_NE(err.str().find("cell updates, about "), std::string::npos) << err.str();
  EXPECT_NE(err.str().find(" minutes on 4 threads; more than 6e+12 run only with "
                           "--allow-long-run"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(out.str(), "");
  // The accuracy mode's time solver: each of the 7 frequencies to its expected settling on a
  // room of 32 million cells, past the time solver's own hour on one thread.
  o.accurate = true;
  o.request.solver = "time";
  o.assignments.push_back("radialCells=8000");
  o.assignments.push_back("axialCells=4000");
  std::ostringstream accurateErr;
  EXPECT_EQ(runBatch(o, out, accurateErr), kExitBadArguments);
  EXPECT_NE(accurateErr.str().find("--allow-long-run"), std::string::npos) << accurateErr.str();
  EXPECT_EQ(out.str(), "");
  const ParsedArguments parsed =
      parseBatchArguments({"sweep", "--enclosure", "b.bmp", "--allow-long-run"}, out, err);
  ASSERT_TRUE(parsed.options.has_value());
  EXPECT_TRUE(parsed.options->allowLongRun);
}

// The frequency solver takes no time steps: its gate is the estimated time of its
// factorisations on the jobs it runs at once (the threads, or fewer when the memory budget
// holds fewer). A room of a million cells at 1000 points per octave is hours of it: refused
// without --allow-long-run, and with it let through to the run, whose memory budget here
// refuses it at once. The same room at the sweep's own frequencies is minutes: no gate.
TEST(BatchRangeCheckTest, TheFrequencySolversSweepOfHoursRunsOnlyWhenAskedFor) {
  TempFolder folder;
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  o.assignments.push_back("radialCells=1000");
  o.assignments.push_back("axialCells=1000");
  o.accurate = true;
  o.request.pointsPerOctave = "1000";
  o.threads = 2;
  struct Case {
    std::size_t budgetMb;
    const char* threads;  // the jobs the estimate is on: what the budget holds, at least one
  };
  for (const Case& c :
       {Case{100, " minutes on 1 thread; "}, Case{8000, " minutes on 2 threads; "}}) {
    SCOPED_TRACE(c.budgetMb);
    o.memoryBudgetMb = c.budgetMb;
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(o, out, err), kExitBadArguments);
    EXPECT_NE(err.str().find("zozava-batch: the frequency solver would solve 6644 frequencies of "),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find(std::string(c.threads) +
                             "more than 60 minutes run only with --allow-long-run\n"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(out.str(), "");
  }
  o.memoryBudgetMb = 100;
  o.allowLongRun = true;
  std::ostringstream out, err;
  EXPECT_EQ(runBatch(o, out, err), kExitRefused);
  EXPECT_EQ(err.str().find("--allow-long-run"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("needs at least about"), std::string::npos) << err.str();
  o.allowLongRun = false;
  o.request.pointsPerOctave = "";
  std::ostringstream out2, err2;
  EXPECT_EQ(runBatch(o, out2, err2), kExitRefused);
  EXPECT_NE(err2.str().find("needs at least about"), std::string::npos) << err2.str();
}

// The time solver is gated by each frequency's expected settling, not by its give-up time:
// 7 frequencies on a room of 4 million cells would be 1.8e12 cell updates up to the give-up
// time, past the gate, but settle in a fifth of that; the run goes on (here refused by its far
// field's distance before its first step). Its own gate's limit is its own hour.
TEST(BatchRangeCheckTest, TheTimeSolverIsGatedByItsExpectedSettling) {
  TempFolder folder;
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  o.accurate = true;
  o.request.solver = "time";
  o.request.farField = true;
  o.request.distance = "0.05";
  o.threads = 4;
  struct Case {
    const char* radial;
    const char* axial;
    int status;
    const char* message;
  };
  for (const Case& c :
       {Case{"radialCells=2000", "axialCells=2000", kExitRefused, "lies inside the far field's"},
        Case{"radialCells=8000", "axialCells=4000", kExitBadArguments,
             " minutes on 4 threads; more than 1.6e+12 run only with --allow-long-run\n"}}) {
    SCOPED_TRACE(c.radial);
    BatchOptions room = o;
    room.assignments.push_back(c.radial);
    room.assignments.push_back(c.axial);
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(room, out, err), c.status) << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

// Input paths that are not sane files: the type (a folder, a device, a FIFO) is a bad argument
// judged before anything is opened; a regular file the readers refuse is a refused input.
// Either way the run never starts, so no export can name such a path.
TEST(BatchInputFilesTest, HostileInputsAreRefusedBeforeTheRun) {
  TempFolder folder;
  const std::string fifo = folder.path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string empty = folder.write("empty", {});
  std::vector<unsigned char> huge(58, 0);  // 8192 x -8192, 402,644,992 bytes claimed
  for (const auto& [at, value] : {std::pair<int, std::uint32_t>{2, 58},
                                  {10, 54},
                                  {14, 40},
                                  {18, 8192},
                                  {22, static_cast<std::uint32_t>(-8192)},
                                  {26, 1},
                                  {28, 24},
                                  {34, 402644992u}}) {
    for (int b = 0; b < 4; ++b) huge[at + b] = static_cast<unsigned char>(value >> (8 * b));
  }
  huge[0] = 'B';
  huge[1] = 'M';
  const std::string hugeBmp = folder.write("huge.bmp", huge);
  const std::string text = "mms=0.05 cms=0.6\n";
  const std::string textDriver = folder.write("driver.txt", {text.begin(), text.end()});
  const std::string disagreeing =
      "sd = 320\nre = 6\nfs = 40\nqms = 5\nqes = 0.4\nvas = 100\nmms = 40\n";
  const std::string disagreeingDriver =
      folder.write("disagreeing.txt", {disagreeing.begin(), disagreeing.end()});
  const std::string dir = folder.path("");
  const std::string notRegular = ": is not a regular file (a device, a FIFO or a socket)";
  struct Case {
    std::string enclosure;  // empty: the tiny sweep's own
    std::string driver;
    int status;
    std::string errorPart;
  };
  const std::vector<Case> cases = {
      {dir, "", kExitBadArguments, "zozava-batch: --enclosure " + dir + ": is a folder"},
      {fifo, "", kExitBadArguments, "zozava-batch: --enclosure " + fifo + notRegular},
      {"/dev/null", "", kExitBadArguments, "zozava-batch: --enclosure /dev/null" + notRegular},
      {"/dev/zero", "", kExitBadArguments, "zozava-batch: --enclosure /dev/zero" + notRegular},
      {empty, "", kExitRefused, "zozava-batch: " + empty + ": This is not valid BMP-file!"},
      {hugeBmp, "", kExitRefused,
       "zozava-batch: " + hugeBmp +
           ": The BMP file is cut short: its header claims 402644992 bytes"},
      {"", dir, kExitBadArguments, "zozava-batch: --driver " + dir + ": is a folder"},
      {"", fifo, kExitBadArguments, "zozava-batch: --driver " + fifo + notRegular},
      {"", "/dev/null", kExitBadArguments, "zozava-batch: --driver /dev/null" + notRegular},
      {"", empty, kExitRefused,
       "zozava-batch: --driver " + empty + ": is 0 bytes; a driver file is exactly 28"},
      {"", textDriver, kExitRefused,
       "zozava-batch: --driver " + textDriver + ": line 1: '0.05 cms=0.6' is not a number"},
      {"", disagreeingDriver, kExitRefused,
       "zozava-batch: --driver " + disagreeingDriver +
           ": line 7: mms = 40 g and vas = 100 litres disagree by 69 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enclosure + " | " + c.driver);
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    if (!c.enclosure.empty()) o.enclosure = c.enclosure;
    o.driverFile = c.driver;
    o.csvPath = folder.path("out.csv");
    std::ostringstream out, err;
    EXPECT_EQ(runBatch(o, out, err), c.status);
    EXPECT_NE(err.str().find(c.errorPart), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(std::filesystem::exists(o.csvPath));
  }
}

TEST(BatchInputFilesTest, ValidateRefusesADrawingThatIsNotAFile) {
  TempFolder folder;
  const std::string fifo = folder.path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // One path of each kind: a folder, a FIFO and a device. /dev/zero never ends, so a validation
  // that tried to read it whole would not return.
  for (const std::string& path : {folder.path(""), fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    ValidateOptions v;
    v.enclosure = path;
    std::ostringstream out, err;
    EXPECT_EQ(runValidate(v, out, err), kExitBadArguments);
    // rfind at position 0 demands that err begins with this text, so nothing may be printed before
    // it. The ending ": is " fits both the folder message and the one for files that are not
    // regular.
    EXPECT_EQ(err.str().rfind("zozava-batch: --enclosure " + path + ": is ", 0), 0u) << err.str();
  }
}

TEST(BatchRangeCheckTest, ValuesFromTheDriverFileAreRefusedInputs) {
  // The same rules as for --set, but a value read from a file is a refused input (status 1),
  // named with the file; --set still has the last word.
  TempFolder folder;
  struct Case {
    const char* name;
    void (*change)(ModelSettings&);
    std::vector<std::string> sets;
    const char* errorPart;  // empty: accepted
  };
  // Some rows hold floats that are finite by themselves but overflow in a derived value: bl=1e30
  // squared is 1e60, far above the largest float of about 3.4e38. Such a rule rests on several
  // values, so its message lists those that the file gave. A negative bl is accepted, as it only
  // reverses the polarity.
  const std::vector<Case> cases = {
      {"no compliance",
       [](ModelSettings& d) { d.cms = 0.0f; },
       {},
       "soft.driver gives cms=0: must be greater than 0 (the driver step divides by the "
       "compliance)"},
      {"negative damping",
       [](ModelSettings& d) { d.rms = -100.0f; },
       {},
       "soft.driver gives rms=-100: must be at least 0"},
      {"no area", [](ModelSettings& d) { d.sd = 0.0f; }, {}, "soft.driver gives sd=0"},
      {"not a number",
       [](ModelSettings& d) { d.mms = static_cast<float>(std::nan("")); },
       {},
       "soft.driver gives mms=nan: must be a finite number"},
      {"huge motor and area",
       [](ModelSettings& d) { d.sd = 1e30f, d.bl = 1e30f; },
       {},
       "soft.driver gives bl=1.00000002e+30, re="},
      // Every given value of the rule is named, the one to blame among them.
      {"huge source resistance",
       [](ModelSettings& d) { d.sourceResistance = 1e30f; },
       {},
       ", sourceResistance=1.00000002e+30: the coil current"},
      {"mended by --set", [](ModelSettings& d) { d.cms = 0.0f; }, {"cms=0.6"}, ""},
      {"reversed polarity", [](ModelSettings& d) { d.bl = -17.0f; }, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rest of the record stays at the startup values, so what the case changes is the one
    // thing wrong with the file.
    ModelSettings driver = startupSettings();
    c.change(driver);
    const auto bytes = driverFileBytes(driver);
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    o.driverFile = folder.write("soft.driver", {bytes.begin(), bytes.end()});
    o.assignments.insert(o.assignments.end(), c.sets.begin(), c.sets.end());
    std::ostringstream err;
    const auto prepared = prepareSweep(o, err);
    if (std::string(c.errorPart).empty()) {
      EXPECT_TRUE(std::holds_alternative<PreparedSweep>(prepared)) << err.str();
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<int>(prepared));
    EXPECT_EQ(std::get<int>(prepared), kExitRefused);
    EXPECT_NE(err.str().find(c.errorPart), std::string::npos) << err.str();
  }
}

TEST(BatchDriverTest, DatasheetValuesGiveTheCalculateDialogsDriver) {
  // The dialog's example: Sd 320 cm^2, Re 6, Fs 40, Qms 5, Qes 0.4, Vas 100 litres.
  TempFolder folder;
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  // The order of the keys must not matter. With re=6 from --set and an Sd of 0.032 m^2 the usual
  // formulas give Cms = Vas / (rho c^2 Sd^2) = 0.6705 mm/N; with w = 2 pi 40 = 251.3, Mms = 1 /
  // (w^2 Cms) = 0.0236 kg, Rms = w Mms / Qms = 1.187 and Bl = sqrt(w Mms Re / Qes) = 9.435.
  o.driverTs = "vas=100,qes=0.4,qms=5,fs=40";
  o.assignments.push_back("re=6");
  std::ostringstream err;
  auto prepared = prepareSweep(o, err);
  ASSERT_TRUE(std::holds_alternative<PreparedSweep>(prepared)) << err.str();
  const ModelSettings& s = std::get<PreparedSweep>(prepared).settings;
  EXPECT_EQ(formatField(s.mms, kFormat6_4), "0.0236");
  EXPECT_EQ(formatField(s.cms * 1000.0, kFormat6_4), "0.6705");
  EXPECT_EQ(formatField(s.rms, kFormat6_4), "1.1869");
  EXPECT_EQ(formatField(s.bl, kFormat6_4), "9.4350");
  EXPECT_EQ(s.sd, 0.032f);  // kept exactly, though it went through the dialog's cm^2 field
  EXPECT_EQ(s.re, 6.0f);
  EXPECT_EQ(s.fs, 40.0f);
  EXPECT_EQ(s.vas, 100.0f);
}

TEST(BatchDriverTest, OrderOfEffectsDriverFileThenDatasheetThenSet) {
  TempFolder folder;
  ModelSettings fileDriver = startupSettings();
  fileDriver.mms = 0.07f;
  fileDriver.sd = 0.05f;
  fileDriver.bl = 5.0f;
  fileDriver.sourceResistance = 0.5f;
  const auto bytes = driverFileBytes(fileDriver);
  // Prepares a sweep with the same driver file each time, so the calls differ just in the
  // datasheet and the --set list. It returns a copy of the settings, since prepared ends with the
  // lambda. EXPECT is used because ASSERT needs a function that returns void; after a refusal
  // std::get throws, and the test fails there.
  auto prepare = [&](const std::string& driverTs, std::vector<std::string> sets) {
    BatchOptions o = zozava::testing::tinySweepOptions(folder);
    o.driverFile = folder.write("file.driver", {bytes.begin(), bytes.end()});
    o.driverTs = driverTs;
    o.assignments.insert(o.assignments.end(), sets.begin(), sets.end());
    std::ostringstream err;
    auto prepared = prepareSweep(o, err);
    EXPECT_TRUE(std::holds_alternative<PreparedSweep>(prepared)) << err.str();
    return std::get<PreparedSweep>(prepared).settings;
  };
  const ModelSettings fileOnly = prepare("", {});
  EXPECT_EQ(fileOnly.mms, 0.07f);
  EXPECT_EQ(fileOnly.bl, 5.0f);
  EXPECT_EQ(fileOnly.sourceResistance, 0.5f);

  // The datasheet replaces what the file gave, with the file's Sd...
  const ModelSettings datasheet = prepare("fs=40,qms=5,qes=0.4,vas=100", {});
  EXPECT_NE(datasheet.mms, 0.07f);
  EXPECT_EQ(datasheet.sd, 0.05f);
  EXPECT_EQ(datasheet.sourceResistance, 0.5f);
  // ... or with the Sd that --set gives; and --set has the last word on Mms.
  const ModelSettings withSets = prepare("fs=40,qms=5,qes=0.4,vas=100", {"sd=0.032", "mms=0.03"});
  EXPECT_EQ(withSets.sd, 0.032f);
  EXPECT_EQ(withSets.mms, 0.03f);
  EXPECT_NE(withSets.cms, datasheet.cms);  // Cms = Vas / (rho c^2 Sd^2) saw the new Sd

  // The derived values follow the last --set.
  const ModelSettings window = prepare("", {"switchOffDistance=3", "soundSpeed=300"});
  EXPECT_EQ(window.switchOffTime, static_cast<float>(3.0 / 300.0));
  ModelSettings reference = startupSettings();
  reference.soundSpeed = 300.0f;
  deriveTimeStep(reference);
  EXPECT_EQ(window.timeStepMs, reference.timeStepMs);
}

// The built-in run's coil is a plain resistor: a coil inductance from any source runs, with a
// notice that names it in the datasheet's units, unless the accuracy mode (which models it)
// runs or --quiet is given; the exit status never changes.
TEST(BatchDriverTest, ACoilRunsInTheBuiltInSweepWithANotice) {
  TempFolder folder;
  const std::string text = "sd = 320\nre = 6\nfs = 40\nqms = 5\nqes = 0.4\nvas = 100\n";
  const std::string plainFile = folder.write("plain.txt", {text.begin(), text.end()});
  const std::string coil = text + "le = 0.9\nl2 = 0.5\n";
  const std::string coilFile = folder.write("coil.txt", {coil.begin(), coil.end()});
  const std::string ignores =
      ": the built-in sweep ignores them, its coil is Re alone; le, l2 and r2 are modelled "
      "with --accurate only\n";
  struct Case {
    const char* what;
    std::string driverFile;
    std::string driverTs;
    std::vector<std::string> sets;
    std::string notice;  // without --accurate; empty: none
  };
  const std::vector<Case> cases = {
      {"--set", "", "", {"le=0.001"}, "the voice coil has le = 1 mH"},
      {"--set of zeros", "", "", {"le=0", "l2=0", "r2=0"}, ""},
      {"--driver-ts", "", "fs=40,qms=5,qes=0.4,vas=100,r2=3", {}, "the voice coil has r2 = 3 Ohm"},
      {"--driver text", coilFile, "", {}, "the voice coil has le = 0.9 mH, l2 = 0.5 mH"},
      {"--driver text, --set has the last word", coilFile, "", {"le=0", "l2=0"}, ""},
      {"--driver text without a coil", plainFile, "", {}, ""},
  };
  for (const bool accurate : {false, true}) {
    for (const Verbosity verbosity : {Verbosity::kNormal, Verbosity::kQuiet}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (accurate ? " --accurate" : "") +
                     (verbosity == Verbosity::kQuiet ? " --quiet" : ""));
        BatchOptions o = zozava::testing::tinySweepOptions(folder);
        o.accurate = accurate;
        o.verbosity = verbosity;
        o.driverFile = c.driverFile;
        o.driverTs = c.driverTs;
        o.assignments = c.sets;
        std::ostringstream err;
        const auto prepared = prepareSweep(o, err);
        ASSERT_TRUE(std::holds_alternative<PreparedSweep>(prepared)) << err.str();
        const bool said = !accurate && verbosity != Verbosity::kQuiet && !c.notice.empty();
        EXPECT_EQ(err.str(), said ? "zozava-batch: notice: " + c.notice + ignores : "");
      }
    }
  }
  // What the built-in sweep then runs: the file's driver and its Re alone, to the same bits as
  // the driver without the coil; the accuracy mode gets the coil in henries.
  BatchOptions withCoil = zozava::testing::tinySweepOptions(folder);
  withCoil.driverFile = coilFile;
  BatchOptions without = withCoil;
  without.driverFile = plainFile;
  std::ostringstream coilOut, coilErr, plainOut, plainErr;
  ASSERT_EQ(runBatch(withCoil, coilOut, coilErr), kExitOk) << coilErr.str();
  ASSERT_EQ(runBatch(without, plainOut, plainErr), kExitOk) << plainErr.str();
  EXPECT_EQ(coilOut.str(), plainOut.str());
  EXPECT_NE(coilErr.str().find("notice: the voice coil has le = 0.9 mH"), std::string::npos);
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  o.accurate = true;
  o.driverFile = coilFile;
  std::ostringstream err;
  const auto prepared = prepareSweep(o, err);
  ASSERT_TRUE(std::holds_alternative<PreparedSweep>(prepared)) << err.str();
  EXPECT_EQ(std::get<PreparedSweep>(prepared).settings.le, static_cast<float>(0.9e-3));
  EXPECT_EQ(std::get<PreparedSweep>(prepared).settings.l2, static_cast<float>(0.5e-3));
}

// A driver value no real driver has is run as given, with a warning that names the likely
// unit slip: --set in SI units, the driver file and --driver-ts in the datasheet's. --quiet
// silences them; neither changes what is run nor the exit status.
TEST(BatchDriverTest, UnitSlipsAreWarnedOfAndRun) {
  TempFolder folder;
  const std::string sheet = "sd = 0.032\nre = 6\nfs = 40\nqms = 5\nqes = 0.4\nvas = 100\n";
  const std::string slipFile = folder.write("slip.txt", {sheet.begin(), sheet.end()});
  const std::string fromFile =
      "zozava-batch: warning: --driver " + slipFile +
      ": line 1: sd = 0.032 cm^2: did you mean m^2? (real drivers have 1 to 10000 cm^2)\n";
  struct Case {
    std::vector<std::string> sets;
    std::string driverTs;
    std::string driverFile;
    std::string warnings;
  };
  const std::vector<Case> cases = {
      {{"sd=320"},
       "",
       "",
       "zozava-batch: warning: --set sd=320: sd = 320 m^2: did you mean cm^2? (real drivers have "
       "0.0001 to 1 m^2)\n"},
      {{"mms=23.6"},
       "",
       "",
       "zozava-batch: warning: --set mms=23.6: mms = 23.6 kg: did you mean g? (real drivers have "
       "5e-05 to 2 kg)\n"},
      {{"le=0.9", "xmax=6"},
       "",
       "",
       "zozava-batch: warning: --set le=0.9: le = 0.9 H: did you mean mH? (real drivers have 1e-05 "
       "to 0.05 H)\n"
       "zozava-batch: warning: --set xmax=6: xmax = 6 m: did you mean mm? (real drivers have 5e-05 "
       "to 0.06 m)\n"},
      {{},
       "fs=40,qms=5,qes=0.4,vas=100,le=0.0009",
       "",
       "zozava-batch: warning: --driver-ts fs=40,qms=5,qes=0.4,vas=100,le=0.0009: le = 0.0009 mH: "
       "did you mean H? (real drivers have 0.01 to 50 mH)\n"},
      {{}, "", slipFile, fromFile},
      {{"sd=0.032", "mms=0.0236", "le=0.0009", "xmax=0.006"}, "", "", ""},  // SI: all real
  };
  for (const Case& c : cases) {
    for (const Verbosity verbosity : {Verbosity::kNormal, Verbosity::kQuiet}) {
      SCOPED_TRACE(c.warnings + (verbosity == Verbosity::kQuiet ? " --quiet" : ""));
      BatchOptions o = zozava::testing::tinySweepOptions(folder);
      o.accurate = true;  // without the built-in sweep's notice of a coil
      o.verbosity = verbosity;
      o.assignments.insert(o.assignments.end(), c.sets.begin(), c.sets.end());
      o.driverTs = c.driverTs;
      o.driverFile = c.driverFile;
      std::ostringstream err;
      ASSERT_TRUE(std::holds_alternative<PreparedSweep>(prepareSweep(o, err))) << err.str();
      EXPECT_EQ(err.str(), verbosity == Verbosity::kQuiet ? "" : c.warnings);
    }
  }
  // The whole run: the slip is run as given, exit 0.
  BatchOptions o = zozava::testing::tinySweepOptions(folder);
  o.driverFile = slipFile;
  std::ostringstream out, err;
  EXPECT_EQ(runBatch(o, out, err), kExitOk);
  EXPECT_EQ(err.str(), fromFile);
}

// Three real drivers' datasheets, as a text driver file and as --driver-ts, prepare the same
// settings to the bit, without a word.
TEST(BatchDriverTest, RealDatasheetsPrepareTheSameSettingsInBothForms) {
  TempFolder folder;
  const std::vector<std::string> sheets = {
      "sd=53,re=3.4,fs=68,qms=3.9,qes=0.52,qts=0.46,vas=3.1,mms=7.03,bl=4.43,le=0.32,xmax=3.5,"
      "pe=30",
      "sd=133,re=5.6,fs=42,qms=4.8,qes=0.41,qts=0.38,vas=24,mms=15,bl=7.35,le=0.9,xmax=6,pe=60",
      "sd=855,re=5.3,fs=36,qms=7.5,qes=0.33,qts=0.32,vas=210,mms=96.4,bl=18.7,le=1.6,xmax=8,"
      "pe=600",
  };
  for (const std::string& list : sheets) {
    SCOPED_TRACE(list);
    std::string lines = list;
    std::replace(lines.begin(), lines.end(), ',', '\n');
    BatchOptions fromFile = zozava::testing::tinySweepOptions(folder);
    fromFile.accurate = true;  // the coil, without the built-in sweep's notice
    fromFile.driverFile = folder.write("sheet.txt", {lines.begin(), lines.end()});
    BatchOptions fromList = zozava::testing::tinySweepOptions(folder);
    fromList.accurate = true;
    fromList.driverTs = list;
    std::ostringstream fileErr, listErr;
    const auto file = prepareSweep(fromFile, fileErr);
    const auto option = prepareSweep(fromList, listErr);
    ASSERT_TRUE(std::holds_alternative<PreparedSweep>(file)) << fileErr.str();
    ASSERT_TRUE(std::holds_alternative<PreparedSweep>(option)) << listErr.str();
    EXPECT_EQ(fileErr.str(), "");
    EXPECT_EQ(listErr.str(), "");
    const ModelSettings& a = std::get<PreparedSweep>(file).settings;
    const ModelSettings& b = std::get<PreparedSweep>(option).settings;
    for (const SettingsField& f : settingsFields()) EXPECT_EQ(f.value(a), f.value(b)) << f.name;
    EXPECT_GT(a.xmax, 0.0f);
    EXPECT_GT(a.pe, 0.0f);
  }
}

// The option's list is read by the text driver file's reader: the same names and units (le in
// mH now, no longer in H), and what it refuses in the text alone is said before anything is
// read.
TEST(BatchDriverTest, DatasheetParsing) {
  const ModelSettings settings = startupSettings();
  const DriverTextRead ok = readDriverList("fs=40,qms=5,qes=0.4,vas=100", settings);
  ASSERT_TRUE(ok) << ok.refusal;
  EXPECT_TRUE(ok.warnings.empty());
  auto valueOf = [](const DriverTextRead& r, std::string_view name) {
    for (const auto& [field, value] : r.fields) {
      if (field == name) return value;
    }
    return std::nanf("");
  };
  EXPECT_EQ(valueOf(ok, "fs"), 40.0f);
  EXPECT_EQ(valueOf(ok, "qms"), 5.0f);
  EXPECT_EQ(valueOf(ok, "qes"), 0.4f);
  EXPECT_EQ(valueOf(ok, "vas"), 100.0f);
  EXPECT_EQ(valueOf(ok, "le"), 0.0f);
  EXPECT_TRUE(std::isnan(valueOf(ok, "sd")));  // the settings' own
  const DriverTextRead coil =
      readDriverList("le=0.9,fs=40,qms=5,qes=0.4,vas=100,r2=3,l2=0", settings);
  ASSERT_TRUE(coil) << coil.refusal;
  EXPECT_EQ(valueOf(coil, "le"), static_cast<float>(0.9e-3));  // in mH
  EXPECT_EQ(valueOf(coil, "l2"), 0.0f);
  EXPECT_EQ(valueOf(coil, "r2"), 3.0f);
  // Henries, as the option took them before, are taken and warned of.
  const DriverTextRead henries = readDriverList("fs=40,qms=5,qes=0.4,vas=100,le=0.0009", settings);
  ASSERT_TRUE(henries) << henries.refusal;
  EXPECT_EQ(henries.warnings,
            (std::vector<std::string>{
                "le = 0.0009 mH: did you mean H? (real drivers have 0.01 to 50 mH)"}));
  for (const char* bad : {"", "fs=40", "fs=40,qms=5,qes=0.4,vas=100,", "fs=40;qms=5;qes=0.4;vas=1",
                          "fs=inf,qms=5,qes=0.4,vas=100", "fs=-40,qms=5,qes=0.4,vas=100",
                          "fs=40,qms=5,qes=0.4,vas=100,le=-1", "fs=40,qms=5,qes=0.4,vas=100,r2=nan",
                          "fs=40,qms=5,qes=0.4,vas=100,le=1,le=2", "le=0.001",
                          "fs=40,qts=0.5,qes=0.4,vas=100", "fs=40,qms=5,qes=0.4,vas=100,cms=1"}) {
    SCOPED_TRACE(bad);
    const std::optional<std::string> problem = driverListProblem(bad);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(readDriverList(bad, settings).refusal, *problem);
  }
}

}  // namespace
}  // namespace zozava::batch
