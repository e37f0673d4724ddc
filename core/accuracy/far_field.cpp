// The Kirchhoff-Helmholtz integral for e^(i w t) (the solvers' convention), outside a closed
// surface S around every source and scatterer, n pointing away from them:
//
//   p(x) = integral over S of ( p dG/dn - G dp/dn ) dS,   G = e^(-ikR) / (4 pi R).
//
// The field is axisymmetric, so each face is a ring and its azimuth integral is done exactly:
// for a point at a finite distance by the trapezoidal rule over the ring, which converges
// geometrically for a smooth periodic integrand (the node count follows from how close the
// point comes to the ring and how many wavelengths the ring spans); in the far-field limit,
// with x = R (sin t, 0, cos t) and R e^(ikR) p -> F,
//
//   F(t) = 1/2 sum r l e^(ik z cos t) [ (ik cos t n_z p - dp/dn) J0(k r sin t)
//                                        - k sin t n_r p J1(k r sin t) ]
//
// from the integrals of e^(i a cos phi) and cos phi e^(i a cos phi) over the ring. A floor
// the drawing stands on is rigid: the Green function of the half space is G plus its mirror
// image, which is the same as adding the mirrored surface with the same p and dp/dn.
#include "accuracy/far_field.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <numbers>
#include <string>

#include "support/number_text.h"
#include "sweep/group_delay.h"

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::complex<double> kI{0.0, 1.0};
// Trapezoidal nodes on a ring: enough for about 1e-11 of the integrand's scale, at most this.
constexpr double kRingDigits = 25.0;
constexpr int kMinRingNodes = 8;
constexpr int kMaxRingNodes = 8192;

// The surface and, on a floor, its mirror image.
std::vector<SurfaceFace> closedFaces(const RadiationSurface& s) {
  std::vector<SurfaceFace> faces = s.faces;
  if (s.mirrored) {
    for (const SurfaceFace& f : s.faces) {
      SurfaceFace image = f;
      image.height = 2.0 * s.floorHeight - f.height;
      image.normalAxial = -f.normalAxial;
      faces.push_back(image);
    }
  }
  return faces;
}

std::complex<double> farField(const std::vector<SurfaceFace>& faces, double k, double theta) {
  const double c = std::cos(theta), sn = std::sin(theta);
  std::complex<double> sum;
  for (const SurfaceFace& f : faces) {
    const double a = k * f.radius * sn;
    const double j0 = std::cyl_bessel_j(0.0, a);
    const double j1 = f.normalRadial != 0.0 ? std::cyl_bessel_j(1.0, a) : 0.0;
    const std::complex<double> phase = std::polar(1.0, k * f.height * c);
    const std::complex<double> term =
        (kI * (k * c * f.normalAxial) * f.pressure - f.normalGradient) * j0 -
        (k * sn * f.normalRadial * j1) * f.pressure;
    sum += (f.radius * f.length) * phase * term;
  }
  return 0.5 * sum;
}

std::complex<double> ringPoint(const std::vector<SurfaceFace>& faces, double k, double rho,
                               double z) {
  std::complex<double> sum;
  for (const SurfaceFace& f : faces) {
    const double dz = f.height - z;
    const double a = rho * rho + f.radius * f.radius + dz * dz;
    const double b = 2.0 * rho * f.radius;
    // R^2 = a - b cos(phi): its nearest complex root lies acosh(a / b) off the real axis.
    int nodes = 1;
    if (b > 0.0) {
      const double depth = std::acosh(std::max(a / b, 1.0 + 1e-15));
      const double wanted = kRingDigits / depth + 4.0 * k * std::min(rho, f.radius) + kMinRingNodes;
      nodes = static_cast<int>(std::min<double>(kMaxRingNodes, std::ceil(0.5 * wanted)));
    }
    // The integrand is even in phi: the trapezoidal rule on 0 .. pi with half end weights.
    std::complex<double> ring;
    for (int i = 0; i <= nodes; ++i) {
      const double phi = kPi * i / nodes;
      const double cphi = std::cos(phi);
      const double r = std::sqrt(a - b * cphi);
      const std::complex<double> g = std::polar(1.0 / (4.0 * kPi * r), -k * r);
      const double along = f.normalRadial * (f.radius - rho * cphi) + f.normalAxial * dz;
      const std::complex<double> dgdn = -(kI * k + 1.0 / r) * g * (along / r);
      const std::complex<double> value = f.pressure * dgdn - g * f.normalGradient;
      ring += (i == 0 || i == nodes ? 0.5 : 1.0) * value;
    }
    sum += (f.radius * f.length) * (2.0 * kPi / nodes) * ring;
  }
  return sum;
}

double splOf(std::complex<double> peak) {
  return 20.0 * std::log10(std::abs(peak) / std::sqrt(2.0) / 20e-6);
}

double degreesOf(std::complex<double> z) {
  return std::arg(z) * 180.0 / kPi;
}

double radians(int degrees) {
  return degrees * kPi / 180.0;
}

// Whether (rho, z) lies on or inside the surface (or below the floor).
bool insideSurface(const RadiationSurface& s, double rho, double z) {
  double side = 0.0, top = -1e300, bottom = 1e300;
  for (const SurfaceFace& f : s.faces) {
    if (f.normalRadial > 0.0) side = std::max(side, f.radius);
    top = std::max(top, f.height);
    bottom = std::min(bottom, f.height);
  }
  if (s.mirrored && z < s.floorHeight) return true;
  return rho <= side && z <= top && (s.mirrored || z >= bottom);
}

}  // namespace

void gaussLegendre(int n, std::vector<double>& nodes, std::vector<double>& weights) {
  nodes.assign(n, 0.0);
  weights.assign(n, 0.0);
  for (int i = 0; i < n; ++i) {
    double x = std::cos(kPi * (i + 0.75) / (n + 0.5));
    double derivative = 1.0;
    for (int iteration = 0; iteration < 100; ++iteration) {
      double p0 = 1.0, p1 = x;
      for (int m = 2; m <= n; ++m) {
        const double p2 = ((2.0 * m - 1.0) * x * p1 - (m - 1.0) * p0) / m;
        p0 = p1;
        p1 = p2;
      }
      const double pn = n == 1 ? x : p1;
      const double pPrevious = n == 1 ? 1.0 : p0;
      derivative = n * (x * pn - pPrevious) / (x * x - 1.0);
      const double step = pn / derivative;
      x -= step;
      if (std::abs(step) < 1e-16) break;
    }
    nodes[i] = x;
    weights[i] = 2.0 / ((1.0 - x * x) * derivative * derivative);
  }
}

std::complex<double> surfacePointPressure(const RadiationSurface& s, double radius, double height) {
  return ringPoint(closedFaces(s), s.waveNumber, radius, height);
}

std::complex<double> farFieldPressure(const RadiationSurface& s, double theta) {
  return farField(closedFaces(s), s.waveNumber, theta);
}

double farFieldPower(const RadiationSurface& s, int points) {
  const std::vector<SurfaceFace> faces = closedFaces(s);
  std::vector<double> x, w;
  gaussLegendre(points, x, w);
  // cos(theta) over -1 .. 1, or 0 .. 1 above a floor.
  const double lo = s.mirrored ? 0.0 : -1.0;
  const double half = 0.5 * (1.0 - lo);
  double sum = 0.0;
  for (int i = 0; i < points; ++i) {
    const double mu = lo + half * (x[i] + 1.0);
    sum += half * w[i] * std::norm(farField(faces, s.waveNumber, std::acos(mu)));
  }
  return 2.0 * kPi * sum / (2.0 * s.airDensity * s.soundSpeed);
}

double surfaceFluxPower(const RadiationSurface& s) {
  double sum = 0.0;
  for (const SurfaceFace& f : s.faces) {
    sum +=
        0.5 * std::real(f.pressure * std::conj(f.normalVelocity)) * 2.0 * kPi * f.radius * f.length;
  }
  return sum;
}

std::vector<int> defaultFarFieldAngles(bool halfSpace) {
  std::vector<int> angles;
  for (int a = 0; a <= (halfSpace ? 90 : 180); a += kDefaultAngleStepDeg) angles.push_back(a);
  return angles;
}

std::optional<Refusal> farFieldProblem(const RadiationSurface& s, const FarFieldOptions& o) {
  if (s.refusal) return s.refusal;
  const int widest = s.mirrored ? 90 : 180;
  for (int a : o.anglesDeg) {
    if (a < 0 || a > widest) {
      return makeRefusal("The far field's angles lie from 0 to " + std::to_string(widest) +
                         " degrees" + (s.mirrored ? " above the floor" : "") + "; " +
                         std::to_string(a) + " does not.");
    }
  }
  for (int a = 0; a <= (o.distance > 0.0 ? widest : 0); ++a) {
    if (o.distance > 0.0 &&
        insideSurface(s, o.distance * std::sin(radians(a)), o.distance * std::cos(radians(a)))) {
      return makeRefusal("At " + std::to_string(a) + " degrees a point " + formatG9(o.distance) +
                             " m from the diaphragm lies inside the far field's surface around the "
                             "drawing: give a larger distance.",
                         Remedy{RequestField::kDistance, ""});
    }
  }
  return std::nullopt;
}

std::optional<Refusal> farFieldPreflight(const ModelSettings& settings, const ImportedImage& image,
                                         const AccurateRunOptions& run, const FarFieldOptions& o) {
  AccurateRunPlan p;
  if (planAccurateRun(settings, image, run, p)) return std::nullopt;  // the run says why
  std::vector<std::size_t> micCells;
  const double dt = std::sqrt(0.3) * p.settings.cellSize / p.settings.soundSpeed;
  const AccurateField f = frequencyField(p, run, dt, micCells);
  // Only where the surface lies matters here: its field is left at zero.
  const std::vector<std::complex<double>> silent(f.solid.size());
  const RadiationSurface s = sampleRadiationSurface(p, f, {}, silent, 1.0, p.frequencies.front(),
                                                    1.0, std::max(run.radiationSurfaceMargin, 1));
  return farFieldProblem(s, o);
}

FarFieldResponse farFieldResponse(const SweepResult& sweep, const FarFieldOptions& o) {
  FarFieldResponse out;
  out.distance = o.distance;
  out.voltage = o.voltage;
  const double scale = o.voltage / o.sourceRmsVoltage;
  for (const SweepRow& row : sweep.rows) {
    const RadiationSurface* s = std::any_cast<RadiationSurface>(&row.extras);
    if (s == nullptr) {
      out.refusal = makeRefusal(
          "The far field needs the field on a surface around the drawing, which the run did "
          "not hand on (AccurateRunOptions::radiationSurfaceMargin).");
      return out;
    }
    if (s->refusal) {
      out.refusal = s->refusal;
      return out;
    }
    if (&row == &sweep.rows.front()) {
      out.halfSpace = s->mirrored;
      out.anglesDeg = o.anglesDeg.empty() ? defaultFarFieldAngles(out.halfSpace) : o.anglesDeg;
      if (std::optional<Refusal> problem = farFieldProblem(*s, o)) {
        out.refusal = problem;
        return out;
      }
    }
    const std::vector<SurfaceFace> faces = closedFaces(*s);
    const double k = s->waveNumber;
    auto at = [&](int degrees) {
      const double t = radians(degrees);
      if (o.distance > 0.0) {
        return scale * ringPoint(faces, k, o.distance * std::sin(t), o.distance * std::cos(t)) *
               std::polar(1.0, k * o.distance);
      }
      return scale * farField(faces, k, t);
    };
    FarFieldRow r;
    r.frequency = row.frequency;
    for (int a : out.anglesDeg) {
      const std::complex<double> p = at(a);
      r.polar.push_back(p);
      r.levelDb.push_back(splOf(p));
      r.phaseDeg.push_back(degreesOf(p));
    }
    const std::complex<double> axis = at(0);
    r.onAxisDb = splOf(axis);
    r.onAxisPhaseDeg = degreesOf(axis);
    double window = 0.0;
    int count = 0;
    for (int a = 0; a <= kListeningWindowDeg; a += kListeningWindowStepDeg, ++count) {
      window += std::norm(at(a));
    }
    r.listeningWindowDb = splOf(std::sqrt(window / count));
    r.farFieldPowerW = scale * scale * farFieldPower(*s);
    r.surfacePowerW = scale * scale * surfaceFluxPower(*s);
    r.powerDb = 10.0 * std::log10(r.farFieldPowerW / kPowerReference);
    const double axisIntensity =
        std::norm(scale * farField(faces, k, 0.0)) / (2.0 * s->airDensity * s->soundSpeed);
    const double solidAngle = out.halfSpace ? 2.0 * kPi : 4.0 * kPi;
    r.directivityIndexDb = 10.0 * std::log10(axisIntensity * solidAngle / r.farFieldPowerW);
    out.rows.push_back(std::move(r));
  }
  // Group delay of the on-axis pressure.
  std::vector<double> frequency, phaseDeg;
  for (const FarFieldRow& r : out.rows) {
    frequency.push_back(r.frequency);
    phaseDeg.push_back(r.onAxisPhaseDeg);
  }
  const std::vector<double> delayMs = groupDelayFromPhase(frequency, phaseDeg);
  for (std::size_t i = 0; i < delayMs.size(); ++i) out.rows[i].groupDelayMs = delayMs[i];
  return out;
}

}  // namespace zozava
