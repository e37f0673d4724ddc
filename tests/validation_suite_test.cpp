// The bundled validation table at 1 cm with the frequency-domain solver: every closed box flush
// in the floor against the exact cylinder, the vented box against its circuit and the pipe
// against its line, with the targets the validation command judges. Also the drawings the table
// is built from; the time-domain solver's rows on one small closed box and their judging; the
// moving mass's cases under another meaning of the drivers' Mms. Under the sanitizers: one
// closed box at 4 cm, no targets (see sanitized_build.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/closed_box_drawing.h"
#include "geometry/enclosure_bitmap.h"
#include "geometry/material_map.h"
#include "references/cylinder_reference.h"
#include "references/duct_references.h"
#include "sanitized_build.h"
#include "validation/validation.h"
#include "validation/validation_suite.h"

namespace zozava {
namespace {

// The drawing read on its own as the run reads it, for counting cells.
struct Drawn {
  ModelSettings settings = startupSettings();
  ImportedImage image;
  explicit Drawn(const std::vector<unsigned char>& bmp) {
    EXPECT_EQ(readEnclosureBitmapBytes(bmp, settings, image).status, BitmapReadStatus::kImported);
  }
};

TEST(ValidationSuiteTest, DrawingsHoldTheMeasuresInWholeCells) {
  // Radii are (N - 1/2) h from the axis, lengths whole cells: the vented box at 1 cm is 15 air
  // columns wide (14.5 cm) inside a 2-cell wall, its port 4 columns (3.5 cm) in a 1-cell tube,
  // 15 rows long from the bottom face; the pipe 6 columns (5.5 cm), 100 rows and the disc row.
  const VentedBoxMeasures v;
  const Drawn vented(ventedBoxBitmap(v, 0.01));
  EXPECT_EQ(vented.settings.imageWidth, 17);
  EXPECT_EQ(vented.settings.imageHeight, 2 + 32 + 1);
  const Drawn pipe(pipeBitmap(PipeMeasures{}, 0.01));
  EXPECT_EQ(pipe.settings.imageWidth, 7);
  EXPECT_EQ(pipe.settings.imageHeight, 101);
  // At half the cells the same box takes twice the rows.
  const Drawn finer(ventedBoxBitmap(v, 0.005));
  EXPECT_EQ(finer.settings.imageHeight, 4 + 64 + 1);
}

TEST(ValidationSuiteTest, HalvedDrawingMovesEveryRadiusByAQuarterCell) {
  // A plain cylinder of N air columns (radius (N - 1/2) h) with a disc of D: at h / 2 the
  // outward copy holds 2N columns, (N - 1/4) h, the inward one 2N - 1, (N - 3/4) h; their mean is
  // the drawn radius. The depth stays whole cells, the disc one row with open air in front; with
  // the disc lifted, the depth grows by half a cell and the box stays a plain cylinder.
  const double h = 0.01;
  const ClosedBoxDrawing box{.innerRadius = 10,
                             .innerHeight = 8,
                             .wallThickness = 2,
                             .baffleThickness = 1,
                             .driverCells = 6,
                             .width = 14,
                             .height = 12};
  struct Case {
    bool outward, lift;
    double radius, disc, depth;  // in old cells
  };
  for (const Case c : {Case{true, false, 9.75, 5.75, 8}, Case{false, false, 9.25, 5.25, 8},
                       Case{true, true, 9.75, 5.75, 8.5}, Case{false, true, 9.25, 5.25, 8.5}}) {
    SCOPED_TRACE(c.outward);
    SCOPED_TRACE(c.lift);
    const std::optional<std::vector<unsigned char>> fine =
        drawingAtHalfCells(closedBoxBmp(box), c.outward, c.lift);
    ASSERT_TRUE(fine);
    ModelSettings s = startupSettings();
    ImportedImage image;
    ASSERT_EQ(readEnclosureBitmapBytes(*fine, s, image).status, BitmapReadStatus::kImported);
    layOutRoom(s, true);
    RunGeometry run = captureRunGeometry(s);
    MaterialMap map;
    map.radialCount = run.radialCells;
    map.axialCount = run.axialCells;
    map.cells.assign(static_cast<std::size_t>(map.radialCount) * map.axialCount, kAir);
    ASSERT_FALSE(buildMaterialMap(map, image, s, run));
    const std::optional<CylinderGeometry> g =
        cylinderGeometryFromMap(map, run.driverAxialIndex - 1, h / 2);
    ASSERT_TRUE(g);
    EXPECT_NEAR(g->boxRadius, c.radius * h, 1e-12);
    EXPECT_NEAR(g->discRadius, c.disc * h, 1e-12);
    EXPECT_NEAR(g->depth, c.depth * h, 1e-12);
  }
  EXPECT_FALSE(drawingAtHalfCells({1, 2, 3}, true, false));
}

TEST(ValidationSuiteTest, SecondDriverIsItsDatasheet) {
  // Back from the values to the datasheet: Fs, Qms, Qes and Vas as given.
  const DriverValues d = midwoofer();
  const ModelSettings s = startupSettings();
  const double ws = 1.0 / std::sqrt(d.mms * d.cms);
  EXPECT_NEAR(ws / (2 * std::numbers::pi), 45.0, 1e-9);
  EXPECT_NEAR(ws * d.mms / d.rms, 4.0, 1e-9);
  EXPECT_NEAR(ws * d.mms * d.re / (d.bl * d.bl), 0.45, 1e-9);
  EXPECT_NEAR(d.cms * s.airDensity * s.soundSpeed * s.soundSpeed * d.sd * d.sd, 0.025, 1e-9);
}

TEST(ValidationSuiteTest, BundledCasesAtOneCentimetre) {
  SuiteOptions o;
  o.finerCells = false;
  o.timeSolver = false;
  o.threads = 2;
  if (testing::kSanitizedBuild) {
    o.cellSize = 0.04;
    o.cases = {bundledValidationCases().front()};
  }
  const SuiteReport r = runValidationSuite(o);
  ASSERT_FALSE(r.refusal) << r.refusal->text;
  const std::string table = formatSuiteReport(r);
  std::cout << table;
  ASSERT_FALSE(r.checks.empty());
  if (testing::kSanitizedBuild) {
    EXPECT_NE(table.find("fc (|Z| peak)"), std::string::npos);
    if (HasFailure()) return;
    GTEST_SKIP() << "reduced under the sanitizers: one closed box at 4 cm, targets not judged";
  }
  // Every judged row meets its target at 1 cm. The closest, the woofer's resonance, lies
  // 0.08 % below the exact cylinder's (target 0.5 %): with the half cells of air in front of
  // the disc's faces in its mass the grid's error there is of the second order (it was 0.56 %
  // high, first order, without them).
  int judged = 0;
  for (const CaseCheck& k : r.checks) {
    if (!k.judged) continue;
    ++judged;
    EXPECT_TRUE(k.passed) << k.caseName << ": " << k.quantity << " error " << k.error;
    if (k.quantity == "fc (|Z| peak)") {
      EXPECT_LT(std::abs(k.error), 0.002) << k.caseName;
    }
  }
  EXPECT_TRUE(r.passed);
  // Six closed boxes of six judged rows, the vented box's three, the pipe's four; the far
  // field's piston three, sphere six (one per ka), box built in four and on the floor five
  // (20 - 40 Hz; the rows above are shown); the moving mass's three discs of two, four
  // datasheet boxes of six (the 4-inch's fc shown: its disc spans 4.5 cells) and four drivers
  // in free air of two.
  EXPECT_EQ(judged, 6 * 6 + 3 + 4 + 3 + 6 + 4 + 5 + 3 * 2 + 4 * 6 - 1 + 4 * 2);
  EXPECT_NE(table.find("on axis vs monopole + image, 500 Hz"), std::string::npos);
  EXPECT_NE(table.find("All targets met."), std::string::npos);
}

TEST(ValidationSuiteTest, FarFieldCasesAloneMeetEveryTarget) {
  // The far-field cases of the table by themselves: every judged row in dB passes, the rows
  // above 40 Hz of the box on the floor are shown without a target, and the report says so.
  SuiteOptions o;
  o.finerCells = false;
  o.timeSolver = false;
  o.threads = 2;
  for (const ValidationCase& c : bundledValidationCases()) {
    if (c.name.rfind("far field", 0) == 0) o.cases.push_back(c);
  }
  ASSERT_EQ(o.cases.size(), 4u);
  if (testing::kSanitizedBuild) o.cases = {o.cases[2]};  // the box built in
  const SuiteReport r = runValidationSuite(o);
  ASSERT_FALSE(r.refusal) << r.refusal->text;
  const std::string table = formatSuiteReport(r);
  std::cout << table;
  int shown = 0;
  for (const CaseCheck& k : r.checks) {
    EXPECT_TRUE(k.decibels || k.quantity.find("power") != std::string::npos) << k.quantity;
    EXPECT_TRUE(k.passed) << k.caseName << ": " << k.quantity << " error " << k.error;
    shown += k.judged ? 0 : 1;
  }
  EXPECT_TRUE(r.passed);
  EXPECT_NE(table.find("All targets met."), std::string::npos);
  if (!testing::kSanitizedBuild) {
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(r.checks.size(), 3u + 6u + 4u + 9u);
  }
}

// The moving mass's cases follow the meaning the suite gives the drivers' Mms: taken as the bare
// mass, every judged row still meets its target against references that add the exact
// free-air load (the woofer alone in free air resonates 7 % below its fs, the load counted
// twice, as the reference says it must); and a closed box drawn as a file of one's own is set
// against its exact cylinder with the load its meaning holds taken off.
TEST(ValidationSuiteTest, TheMovingMassCasesFollowTheMeaningOfTheMass) {
  if (testing::kSanitizedBuild) {
    GTEST_SKIP() << "left to the normal build: the moving mass's cases at 1 cm";
  }
  SuiteOptions o;
  o.finerCells = false;
  o.timeSolver = false;
  o.threads = 2;
  o.movingMass = MovingMassConvention::kBare;
  for (const ValidationCase& c : bundledValidationCases()) {
    if (c.kind == CaseKind::kDatasheetBox || c.kind == CaseKind::kFreeAirDriver) {
      o.cases.push_back(c);
    }
  }
  ASSERT_EQ(o.cases.size(), 8u);
  const SuiteReport r = runValidationSuite(o);
  ASSERT_FALSE(r.refusal) << r.refusal->text;
  std::cout << formatSuiteReport(r);
  EXPECT_TRUE(r.passed);
  const auto woofer = std::find_if(r.checks.begin(), r.checks.end(), [](const CaseCheck& k) {
    return k.caseName == "free air, woofer, bare mass, 1 cm" && k.quantity == "fs (|Z| peak)";
  });
  ASSERT_NE(woofer, r.checks.end());
  EXPECT_TRUE(woofer->judged);
  EXPECT_LT(woofer->simulated, 0.93 * 40.01);

  // The table's 25 L woofer box at 2 cm as a drawing of one's own, flush fc for each meaning.
  ClosedBoxMeasures box;
  box.innerRadius = 0.165;
  box.innerHeight = 0.29;
  box.wall = 0.02;
  box.diaphragmRadius = std::sqrt(bundledWoofer().sd / std::numbers::pi);
  std::vector<double> fc;
  for (const MovingMassConvention m :
       {MovingMassConvention::kBare, MovingMassConvention::kDatasheet}) {
    SuiteOptions own;
    own.cellSize = 0.02;
    own.finerCells = false;
    own.timeSolver = false;
    own.threads = 2;
    own.drawing = closedBoxBitmap(box, own.cellSize);
    own.movingMass = m;
    const SuiteReport d = runValidationSuite(own);
    ASSERT_FALSE(d.refusal) << d.refusal->text;
    std::cout << formatSuiteReport(d);
    const auto row = std::find_if(d.checks.begin(), d.checks.end(),
                                  [](const CaseCheck& k) { return k.quantity == "fc (|Z| peak)"; });
    ASSERT_NE(row, d.checks.end());
    EXPECT_TRUE(row->passed) << row->error;
    fc.push_back(row->simulated);
  }
  EXPECT_GT(fc[1], 1.03 * fc[0]);
}

TEST(ValidationSuiteTest, TimeSolverRowsOfASmallClosedBox) {
  // The 10 L woofer box flush at 2 cm with the time-domain solver: its eight frequencies (five
  // within +-20 % of fc, three away) give both solvers' rows and the exact cylinder's on each
  // side of fc, every one judged; the two solvers, the same discretisation, agree within their
  // targets at any cell size.
  SuiteOptions o;
  o.finerCells = false;
  o.timeSolver = true;
  o.threads = 2;
  o.cellSize = testing::kSanitizedBuild ? 0.04 : 0.02;
  o.cases = {bundledValidationCases().front()};
  const SuiteReport r = runValidationSuite(o);
  ASSERT_FALSE(r.refusal) << r.refusal->text;
  std::cout << formatSuiteReport(r);
  const char* judged[] = {"time vs frequency solver |Z| (8 frequencies)",
                          "time vs frequency solver phase (8 frequencies)",
                          "time solver |Z| vs exact, >20 % from fc (3 frequencies)",
                          "time solver phase vs exact, >20 % from fc (3 frequencies)",
                          "time solver |Z| vs exact on f/fc, +-20 % (5 frequencies)",
                          "time solver phase vs exact on f/fc, +-20 % (5 frequencies)"};
  for (const char* quantity : judged) {
    SCOPED_TRACE(quantity);
    const auto row = std::find_if(r.checks.begin(), r.checks.end(),
                                  [&](const CaseCheck& k) { return k.quantity == quantity; });
    ASSERT_NE(row, r.checks.end());
    EXPECT_TRUE(row->judged);
    if (!testing::kSanitizedBuild && std::string(quantity).rfind("time vs", 0) == 0) {
      EXPECT_TRUE(row->passed) << row->error;
    }
  }
  const auto settled = std::find_if(r.checks.begin(), r.checks.end(), [](const CaseCheck& k) {
    return k.quantity == "time solver frequencies settled";
  });
  ASSERT_NE(settled, r.checks.end());
  EXPECT_FALSE(settled->judged);
  EXPECT_EQ(settled->reference, 8.0);
  if (testing::kSanitizedBuild) GTEST_SKIP() << "reduced under the sanitizers: 4 cm, not judged";
}

TEST(ValidationSuiteTest, SolverComparisonRowsFailOnAWrongTimeValue) {
  // Two frequencies away from fc and two within +-20 % of it, the time solver equal to the
  // frequency solver and to the reference; then one value wrong at a time: each fails its own
  // row only. The reference's rows shown (not judged) pass whatever the error; a frequency that
  // did not settle stays in the figures, counted and named in a note.
  const std::complex<double> z = std::polar(8.0, 0.3);
  const double phase = 0.3 * 180 / std::numbers::pi;
  std::vector<SolverComparison> base;
  for (const auto& [f, near] :
       {std::pair{30.0, false}, {48.0, true}, {60.0, true}, {150.0, false}}) {
    base.push_back({f, 8.0, phase, 8.0, phase, true, z, near});
  }
  struct Case {
    const char* what;
    std::size_t point;
    double timeScale, timeShiftDeg, referenceScale, referenceShiftDeg;
    bool settled, judgeReference;
    const char* failing;  // the one row to fail, or nothing
  };
  const Case cases[] = {
      {"agreeing", 0, 1.0, 0.0, 1.0, 0.0, true, true, nullptr},
      {"time |Z| 0.6 % high", 2, 1.006, 0.0, 1.0, 0.0, true, true,
       "time vs frequency solver |Z| (4 frequencies)"},
      {"time phase 0.6 deg off", 3, 1.0, 0.6, 1.0, 0.0, true, true,
       "time vs frequency solver phase (4 frequencies)"},
      {"reference |Z| 4 % off near fc", 1, 1.0, 0.0, 1.04, 0.0, true, true,
       "time solver |Z| vs exact on f/fc, +-20 % (2 frequencies)"},
      {"reference phase 4 deg off away from fc", 0, 1.0, 0.0, 1.0, 4.0, true, true,
       "time solver phase vs exact, >20 % from fc (2 frequencies)"},
      {"reference shown only", 0, 1.0, 0.0, 1.1, 10.0, true, false, nullptr},
      {"not settled", 2, 1.0, 0.0, 1.0, 0.0, false, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SolverComparison> points = base;
    SolverComparison& p = points[c.point];
    p.timeMagnitude *= c.timeScale;
    p.timePhaseDeg += c.timeShiftDeg;
    p.reference =
        std::polar(8.0 * c.referenceScale, 0.3 + c.referenceShiftDeg * std::numbers::pi / 180);
    p.settled = c.settled;
    std::vector<CaseCheck> rows;
    std::vector<std::string> notes;
    addSolverComparisonRows("box", points, "exact", c.judgeReference, rows, notes);
    ASSERT_EQ(rows.size(), 7u);
    for (const CaseCheck& k : rows) {
      const bool reference = k.quantity.find("vs exact") != std::string::npos;
      EXPECT_EQ(k.judged,
                k.quantity != "time solver frequencies settled" && (!reference || c.judgeReference))
          << k.quantity;
      EXPECT_EQ(k.passed, c.failing == nullptr || k.quantity != c.failing) << k.quantity;
    }
    EXPECT_EQ(rows.back().simulated, c.settled ? 4.0 : 3.0);
    EXPECT_EQ(notes.size(), c.settled ? 0u : 1u);
    if (!c.settled) {
      EXPECT_NE(notes[0].find("did not settle at 60.00 Hz"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zozava
