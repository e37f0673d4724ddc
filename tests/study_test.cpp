// The study pipeline's own rules: the request reader's defaults and its problems by field,
// the one voltage rule, the export set's roles and names, and a run shown to several
// observers.
#include <gtest/gtest.h>

#include <algorithm>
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
  for (const char* name : {"design.csv", "mic0.frd", "mic8.frd", "polar_000.frd", "polar_090.frd",
                           "power.frd", "di.frd", "design.zma", "design_polar.csv",
                           "design_polar_map.png", "design_far_field.png"}) {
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

TEST(ExportSetTest, APictureOfOneFrequencyIsMissingWithItsReason) {
  const StudyResult one = accurateResult(1, true);
  EXPECT_EQ(missingPicture(one, ExportRole::kPolarMap),
            "a far-field picture needs two frequencies or more");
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
