// The far-field stage: the surface integral against the solved field itself at points near
// the drawing, two surfaces against each other, the far-field power against the flux through
// the surface, a piston flush in a large floor against the baffled piston, and a box flush
// with the floor against the half-space monopole of its own volume velocity.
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
#include "accuracy/lumped_model.h"
#include "geometry/enclosure_bitmap.h"
#include "geometry/material_map.h"
#include "sanitized_build.h"
#include "small_closed_box.h"
#include "test_drawings.h"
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
    const AccurateSweepResult r = runAccurateSweep(box.settings, box.image, o);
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
    const AccurateSweepResult near =
        runAccurateSweep(box.settings, box.image, frequencyOptions({60.0, 200.0}, 3));
    const AccurateSweepResult far =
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
  time.frequencies = {60.0, 200.0};
  if (testing::kSanitizedBuild) time.frequencies = {200.0};
  const AccurateSweepResult plain = runAccurateSweep(box.settings, box.image, time);
  time.radiationSurfaceMargin = kDefaultSurfaceMargin;
  const AccurateSweepResult timed = runAccurateSweep(box.settings, box.image, time);
  AccurateRunOptions frequency = frequencyOptions(time.frequencies, kDefaultSurfaceMargin);
  frequency.matchTimeStep = true;
  const AccurateSweepResult solved = runAccurateSweep(box.settings, box.image, frequency);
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
  const AccurateSweepResult plain =
      runAccurateSweep(box.settings, box.image, frequencyOptions({60.0}, 0));
  const AccurateSweepResult surfaced =
      runAccurateSweep(box.settings, box.image, frequencyOptions({60.0}, kDefaultSurfaceMargin));
  const AccurateSweepResult cramped =
      runAccurateSweep(box.settings, box.image, frequencyOptions({60.0}, box.settings.radialCells));
  ASSERT_FALSE(plain.refusal);
  ASSERT_FALSE(surfaced.refusal);
  ASSERT_FALSE(cramped.refusal);  // the microphones' row is still good
  struct Case {
    const char* name;
    const AccurateSweepResult* sweep;
    FarFieldOptions options;
    const char* text;
  };
  FarFieldOptions inside;
  inside.distance = 0.05;
  FarFieldOptions below;
  below.anglesDeg = {0, 120};
  const Case cases[] = {
      {"no surface", &plain, {}, "surface around the drawing"},
      {"no room for it", &cramped, {}, "no space for the far field's surface"},
      {"inside it", &surfaced, inside, "inside the far field's surface"},
      {"below the floor", &surfaced, below, "0 to 90 degrees above the floor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FarFieldResponse r = farFieldResponse(*c.sweep, c.options);
    ASSERT_TRUE(r.refusal);
    EXPECT_NE(r.refusal->text.find(c.text), std::string::npos) << r.refusal->text;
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

// A rigid disc of `cells` (j = 0 .. cells - 1) flush in a floor that fills the room to its
// edge, sealed behind: a baffled piston radiating into half space.
struct PistonCase {
  ModelSettings settings = startupSettings();
  ImportedImage image;
  int raisedRows = 0;
  PistonCase(int cells, double cellSize) {
    const auto bmp = testing::makeBmp(cells + 4, 3, [&](int col, int row) {
      if (row == 1) return col < cells ? kDriverRed : kBlack;
      return row == 0 ? kBlack : kWhite;
    });
    EXPECT_EQ(readEnclosureBitmapBytes(bmp, settings, image).status, BitmapReadStatus::kImported);
    layOutRoom(settings, true);
    settings.cellSize = static_cast<float>(cellSize);
    deriveRecordingTimes(settings);
    raisedRows = runDriverRow(settings, image) + 1;  // up to the diaphragm's face
  }
};

// The references assume a rigid plane piston of uniform velocity in an infinite rigid baffle,
// radiating into half space: far field p(r, t) = i w rho u A e^(-ikr) / (2 pi r) D(t),
// D = 2 J1(ka sin t) / (ka sin t), and power 1/2 |u|^2 Re Zrad with the baffled piston's
// radiation impedance. The grid's disc drives its faces at u = Sd v / A with A the faces'
// area; a = sqrt(A / pi). ka from 0.5 to 5.
void checkFlushPiston(int cells, bool reduced) {
  PistonCase piston(cells, 0.01);
  AccurateRunOptions o = frequencyOptions({}, kDefaultSurfaceMargin);
  o.raisedFloorRows = piston.raisedRows;
  const double c = piston.settings.soundSpeed, rho = piston.settings.airDensity;
  const AccurateSweepResult probe = runAccurateSweep(
      piston.settings, piston.image, frequencyOptions({100.0}, kDefaultSurfaceMargin));
  ASSERT_FALSE(probe.refusal);
  const double area = probe.upperArea;
  const double a = std::sqrt(area / kPi);
  for (double ka : {0.5, 1.0, 2.0, 3.0, 4.0, 5.0}) o.frequencies.push_back(ka * c / (2 * kPi * a));
  if (reduced) o.frequencies = {o.frequencies[3]};
  const AccurateSweepResult r = runAccurateSweep(piston.settings, piston.image, o);
  ASSERT_FALSE(r.refusal) << r.refusal->text;
  EXPECT_EQ(r.lowerArea, 0.0);
  const double sd = piston.settings.sd;
  double worstPolar = 0.0, worstAxis = 0.0, worstPower = 0.0;
  for (const SweepRow& row : r.rows) {
    SCOPED_TRACE(row.frequency);
    const RadiationSurface& s = surfaceOf(row);
    ASSERT_TRUE(s.mirrored);
    const double w = 2.0 * kPi * row.frequency, k = w / c;
    const double u = sd * std::abs(row.velocity) / area;
    const double axis = w * rho * u * area / (2.0 * kPi);  // |F| at 1 m
    const double onAxis = dbRatio(farFieldPressure(s, 0.0), axis);
    EXPECT_NEAR(onAxis, 0.0, 0.2);
    worstAxis = std::max(worstAxis, std::abs(onAxis));
    for (int degrees = 0; degrees <= 90; degrees += 5) {
      const double x = k * a * std::sin(degrees * kPi / 180.0);
      const double d = x == 0.0 ? 1.0 : std::abs(2.0 * besselJ1(x) / x);
      if (20.0 * std::log10(d) < -20.0) continue;
      const double error = dbRatio(farFieldPressure(s, degrees * kPi / 180.0), axis * d);
      EXPECT_NEAR(error, 0.0, 0.5) << degrees;
      worstPolar = std::max(worstPolar, std::abs(error));
    }
    const double power = 0.5 * u * u * pistonRadiationImpedance(area, row.frequency, rho, c).real();
    const double powerError = farFieldPower(s) / power - 1.0;
    EXPECT_NEAR(powerError, 0.0, 0.02);
    worstPower = std::max(worstPower, std::abs(powerError));
  }
  std::printf("piston of %d cells: worst polar %.3f dB, on axis %.3f dB, power %.3f %%\n", cells,
              worstPolar, worstAxis, 100.0 * worstPower);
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
  BoxCase box(true);
  AccurateRunOptions o = frequencyOptions({20.0, 40.0, 70.0, 100.0}, kDefaultSurfaceMargin);
  o.raisedFloorRows = box.driverRow() + 1;
  const AccurateSweepResult r = runAccurateSweep(box.settings, box.image, o);
  ASSERT_FALSE(r.refusal) << r.refusal->text;
  double worst = 0.0;
  for (const SweepRow& row : r.rows) {
    SCOPED_TRACE(row.frequency);
    const double w = 2.0 * kPi * row.frequency;
    const double monopole =
        w * box.settings.airDensity * box.settings.sd * std::abs(row.velocity) / (2.0 * kPi);
    const double error = dbRatio(farFieldPressure(surfaceOf(row), 0.0), monopole);
    EXPECT_NEAR(error, 0.0, 0.05);
    worst = std::max(worst, std::abs(error));
  }
  std::printf("flush box against the half-space monopole: worst %.4f dB\n", worst);
}

}  // namespace
}  // namespace zozava
