// The accuracy mode: fast path = plain path bit for bit, the absorbing layer against a larger
// room, the steady state, a plain cylinder against its exact reference, the solvers' names,
// and the closed-box targets on a coarse grid.
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "accuracy/accurate_field.h"
#include "accuracy/accurate_run.h"
#include "accuracy/level_scaling.h"
#include "box_run.h"
#include "engine/simulation_run.h"
#include "geometry/closed_box_drawing.h"
#include "geometry/enclosure_bitmap.h"
#include "io/response_files.h"
#include "io/response_tables.h"
#include "recording_host.h"
#include "references/cylinder_reference.h"
#include "references/lumped_model.h"
#include "sanitized_build.h"
#include "scratch_path.h"
#include "small_closed_box.h"
#include "support/number_text.h"
#include "test_drawings.h"
#include "validation/validation.h"

#ifndef ZOZAVA_TEST_DATA_DIR
#error "ZOZAVA_TEST_DATA_DIR must name tests/data"
#endif

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;

using testing::SmallClosedBox;

// A plain cylinder box as the exact reference takes it: its disc in a one-row baffle, two-cell
// walls, the drawing read and laid out on the floor at the given cell size.
struct PlainCylinderRun {
  ClosedBoxDrawing drawing;
  ModelSettings settings = startupSettings();
  ImportedImage image;
};

bool drawPlainCylinder(int innerRadius, int innerHeight, int discCells, double cellSize,
                       PlainCylinderRun& out) {
  out.drawing = ClosedBoxDrawing{.innerRadius = innerRadius,
                                 .innerHeight = innerHeight,
                                 .wallThickness = 2,
                                 .baffleThickness = 1,
                                 .driverCells = discCells};
  out.drawing.width = out.drawing.innerRadius + out.drawing.wallThickness;
  out.drawing.height = out.drawing.baffleTop() + 1;
  if (readEnclosureBitmapBytes(closedBoxBmp(out.drawing), out.settings, out.image).status !=
      BitmapReadStatus::kImported) {
    return false;
  }
  layOutRoom(out.settings, true);
  out.settings.cellSize = static_cast<float>(cellSize);
  deriveRecordingTimes(out.settings);
  return true;
}

// ---- The field: fast loop = plain loop ----

TEST(AccurateFieldTest, FastLoopEqualsPlainLoopBitForBit) {
  for (bool floor : {true, false}) {
    SCOPED_TRACE(floor);
    const auto bmp = testing::makeBoxBmp(10, 12, 6, 4);
    ModelSettings s = startupSettings();
    ImportedImage image;
    ASSERT_EQ(readEnclosureBitmapBytes(bmp, s, image).status, BitmapReadStatus::kImported);
    s.imageAxialOffset = floor ? 0 : 5;
    s.speakerOnFloor = floor ? 1 : 0;
    RunGeometry g = captureRunGeometry(s);
    g.radialCells = 23;  // not a multiple of any vector width
    g.axialCells = 29;
    MaterialMap map;
    map.radialCount = g.radialCells;
    map.axialCount = g.axialCells;
    map.cells.assign(static_cast<std::size_t>(g.radialCells) * g.axialCells, kAir);
    buildMaterialMap(map, image, s, g);
    AccurateFieldSetup setup;
    setup.timeStep = std::sqrt(0.3) * setup.cellSize / setup.soundSpeed;
    setup.absorbingCells = 6;
    setup.floor = floor;
    AccurateField plain = buildAccurateField(map, setup);
    // Some energy everywhere, the layer and its corner included.
    for (std::size_t i = 0; i < plain.pressure.size(); ++i) {
      if (plain.solid[i] == 0) plain.pressure[i] = std::sin(0.37 * static_cast<double>(i));
    }
    AccurateField fast = plain;
    const std::vector<DrivenFace> faces{{1, g.driverAxialIndex - 1 + plain.roomAxialOffset}};
    for (int step = 0; step < 60; ++step) {
      updateVelocitiesPlain(plain);
      updateVelocitiesFast(fast);
      setDrivenFaces(plain, faces, 1e-3 * step);
      setDrivenFaces(fast, faces, 1e-3 * step);
      updatePressurePlain(plain);
      updatePressureFast(fast);
    }
    for (auto member : {&AccurateField::pressure, &AccurateField::radialVelocity,
                        &AccurateField::axialVelocity, &AccurateField::pressureAxial,
                        &AccurateField::pressureRadial, &AccurateField::pressureCurvature}) {
      const std::vector<double>& a = plain.*member;
      const std::vector<double>& b = fast.*member;
      ASSERT_EQ(a.size(), b.size());
      EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0);
    }
    double energy = 0.0;
    for (double p : plain.pressure) energy += p * p;
    EXPECT_TRUE(std::isfinite(energy));
    EXPECT_GT(energy, 0.0);
  }
}

void expectSameBits(const SweepResult& a, const SweepResult& b) {
  ASSERT_EQ(a.rows.size(), b.rows.size());
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    const SweepRow& x = a.rows[i];
    const SweepRow& y = b.rows[i];
    EXPECT_EQ(std::bit_cast<std::uint64_t>(x.impedance), std::bit_cast<std::uint64_t>(y.impedance));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(x.impedancePhaseDeg),
              std::bit_cast<std::uint64_t>(y.impedancePhaseDeg));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(x.excursionMm),
              std::bit_cast<std::uint64_t>(y.excursionMm));
    ASSERT_EQ(x.levelDb.size(), y.levelDb.size());
    for (std::size_t c = 0; c < x.levelDb.size(); ++c) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(x.levelDb[c]),
                std::bit_cast<std::uint64_t>(y.levelDb[c]));
    }
    EXPECT_EQ(x.steps, y.steps);
  }
}

TEST(AccurateRunTest, FastPathAndThreadsGiveThePlainPathsBits) {
  // Under the sanitizers on 4 cm cells, an eighth of the work; the bits must agree on any grid.
  SmallClosedBox c(false, testing::kSanitizedBuild ? 0.04 : 0.02);  // open bottom: layer on 3 sides
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kTime;
  o.frequencies = {25.0, 160.0};
  if (testing::kSanitizedBuild) o.frequencies = {160.0};
  o.extraMicrophones = {{3, 5}};
  o.fastPath = false;
  const SweepResult plain = runAccurateSweep(c.settings, c.image, o);
  ASSERT_FALSE(plain.refusal);
  o.fastPath = true;
  o.threads = 2;
  expectSameBits(plain, runAccurateSweep(c.settings, c.image, o));
  if (testing::kSanitizedBuild && !HasFailure()) {
    GTEST_SKIP() << "reduced under the sanitizers: 160 Hz alone, on 4 cm cells instead of 2 cm";
  }
}

// ---- Steady state and the absorbing layer ----

TEST(AccurateRunTest, SteadyStateOverWholePeriods) {
  SmallClosedBox c;
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kTime;
  o.frequencies = {10.0, 41.0, 300.0};
  if (testing::kSanitizedBuild) o.frequencies = {300.0};
  const SweepResult r = runAccurateSweep(c.settings, c.image, o);
  ASSERT_FALSE(r.refusal);
  AccurateRunOptions strict = o;
  strict.steadyTolerance = 1e-6;  // run on long after the default criterion is met
  const SweepResult longer = runAccurateSweep(c.settings, c.image, strict);
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    const SweepRow& row = r.rows[i];
    SCOPED_TRACE(row.frequency);
    EXPECT_TRUE(row.settled);
    // A whole number of steps per period.
    const double perPeriod = 1.0 / (row.frequency * row.timeStep);
    EXPECT_NEAR(perPeriod, std::round(perPeriod), 1e-6);
    EXPECT_GT(longer.rows[i].steps, row.steps);
    EXPECT_NEAR(longer.rows[i].impedance / row.impedance, 1.0, 5e-4);
    for (std::size_t ch = 0; ch < row.levelDb.size(); ++ch) {
      EXPECT_NEAR(longer.rows[i].levelDb[ch], row.levelDb[ch], 0.01);
    }
    EXPECT_GE(row.impedance, c.settings.re * 0.999);
  }
  if (testing::kSanitizedBuild) {
    if (HasFailure()) return;
    GTEST_SKIP() << "reduced under the sanitizers: 300 Hz alone, and without the cost of "
                    "the default sweep's 40 frequencies";
  }
  // The cost: at most 3 x a default sweep's steps for the same frequencies.
  AccurateRunOptions sweep;
  sweep.solver = AccurateSolverKind::kTime;
  sweep.pointsPerOctave = 0;  // the default sweep's own frequencies
  sweep.threads = 4;
  const SweepResult all = runAccurateSweep(c.settings, c.image, sweep);
  ASSERT_EQ(all.rows.size(), 40u);
  EXPECT_LE(all.totalSteps, 3 * all.defaultModeSteps);
}

// Next to the box's nearly lossless axial mode the window-to-window change dies away slowly;
// the extrapolated steady state must be what a far longer run of the plain criterion reaches.
TEST(AccurateRunTest, ExtrapolatedSteadyStateIsWhatALongRunReaches) {
  SmallClosedBox c;
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kTime;
  o.frequencies = {640.0};  // next to the 47 L box's first axial mode (2 cm cells)
  o.threads = 2;
  const SweepResult quick = runAccurateSweep(c.settings, c.image, o);
  ASSERT_FALSE(quick.refusal);
  if (testing::kSanitizedBuild) {
    ASSERT_EQ(quick.rows.size(), 1u);
    EXPECT_TRUE(quick.rows[0].settled);
    EXPECT_TRUE(quick.rows[0].extrapolated);
    if (HasFailure()) return;
    GTEST_SKIP() << "reduced under the sanitizers: the extrapolated run only, without the "
                    "long reference run it is compared with";
  }
  AccurateRunOptions slow = o;
  slow.extrapolate = false;
  slow.steadyTolerance = 5e-5;
  slow.maximumSettleSeconds = 6.0;
  const SweepResult reference = runAccurateSweep(c.settings, c.image, slow);
  for (std::size_t i = 0; i < quick.rows.size(); ++i) {
    const SweepRow& row = quick.rows[i];
    const SweepRow& ref = reference.rows[i];
    SCOPED_TRACE(row.frequency);
    EXPECT_TRUE(row.settled);
    EXPECT_TRUE(row.extrapolated);
    EXPECT_TRUE(ref.settled);
    EXPECT_LT(2 * row.steps, ref.steps);
    EXPECT_NEAR(row.impedance / ref.impedance, 1.0, 1e-4);
    EXPECT_NEAR(row.impedancePhaseDeg, ref.impedancePhaseDeg, 0.02);
    EXPECT_NEAR(row.excursionMm / ref.excursionMm, 1.0, 1e-3);
    for (std::size_t ch = 0; ch < row.levelDb.size(); ++ch) {
      EXPECT_NEAR(row.levelDb[ch], ref.levelDb[ch], 0.01) << ch;
    }
  }
  // The long run is the steady state the frequency-domain solver with the time step's
  // dispersion solves for directly: the two agree to the solvers' targets (0.01 dB, 0.05 %,
  // 0.05 deg) on every channel next to the mode too (here within 0.0003 dB and 0.002 deg).
  AccurateRunOptions direct = o;
  direct.solver = AccurateSolverKind::kFrequency;
  direct.matchTimeStep = true;
  const SweepResult solved = runAccurateSweep(c.settings, c.image, direct);
  ASSERT_FALSE(solved.refusal);
  ASSERT_EQ(solved.rows.size(), reference.rows.size());
  for (std::size_t i = 0; i < solved.rows.size(); ++i) {
    const SweepRow& row = solved.rows[i];
    const SweepRow& ref = reference.rows[i];
    EXPECT_NEAR(row.impedance / ref.impedance, 1.0, 5e-4);
    EXPECT_NEAR(row.impedancePhaseDeg, ref.impedancePhaseDeg, 0.05);
    for (std::size_t ch = 0; ch < row.levelDb.size(); ++ch) {
      EXPECT_NEAR(row.levelDb[ch], ref.levelDb[ch], 0.01) << ch;
      if (ch == 8) continue;  // the side channels' power mean has no phase
      EXPECT_LT(std::abs(std::remainder(row.phaseDeg[ch] - ref.phaseDeg[ch], 360.0)), 0.05) << ch;
    }
  }
}

TEST(AccurateRunTest, LevelsDoNotDependOnTheRoomSize) {
  // The matched layer: against a room 240 cells (4.8 m) wider and taller, every channel
  // within 0.2 dB at every frequency.
  SmallClosedBox c;
  ModelSettings big = c.settings;
  big.radialCells = c.settings.radialCells + 240;
  big.axialCells = c.settings.axialCells + 240;
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kTime;
  o.frequencies = {10.0, 14.1, 20.0, 28.3, 40.0, 56.6, 80.0, 113.0, 160.0, 226.0};
  if (testing::kSanitizedBuild) o.frequencies = {160.0};
  o.threads = 4;
  const SweepResult small = runAccurateSweep(c.settings, c.image, o);
  const SweepResult large = runAccurateSweep(big, c.image, o);
  ASSERT_FALSE(small.refusal);
  ASSERT_FALSE(large.refusal);
  double worst = 0.0;
  for (std::size_t i = 0; i < small.rows.size(); ++i) {
    for (int ch = 0; ch < kChannelCount; ++ch) {
      worst = std::max(worst, std::abs(small.rows[i].levelDb[ch] - large.rows[i].levelDb[ch]));
    }
    EXPECT_NEAR(small.rows[i].impedance / large.rows[i].impedance, 1.0, 1e-3);
  }
  EXPECT_LE(worst, 0.2);
  if (testing::kSanitizedBuild && !HasFailure()) {
    GTEST_SKIP() << "reduced under the sanitizers: 160 Hz alone of the ten frequencies";
  }
}

TEST(AccurateRunTest, DiaphragmCouplingMovesTheVolumeSdV) {
  // A piston flush in the floor radiates into half space: far on the axis p = w rho Sd v /
  // (2 pi r), whatever the drawn disc's area.
  const std::vector<int> discs = testing::kSanitizedBuild ? std::vector<int>{6} : std::vector{4, 6};
  for (int disc : discs) {
    SCOPED_TRACE(disc);
    ModelSettings s = startupSettings();
    ImportedImage image;
    const auto bmp = testing::makeBmp(30, 3, [&](int col, int row) {
      if (row == 1) return col < disc ? kDriverRed : kBlack;
      return row == 0 ? kBlack : kWhite;
    });
    ASSERT_EQ(readEnclosureBitmapBytes(bmp, s, image).status, BitmapReadStatus::kImported);
    layOutRoom(s, true);
    s.cellSize = 0.02f;
    AccurateRunOptions o;
    o.solver = AccurateSolverKind::kTime;
    o.frequencies = {20.0, 40.0};
    if (testing::kSanitizedBuild) o.frequencies = {40.0};
    o.extraMicrophones = {{0, 101}};  // 2 m above the diaphragm's face
    const SweepResult r = runAccurateSweep(s, image, o);
    ASSERT_FALSE(r.refusal);
    EXPECT_EQ(r.driverRadiusCells, disc - 1);
    EXPECT_EQ(r.lowerArea, 0.0);  // the floor seals the back
    for (const SweepRow& row : r.rows) {
      const double w = 2.0 * kPi * row.frequency;
      const double distance = microphoneDistance(r, r.microphones.back(), s.cellSize);
      const double model =
          w * s.airDensity * s.sd * std::abs(row.velocity) / (2.0 * kPi * distance);
      EXPECT_NEAR(20.0 * std::log10(std::abs(row.pressure.back()) / model), 0.0, 0.2);
    }
  }
  if (testing::kSanitizedBuild && !HasFailure()) {
    GTEST_SKIP() << "reduced under the sanitizers: the 6-cell disc at 40 Hz only";
  }
}

TEST(AccurateRunTest, PlainCylinderTendsToItsExactReference) {
  // A plain cylinder built into the floor (its front an infinite baffle, as the reference
  // assumes) at 2 cm and at 1 cm cells, each against its own exact reference: at the
  // reference's resonance the run's phase, which moves fastest with any error in the box's
  // stiffness or masses, is off by a second-order grid error (about 2.5 and 0.65 deg), falling
  // four times with the cell: the disc carries the half cells of air in front of its faces
  // (without them the error was of the first order, 8 and 4 deg); away from the resonance |Z|
  // agrees within 0.5 %. The lumped box, which leaves the air's masses behind the disc out, is
  // more than twice as far off.
  struct Grid {
    double cellSize;
    int innerRadius, innerHeight, discCells;  // 23 x 24 cm inside, a 9 or 9.5 cm disc
  };
  const Grid grids[] = {{0.02, 12, 12, 5}, {0.01, 24, 24, 10}};
  double phaseError[2] = {0.0, 0.0};
  for (int i = 0; i < 2; ++i) {
    const Grid& g = grids[i];
    SCOPED_TRACE(g.cellSize);
    PlainCylinderRun run;
    ASSERT_TRUE(drawPlainCylinder(g.innerRadius, g.innerHeight, g.discCells, g.cellSize, run));
    const ClosedBoxDrawing& drawing = run.drawing;
    ModelSettings& s = run.settings;
    const ImportedImage& image = run.image;
    const std::optional<CylinderBox> box = cylinderBoxForDrawing(s, drawing);
    ASSERT_TRUE(box);
    const std::optional<CylinderResonance> resonance = cylinderBoxResonance(*box);
    ASSERT_TRUE(resonance);
    AccurateRunOptions o;
    o.solver = AccurateSolverKind::kTime;
    o.frequencies = {20.0, resonance->phaseZero, 200.0};
    o.raisedFloorRows = drawing.baffleTop() + 1;
    const SweepResult r = runAccurateSweep(s, image, o);
    ASSERT_FALSE(r.refusal);
    ASSERT_EQ(r.rows.size(), 3u);
    for (const SweepRow& row : r.rows) {
      SCOPED_TRACE(row.frequency);
      EXPECT_TRUE(row.settled);
      const std::complex<double> reference = cylinderBoxResponse(*box, row.frequency).impedance;
      if (row.frequency != resonance->phaseZero) {
        EXPECT_NEAR(row.impedance / std::abs(reference), 1.0, 0.005);
        continue;
      }
      phaseError[i] = std::abs(row.impedancePhaseDeg - std::arg(reference) * 180.0 / kPi);
      const double lumpedError =
          std::abs(row.impedancePhaseDeg -
                   std::arg(closedBoxImpedance(box->lumped, row.frequency)) * 180.0 / kPi);
      EXPECT_LT(2.0 * phaseError[i], lumpedError);
    }
  }
  EXPECT_LT(phaseError[1], 1.0);
  EXPECT_GT(phaseError[0] / phaseError[1], 3.0);
  EXPECT_LT(phaseError[0] / phaseError[1], 5.0);
}

TEST(AccurateRunTest, DiscCarriesTheExactCylindersAirMassAndStiffness) {
  // Far below the resonance the air's load on the disc is a mass and a stiffness, X = w M -
  // K / w; two frequencies an octave apart give both, from the run's |Z| (the driver's own
  // mass, damping and spring taken off) and from the exact cylinder (its baffled-piston front
  // and modal rear, no grid in it). The volumes the grid holds are exact, so K agrees to the
  // solve's precision; the mass agrees to the second order in the cell (3.7 % at 2 cm, 1.0 %
  // at 1 cm), once the half cell of air between each face of the disc and the pressure next to
  // it moves with the disc (left out, the disc lost rho (h/2) Sd^2 / A per face: the mass came
  // out 12 % and 6.5 % low, a first-order error).
  const double cellSizes[] = {0.02, 0.01};
  double massError[2] = {0.0, 0.0};
  for (int i = 0; i < 2; ++i) {
    const double h = cellSizes[i];
    SCOPED_TRACE(h);
    const int scale = static_cast<int>(std::lround(0.02 / h));
    PlainCylinderRun cylinder;
    ASSERT_TRUE(drawPlainCylinder(12 * scale, 12 * scale, 5 * scale, h, cylinder));
    const ClosedBoxDrawing& drawing = cylinder.drawing;
    ModelSettings& s = cylinder.settings;
    const ImportedImage& image = cylinder.image;
    s.sourceResistance = 0.0f;
    const std::optional<CylinderBox> box = cylinderBoxForDrawing(s, drawing);
    ASSERT_TRUE(box);
    AccurateRunOptions o;
    o.solver = AccurateSolverKind::kFrequency;
    o.frequencies = {6.0, 12.0};
    o.raisedFloorRows = drawing.baffleTop() + 1;
    const SweepResult r = runAccurateSweep(s, image, o);
    ASSERT_FALSE(r.refusal);
    ASSERT_EQ(r.rows.size(), 2u);
    const double mms = s.mms, cms = s.cms, rms = s.rms, bl = s.bl, re = s.re;
    double run[2], exact[2], w[2];
    for (int n = 0; n < 2; ++n) {
      const SweepRow& row = r.rows[n];
      w[n] = 2.0 * kPi * row.frequency;
      const std::complex<double> z = std::polar(row.impedance, row.impedancePhaseDeg * kPi / 180.0);
      const std::complex<double> air =
          bl * bl / (z - re) - (rms + std::complex<double>(0.0, w[n] * mms) +
                                1.0 / std::complex<double>(0.0, w[n] * cms));
      const CylinderResponse c = cylinderBoxResponse(*box, row.frequency);
      run[n] = air.imag();
      exact[n] = (c.frontLoad + c.rearLoad).imag();
    }
    auto mass = [&](const double* x) {
      return (x[1] * w[1] - x[0] * w[0]) / (w[1] * w[1] - w[0] * w[0]);
    };
    auto stiffness = [&](const double* x) { return w[0] * w[0] * mass(x) - x[0] * w[0]; };
    EXPECT_NEAR(stiffness(run) / stiffness(exact), 1.0, 1e-6);
    massError[i] = mass(run) / mass(exact) - 1.0;
  }
  EXPECT_LT(std::abs(massError[1]), 0.015);
  EXPECT_GT(massError[0] / massError[1], 3.0);
}

TEST(AccurateRunTest, RefusesWhatItCannotRun) {
  struct Case {
    const char* name;
    std::function<void(ModelSettings&, AccurateRunOptions&)> change;
    const char* text;
  };
  const Case cases[] = {
      {"extra microphone outside the room",
       [](ModelSettings&, AccurateRunOptions& o) {
         o.extraMicrophones = {{5000, 3}};
       },
       "lies outside the room"},
      {"frequency beyond the grid",
       [](ModelSettings&, AccurateRunOptions& o) { o.frequencies = {5000.0}; }, "six cells"},
      {"drawing outside the room", [](ModelSettings& s, AccurateRunOptions&) { s.radialCells = 8; },
       "Speaker is outside the room."},
      {"raised floor filling the room",
       [](ModelSettings& s, AccurateRunOptions& o) { o.raisedFloorRows = s.axialCells; },
       "The raised floor fills the room."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SmallClosedBox c;
    AccurateRunOptions o;
    o.solver = AccurateSolverKind::kTime;
    o.frequencies = {50.0};
    k.change(c.settings, o);
    const SweepResult r = runAccurateSweep(c.settings, c.image, o);
    ASSERT_TRUE(r.refusal);
    EXPECT_NE(r.refusal->text.find(k.text), std::string::npos) << r.refusal->text;
  }
  SmallClosedBox none;
  ImportedImage empty;
  const SweepResult r = runAccurateSweep(none.settings, empty, AccurateRunOptions{});
  ASSERT_TRUE(r.refusal);
  EXPECT_EQ(r.refusal->caption, "Driver (in red color) is not found in the BMP image");
}

// The solvers' names are what both programs read from their users: each kind's name leads
// back to it, and a name no solver has (a letter's case or a space away) to none. The
// request's default is the programs' own, the frequency solver.
TEST(AccurateRunTest, SolverNamesLeadBackToTheirSolvers) {
  struct Case {
    AccurateSolverKind kind;
    std::string_view name;
  };
  for (const Case& c : {Case{AccurateSolverKind::kFrequency, "frequency"},
                        Case{AccurateSolverKind::kTime, "time"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(solverName(c.kind), c.name);
    EXPECT_EQ(solverKindFromName(c.name), c.kind);
  }
  for (const std::string_view unknown : {"", "Time", "frequency ", "fdtd"}) {
    EXPECT_FALSE(solverKindFromName(unknown)) << unknown;
  }
  EXPECT_EQ(AccurateRunOptions{}.solver, AccurateSolverKind::kFrequency);
}

// A stop asked for while the sweep runs ends it with no rows and says so, with either solver.
// It is asked for once the first frequency has finished, so that it meets a running sweep.
TEST(AccurateRunTest, AStopEndsTheSweepWithNoRows) {
  for (const AccurateSolverKind kind :
       {AccurateSolverKind::kTime, AccurateSolverKind::kFrequency}) {
    SCOPED_TRACE(kind == AccurateSolverKind::kTime ? "time" : "frequency");
    SmallClosedBox c;
    AccurateRunOptions o;
    o.solver = kind;
    o.frequencies = {50.0, 60.0, 70.0, 80.0, 90.0, 100.0};
    o.threads = 1;
    int done = 0;
    int asked = 0;
    o.progress = [&](int d, int) { done = d; };
    o.stopRequested = [&] {
      ++asked;
      return done >= 1;
    };
    const SweepResult r = runAccurateSweep(c.settings, c.image, o);
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(r.refusal->text, kAccurateStoppedText);
    EXPECT_TRUE(r.rows.empty());
    EXPECT_GE(done, 1);
    EXPECT_LT(done, 6);
    EXPECT_GT(asked, 0);
  }
}

TEST(AccurateRunTest, NormalisedLevelsScaleToTwoPointEightThreeVoltsAndOneMetre) {
  SmallClosedBox c;
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kTime;
  o.frequencies = {60.0};
  o.extraMicrophones = {{20, 80}};
  SweepResult r = runAccurateSweep(c.settings, c.image, o);
  ASSERT_FALSE(r.refusal);
  const SweepResult raw = r;
  scaleToNormalVoltageAtOneMetre(r, c.settings.sourceRmsVoltage, c.settings.cellSize);
  for (std::size_t m : {std::size_t{0}, r.microphones.size() - 1}) {
    const double d = microphoneDistance(r, r.microphones[m], c.settings.cellSize);
    const std::size_t ch = m < kMicrophoneCount ? m : m + 1;
    EXPECT_NEAR(r.rows[0].levelDb[ch] - raw.rows[0].levelDb[ch],
                20.0 * std::log10(2.83 / c.settings.sourceRmsVoltage * d), 1e-9);
  }
}

// ---- The closed box against the lumped model, coarse grid ----

void expectPlotIsAPng(const ValidationReport& r) {
  const std::filesystem::path plot = testing::scratchPath("plot.png");
  ASSERT_FALSE(writeValidationPlot(r, plot.string()).has_value());
  std::ifstream png(plot, std::ios::binary);
  char magic[8] = {};
  png.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  std::filesystem::remove(plot);
}

TEST(ValidationTest, ClosedBoxTargetsOnACoarseGrid) {
  if (testing::kSanitizedBuild) {
    ValidationOptions quick;
    quick.cellSize = 0.04;
    quick.pointsPerOctave = 1;
    quick.fromHz = 50.0;
    quick.toHz = 200.0;
    quick.finePointsPerOctave = 8;
    quick.fineSpan = 0.05;
    quick.farField = false;
    quick.threads = 2;
    const ValidationReport r = runValidation(quick);
    ASSERT_FALSE(r.refusal);
    EXPECT_FALSE(r.impedance.empty());
    EXPECT_NE(formatValidationReport(r).find("Resonance (impedance peak)"), std::string::npos);
    expectPlotIsAPng(r);
    if (HasFailure()) return;
    GTEST_SKIP() << "reduced under the sanitizers: 4 cm cells, 50-200 Hz at one point per "
                    "octave, no far field, and no targets; they are judged in the normal build "
                    "(BatchValidateTest runs the whole validation on 4 cm cells here)";
  }
  ValidationOptions o;
  o.cellSize = 0.02;
  o.pointsPerOctave = 4;
  o.finePointsPerOctave = 64;
  o.fineSpan = 0.05;
  o.farFromHz = 30.0;
  o.farToHz = 100.0;
  o.farPointsPerOctave = 3;
  o.threads = 4;
  const ValidationReport r = runValidation(o);
  ASSERT_FALSE(r.refusal);
  EXPECT_TRUE(r.allSettled);
  EXPECT_NEAR(r.boxVolume, kPi * 12.5 * 12.5 * 12 * 8e-6, 1e-12);
  // The lumped model has no air mass behind the disc. On this box (an 11 cm disc in a 25 cm
  // radius, 24 cm deep) that alone puts its resonance 1.5 % above the exact cylinder's
  // (cylinder_reference.h, the same cells): the run, which carries that mass, meets the exact
  // resonance within 0.5 % and misses the lumped one by that gap, no more.
  ClosedBoxDrawing cells{.innerRadius = 13,
                         .innerHeight = 12,
                         .wallThickness = 1,
                         .baffleThickness = 1,
                         .driverCells = 6};
  ModelSettings exactSettings = startupSettings();
  exactSettings.cellSize = static_cast<float>(o.cellSize);
  const std::optional<CylinderBox> exactBox = cylinderBoxForDrawing(exactSettings, cells);
  ASSERT_TRUE(exactBox);
  const std::optional<CylinderResonance> exact = cylinderBoxResonance(*exactBox);
  ASSERT_TRUE(exact);
  const double lumpedGap = exact->peakFrequency / r.modelResonance - 1.0;
  EXPECT_LT(lumpedGap, -0.01);
  EXPECT_NEAR(r.simulatedResonance / exact->peakFrequency, 1.0, 0.005);
  EXPECT_LE(std::abs(r.resonanceError), kResonanceTolerance + std::abs(lumpedGap));
  EXPECT_LE(std::abs(r.peakError), kPeakTolerance);
  EXPECT_LE(r.worstPhaseErrorDeg, kPhaseToleranceDeg);
  // The lumped model has no air mass inside the box; well away from the resonance, where that
  // mass no longer matters, the magnitude meets the target.
  for (const ImpedanceCheck& k : r.impedance) {
    const double ratio = k.frequency / r.modelResonance;
    if (ratio < 0.6 || ratio > 2.5) {
      EXPECT_LE(std::abs(k.magnitudeError), kMagnitudeTolerance) << k.frequency;
    }
  }
  // Built into the floor, the box radiates into the half space of the monopole reference; the
  // whole band meets the target with room to spare.
  ASSERT_EQ(r.builtIn.checks.size(), 6u);
  EXPECT_LE(r.worstFarFieldErrorDb, kFarFieldToleranceDb);
  EXPECT_LE(r.builtIn.worstErrorDb, 0.2);
  EXPECT_GE(r.farDistance, 3.0);
  EXPECT_EQ(r.builtIn.sourceHeight, 0.0);
  // Standing on the floor, the box's body pulls the on-axis level down more and more with
  // frequency: close at the band's bottom, well off at its top (no target, but the report
  // shows it).
  ASSERT_EQ(r.standing.checks.size(), 6u);
  EXPECT_GT(r.standing.sourceHeight, 0.2);
  EXPECT_LE(std::abs(r.standing.checks.front().errorDb), kFarFieldToleranceDb);
  EXPECT_LT(r.standing.checks.back().errorDb, -kFarFieldToleranceDb);
  EXPECT_NE(formatValidationReport(r).find("Resonance (impedance peak)"), std::string::npos);
  expectPlotIsAPng(r);
}

}  // namespace
}  // namespace zozava
