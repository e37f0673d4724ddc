// The study pipeline's own rules: the request reader's defaults and its problems by field,
// the one voltage rule, the export set's roles and names, and a run shown to several
// observers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "accuracy/accurate_run.h"
#include "study/accurate_request.h"
#include "study/accurate_study.h"
#include "study/export_set.h"
#include "study/run_options.h"
#include "sweep/run_observer.h"

namespace zozava {
namespace {

TEST(StudyRequestTest, EmptyTextsAreTheDefaultsAndNumbersAreDecimal) {
  const auto read = readAccurateRequest(AccurateRequestText{}, true);
  ASSERT_TRUE(std::holds_alternative<AccurateRequest>(read));
  const AccurateRequest& r = std::get<AccurateRequest>(read);
  EXPECT_EQ(r.solver, AccurateSolverKind::kFrequency);
  EXPECT_EQ(r.fromHz, kDefaultFromHz);
  EXPECT_EQ(r.toHz, kDefaultToHz);
  EXPECT_EQ(r.pointsPerOctave, 0);
  EXPECT_FALSE(r.formsFarField());
  // A driver's Mms is a datasheet's unless the request says otherwise, and the run is told so.
  EXPECT_EQ(r.movingMass, MovingMassConvention::kDatasheet);
  EXPECT_EQ(runOptions(r).movingMass, MovingMassConvention::kDatasheet);
  for (const MovingMassConvention c :
       {MovingMassConvention::kDatasheet, MovingMassConvention::kBaffled,
        MovingMassConvention::kBare}) {
    AccurateRequestText named;
    named.movingMass = std::string(movingMassName(c));
    EXPECT_EQ(runOptions(std::get<AccurateRequest>(readAccurateRequest(named, true))).movingMass,
              c);
  }
  // A leading zero is a decimal digit, in every front end alike.
  AccurateRequestText t;
  t.pointsPerOctave = std::string("010");
  EXPECT_EQ(std::get<AccurateRequest>(readAccurateRequest(t, true)).pointsPerOctave, 10);
}

TEST(StudyRequestTest, EachProblemNamesItsFieldAndKind) {
  struct Case {
    void (*set)(AccurateRequestText&);
    RequestProblemKind kind;
    RequestField field;
  };
  const std::vector<Case> cases = {
      {[](AccurateRequestText& t) { t.solver = std::string("fem"); }, RequestProblemKind::kBadValue,
       RequestField::kSolver},
      {[](AccurateRequestText& t) { t.toHz = std::string("0"); }, RequestProblemKind::kBadValue,
       RequestField::kTo},
      {[](AccurateRequestText& t) { t.fromHz = std::string("500"), t.toHz = std::string("100"); },
       RequestProblemKind::kFromAboveTo, RequestField::kFrom},
      {[](AccurateRequestText& t) { t.pointsPerOctave = std::string("2.5"); },
       RequestProblemKind::kBadValue, RequestField::kPointsPerOctave},
      {[](AccurateRequestText& t) { t.microphones = {"3"}; }, RequestProblemKind::kBadValue,
       RequestField::kMicrophones},
      {[](AccurateRequestText& t) { t.solver = std::string("time"), t.dispersion = true; },
       RequestProblemKind::kNeedsFrequencySolver, RequestField::kDispersion},
      {[](AccurateRequestText& t) { t.distance = std::string("2"); },
       RequestProblemKind::kNeedsFarField, RequestField::kDistance},
      {[](AccurateRequestText& t) { t.normalize = true, t.angles = std::string("0:120:10"); },
       RequestProblemKind::kBadValue, RequestField::kAngles},  // on the floor: at most 90
      {[](AccurateRequestText& t) { t.farField = true, t.distance = std::string("-1"); },
       RequestProblemKind::kBadValue, RequestField::kDistance},
      {[](AccurateRequestText& t) { t.farField = true, t.distance = std::string("1e155"); },
       RequestProblemKind::kBadValue, RequestField::kDistance},  // beyond 10 km
      {[](AccurateRequestText& t) { t.movingMass = std::string("Datasheet"); },
       RequestProblemKind::kBadValue, RequestField::kMovingMass},  // the names as written
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    AccurateRequestText t;
    cases[i].set(t);
    const auto read = readAccurateRequest(t, true);
    ASSERT_TRUE(std::holds_alternative<RequestProblem>(read));
    EXPECT_EQ(std::get<RequestProblem>(read).kind, cases[i].kind);
    EXPECT_EQ(std::get<RequestProblem>(read).field, cases[i].field);
  }
}

// The edges of the far field's readers: the farthest distance, and a step that would carry the
// next angle past an int.
TEST(StudyRequestTest, TheFarFieldsReadersHoldAtTheirEdges) {
  AccurateRequestText t;
  t.farField = true;
  t.distance = std::string("10000");
  t.angles = std::string("1:90:2147483647");
  const auto read = readAccurateRequest(t, true);
  ASSERT_TRUE(std::holds_alternative<AccurateRequest>(read));
  EXPECT_EQ(std::get<AccurateRequest>(read).distance, 1e4);
  EXPECT_EQ(std::get<AccurateRequest>(read).anglesDeg, (std::vector<int>{1}));
  t.angles = std::string("0:2147483647:2147483647");  // off the floor: TO past 180
  EXPECT_TRUE(std::holds_alternative<RequestProblem>(readAccurateRequest(t, false)));
}

TEST(StudyRequestTest, EveryLevelIsAtTheRunsVoltageUnlessNormalised) {
  ModelSettings s = startupSettings();
  s.sourceRmsVoltage = 4.0f;
  AccurateRequest plain, normal, oneMetre;
  normal.normalize = true;
  oneMetre.scaleToOneMetre = true;
  EXPECT_EQ(studyLevelVoltage(s, plain), 4.0);
  EXPECT_EQ(studyLevelVoltage(s, normal), kNormalVoltage);
  EXPECT_EQ(studyLevelVoltage(s, oneMetre), kNormalVoltage);
  EXPECT_EQ(oneMetre.levels(), MicrophoneScaling::kAtNormalVoltageAndOneMetre);
}

// Two rows of an accurate run, with a far field of two angles when asked.
StudyResult accurateResult(std::size_t frequencies, bool farField) {
  StudyResult r;
  r.mode = StudyMode::kAccurate;
  r.levelVoltage = 2.81;
  r.header = {"box.bmp", "typed"};
  r.sweep.microphones.resize(kMicrophoneCount);
  for (std::size_t i = 0; i < frequencies; ++i) {
    SweepRow row;
    row.frequency = 100.0 * static_cast<double>(i + 1);
    row.levelDb.assign(kMicrophoneCount + 1, 80.0);
    row.phaseDeg.assign(kMicrophoneCount + 1, 0.0);
    row.hasPhases = true;
    row.impedance = 8.0;
    r.sweep.rows.push_back(row);
  }
  if (farField) {
    FarFieldResponse& f = r.farField.emplace();
    f.anglesDeg = {0, 90};
    f.voltage = 2.81;
    for (const SweepRow& row : r.sweep.rows) {
      FarFieldRow far;
      far.frequency = row.frequency;
      far.polar.assign(2, {0.1, 0.0});
      far.levelDb = {74.0, 70.0};
      far.phaseDeg = {0.0, 0.0};
      f.rows.push_back(far);
    }
  }
  return r;
}

std::vector<std::string> names(const std::vector<ExportedFile>& files) {
  std::vector<std::string> out;
  for (const ExportedFile& f : files) out.push_back(f.name);
  return out;
}

TEST(ExportSetTest, TheFilesOfARunByRoleWithTheStemsNames) {
  ExportChoice choice;
  choice.stem = "design";
  const std::vector<ExportedFile> far = exportSet(accurateResult(2, true), choice);
  const std::vector<std::string> all = names(far);
  for (const char* name : {"design.csv", "box_mic0.frd", "box_mic8.frd", "box_polar_000.frd",
                           "box_polar_090.frd", "box_power.frd", "box_di.frd", "design.zma",
                           "design_polar.csv", "design_polar_map.png", "design_far_field.png"}) {
    EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name;
  }
  EXPECT_EQ(far.size(), 18u);  // nine channels, two angles, and the seven others
  // A run without a far field has none of its files; a chosen role alone gives only itself.
  EXPECT_EQ(exportSet(accurateResult(2, false), choice).size(), 11u);
  choice.roles = {ExportRole::kZma};
  const std::vector<ExportedFile> zma = exportSet(accurateResult(2, true), choice);
  ASSERT_EQ(zma.size(), 1u);
  EXPECT_EQ(zma[0].role, ExportRole::kZma);
  EXPECT_NE(zma[0].bytes.find("100.0000 8.0000"), std::string::npos);
}

// Every FRD file's name begins with the drawing's stem, kept harmless, so that designs
// exported into one folder never overwrite each other; the checks before a run see exactly
// the names the export set then writes.
TEST(ExportSetTest, FrdNamesBeginWithTheDrawingsStemAndAreTheNamesWritten) {
  const std::pair<std::string, std::string> stems[] = {
      {"box.bmp", "box"},
      {"/drawings/closed box.bmp", "closed box"},
      {"two.dots.bmp", "two.dots"},
      {"bare", "bare"},
      {".hidden.bmp", "_hidden"},
      {".bmp", "_bmp"},
      {"line\nbreak\t1.bmp", "line_break_1"},
      {std::string("del\x7f.bmp"), "del_"},
      {"", kUnnamedDrawingStem},
  };
  for (const auto& [drawing, stem] : stems) EXPECT_EQ(drawingStem(drawing), stem) << drawing;

  StudyResult r = accurateResult(2, true);
  r.header.drawing = "closed box.bmp";
  std::vector<std::string> written;
  for (const ExportedFile& f : exportSet(r, ExportChoice{})) {
    if (f.name.ends_with(".frd")) written.push_back(f.name);
  }
  EXPECT_EQ(frdNames("/somewhere/closed box.bmp", kChannelCount, {0, 90}, true), written);
  ASSERT_EQ(written.size(), 13u);
  EXPECT_EQ(written.front(), "closed box_mic0.frd");
  EXPECT_EQ(written[kChannelCount], "closed box_polar_000.frd");
  EXPECT_EQ(written.back(), "closed box_di.frd");
}

// The comment line of `file` that begins with `head` ("* mode: "), or "" when it has none or
// more than one.
std::string commentLine(const std::string& file, const std::string& head) {
  std::string found;
  int count = 0;
  for (std::size_t at = 0; (at = file.find("\n" + head, at)) != std::string::npos; ++at, ++count) {
    found = file.substr(at + 1, file.find('\n', at + 1) - at - 1);
  }
  return count == 1 ? found : std::string();
}

// Every FRD and ZMA file names the solver that actually ran, the voltage its levels are at
// and the distance they are at: a microphone's place and distance from the diaphragm's
// front-face centre in metres, the far field's distance.
TEST(ExportSetTest, EveryResponseFileNamesTheSolverTheVoltageAndTheDistance) {
  const std::string timeMode =
      "* mode: accuracy, time-stepping solver (each frequency run from rest until it settles, "
      "its fundamental measured over whole periods)";
  const std::string frequencyMode =
      "* mode: accuracy, frequency-domain solver (each frequency's steady state solved "
      "directly, one sparse factorisation per frequency)";
  const std::string farMode =
      "; far field by the Kirchhoff-Helmholtz integral over a surface around the drawing";
  const std::string asDriven =
      "* voltage: levels at 2.81 V rms, as the run was driven (the amplifier's open-circuit "
      "voltage)";
  const std::string scaled =
      "* voltage: levels scaled to 2.83 V rms from the run's drive of 2.81 V rms (the "
      "amplifier's open-circuit voltage)";
  struct Case {
    const char* what;
    AccurateSolverKind solver;
    MicrophoneScaling levels;
    double distance;  // the far field's; 0: its limit at 1 m
    std::string mode, voltage, mic0, mic3, polar;
  };
  const std::vector<Case> cases = {
      {"time solver, as solved", AccurateSolverKind::kTime, MicrophoneScaling::kAsSolved, 0.0,
       timeMode, asDriven,
       "* distance: 1.005 m from the diaphragm's front-face centre (the microphone 0.000 m from "
       "the axis, 1.005 m above that centre)",
       "* distance: 1.284 m from the diaphragm's front-face centre (the microphone 1.280 m from "
       "the axis, 0.095 m below that centre)",
       "* distance: 1 m from the reference point (the diaphragm's front-face centre), the "
       "far-field limit scaled by 1/r"},
      {"frequency solver, normalised, at 2 m", AccurateSolverKind::kFrequency,
       MicrophoneScaling::kAtNormalVoltage, 2.0, frequencyMode, scaled,
       "* distance: 1.005 m from the diaphragm's front-face centre (the microphone 0.000 m from "
       "the axis, 1.005 m above that centre)",
       "* distance: 1.284 m",
       "* distance: 2 m from the reference point (the diaphragm's "
       "front-face centre), the exact ring integral"},
      {"frequency solver, scaled to 1 m", AccurateSolverKind::kFrequency,
       MicrophoneScaling::kAtNormalVoltageAndOneMetre, 0.0, frequencyMode, scaled,
       "* distance: scaled to 1 m from the diaphragm's front-face centre as 1/r (the microphone "
       "stands 1.005 m from the diaphragm's front-face centre, 0.000 m from the axis, 1.005 m "
       "above that centre)",
       "* distance: scaled to 1 m", "* distance: 1 m from the reference point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StudyResult r = accurateResult(2, true);
    r.solver = c.solver;
    r.levels = c.levels;
    r.settings.sourceRmsVoltage = 2.81f;
    r.settings.cellSize = 0.01f;
    r.levelVoltage = c.levels == MicrophoneScaling::kAsSolved ? 2.81 : 2.83;
    r.farField->voltage = r.levelVoltage;
    r.farField->distance = c.distance;
    // The diaphragm's front face at room row 9.5: channel 0 on the axis 100.5 cells above
    // it, channel 3 beside it 128 cells out and 9.5 below, the other side ones farther up.
    r.sweep.driverRow = 9;
    r.sweep.microphones[0] = {0, 110};
    for (int m = 3; m < kMicrophoneCount; ++m) r.sweep.microphones[m] = {128, 30 * (m - 3)};
    std::map<std::string, std::string> files;
    for (const ExportedFile& f : exportSet(r, ExportChoice{})) files[f.name] = f.bytes;
    for (const char* name : {"box_mic0.frd", "box_mic8.frd", "results.zma", "box_polar_090.frd",
                             "box_power.frd", "box_di.frd"}) {
      SCOPED_TRACE(name);
      ASSERT_EQ(files.count(name), 1u);
      const bool far = std::string(name).find(".zma") == std::string::npos &&
                       std::string(name).rfind("box_mic", 0) != 0;
      EXPECT_EQ(commentLine(files[name], "* mode: "), c.mode + (far ? farMode : ""));
      EXPECT_FALSE(commentLine(files[name], "* distance: ").empty());
      EXPECT_EQ(commentLine(files[name], "* voltage: "),
                std::string(name) == "results.zma"
                    ? "* voltage: the run driven at 2.81 V rms (the amplifier's open-circuit "
                      "voltage)"
                    : c.voltage);
    }
    EXPECT_EQ(commentLine(files["box_mic0.frd"], "* distance: "), c.mic0);
    EXPECT_EQ(commentLine(files["box_mic3.frd"], "* distance: ").rfind(c.mic3, 0), 0u);
    EXPECT_EQ(commentLine(files["box_polar_000.frd"], "* distance: ").rfind(c.polar, 0), 0u);
    EXPECT_EQ(commentLine(files["box_mic8.frd"], "* distance: ")
                  .rfind("* distance: the side "
                         "microphones 3 to 7, ",
                         0),
              0u);
  }
}

TEST(ExportSetTest, APictureOfOneFrequencyIsMissingWithItsReason) {
  const StudyResult one = accurateResult(1, true);
  EXPECT_EQ(missingPicture(one, ExportRole::kPolarMap),
            "a polar map needs two frequencies or more; the run has 1");
  EXPECT_EQ(missingPicture(one, ExportRole::kFarFieldPlot),
            "the far-field plot needs two frequencies or more; the run has 1");
  EXPECT_EQ(missingPicture(accurateResult(1, false), ExportRole::kFarFieldPlot),
            "the run formed no far field");
  EXPECT_FALSE(missingPicture(accurateResult(2, true), ExportRole::kPolarMap));
  const std::vector<std::string> files = names(exportSet(one, ExportChoice{}));
  EXPECT_EQ(std::count(files.begin(), files.end(), "results_polar_map.png"), 0);
  // The built-in sweep has no far field and, without its pictures, no chart either.
  StudyResult builtIn = accurateResult(2, false);
  builtIn.mode = StudyMode::kBuiltIn;
  EXPECT_FALSE(hasRole(builtIn, ExportRole::kChart));
  EXPECT_FALSE(hasRole(builtIn, ExportRole::kPolarFrd));
}

// The run id a file carries: the "run: " comment of a text file, the PNG's comment chunk
// (its bytes, stored uncompressed).
std::string carriedRunId(const ExportedFile& f) {
  for (const std::string lead : {"# run: ", "* run: ", "ZOZAVA run "}) {
    const std::size_t at = f.bytes.find(lead);
    if (at != std::string::npos) return f.bytes.substr(at + lead.size(), 16);
  }
  return {};
}

// Every file of a run carries its id, the same however often it is made, and another run's
// (other numbers, or another driver's name) carries another: a mixed folder shows.
TEST(ExportSetTest, EveryFileCarriesTheRunsIdAndAnotherRunHasAnother) {
  const StudyResult run = accurateResult(2, true);
  const std::string id = runId(run);
  ASSERT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  const std::vector<ExportedFile> files = exportSet(run, ExportChoice{});
  ASSERT_FALSE(files.empty());
  for (const ExportedFile& f : files) EXPECT_EQ(carriedRunId(f), id) << f.name;
  EXPECT_EQ(files.front().bytes.rfind(
                "# ZOZAVA results\n# run: " + id + "\n# drawing: box.bmp\n# driver: typed\n", 0),
            0u);
  StudyResult louder = run;
  louder.sweep.rows[1].levelDb[3] += 0.0001;
  StudyResult otherDriver = run;
  otherDriver.header.driver = "typed too";
  StudyResult otherFar = run;
  otherFar.farField->rows[0].levelDb[1] = 69.0;
  for (const StudyResult* other : {&louder, &otherDriver, &otherFar}) {
    EXPECT_NE(runId(*other), id);
  }
  EXPECT_EQ(runId(accurateResult(2, true)), id);
}

// The built-in sweep measures no phase and no steady state: its export set offers no FRD and
// no ZMA, asked for or not, only the table and the pictures it has.
TEST(ExportSetTest, TheBuiltInSweepHasNoFilesForCrossoverTools) {
  StudyResult builtIn = accurateResult(2, false);
  builtIn.mode = StudyMode::kBuiltIn;
  builtIn.chart.width = 4;
  builtIn.chart.height = 3;
  builtIn.chart.bytes.assign(4 * 3 * 3, 127);
  for (ExportRole role : {ExportRole::kChannelFrd, ExportRole::kZma, ExportRole::kPolarFrd,
                          ExportRole::kPowerFrd, ExportRole::kDirectivityFrd}) {
    EXPECT_FALSE(hasRole(builtIn, role)) << static_cast<int>(role);
  }
  EXPECT_TRUE(hasRole(builtIn, ExportRole::kCsv));
  EXPECT_TRUE(hasRole(builtIn, ExportRole::kChart));
  ExportChoice choice;
  choice.stem = "design";
  EXPECT_EQ(names(exportSet(builtIn, choice)),
            (std::vector<std::string>{"design.csv", "design.png"}));
  choice.roles = {ExportRole::kChannelFrd, ExportRole::kZma};
  EXPECT_TRUE(exportSet(builtIn, choice).empty());
}

// Counts the stages it was shown.
struct CountingObserver final : RunObserver {
  std::vector<int>* log;
  int id;
  CountingObserver(std::vector<int>* l, int i) : log(l), id(i) {}
  void frequencyStarted() override { log->push_back(id); }
};

TEST(ObserverListTest, EveryObserverIsShownEachStageInOrder) {
  std::vector<int> log;
  CountingObserver a(&log, 1), b(&log, 2);
  ObserverList list;
  list.assign({&a, &b});
  list.frequencyStarted();
  list.frequencyStarted();
  EXPECT_EQ(log, (std::vector<int>{1, 2, 1, 2}));
}

}  // namespace
}  // namespace zozava
