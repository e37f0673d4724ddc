// The moving mass's conventions: the grid's air load on a disc alone (disc_air_load.h) against
// the exact masses of a thin disc (disc_added_mass.h), its extrapolation in the span, one value
// whichever thread asks; and their wiring through both solvers: a driver drawn alone in free air
// with a datasheet's Mms moves with that mass, so it keeps its datasheet fs and Qts, and each
// convention takes off exactly the load it names.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <thread>
#include <vector>

#include "accuracy/accurate_run.h"
#include "accuracy/disc_air_load.h"
#include "geometry/enclosure_bitmap.h"
#include "references/disc_added_mass.h"
#include "references/lumped_model.h"
#include "small_closed_box.h"
#include "support/number_text.h"
#include "test_drawings.h"
#include "validation/validation_suite.h"

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;

// disc_air_load.h's factor is the mass in units of rho Sd^2 / h: the reference's mass of a
// disc of `radiusCells` at rho = 1, referred to Sd = 1, is the same number.
double referenceFactor(double massOfUnitDensity, double radiusCells) {
  return referredToDiaphragm(massOfUnitDensity, radiusCells, 1.0);
}

// The edge's error against the thin disc, both faces: in free air against a thin disc of
// (R + 1) h, the drawn row's free edge; in the baffle against one of the drawn radius. A first
// order error of the staircase edge (and in free air of the row's thickness), largest on the
// smallest disc here, R = 4 (a 4-inch driver at 1 cm cells).
constexpr double kFreeEdgeError = 0.04;
constexpr double kBaffledEdgeError = 0.04;

TEST(DiscAirLoadTest, TheGridsMassOfADiscAgreesWithTheThinDiscsWithinTheEdgeError) {
  for (const int r : {4, 10, 20}) {
    SCOPED_TRACE(r);
    const double free = *discAirMassFactor(r, DiscSurround::kFreeAir);
    const double baffled = *discAirMassFactor(r, DiscSurround::kInfiniteBaffle);
    const double freeEdge = freeEdgeDiscRadius(r, 1.0), drawn = drawnDiscRadius(r, 1.0);
    // Referred through the area the grid drives, the drawn one.
    EXPECT_NEAR(free / referenceFactor(freeDiscAddedMass(freeEdge, 1.0), drawn), 1.0,
                kFreeEdgeError);
    EXPECT_NEAR(baffled / referenceFactor(baffledDiscAddedMass(drawn, 1.0), drawn), 1.0,
                kBaffledEdgeError);
    // The free edge carries more than a thin disc of the drawn radius would: the row is a
    // cell thick and its flow turns round the edge half a cell further out.
    EXPECT_GT(free / referenceFactor(freeDiscAddedMass(drawn, 1.0), drawn), 1.0 + 1.0 / r);
  }
  // The baffled disc's faces each carry the baffled piston's mass, and the exact masses agree
  // with the piston's radiation reactance at ka = 1e-4 (an independent series, H1).
  const double a = 0.1, rho = 1.2, c = 343.0, f = 1e-4 * c / (2.0 * kPi * a);
  const std::complex<double> z = pistonRadiationImpedance(kPi * a * a, f, rho, c);
  EXPECT_NEAR(z.imag() / (2.0 * kPi * f) / (baffledDiscAddedMass(a, rho) / 2.0), 1.0, 1e-7);
}

// The extrapolation from spans of 4 and 8 disc radii against the one from 8 and 16.
TEST(DiscAirLoadTest, TheSpansAreWideEnough) {
  const int r = 10;
  const int near = nearSpanCells(r);
  for (const DiscSurround s : {DiscSurround::kFreeAir, DiscSurround::kInfiniteBaffle}) {
    const double weight = s == DiscSurround::kFreeAir ? 8.0 : 2.0;  // 2^n, n = 3 or 1
    const double m2 = *discAirMassFactorOnSpan(r, s, 2 * near);
    const double m4 = *discAirMassFactorOnSpan(r, s, 4 * near);
    const double wider = (weight * m4 - m2) / (weight - 1.0);
    EXPECT_NEAR(*discAirMassFactor(r, s) / wider, 1.0, 2e-4);
    // Without the extrapolation the near span alone would be far off in the baffle.
    if (s == DiscSurround::kInfiniteBaffle) {
      EXPECT_LT(*discAirMassFactorOnSpan(r, s, near) / wider, 0.9);
    }
  }
}

TEST(DiscAirLoadTest, OneValueWhicheverThreadAsks) {
  constexpr int r = 13;  // asked by no other test
  std::vector<double> got(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i) {
    threads.emplace_back([&got, i] { got[i] = *discAirMassFactor(r, DiscSurround::kFreeAir); });
  }
  for (std::thread& t : threads) t.join();
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(got[0]);
  for (const double g : got) EXPECT_EQ(std::bit_cast<std::uint64_t>(g), bits);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(*discAirMassFactor(r, DiscSurround::kFreeAir)), bits);
  // kg: the factor times rho Sd^2 / h, nothing for the bare mass.
  ModelSettings s = startupSettings();
  EXPECT_EQ(*discAirMass(s, r, MovingMassConvention::kBare), 0.0);
  EXPECT_DOUBLE_EQ(*discAirMass(s, r, MovingMassConvention::kDatasheet),
                   got[0] * s.airDensity * s.sd * s.sd / s.cellSize);
}

// A driver's red line alone in free air: `cells` red cells in a row of the drawing, nothing
// else, floating in its room.
struct FreeAirDriver {
  ModelSettings settings = startupSettings();
  ImportedImage image;
  FreeAirDriver(const DriverValues& d, int cells) {
    const auto bmp = testing::makeBmp(cells + 4, 3, [cells](int column, int row) {
      return row == 1 && column < cells ? Rgb{255, 0, 0} : Rgb{255, 255, 255};
    });
    EXPECT_EQ(readEnclosureBitmapBytes(bmp, settings, image).status, BitmapReadStatus::kImported);
    layOutRoom(settings, false);
    settings.mms = static_cast<float>(d.mms);
    settings.cms = static_cast<float>(d.cms);
    settings.rms = static_cast<float>(d.rms);
    settings.sd = static_cast<float>(d.sd);
    settings.re = static_cast<float>(d.re);
    settings.bl = static_cast<float>(d.bl);
    deriveRecordingTimes(settings);
  }
};

// The mechanical impedance behind the terminals, Zm = BL^2 / (Z - Re), and from it the whole
// moving mass, (Im Zm + 1 / (w Cms)) / w, and the resistance Re Zm.
struct Mechanical {
  double mass = 0.0, resistance = 0.0;
};
Mechanical mechanical(const SweepRow& row, const ModelSettings& s) {
  const std::complex<double> z = std::polar(row.impedance, row.impedancePhaseDeg * kPi / 180.0);
  const double bl = s.bl;
  const std::complex<double> zm = bl * bl / (z - static_cast<double>(s.re));
  const double w = 2.0 * kPi * row.frequency;
  return {(zm.imag() + 1.0 / (w * static_cast<double>(s.cms))) / w, zm.real()};
}

TEST(MovingMassTest, ADriverAloneInFreeAirMovesWithItsDatasheetMass) {
  const DriverValues woofer = bundledWoofer();
  const FreeAirDriver d(woofer, 11);
  const double mms = d.settings.mms, cms = d.settings.cms;
  const double fs = 1.0 / (2.0 * kPi * std::sqrt(mms * cms));
  AccurateRunOptions o;
  o.frequencies = {10.0, fs};
  o.threads = 2;
  auto run = [&](MovingMassConvention c) {
    o.movingMass = c;
    SweepResult r = runAccurateSweep(d.settings, d.image, o);
    EXPECT_FALSE(r.refusal) << r.refusal->text;
    EXPECT_EQ(r.rows.size(), 2u);
    return r;
  };
  const SweepResult bare = run(MovingMassConvention::kBare);
  const SweepResult datasheet = run(MovingMassConvention::kDatasheet);
  const SweepResult baffled = run(MovingMassConvention::kBaffled);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(bare.airLoadTakenOff, 0.0);
  EXPECT_EQ(bare.movingMass, mms);
  for (const SweepResult* r : {&datasheet, &baffled}) {
    EXPECT_EQ(r->movingMass, mms - r->airLoadTakenOff);
    for (std::size_t i = 0; i < 2; ++i) {
      // The air is the same in every run: the masses differ by what was taken off, exactly.
      EXPECT_NEAR(
          mechanical(bare.rows[i], d.settings).mass - mechanical(r->rows[i], d.settings).mass,
          r->airLoadTakenOff, 1e-9 * mms);
    }
  }
  EXPECT_GT(baffled.airLoadTakenOff, 1.5 * datasheet.airLoadTakenOff);
  // With the datasheet's meaning the whole moving mass is the datasheet's Mms: so its fs, and
  // its Qts (the air's radiation resistance at ka = 0.08 is a dipole's, a few 1e-6 of Rms). At
  // 10 Hz the load is its limit; at fs (ka = 0.08) its reactance lies a little above it.
  const Mechanical low = mechanical(datasheet.rows[0], d.settings);
  const Mechanical atFs = mechanical(datasheet.rows[1], d.settings);
  EXPECT_NEAR(low.mass / mms, 1.0, 1e-4);
  EXPECT_NEAR(1.0 / (2.0 * kPi * std::sqrt(atFs.mass * cms)) / fs, 1.0, 3e-4);
  const double bl = d.settings.bl, re = d.settings.re, ws = 2.0 * kPi * fs;
  const double qms = ws * atFs.mass / atFs.resistance, qes = ws * atFs.mass * re / (bl * bl);
  const double qts0 =
      1.0 / (static_cast<double>(d.settings.rms) / (ws * mms) + bl * bl / (ws * mms * re));
  EXPECT_NEAR(qms * qes / (qms + qes) / qts0, 1.0, 1e-3);
}

// The time-domain run takes the same mass: its rows with the datasheet's meaning agree with the
// frequency solver's (the time step's dispersion put in), and differ from the bare mass's.
TEST(MovingMassTest, TheTimeDomainRunTakesTheSameMass) {
  testing::SmallClosedBox c;
  AccurateRunOptions o;
  o.frequencies = {60.0};
  o.threads = 1;
  o.movingMass = MovingMassConvention::kDatasheet;
  o.solver = AccurateSolverKind::kTime;
  const SweepResult time = runAccurateSweep(c.settings, c.image, o);
  o.solver = AccurateSolverKind::kFrequency;
  o.matchTimeStep = true;
  const SweepResult frequency = runAccurateSweep(c.settings, c.image, o);
  o.movingMass = MovingMassConvention::kBare;
  const SweepResult bare = runAccurateSweep(c.settings, c.image, o);
  ASSERT_FALSE(time.refusal || frequency.refusal || bare.refusal);
  EXPECT_GT(time.airLoadTakenOff, 0.05 * c.settings.mms);
  EXPECT_NEAR(time.rows[0].impedance / frequency.rows[0].impedance, 1.0, 5e-4);
  EXPECT_GT(std::abs(bare.rows[0].impedance / frequency.rows[0].impedance - 1.0), 0.05);
}

// A given mass smaller than the load it would hold is refused, with both figures and the
// choice that lifts it; the bare mass takes it as it is.
TEST(MovingMassTest, AMassBelowItsAirLoadIsRefusedWithBothFigures) {
  FreeAirDriver d(bundledWoofer(), 11);
  d.settings.mms = 0.0003f;
  AccurateRunOptions o;
  o.frequencies = {40.0};
  for (const MovingMassConvention c :
       {MovingMassConvention::kDatasheet, MovingMassConvention::kBaffled}) {
    o.movingMass = c;
    const SweepResult r = runAccurateSweep(d.settings, d.image, o);
    ASSERT_TRUE(r.refusal);
    const std::string load = formatFixed(*discAirMass(d.settings, 10, c) * 1000.0, 2) + " g";
    EXPECT_NE(r.refusal->text.find("Mms 0.30 g is less than"), std::string::npos)
        << r.refusal->text;
    EXPECT_NE(
        r.refusal->text.find((c == MovingMassConvention::kBaffled ? "load in an infinite baffle "
                                                                  : "free-air load ") +
                             load),
        std::string::npos)
        << r.refusal->text;
    EXPECT_EQ(r.refusal->remedy.field, RequestField::kMovingMass);
    EXPECT_EQ(r.refusal->remedy.value, "bare");
  }
  o.movingMass = MovingMassConvention::kBare;
  EXPECT_FALSE(runAccurateSweep(d.settings, d.image, o).refusal);
}

}  // namespace
}  // namespace zozava
