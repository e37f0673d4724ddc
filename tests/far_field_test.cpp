// The far-field stage: the surface integral against the solved field itself at points near
// the drawing, two surfaces against each other, the far-field power against the flux through
// the surface, and the cases of far_field_cases.h: a piston flush in a large floor against the
// baffled piston, a box flush with the floor against the half-space monopole of its own volume
// velocity, the box standing on the floor against that monopole and its image, and a rigid
// sphere driven by a cap at its pole against the exact series.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <vector>

#include "accuracy/accurate_run.h"
#include "accuracy/far_field.h"
#include "geometry/enclosure_bitmap.h"
#include "sanitized_build.h"
#include "small_closed_box.h"
#include "support/colours.h"
#include "validation/far_field_cases.h"
#include "validation/validation.h"

namespace zozava {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

double dbRatio(Complex a, Complex b) {
  return 20.0 * std::log10(std::abs(a) / std::abs(b));
}
double degreesBetween(Complex a, Complex b) {
  return std::arg(a / b) * 180.0 / kPi;
}

const RadiationSurface& surfaceOf(const SweepRow& row) {
  return std::any_cast<const RadiationSurface&>(row.extras);
}

// The small closed box of the accuracy tests at 2 cm cells, on the floor or floating.
struct BoxCase : testing::SmallClosedBox {
  explicit BoxCase(bool onFloor) : SmallClosedBox(onFloor) {}
  int driverRow() const;
};

// The room row of the diaphragm as the run places it (a quick one-frequency run).
int runDriverRow(const ModelSettings& settings, const ImportedImage& image) {
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kFrequency;
  o.frequencies = {50.0};
  return runAccurateSweep(settings, image, o).driverRow;
}

int BoxCase::driverRow() const {
  return runDriverRow(settings, image);
}

AccurateRunOptions frequencyOptions(std::vector<double> frequencies, int margin) {
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kFrequency;
  o.frequencies = std::move(frequencies);
  o.radiationSurfaceMargin = margin;
  return o;
}

TEST(FarFieldTest, SurfaceIntegralGivesTheSolvedFieldNearTheDrawing) {
  // The integral over the surface must give back the solved field itself at points outside
  // it, up to the grid's own dispersion over the distance from the surface (under 1 m here):
  // the reference is the same solution read at microphone cells. Frequencies up to 250 Hz at
  // 2 cm cells are 500 Hz at 1 cm in cells per wavelength.
  for (bool onFloor : {true, false}) {
    SCOPED_TRACE(onFloor ? "on the floor" : "floating");
    BoxCase box(onFloor);
    const int base = box.driverRow();
    AccurateRunOptions o = frequencyOptions({40.0, 120.0, 250.0}, kDefaultSurfaceMargin);
    // (radial, axial offset from the diaphragm row) in cells: above, beside, low and far.
    const int points[][2] = {{0, 30}, {25, 20}, {40, 0}, {30, -5}, {10, 50}, {45, 25}};
    for (const auto& pt : points) o.extraMicrophones.push_back({pt[0], base + pt[1]});
    const SweepResult r = runAccurateSweep(box.settings, box.image, o);
    ASSERT_FALSE(r.refusal) << r.refusal->text;
    const double h = box.settings.cellSize;
    double worstDb = 0.0, worstDeg = 0.0;
    for (const SweepRow& row : r.rows) {
      SCOPED_TRACE(row.frequency);
      const RadiationSurface& s = surfaceOf(row);
      ASSERT_FALSE(s.refusal);
      EXPECT_EQ(s.mirrored, onFloor);
      for (std::size_t m = 0; m < std::size(points); ++m) {
        SCOPED_TRACE(m);
        const Complex direct = row.pressure[kMicrophoneCount + m];
        const Complex integral =
            surfacePointPressure(s, points[m][0] * h, (points[m][1] - 0.5) * h);
        EXPECT_NEAR(dbRatio(integral, direct), 0.0, 0.05);
        EXPECT_NEAR(degreesBetween(integral, direct), 0.0, 0.5);
        worstDb = std::max(worstDb, std::abs(dbRatio(integral, direct)));
        worstDeg = std::max(worstDeg, std::abs(degreesBetween(integral, direct)));
      }
    }
    std::printf("integral against the solved field: worst %.4f dB, %.3f deg\n", worstDb, worstDeg);
  }
}

TEST(FarFieldTest, TwoSurfacesGiveTheSameFarFieldAndPowerMatchesTheFlux) {
  // Surfaces 3 and 9 cells clear of the box enclose the same sources: their far fields must
  // agree at every angle, and on each the power from the far-field integral over the sphere
  // (half sphere over the floor) must equal the flux 1/2 Re(p v*) through the surface (no
  // losses in the air between; the rigid floor carries none).
  for (bool onFloor : {false, true}) {
    SCOPED_TRACE(onFloor ? "on the floor" : "floating");
    BoxCase box(onFloor);
    const double frequencies[] = {60.0, 200.0};
    const SweepResult near =
        runAccurateSweep(box.settings, box.image, frequencyOptions({60.0, 200.0}, 3));
    const SweepResult far =
        runAccurateSweep(box.settings, box.image, frequencyOptions({60.0, 200.0}, 9));
    ASSERT_FALSE(near.refusal);
    ASSERT_FALSE(far.refusal);
    double worstDb = 0.0, worstDeg = 0.0, worstPower = 0.0;
    for (std::size_t i = 0; i < std::size(frequencies); ++i) {
      SCOPED_TRACE(frequencies[i]);
      const RadiationSurface& a = surfaceOf(near.rows[i]);
      const RadiationSurface& b = surfaceOf(far.rows[i]);
      ASSERT_GE(b.faces.size(), a.faces.size() + 6);
      for (int degrees = 0; degrees <= (onFloor ? 90 : 180); degrees += 15) {
        SCOPED_TRACE(degrees);
        const double t = degrees * kPi / 180.0;
        const Complex pa = farFieldPressure(a, t), pb = farFieldPressure(b, t);
        EXPECT_NEAR(dbRatio(pa, pb), 0.0, 0.05);
        EXPECT_NEAR(degreesBetween(pa, pb), 0.0, 0.5);
        worstDb = std::max(worstDb, std::abs(dbRatio(pa, pb)));
        worstDeg = std::max(worstDeg, std::abs(degreesBetween(pa, pb)));
      }
      for (const RadiationSurface* s : {&a, &b}) {
        const double ratio = farFieldPower(*s) / surfaceFluxPower(*s);
        EXPECT_NEAR(ratio, 1.0, 0.005);
        worstPower = std::max(worstPower, std::abs(ratio - 1.0));
      }
    }
    std::printf("two surfaces: worst %.4f dB, %.3f deg; power against flux %.4f %%\n", worstDb,
                worstDeg, 100.0 * worstPower);
  }
}

TEST(FarFieldTest, TimeDomainRunGivesTheFrequencySolversFarField) {
  // The time-domain run measures the surface over the microphones' windows: with the time
  // step's dispersion put into the frequency-domain solver, both solve the same equations, so
  // their far fields differ only by how far the time-domain run has settled (0.05 % per
  // window). Its microphones must not notice the surface at all: the same bits without it.
  BoxCase box(false);
  AccurateRunOptions time;
  time.solver = AccurateSolverKind::kTime;
  time.frequencies = {60.0, 200.0};
  if (testing::kSanitizedBuild) time.frequencies = {200.0};
  const SweepResult plain = runAccurateSweep(box.settings, box.image, time);
  time.radiationSurfaceMargin = kDefaultSurfaceMargin;
  const SweepResult timed = runAccurateSweep(box.settings, box.image, time);
  AccurateRunOptions frequency = frequencyOptions(time.frequencies, kDefaultSurfaceMargin);
  frequency.matchTimeStep = true;
  const SweepResult solved = runAccurateSweep(box.settings, box.image, frequency);
  ASSERT_FALSE(plain.refusal);
  ASSERT_FALSE(timed.refusal);
  ASSERT_FALSE(solved.refusal);
  double worstDb = 0.0, worstDeg = 0.0;
  for (std::size_t i = 0; i < time.frequencies.size(); ++i) {
    SCOPED_TRACE(time.frequencies[i]);
    const SweepRow &a = plain.rows[i], &b = timed.rows[i];
    EXPECT_EQ(a.steps, b.steps);
    ASSERT_EQ(a.pressure.size(), b.pressure.size());
    for (std::size_t m = 0; m < a.pressure.size(); ++m) EXPECT_EQ(a.pressure[m], b.pressure[m]);
    EXPECT_EQ(a.levelDb, b.levelDb);
    EXPECT_EQ(a.phaseDeg, b.phaseDeg);
    EXPECT_EQ(a.impedance, b.impedance);
    const RadiationSurface& t = surfaceOf(b);
    const RadiationSurface& f = surfaceOf(solved.rows[i]);
    ASSERT_FALSE(t.refusal);
    ASSERT_EQ(t.faces.size(), f.faces.size());
    for (int degrees = 0; degrees <= 180; degrees += 30) {
      SCOPED_TRACE(degrees);
      const double th = degrees * kPi / 180.0;
      const Complex pt = farFieldPressure(t, th), pf = farFieldPressure(f, th);
      EXPECT_NEAR(dbRatio(pt, pf), 0.0, 0.02);
      EXPECT_NEAR(degreesBetween(pt, pf), 0.0, 0.2);
      worstDb = std::max(worstDb, std::abs(dbRatio(pt, pf)));
      worstDeg = std::max(worstDeg, std::abs(degreesBetween(pt, pf)));
    }
    EXPECT_NEAR(farFieldPower(t) / surfaceFluxPower(t), 1.0, 0.005);
  }
  std::printf("time-domain against frequency-domain far field: worst %.2e dB, %.2e deg\n", worstDb,
              worstDeg);
  if (testing::kSanitizedBuild && !HasFailure()) {
    GTEST_SKIP() << "reduced under the sanitizers: 200 Hz alone";
  }
}

TEST(FarFieldTest, RefusesWhatItCannotForm) {
  // A run without the surface, a room with no space for it, a distance whose points lie
  // inside it, an angle beyond the half space: each a refusal that says why.
  BoxCase box(true);
  const SweepResult plain = runAccurateSweep(box.settings, box.image, frequencyOptions({60.0}, 0));
  const SweepResult surfaced =
      runAccurateSweep(box.settings, box.image, frequencyOptions({60.0}, kDefaultSurfaceMargin));
  const SweepResult cramped =
      runAccurateSweep(box.settings, box.image, frequencyOptions({60.0}, box.settings.radialCells));
  ASSERT_FALSE(plain.refusal);
  ASSERT_FALSE(surfaced.refusal);
  ASSERT_FALSE(cramped.refusal);  // the microphones' row is still good
  struct Case {
    const char* name;
    const SweepResult* sweep;
    FarFieldOptions options;
    const char* text;
    RequestField remedy;  // what the front end offers to lift it
  };
  FarFieldOptions inside;
  inside.distance = 0.05;
  FarFieldOptions below;
  below.anglesDeg = {0, 120};
  const Case cases[] = {
      {"no surface", &plain, {}, "surface around the drawing", RequestField::kNone},
      {"no room for it", &cramped, {}, "no space for the far field's surface", RequestField::kNone},
      {"inside it", &surfaced, inside, "inside the far field's surface", RequestField::kDistance},
      {"below the floor", &surfaced, below, "0 to 90 degrees above the floor", RequestField::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FarFieldResponse r = farFieldResponse(*c.sweep, c.options);
    ASSERT_TRUE(r.refusal);
    EXPECT_NE(r.refusal->text.find(c.text), std::string::npos) << r.refusal->text;
    EXPECT_EQ(r.refusal->remedy.field, c.remedy);
  }
}

TEST(FarFieldTest, GaussLegendreIntegratesPolynomialsExactly) {
  std::vector<double> x, w;
  gaussLegendre(kPowerGaussPoints, x, w);
  for (int degree : {0, 2, 10, 50, 190}) {
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) sum += w[i] * std::pow(x[i], degree);
    EXPECT_NEAR(sum, 2.0 / (degree + 1), 1e-13) << degree;
  }
}

// The references assume a rigid plane piston of uniform velocity in an infinite rigid baffle,
// radiating into half space: far field p(r, t) = i w rho u A e^(-ikr) / (2 pi r) D(t),
// D = 2 J1(ka sin t) / (ka sin t), and power 1/2 |u|^2 Re Zrad with the baffled piston's
// radiation impedance. The grid's disc (flushPistonBitmap) drives its faces at u = Sd v / A
// with A the faces' area; a = sqrt(A / pi). ka from 0.5 to 5.
void checkFlushPiston(int cells, bool reduced) {
  std::vector<double> kas = {0.5, 1.0, 2.0, 3.0, 4.0, 5.0};
  if (reduced) kas = {3.0};
  const FarFieldCaseResult r = flushPistonCase(startupSettings(), cells, 0.01, kas, 1);
  ASSERT_FALSE(r.refusal) << r.refusal->text;
  EXPECT_EQ(r.lowerArea, 0.0);
  EXPECT_TRUE(r.halfSpace);
  ASSERT_EQ(r.points.size(), kas.size());
  for (const FarFieldCasePoint& p : r.points) {
    SCOPED_TRACE(p.ka);
    EXPECT_NEAR(p.onAxisErrorDb, 0.0, kPistonAxisToleranceDb);
    EXPECT_NEAR(p.worstPolarErrorDb, 0.0, kPistonPolarToleranceDb);
    EXPECT_NEAR(p.powerError, 0.0, kPistonPowerTolerance);
  }
  std::printf("piston of %d cells: worst polar %.3f dB, on axis %.3f dB, power %.3f %%\n", cells,
              r.worstPolarDb, r.worstOnAxisDb, 100.0 * r.worstPower);
}

TEST(FarFieldTest, FlushPistonRadiatesAsTheBaffledPiston) {
  checkFlushPiston(21, testing::kSanitizedBuild);  // 21 cells of 1 cm
  if (testing::kSanitizedBuild && !HasFailure()) {
    GTEST_SKIP() << "reduced under the sanitizers: ka = 3 alone";
  }
}

// Twice the piston (41 cells of 1 cm): the disc's edge, which makes the grid's piston act
// about 0.16 cells smaller, weighs half as much (0.008 dB, 0.025 % against 0.053 dB, 0.54 %).
TEST(FarFieldTest, LargerFlushPistonRadiatesAsTheBaffledPiston) {
  if (testing::kSanitizedBuild)
    GTEST_SKIP() << "left out under the sanitizers: the smaller one runs";
  checkFlushPiston(41, false);
}

TEST(FarFieldTest, FlushBoxOnAxisIsTheHalfSpaceMonopoleOfItsVolumeVelocity) {
  // A box built into the floor up to its front face, small against the wavelength: its
  // far field is that of a point source of its own volume velocity Sd v on a rigid plane,
  // |F| = w rho |Sd v| / (2 pi) at 1 m (the reference assumes ka << 1 and a flat baffle).
  const FarFieldCaseResult r =
      flushBoxCase(startupSettings(), ClosedBoxMeasures{}, 0.02, {20.0, 40.0, 70.0, 100.0}, 1);
  ASSERT_FALSE(r.refusal) << r.refusal->text;
  ASSERT_EQ(r.points.size(), 4u);
  for (const FarFieldCasePoint& p : r.points) {
    EXPECT_NEAR(p.onAxisErrorDb, 0.0, kFlushBoxToleranceDb) << p.frequency;
  }
  std::printf("flush box against the half-space monopole: worst %.4f dB\n", r.worstOnAxisDb);
}

TEST(FarFieldTest, StandingBoxOnAxisIsTheMonopoleAndItsFloorImage) {
  // The box standing on the floor: at 20 - 40 Hz its far field on axis is the point source of
  // its volume velocity at the diaphragm's front face plus its image in the floor,
  // w rho |Sd v| / (2 pi) |cos(k hs)|. The reference assumes the body does not matter; it
  // does, as k^2: the rigid box moves the acoustic centre above the diaphragm (the run acts
  // as if it stood some 0.17 m higher, -0.29 dB at 40 Hz), and above 40 Hz the body
  // diffracts, so the table beyond is shown without a target.
  const std::vector<double> f = {20, 25, 30, 35, 40, 70, 100, 200, 300, 500};
  const FarFieldCaseResult r =
      standingBoxCase(startupSettings(), ClosedBoxMeasures{}, 0.02, f, 40.0, 1);
  ASSERT_FALSE(r.refusal) << r.refusal->text;
  ASSERT_EQ(r.points.size(), f.size());
  EXPECT_TRUE(r.halfSpace);
  EXPECT_GT(r.sourceHeight, 0.2);
  for (const FarFieldCasePoint& p : r.points) {
    std::printf("  %6.1f Hz  %+7.3f dB%s\n", p.frequency, p.onAxisErrorDb,
                p.judged ? "" : "  (shown)");
    EXPECT_EQ(p.judged, p.frequency <= 40.0);
    if (p.judged) {
      EXPECT_NEAR(p.onAxisErrorDb, 0.0, kStandingBoxToleranceDb) << p.frequency;
    }
  }
  // The image matters: without it (hs = 0) 40 Hz would be 0.16 dB off besides.
  std::printf("box on the floor against monopole and image (%.3f m up): worst %.3f dB\n",
              r.sourceHeight, r.worstOnAxisDb);
}

TEST(FarFieldTest, SphereDrawingIsTheStaircasedSphereWithAFlatDiscAtItsPole) {
  // 10 cm sphere at 1 cm, disc of 3 cells (b = 2.5 cm): cells solid where their centre lies
  // within the sphere, the red row on top at the disc's plane, sealed below.
  SphereMeasures m;
  m.radius = 0.10;
  m.capRadius = 0.025;
  ModelSettings s = startupSettings();
  ImportedImage image;
  ASSERT_EQ(readEnclosureBitmapBytes(sphereBitmap(m, 0.01), s, image).status,
            BitmapReadStatus::kImported);
  // The top face at a + sqrt(a^2 - b^2) = 19.68 cm: 20 rows, the red one the 20th.
  ASSERT_EQ(s.imageHeight, 20);
  ASSERT_EQ(s.imageWidth, 12);
  const std::size_t stride = 3 * static_cast<std::size_t>(s.imageWidth) + image.rowPadding;
  auto at = [&](int j, int k) {
    const std::uint8_t* p = &image.pixels[k * stride + 3 * static_cast<std::size_t>(j)];
    return Rgb{p[2], p[1], p[0]};
  };
  for (int k = 0; k < s.imageHeight; ++k) {
    for (int j = 0; j < s.imageWidth; ++j) {
      const double z = (k + 0.5) * 0.01 - m.radius, r = j * 0.01;
      const Rgb expected = k == 19 && j < 3                       ? kDriverRed
                           : r * r + z * z <= m.radius * m.radius ? kBlack
                                                                  : kWhite;
      EXPECT_EQ(at(j, k), expected) << j << " " << k;
    }
  }
  EXPECT_EQ(at(3, 19), kBlack);  // the disc's rim meets the sphere
  EXPECT_EQ(at(2, 18), kBlack);  // sealed behind
}

TEST(FarFieldTest, RigidSphereRadiatesAsTheCapSeries) {
  // A rigid sphere of 1 m (100 cells of 1 cm) floating in the room, driven by a flat disc of 6
  // cells at its pole, against the exact series for a cap of uniform radial velocity on a
  // rigid sphere in free field (sphere_cap_reference.h) of half angle asin(b / a) = 3.2 deg
  // pushing the disc's volume velocity, wherever the series is above -20 dB.
  //
  // Flat against curved: the drawn disc is the cap's chord (its centre 1.5 mm below the
  // curved cap) and moves axially, not radially. That is second order in the cap's angle:
  // measured with a 14.5 deg cap on a 0.3 m sphere at 0.25 cm cells, where the grid's own
  // error has gone, it is +0.55 dB at ka = 5 (the flat face sees the full pressure doubling
  // of a baffle where the sphere's pole sees 1.87 times); scaled by the angle squared it is
  // some 0.03 dB here. What is left is the staircase of the sphere, first order in the cell:
  // worst at the back, where the waves round the sphere meet (0.33 dB at ka = 5 here, 1.1 dB
  // on a sphere of 30 cells).
  std::vector<double> kas = {0.5, 1.0, 2.0, 3.0, 4.0, 5.0};
  double h = 0.01;
  if (testing::kSanitizedBuild) {
    kas = {1.0, 3.0};
    h = 0.02;
  }
  const FarFieldCaseResult r = sphereCase(startupSettings(), SphereMeasures{}, h, kas, 1);
  ASSERT_FALSE(r.refusal) << r.refusal->text;
  EXPECT_FALSE(r.halfSpace);
  ASSERT_EQ(r.points.size(), kas.size());
  for (const FarFieldCasePoint& p : r.points) {
    SCOPED_TRACE(p.ka);
    EXPECT_NEAR(p.worstPolarErrorDb, 0.0, kSpherePolarToleranceDb);
  }
  std::printf("sphere, cap of %.2f deg: worst polar %.3f dB, on axis %.3f dB\n",
              r.capHalfAngle * 180.0 / kPi, r.worstPolarDb, r.worstOnAxisDb);
  if (testing::kSanitizedBuild && !HasFailure()) {
    GTEST_SKIP() << "reduced under the sanitizers: 2 cm cells, ka = 1 and 3";
  }
}

}  // namespace
}  // namespace zozava
