// The vented box's circuit and the driven pipe's transmission line, and the search for their
// |Z| extremes.
#include "references/duct_references.h"

#include <cmath>
#include <numbers>

#include "references/cylinder_reference.h"

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kGolden = 0.6180339887498949;
// Intervals of the log scan, so each frequency is a fixed ratio above the last: from 10 to 1000 Hz
// the ratio is 100^(1/4000), about 1.00115. Two extremes within a step or two of each other can
// merge into one.
constexpr int kScanPoints = 4000;

double discArea(double radius) {
  return kPi * radius * radius;
}

// The unflanged end's radiation resistance, rho c A (ka)^2 / 4 (Levine and Schwinger, low ka).
double unflangedResistance(double radius, double frequency, double rho, double c) {
  const double ka = 2.0 * kPi * frequency / c * radius;
  return rho * c * discArea(radius) * ka * ka / 4.0;
}

template <class Impedance>
std::vector<Extreme> extremes(const Impedance& z, double lo, double hi, bool minima) {
  // The sign makes every extreme a maximum of `value`.
  auto value = [&](double f) { return (minima ? -1.0 : 1.0) * std::abs(z(f)); };
  std::vector<Extreme> out;
  // Written as negations so that a NaN bound also gives an empty list; the ratio below needs lo
  // above zero.
  if (!(lo > 0.0) || !(hi > lo)) return out;
  const double ratio = std::pow(hi / lo, 1.0 / kScanPoints);
  std::vector<double> f(kScanPoints + 1), v(kScanPoints + 1);
  for (int i = 0; i <= kScanPoints; ++i) {
    f[i] = lo * std::pow(ratio, i);
    v[i] = value(f[i]);
  }
  for (int i = 1; i < kScanPoints; ++i) {
    // Strict on the left and not on the right, so two equal samples at a top count once, at the
    // left one. Only inner points are tested: a |Z| that is largest at lo or hi itself is not
    // reported.
    if (!(v[i] > v[i - 1] && v[i] >= v[i + 1])) continue;
    double x0 = f[i - 1], x3 = f[i + 1];
    // The inner points sit at 0.382 and 0.618 of the bracket. When the right end is cut to 0.618,
    // the old x1 at 0.382 is 0.618 of the new width and serves as x2, so each step costs one new
    // impedance.
    double x1 = x3 - kGolden * (x3 - x0), x2 = x0 + kGolden * (x3 - x0);
    double v1 = value(x1), v2 = value(x2);
    // The bracket shrinks by 0.618 a step. From a relative width of 0.0023 it takes about 45 steps
    // to reach 1e-12, so 200 is only a ceiling.
    for (int step = 0; step < 200 && x3 - x0 > 1e-12 * x3; ++step) {
      if (v1 > v2) {
        x3 = x2;
        x2 = x1;
        v2 = v1;
        x1 = x3 - kGolden * (x3 - x0);
        v1 = value(x1);
      } else {
        x0 = x1;
        x1 = x2;
        v1 = v2;
        x2 = x0 + kGolden * (x3 - x0);
        v2 = value(x2);
      }
    }
    const double at = 0.5 * (x0 + x3);
    // Taken from z again and not from `value`, whose sign is flipped for minima.
    out.push_back({at, std::abs(z(at))});
  }
  return out;
}

// Needs a frequency above zero, for the compliance term divides by jw. At 1 / (2 pi sqrt(mms cms))
// the mass and compliance cancel and rms alone is left.
std::complex<double> driverOwn(const ClosedBox& d, double frequency) {
  const std::complex<double> jw(0.0, 2.0 * kPi * frequency);
  return d.rms + jw * d.mms + 1.0 / (jw * d.cms);
}

}  // namespace

double discInnerMass(const VentedBox& b) {
  // The cylinder's evanescent modes at k -> 0: each term of Z_rear is +i w rho W_n coth(g L)/g.
  const CylinderModes modes =
      cylinderModes(CylinderGeometry{b.boxRadius, b.boxDepth, b.discRadius});
  double sum = 0.0;
  // Stops before n = 0: the plane mode's stiffness is already the box's compliance and would be
  // counted twice.
  for (std::size_t n = modes.weights.size(); n-- > 1;) {
    const double g = modes.wavenumbers[n];
    sum += modes.weights[n] / (std::tanh(g * b.boxDepth) * g);
  }
  return b.driver.airDensity * sum;
}

// Uses the masses alone, without the port's resistance or the disc. For a port of radius 0.03 m
// and length 0.1 m the effective length is 0.1 + 1.4349 x 0.03 = 0.143 m; with 0.03 m^3 of air and
// c = 343 m/s the tuning is about 44.3 Hz, whatever the density.
double ventedBoxTuning(const VentedBox& b) {
  const ClosedBox& d = b.driver;
  const double compliance = b.driver.boxVolume / (d.airDensity * d.soundSpeed * d.soundSpeed);
  const double a = b.portRadius;
  const double effective = b.portLength + (kUnflangedEndCorrection + kFlangedEndCorrection) * a;
  const double mass = d.airDensity * effective / discArea(a);
  return 1.0 / (2.0 * kPi * std::sqrt(mass * compliance));
}

std::complex<double> ventedBoxMechanicalImpedance(const VentedBox& b, double f) {
  const ClosedBox& d = b.driver;
  const double rho = d.airDensity, c = d.soundSpeed;
  const std::complex<double> jw(0.0, 2.0 * kPi * f);
  const double area = discArea(b.discRadius);
  const double scale = (d.sd / area) * (d.sd / area);
  const double a = b.portRadius, sp = discArea(a);
  const double effective = b.portLength + (kUnflangedEndCorrection + kFlangedEndCorrection) * a;
  // Only the real part of the piston's load is added, since its mass is already in the effective
  // length. Dividing by sp^2 turns force over velocity into pressure over volume velocity, the
  // unit of the mass term.
  const std::complex<double> port =
      jw * (rho * effective / sp) + pistonRadiationImpedance(sp, f, rho, c).real() / (sp * sp);
  const std::complex<double> box = 1.0 / (jw * (d.boxVolume / (rho * c * c)));
  const std::complex<double> rearAcoustic = 1.0 / (1.0 / box + 1.0 / port);
  const std::complex<double> front = pistonRadiationImpedance(area, f, rho, c);
  // The disc's front load and inner mass take the area ratio squared, but the box and port see the
  // volume velocity sd v directly and so take sd^2. innerMass must have been filled from
  // discInnerMass first; left at 0, that mass is silently missing.
  return driverOwn(d, f) + scale * (front + jw * b.innerMass) + d.sd * d.sd * rearAcoustic;
}

std::complex<double> ventedBoxImpedance(const VentedBox& b, double f) {
  return b.driver.re + b.driver.bl * b.driver.bl / ventedBoxMechanicalImpedance(b, f);
}

std::complex<double> pipeMechanicalImpedance(const DrivenPipe& p, double f) {
  const ClosedBox& d = p.driver;
  const double rho = d.airDensity, c = d.soundSpeed;
  const double k = 2.0 * kPi * f / c;
  const double area = discArea(p.radius);
  const double z0 = rho * c * area;  // mechanical: force over the disc's velocity
  const double scale = (d.sd / area) * (d.sd / area);
  // The open end's load, the end correction's mass and the resistance, carried back along the
  // line: Zin = z0 (Zl + i z0 tan kL) / (z0 + i Zl tan kL).
  const double end = kUnflangedEndCorrection * p.radius;
  const std::complex<double> load(unflangedResistance(p.radius, f, rho, c),
                                  2.0 * kPi * f * rho * area * end);
  // Grows without bound at a quarter wave, k L = pi / 2, which is 171.5 Hz for 0.5 m at 343 m/s;
  // the rear load then tends to z0^2 / load.
  const double t = std::tan(k * p.length);
  const std::complex<double> j(0.0, 1.0);
  const std::complex<double> rear = z0 * (load + j * z0 * t) / (z0 + j * load * t);
  // The same `load` stands for the disc's outside face and, through the line, for the far end.
  return driverOwn(d, f) + scale * (load + rear);
}

std::complex<double> pipeImpedance(const DrivenPipe& p, double f) {
  return p.driver.re + p.driver.bl * p.driver.bl / pipeMechanicalImpedance(p, f);
}

std::vector<Extreme> ventedBoxExtremes(const VentedBox& b, double lo, double hi, bool minima) {
  return extremes([&](double f) { return ventedBoxImpedance(b, f); }, lo, hi, minima);
}

std::vector<Extreme> pipeExtremes(const DrivenPipe& p, double lo, double hi, bool minima) {
  return extremes([&](double f) { return pipeImpedance(p, f); }, lo, hi, minima);
}

}  // namespace zozava
