// The far-field cases: each drawing laid out, one sweep of the frequency-domain solver with a
// radiation surface, and the surface's far field set against its reference frequency by
// frequency.
#include "validation/far_field_cases.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <complex>
#include <numbers>

#include "accuracy/accurate_run.h"
#include "accuracy/far_field.h"
#include "accuracy/radiation_surface.h"
#include "geometry/bitmap_writer.h"
#include "geometry/enclosure_bitmap.h"
#include "geometry/material_map.h"
#include "references/lumped_model.h"
#include "references/sphere_cap_reference.h"

namespace zozava {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// What layOut hands to solve. Test refusal first: driverRow is still 0 when the drawing could not
// be read.
struct Laid {
  ModelSettings settings;
  ImportedImage image;
  int driverRow = 0;
  std::optional<Refusal> refusal;
};

// The drawing read with the base's driver, laid out as the room layout gives it at this cell.
Laid layOut(const ModelSettings& base, const std::vector<unsigned char>& bmp, double h,
            bool onFloor) {
  Laid l;
  l.settings = base;
  const BitmapReadResult r = readEnclosureBitmapBytes(bmp, l.settings, l.image);
  if (r.status != BitmapReadStatus::kImported) {
    l.refusal =
        r.messages.empty() ? makeRefusal("The drawing cannot be read.") : r.messages.front();
    return l;
  }
  layOutRoom(l.settings, onFloor);
  // The cell counts are not scaled with h here, unlike in layOutCaseRoom, so a finer cell makes
  // the same room smaller in metres.
  l.settings.cellSize = static_cast<float>(h);
  deriveRecordingTimes(l.settings);
  deriveTimeStep(l.settings);
  const DrawingMap drawn = mapOfDrawing(l.settings, l.image);
  l.refusal = drawn.refusal;
  l.driverRow = drawn.driverRow;
  return l;
}

SweepResult solve(const Laid& l, std::vector<double> f, int raisedFloorRows, int threads) {
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kFrequency;
  o.frequencies = std::move(f);
  o.radiationSurfaceMargin = kDefaultSurfaceMargin;
  o.raisedFloorRows = raisedFloorRows;
  o.threads = threads;
  return runAccurateSweep(l.settings, l.image, o);
}

const RadiationSurface* surfaceOf(const SweepRow& row) {
  // The pointer form of any_cast gives null for empty or foreign extras instead of throwing. The
  // result points into the row and lives no longer than it.
  return std::any_cast<RadiationSurface>(&row.extras);
}

// For amplitudes, not powers: a ratio of 2 is 6.02 dB. Both values must be magnitudes above zero
// for a finite result.
double db(double a, double b) {
  return 20.0 * std::log10(a / b);
}

// Fills the worst figures from the judged points.
void summarise(FarFieldCaseResult& r) {
  for (const FarFieldCasePoint& p : r.points) {
    // Points that are not judged stay in the result's list but do not touch the worst figures.
    if (!p.judged) continue;
    r.worstOnAxisDb = std::max(r.worstOnAxisDb, std::abs(p.onAxisErrorDb));
    r.worstPolarDb = std::max(r.worstPolarDb, std::abs(p.worstPolarErrorDb));
    r.worstPower = std::max(r.worstPower, std::abs(p.powerError));
  }
}

// The run's rows with their surfaces, or the refusal.
bool takeRows(const SweepResult& run, FarFieldCaseResult& r) {
  if (run.refusal) {
    r.refusal = run.refusal;
    return false;
  }
  for (const SweepRow& row : run.rows) {
    const RadiationSurface* s = surfaceOf(row);
    // Once this loop has passed, each row has a surface, which is why the cases dereference
    // surfaceOf without a test.
    if (!s || s->refusal) {
      r.refusal = s ? s->refusal : makeRefusal("The run carries no far-field surface.");
      return false;
    }
  }
  // Added rather than set, because flushPistonCase comes here twice, for its probe and for its
  // sweep.
  r.frequenciesSolved += static_cast<long long>(run.rows.size());
  r.lowerArea = run.lowerArea;
  r.halfSpace = !run.rows.empty() && surfaceOf(run.rows.front())->mirrored;
  return true;
}

}  // namespace

std::vector<unsigned char> flushPistonBitmap(int cells) {
  // Row 0 is the bottom: solid, then the disc with four solid cells beside it, then a row of air.
  return encodeBmp24(cells + 4, 3, [=](int col, int row) {
    if (row == 1) return col < cells ? kDriverRed : kBlack;
    return row == 0 ? kBlack : kWhite;
  });
}

std::vector<unsigned char> sphereBitmap(const SphereMeasures& m, double h) {
  const double a = m.radius;
  // A disc of n cells reaches (n - 0.5) h, as its first cell is centred on the axis. A cap radius
  // of 0.047 at h = 0.01 gives 5 cells and b = 0.045.
  const int discCells = std::max(1, static_cast<int>(std::lround(m.capRadius / h + 0.5)));
  const double b = (discCells - 0.5) * h;
  // The centre a above the drawing's bottom; the disc's front face (the top of its row) on the
  // cell face nearest the plane where the sphere's radius is b.
  const double top = a + std::sqrt(std::max(0.0, a * a - b * b));
  // Row k has its top face at (k + 1) h, hence the - 1. With a = 0.1, b = 0.045 and h = 0.01, top
  // is 0.1893, which gives row 18 with its face at 0.19.
  const int discRow = std::max(1, static_cast<int>(std::lround(top / h)) - 1);
  const int width = static_cast<int>(std::floor(a / h)) + 2;
  return encodeBmp24(width, discRow + 1, [=](int j, int k) {
    // Tested before the sphere, so the disc's cells are the driver's wherever the sphere's outline
    // runs. The disc's row is the drawing's last, so nothing is drawn above it.
    if (k == discRow && j < discCells) return kDriverRed;
    const double r = j * h, z = (k + 0.5) * h - a;
    return r * r + z * z <= a * a ? kBlack : kWhite;
  });
}

FarFieldCaseResult flushPistonCase(const ModelSettings& base, int cells, double h,
                                   const std::vector<double>& kas, int threads) {
  FarFieldCaseResult r;
  const Laid l = layOut(base, flushPistonBitmap(cells), h, true);
  if (l.refusal) {
    r.refusal = l.refusal;
    return r;
  }
  const int raised = l.driverRow + 1;  // up to the diaphragm's face
  const double c = l.settings.soundSpeed, rho = l.settings.airDensity, sd = l.settings.sd;
  // The disc drives its faces at u = Sd v / A, A their area: a = sqrt(A / pi).
  const SweepResult probe = solve(l, {100.0}, raised, threads);
  if (!takeRows(probe, r)) return r;
  // The area of the driven faces is known only from a solved run, and without it ka cannot be
  // turned into frequencies; the probe at 100 Hz supplies it.
  const double area = probe.upperArea;
  r.radius = std::sqrt(area / kPi);
  std::vector<double> f;
  // f = ka c / (2 pi a): for a radius of 0.1 m, c = 343 m/s and ka = 1 this is about 546 Hz.
  for (double ka : kas) f.push_back(ka * c / (2.0 * kPi * r.radius));
  const SweepResult run = solve(l, f, raised, threads);
  if (!takeRows(run, r)) return r;
  for (const SweepRow& row : run.rows) {
    const RadiationSurface& s = *surfaceOf(row);
    const double w = 2.0 * kPi * row.frequency, k = w / c;
    const double u = sd * std::abs(row.velocity) / area;
    const double axis = w * rho * u * area / (2.0 * kPi);  // |F| at 1 m
    FarFieldCasePoint p;
    p.frequency = row.frequency;
    p.ka = k * r.radius;
    p.onAxisErrorDb = db(std::abs(farFieldPressure(s, 0.0)), axis);
    for (int degrees = 0; degrees <= 90; degrees += kPolarStepDeg) {
      const double x = p.ka * std::sin(degrees * kPi / 180.0);
      // The piston's directivity 2 J1(x) / x, with its limit 1 put in on the axis, where the
      // quotient would be 0 / 0.
      const double d = x == 0.0 ? 1.0 : std::abs(2.0 * besselJ1(x) / x);
      // Near a null of the reference a small difference in pressure is a huge one in dB, so such
      // angles are left out. An exact null gives minus infinity and is skipped as well.
      if (20.0 * std::log10(d) < kPolarFloorDb) continue;
      const double e = db(std::abs(farFieldPressure(s, degrees * kPi / 180.0)), axis * d);
      // The sign of the worst error is kept; only the comparison uses magnitudes.
      if (std::abs(e) > std::abs(p.worstPolarErrorDb)) p.worstPolarErrorDb = e;
    }
    // The half belongs to peak amplitudes: the mean power is half of u squared times the
    // resistance.
    const double power = 0.5 * u * u * pistonRadiationImpedance(area, row.frequency, rho, c).real();
    p.powerError = farFieldPower(s) / power - 1.0;
    r.points.push_back(p);
  }
  summarise(r);
  return r;
}

FarFieldCaseResult sphereCase(const ModelSettings& base, const SphereMeasures& m, double h,
                              const std::vector<double>& kas, int threads) {
  FarFieldCaseResult r;
  const Laid l = layOut(base, sphereBitmap(m, h), h, false);
  if (l.refusal) {
    r.refusal = l.refusal;
    return r;
  }
  // Must round exactly as sphereBitmap does, or the reference cap would have another half angle
  // than the disc drawn.
  const int discCells = std::max(1, static_cast<int>(std::lround(m.capRadius / h + 0.5)));
  const double b = (discCells - 0.5) * h;
  SphereCap cap;
  cap.sphereRadius = m.radius;
  // The limit of 1 keeps asin from returning NaN when the rounded disc is wider than the sphere.
  cap.halfAngle = std::asin(std::min(1.0, b / m.radius));
  cap.airDensity = l.settings.airDensity;
  cap.soundSpeed = l.settings.soundSpeed;
  r.radius = m.radius;
  r.capHalfAngle = cap.halfAngle;
  std::vector<double> f;
  for (double ka : kas) f.push_back(ka * cap.soundSpeed / (2.0 * kPi * m.radius));
  const SweepResult run = solve(l, f, 0, threads);
  if (!takeRows(run, r)) return r;
  // Area of the curved cap, larger than the flat disc: for a radius of 0.1 and b = 0.045 it is
  // 0.00672 against 0.00636 m^2, so the cap moves a little slower for the same volume velocity.
  const double capArea = 2.0 * kPi * m.radius * m.radius * (1.0 - std::cos(cap.halfAngle));
  for (const SweepRow& row : run.rows) {
    const RadiationSurface& s = *surfaceOf(row);
    // The curved cap of the reference pushes the flat disc's volume velocity Sd v.
    SphereCap driven = cap;
    driven.velocity = l.settings.sd * std::abs(row.velocity) / capArea;
    FarFieldCasePoint p;
    p.frequency = row.frequency;
    p.ka = 2.0 * kPi * row.frequency / cap.soundSpeed * m.radius;
    std::vector<double> reference;
    double top = 0.0;
    // A pass of its own, because the floor below is relative to the loudest angle, which is known
    // only when the whole half circle has been worked out.
    for (int degrees = 0; degrees <= 180; degrees += kPolarStepDeg) {
      reference.push_back(std::abs(sphereCapFarField(driven, row.frequency, degrees * kPi / 180)));
      top = std::max(top, reference.back());
    }
    for (int i = 0, degrees = 0; degrees <= 180; ++i, degrees += kPolarStepDeg) {
      if (db(reference[i], top) < kPolarFloorDb) continue;
      const double e = db(std::abs(farFieldPressure(s, degrees * kPi / 180.0)), reference[i]);
      if (degrees == 0) p.onAxisErrorDb = e;
      if (std::abs(e) > std::abs(p.worstPolarErrorDb)) p.worstPolarErrorDb = e;
    }
    r.points.push_back(p);
  }
  summarise(r);
  return r;
}

namespace {

// The box on axis against w rho |Sd v| / (2 pi) times `image(k)`.
FarFieldCaseResult boxCase(const ModelSettings& base, const ClosedBoxMeasures& m, double h,
                           const std::vector<double>& frequencies, double judgedUpTo, bool flush,
                           int threads) {
  FarFieldCaseResult r;
  const Laid l = layOut(base, closedBoxBitmap(m, h), h, true);
  if (l.refusal) {
    r.refusal = l.refusal;
    return r;
  }
  // A flush box has the floor raised to the diaphragm's face, so its front radiates from the floor
  // plane; a standing box keeps the floor where it is.
  const SweepResult run = solve(l, frequencies, flush ? l.driverRow + 1 : 0, threads);
  if (!takeRows(run, r)) return r;
  const double rho = l.settings.airDensity, c = l.settings.soundSpeed, sd = l.settings.sd;
  for (const SweepRow& row : run.rows) {
    const RadiationSurface& s = *surfaceOf(row);
    const double w = 2.0 * kPi * row.frequency, k = w / c;
    // The reference point is the diaphragm's front face; the floor lies floorHeight from it.
    const double hs = flush ? 0.0 : -s.floorHeight;
    r.sourceHeight = hs;
    // The floor acts as a mirrored source, and far up the axis the two paths differ by 2 hs, which
    // gives the factor cos(k hs). It is 1 for a flush box. With hs = 0.5 m and c = 343 m/s it
    // falls to zero at 171.5 Hz, where an error in dB means nothing.
    const double reference =
        w * rho * sd * std::abs(row.velocity) / (2.0 * kPi) * std::abs(std::cos(k * hs));
    FarFieldCasePoint p;
    p.frequency = row.frequency;
    p.onAxisErrorDb = db(std::abs(farFieldPressure(s, 0.0)), reference);
    // The margin keeps a frequency equal to the limit among the judged ones despite rounding.
    p.judged = row.frequency <= judgedUpTo * (1 + 1e-12);
    r.points.push_back(p);
  }
  summarise(r);
  return r;
}

}  // namespace

FarFieldCaseResult flushBoxCase(const ModelSettings& base, const ClosedBoxMeasures& m, double h,
                                const std::vector<double>& frequencies, int threads) {
  // The highest frequency becomes the limit, so all points are judged. The test for an empty list
  // keeps the end iterator from being dereferenced.
  const double top =
      frequencies.empty() ? 0.0 : *std::max_element(frequencies.begin(), frequencies.end());
  return boxCase(base, m, h, frequencies, top, true, threads);
}

FarFieldCaseResult standingBoxCase(const ModelSettings& base, const ClosedBoxMeasures& m, double h,
                                   const std::vector<double>& frequencies, double judgedUpTo,
                                   int threads) {
  // Frequencies above judgedUpTo are still solved and listed, but do not count in the worst
  // figures.
  return boxCase(base, m, h, frequencies, judgedUpTo, false, threads);
}

}  // namespace zozava
