// The closed cylinder's exact reference against what can be checked by hand: the stiffness and
// the air mass of a small box, the tube's and the cavity's resonances, the zeros of J1, the
// modal sum's convergence, the plane-wave case, the lumped model where the two must agree, and
// the geometry as the grid holds it.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <vector>

#include "geometry/closed_box_drawing.h"
#include "geometry/enclosure_bitmap.h"
#include "geometry/material_map.h"
#include "references/cylinder_reference.h"
#include "references/lumped_model.h"
#include "validation/validation.h"

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRho = 1.2, kC = 343.0;  // air, for the loads alone
// The first zeros of J1 as tabulated (Abramowitz and Stegun, table 9.5).
constexpr double kJ1Zeros[] = {3.8317059702, 7.0155866698, 10.1734681351, 13.3236919363,
                               16.4706300509};

double wavenumber(double f) {
  return 2.0 * kPi * f / kC;
}

CylinderModes modesOf(double boxRadius, double depth, double discRadius, int count = 0) {
  return cylinderModes(CylinderGeometry{boxRadius, depth, discRadius}, count);
}

// ---- A box small against the wavelength ----

TEST(CylinderReferenceTest, SmallBoxIsTheStiffnessOfItsAirVolume) {
  // A 10 litre box at 5 Hz (kL ~ 0.01): the rear load is rho c^2 A^2 / (iw V) (the disc of area
  // A compressing the volume V), up to the masses the air adds, whose reactance at 5 Hz is below
  // 1e-3 of the stiffness's for discs of half the box's width and more.
  struct Case {
    const char* name;
    double boxRadius, discRadius;
  };
  const Case cases[] = {
      {"full width", 0.15, 0.15}, {"half width", 0.15, 0.075}, {"shallow and wide", 0.3, 0.2}};
  const double volume = 0.010, f = 5.0, w = 2.0 * kPi * f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double depth = volume / (kPi * c.boxRadius * c.boxRadius);
    const double area = kPi * c.discRadius * c.discRadius;
    const std::complex<double> z =
        cylinderRearLoad(modesOf(c.boxRadius, depth, c.discRadius), f, kRho, kC);
    const double stiffnessReactance = -kRho * kC * kC * area * area / (w * volume);
    EXPECT_NEAR(z.imag() / stiffnessReactance, 1.0, 1e-3);
  }
}

TEST(CylinderReferenceTest, DiaphragmFeelsTheVolumeItMovesWhateverDiscIsDrawn) {
  // The run drives the disc at Sd v / A: at 5 Hz the diaphragm must feel the box's stiffness
  // rho c^2 Sd^2 / (iw V) and the half-space radiation resistance of the volume velocity Sd v,
  // rho c k^2 Sd^2 / (2 pi), whatever the disc's area (the corrections: the masses as above,
  // and (ka)^2 / 6 of the resistance).
  ModelSettings s;
  const double sd = s.sd, rho = s.airDensity, c = s.soundSpeed, f = 5.0;
  const double w = 2.0 * kPi * f, k = w / c;
  const double b = 0.15, depth = 0.1415, volume = kPi * b * b * depth;
  for (double discRadius : {0.075, 0.1, 0.15}) {
    SCOPED_TRACE(discRadius);
    const CylinderBox box = cylinderBoxFromSettings(s, CylinderGeometry{b, depth, discRadius});
    const CylinderResponse r = cylinderBoxResponse(box, f);
    EXPECT_NEAR(r.rearLoad.imag() / (-rho * c * c * sd * sd / (w * volume)), 1.0, 1e-3);
    EXPECT_NEAR(r.frontLoad.real() / (rho * c * k * k * sd * sd / (2.0 * kPi)), 1.0, 1e-3);
  }
}

TEST(CylinderReferenceTest, FullWidthPistonAddsAThirdOfTheAirMass) {
  // a = b: -i rho c S cot(kL), and cot x = 1/x - x/3 - x^3/45 - 2 x^5/945 - x^7/4725 ...: after
  // the stiffness rho c^2 S / (iw L), the mass rho S L (1/3 + x^2/45 + 2 x^4/945), x = kL; the
  // series' next term is below 1e-6 of it up to x = 0.3.
  const double b = 0.15, depth = 0.1415, area = kPi * b * b;
  const CylinderModes modes = modesOf(b, depth, b);
  for (double x : {0.013, 0.1, 0.3}) {
    SCOPED_TRACE(x);
    const double f = x / depth * kC / (2.0 * kPi), w = 2.0 * kPi * f;
    const double reactance = cylinderRearLoad(modes, f, kRho, kC).imag();
    const double mass = (reactance + kRho * kC * kC * area / (w * depth)) / w;
    const double expected =
        kRho * area * depth * (1.0 / 3.0 + x * x / 45.0 + 2 * x * x * x * x / 945);
    EXPECT_NEAR(mass / expected, 1.0, 1e-6);
  }
}

TEST(CylinderReferenceTest, SmallDiscInAWideDeepBoxCarriesTheBaffledPistonMass) {
  // a << b, L = b: the evanescent modes carry the flow around the disc, whose mass tends to the
  // baffled piston's one-sided 8 rho a^3 / 3, less about 1.25 a / b of it for the wall (Ingard's
  // end correction 0.85 a (1 - 1.25 a / b)); the plane mode adds a third of the mass of the air
  // column the disc's volume velocity drives, rho L A^2 / (3 S). At a / b = 1/100 the wall's
  // share is 1.25 %: the sum must land within 2 % of the baffled piston.
  const double b = 0.2, a = 0.002, depth = 0.2, f = 5.0, w = 2.0 * kPi * f;
  const double area = kPi * a * a, section = kPi * b * b;
  // Modes out to g a = 200: the rest is below 1e-5 of the mass.
  const CylinderModes modes = modesOf(b, depth, a, 6500);
  const double reactance = cylinderRearLoad(modes, f, kRho, kC).imag();
  const double stiffness = kRho * kC * kC * area * area / (section * depth);
  const double mass = (reactance + stiffness / w) / w;
  const double planeMass = kRho * depth * area * area / (3.0 * section);
  const double piston = 8.0 * kRho * a * a * a / 3.0;
  EXPECT_NEAR((mass - planeMass) / piston, 1.0, 0.02);
  EXPECT_LT(mass - planeMass, piston);  // the wall only takes away
}

// ---- The modes ----

TEST(CylinderReferenceTest, RadialModesAreTheZerosOfJ1) {
  const std::vector<double> zeros = besselJ1Zeros(1000);
  ASSERT_EQ(zeros.size(), 1000u);
  for (std::size_t n = 0; n < std::size(kJ1Zeros); ++n) EXPECT_NEAR(zeros[n], kJ1Zeros[n], 1e-9);
  for (std::size_t n = 0; n < zeros.size(); ++n) {
    // Within 1e-10 of a root (J1 over its slope J1' = J0 there); the library's J1 keeps about
    // 1e-13 out here.
    EXPECT_LT(std::abs(std::cyl_bessel_j(1.0, zeros[n]) / std::cyl_bessel_j(0.0, zeros[n])), 1e-10)
        << n;
    // One zero to each step of a little more than pi (McMahon: pi + 3 pi / (8 beta^2) ...).
    if (n > 0) {
      EXPECT_GT(zeros[n] - zeros[n - 1], kPi) << n;
      EXPECT_LT(zeros[n] - zeros[n - 1], 3.19) << n;
    }
  }
  // The box's list: the plane mode, then g_n = j_1n / b.
  const double b = 0.23;
  const CylinderModes modes = modesOf(b, 0.24, 0.09, 6);
  ASSERT_EQ(modes.wavenumbers.size(), 6u);
  EXPECT_EQ(modes.wavenumbers[0], 0.0);
  for (int n = 1; n < 6; ++n) EXPECT_NEAR(modes.wavenumbers[n] * b, kJ1Zeros[n - 1], 1e-9);
}

TEST(CylinderReferenceTest, PolesAtTheTubeAndCavityResonances) {
  // Where the load has a pole its reactance runs from +inf to -inf (a mass above, a stiffness
  // below): at kL = m pi for the plane mode, and for a disc narrower than the box also at the
  // cavity modes k^2 = (j_11 / b)^2 + (m pi / L)^2 that the plane mode does not have.
  struct Case {
    const char* name;
    double discRadius;
    double k;
  };
  const double b = 0.2, depth = 0.3;
  const double g1 = kJ1Zeros[0] / b;
  const Case cases[] = {
      {"tube, kL = pi", b, kPi / depth},
      {"tube, kL = 2 pi", b, 2 * kPi / depth},
      {"tube, kL = 3 pi", b, 3 * kPi / depth},
      {"narrow disc, kL = pi", 0.1, kPi / depth},
      {"narrow disc, first radial mode", 0.1, g1},
      {"narrow disc, first radial and first axial", 0.1, std::hypot(g1, kPi / depth)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CylinderModes modes = modesOf(b, depth, c.discRadius);
    const double f = c.k * kC / (2.0 * kPi);
    const double scale = kRho * kC * kPi * c.discRadius * c.discRadius;
    const double below = cylinderRearLoad(modes, f * (1 - 1e-7), kRho, kC).imag() / scale;
    const double above = cylinderRearLoad(modes, f * (1 + 1e-7), kRho, kC).imag() / scale;
    EXPECT_GT(below, 1e4);
    EXPECT_LT(above, -1e4);
  }
  // Between the tube's poles, at kL = (m - 1/2) pi, its load vanishes.
  const CylinderModes tube = modesOf(b, depth, b);
  for (int m = 1; m <= 3; ++m) {
    const double f = (m - 0.5) * kPi / depth * kC / (2.0 * kPi);
    EXPECT_LT(std::abs(cylinderRearLoad(tube, f, kRho, kC)) / (kRho * kC * kPi * b * b), 1e-12);
  }
}

TEST(CylinderReferenceTest, FullWidthDiscIsThePlaneWaveTube) {
  // J1(g_n b) = 0 makes every coupling but the plane mode's vanish: -i rho c S cot(kL) exactly,
  // also above the first radial mode's cut-off (c j_11 / (2 pi b) = 1046 Hz here).
  const double b = 0.2, depth = 0.3, area = kPi * b * b;
  const CylinderModes modes = modesOf(b, depth, b);
  for (std::size_t n = 1; n < modes.weights.size(); ++n) {
    EXPECT_LT(modes.weights[n], 1e-25 * modes.weights[0]) << n;
  }
  for (double f : {3.0, 50.0, 400.0, 900.0, 1500.0, 2500.0}) {
    SCOPED_TRACE(f);
    const double x = wavenumber(f) * depth;
    const std::complex<double> tube(0.0, -kRho * kC * area * std::cos(x) / std::sin(x));
    EXPECT_NEAR(std::abs(cylinderRearLoad(modes, f, kRho, kC) / tube - 1.0), 0.0, 1e-12);
  }
}

// ---- The modal sum converges ----

TEST(CylinderReferenceTest, DefaultModeCountHasConverged) {
  // Doubling the modes moves |Z| by less than 1e-5, away from the box's poles; and a short sum
  // does not (the test sees it when the default falls short).
  struct Case {
    const char* name;
    CylinderGeometry geometry;
    bool truncationShows;
  };
  const Case cases[] = {
      {"the bundled box's shape", {0.195, 0.37, 0.155}, true},
      {"half width", {0.2, 0.3, 0.1}, true},
      {"small disc", {0.2, 0.3, 0.02}, true},
      {"tiny disc, slowest of all", {0.2, 0.3, 0.004}, true},
      {"shallow and wide", {0.3, 0.05, 0.2}, true},
      {"full width", {0.1, 0.1, 0.1}, false},
  };
  ModelSettings s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int count = defaultRadialModeCount(c.geometry);
    const CylinderBox standard = cylinderBoxFromSettings(s, c.geometry);
    const CylinderBox doubled = cylinderBoxFromSettings(s, c.geometry, 2 * count);
    const CylinderBox short8 = cylinderBoxFromSettings(s, c.geometry, 8);
    const std::optional<CylinderResonance> resonance = cylinderBoxResonance(standard);
    ASSERT_TRUE(resonance);
    double worstShort = 0.0;
    for (double f : {10.0, 0.9 * resonance->phaseZero, resonance->phaseZero,
                     1.1 * resonance->phaseZero, 100.0, 300.0}) {
      SCOPED_TRACE(f);
      const double z = std::abs(cylinderBoxResponse(standard, f).impedance);
      EXPECT_LT(std::abs(std::abs(cylinderBoxResponse(doubled, f).impedance) / z - 1.0), 1e-5);
      worstShort = std::max(worstShort,
                            std::abs(std::abs(cylinderBoxResponse(short8, f).impedance) / z - 1.0));
    }
    if (c.truncationShows) {
      EXPECT_GT(worstShort, 1e-5);
    }
  }
}

// ---- Against the lumped model ----

// The lumped box with the mass a closed tube of depth L adds at kL = x, from the series of its
// cot: rho Sd L (1/3 + x^2/45 + 2 x^4/945), the next term 3 x^6 / 4725 of the third.
ClosedBox lumpedWithTubeMass(const ModelSettings& s, double depth, double f) {
  ClosedBox box = closedBoxFromSettings(s, s.sd * depth);
  const double x = 2.0 * kPi * f / s.soundSpeed * depth;
  box.mms += s.airDensity * s.sd * depth * (1.0 / 3.0 + x * x / 45.0 + 2 * x * x * x * x / 945);
  return box;
}

TEST(CylinderReferenceTest, ElectricalImpedanceIsTheLumpedBoxWhereTheyMustAgree) {
  // A full-width disc of the driver's own area (A = Sd: no rescaling, the lumped model's own
  // radiation impedance) on a box 5 cm deep: the plane mode is all there is, and it is the
  // lumped box's stiffness rho c^2 Sd^2 / V with the tube's mass. Up to 300 Hz (kL < 0.28) the
  // series leaves 2e-10 kg out, 1e-8 of |Z| even at the resonance (about 215 Hz).
  ModelSettings s;
  s.sourceResistance = 2.5f;  // the amplifier's own resistance is in the velocity's loop
  const double depth = 0.05;
  const double a = std::sqrt(s.sd / kPi);
  const CylinderBox box = cylinderBoxFromSettings(s, CylinderGeometry{a, depth, a});
  for (double f : {10.0, 30.0, 100.0, 150.0, 200.0, 215.0, 250.0, 300.0}) {
    SCOPED_TRACE(f);
    const ClosedBox lumped = lumpedWithTubeMass(s, depth, f);
    const CylinderResponse r = cylinderBoxResponse(box, f);
    EXPECT_LT(std::abs(r.impedance / closedBoxImpedance(lumped, f) - 1.0), 1e-7);
    EXPECT_LT(std::abs(r.velocity / closedBoxVelocity(lumped, f) - 1.0), 1e-7);
  }
  // The resonance: with the tube's mass taken at the phase zero, the lumped box has its
  // reactance zero there too (found by bisection on its own impedance) and its |Z| peak, whose
  // height and place the mass's slope across the peak hardly moves.
  const std::optional<CylinderResonance> resonance = cylinderBoxResonance(box);
  ASSERT_TRUE(resonance);
  const ClosedBox lumped = lumpedWithTubeMass(s, depth, resonance->phaseZero);
  double lo = 100.0, hi = 400.0;
  for (int i = 0; i < 100; ++i) {
    const double mid = 0.5 * (lo + hi);
    (closedBoxImpedance(lumped, mid).imag() > 0.0 ? lo : hi) = mid;
  }
  EXPECT_NEAR(resonance->phaseZero / lo, 1.0, 1e-8);
  const ImpedancePeak peak = closedBoxPeak(lumped, 100.0, 400.0);
  EXPECT_NEAR(resonance->peakFrequency / peak.frequency, 1.0, 1e-6);
  EXPECT_NEAR(resonance->peakMagnitude / peak.magnitude, 1.0, 1e-8);
  // Without the tube's mass the lumped box's resonance lies higher by about half the mass's
  // share, rho Sd L / (3 Mms) / 2 ~ 0.7 %: what the reference adds even here.
  const ImpedancePeak plain = closedBoxPeak(closedBoxFromSettings(s, s.sd * depth), 100.0, 400.0);
  const double share = s.airDensity * s.sd * depth / (3.0 * s.mms);
  EXPECT_NEAR(plain.frequency / resonance->peakFrequency - 1.0, share / 2.0, 0.1 * share);
}

TEST(CylinderReferenceTest, BoxPoleIsNoResonance) {
  // At a pole of the rear load Z -> Re and the phase crosses zero from - to +: the search for
  // the mechanical resonance passes it by.
  ModelSettings s;
  const double b = 0.15, depth = 0.3;
  const CylinderBox box = cylinderBoxFromSettings(s, CylinderGeometry{b, depth, b});
  const double pole = s.soundSpeed / (2.0 * depth);  // kL = pi
  EXPECT_FALSE(cylinderBoxPhaseZero(box, 0.999 * pole, 1.001 * pole));
  // The resonance below it is found, with the phase going from + to - across it.
  const std::optional<double> zero = cylinderBoxPhaseZero(box, 10.0, 0.9 * pole);
  ASSERT_TRUE(zero);
  EXPECT_GT(cylinderBoxResponse(box, *zero * (1 - 1e-6)).impedance.imag(), 0.0);
  EXPECT_LT(cylinderBoxResponse(box, *zero * (1 + 1e-6)).impedance.imag(), 0.0);
}

// ---- The geometry as the grid holds it ----

TEST(CylinderReferenceTest, GeometryIsTheBoxTheGridHolds) {
  // The drawn plain cylinder through the program's own reading: the air volume the grid counts
  // below the driver row is pi b^2 L, and a row of D cells holds the disc's area times h.
  const double h = 0.02;
  ClosedBoxDrawing drawing{.innerRadius = 12,
                           .innerHeight = 9,
                           .wallThickness = 2,
                           .baffleThickness = 1,
                           .driverCells = 5,
                           .width = 16,
                           .height = 14};
  const std::optional<CylinderGeometry> g = cylinderGeometryFromDrawing(drawing, h);
  ASSERT_TRUE(g);
  EXPECT_DOUBLE_EQ(g->boxRadius, 11.5 * h);
  EXPECT_DOUBLE_EQ(g->depth, 9 * h);
  EXPECT_DOUBLE_EQ(g->discRadius, 4.5 * h);

  ModelSettings s = startupSettings();
  ImportedImage image;
  ASSERT_EQ(readEnclosureBitmapBytes(closedBoxBmp(drawing), s, image).status,
            BitmapReadStatus::kImported);
  layOutRoom(s, true);
  RunGeometry run = captureRunGeometry(s);
  MaterialMap map;
  map.radialCount = run.radialCells;
  map.axialCount = run.axialCells;
  map.cells.assign(static_cast<std::size_t>(map.radialCount) * map.axialCount, kAir);
  ASSERT_FALSE(buildMaterialMap(map, image, s, run));
  const int driverRow = run.driverAxialIndex - 1;
  EXPECT_EQ(drawnDriverRadius(map, driverRow) + 1, drawing.driverCells);
  const double volume = enclosedAirVolume(map, 0, driverRow - 1, h);
  EXPECT_NEAR(volume / (kPi * g->boxRadius * g->boxRadius * g->depth), 1.0, 1e-12);
  // Air rows on the axis from the bottom wall up to the disc: the depth.
  int airRows = 0;
  for (int k = driverRow - 1; k >= 0 && map.at(0, k) == kAir; --k) ++airRows;
  EXPECT_EQ(airRows * h, g->depth);

  // Measured from the cells, as a validation would: the same cylinder.
  const std::optional<CylinderGeometry> measured = cylinderGeometryFromMap(map, driverRow, h);
  ASSERT_TRUE(measured);
  EXPECT_EQ(measured->boxRadius, g->boxRadius);
  EXPECT_EQ(measured->depth, g->depth);
  EXPECT_EQ(measured->discRadius, g->discRadius);

  MaterialMap row;
  row.radialCount = drawing.driverCells + 2;
  row.axialCount = 3;
  row.cells.assign(static_cast<std::size_t>(row.radialCount) * row.axialCount, kWall);
  for (int j = 0; j < drawing.driverCells; ++j) row.at(j, 1) = kAir;
  EXPECT_NEAR(enclosedAirVolume(row, 0, 1, h) / h / (kPi * g->discRadius * g->discRadius), 1.0,
              1e-12);
}

// The material map of a drawing on the floor, and the run's driver row.
struct DrawnMap {
  MaterialMap map;
  int driverRow = 0;
  explicit DrawnMap(const std::vector<unsigned char>& bmp) {
    ModelSettings s = startupSettings();
    ImportedImage image;
    EXPECT_EQ(readEnclosureBitmapBytes(bmp, s, image).status, BitmapReadStatus::kImported);
    layOutRoom(s, true);
    RunGeometry run = captureRunGeometry(s);
    map.radialCount = run.radialCells;
    map.axialCount = run.axialCells;
    map.cells.assign(static_cast<std::size_t>(map.radialCount) * map.axialCount, kAir);
    EXPECT_FALSE(buildMaterialMap(map, image, s, run));
    driverRow = run.driverAxialIndex - 1;
  }
};

TEST(CylinderReferenceTest, ValidationBoxesAreMeasuredFromTheirCells) {
  // The validation's own boxes are plain cylinders: measured from the map, their volume is the
  // one the validation's lumped model takes from the grid.
  for (double h : {0.01, 0.02, 0.03, 0.04}) {
    SCOPED_TRACE(h);
    const DrawnMap drawn(closedBoxBitmap(ClosedBoxMeasures{}, h));
    const std::optional<CylinderGeometry> g =
        cylinderGeometryFromMap(drawn.map, drawn.driverRow, h);
    ASSERT_TRUE(g);
    EXPECT_NEAR(kPi * g->boxRadius * g->boxRadius * g->depth /
                    enclosedAirVolume(drawn.map, 0, drawn.driverRow - 1, h),
                1.0, 1e-12);
    EXPECT_NEAR(g->discRadius, ClosedBoxMeasures{}.diaphragmRadius, h / 2);
  }
}

TEST(CylinderReferenceTest, OnlyAPlainCylinderIsGiven) {
  const double h = 0.01;
  const ClosedBoxDrawing plain{.innerRadius = 10,
                               .innerHeight = 8,
                               .wallThickness = 2,
                               .baffleThickness = 1,
                               .driverCells = 6,
                               .width = 12,
                               .height = 11};
  EXPECT_TRUE(cylinderGeometryFromDrawing(plain, h));
  ClosedBoxDrawing thick = plain;  // a neck below the disc
  thick.baffleThickness = 3;
  thick.cutOut = true;
  EXPECT_FALSE(cylinderGeometryFromDrawing(thick, h));
  EXPECT_FALSE(cylinderGeometryFromDrawing(kBundledClosedBox, h));
  // From the cells: the bundled box's neck below its disc, a disc wider than the box, a box
  // whose side wall has a hole, a disc covered in front.
  const DrawnMap bundled(closedBoxBmp(kBundledClosedBox));
  EXPECT_FALSE(cylinderGeometryFromMap(bundled.map, bundled.driverRow, h));
  ClosedBoxDrawing wide = plain;
  wide.driverCells = 12;
  const DrawnMap wideMap(closedBoxBmp(wide));
  EXPECT_FALSE(cylinderGeometryFromMap(wideMap.map, wideMap.driverRow, h));
  DrawnMap leaking(closedBoxBmp(plain));
  EXPECT_TRUE(cylinderGeometryFromMap(leaking.map, leaking.driverRow, h));
  leaking.map.at(10, 5) = kAir;
  leaking.map.at(11, 5) = kAir;
  EXPECT_FALSE(cylinderGeometryFromMap(leaking.map, leaking.driverRow, h));
  DrawnMap covered(closedBoxBmp(plain));
  covered.map.at(3, covered.driverRow + 1) = kWall;
  EXPECT_FALSE(cylinderGeometryFromMap(covered.map, covered.driverRow, h));
  EXPECT_FALSE(cylinderGeometryFromCells(10, 8, 11, h));  // wider than the box
  EXPECT_TRUE(cylinderGeometryFromCells(10, 8, 10, h));   // as wide as the box
  EXPECT_FALSE(cylinderGeometryFromCells(10, 8, 1, h));   // the run does not find it
  EXPECT_FALSE(cylinderGeometryFromCells(10, 0, 6, h));
  EXPECT_FALSE(cylinderGeometryFromCells(10, 8, 6, 0.0));
}

}  // namespace
}  // namespace zozava
