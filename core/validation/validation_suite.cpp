// The table of cases: each drawing laid out, swept with the frequency-domain solver, its
// extremes found by narrowing sweeps, and every quantity set against its reference.
#include "validation/validation_suite.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "accuracy/accurate_run.h"
#include "geometry/bitmap_writer.h"
#include "geometry/enclosure_bitmap.h"
#include "geometry/material_map.h"
#include "references/cylinder_reference.h"
#include "references/duct_references.h"
#include "support/number_text.h"
#include "validation/far_field_cases.h"

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kLayoutCell = 0.01;  // the cell the room layouts are made for
constexpr double kSweepFromHz = 10.0, kSweepToHz = 400.0;
constexpr int kSweepPointsPerOctave = 12;
constexpr int kShapePointsPerOctave = 48;
constexpr int kRefinePoints = 9;  // per bracket and round
constexpr int kRefineRounds = 3;
constexpr double kFineBracket = 0.03;      // 0.5 cm: fc searched within +-3 % of the 1 cm one
constexpr double kStandingBracket = 0.08;  // standing: within +-8 % of the flush one
constexpr int kVentPointsPerOctave = 24;
constexpr double kVentFromHz = 15.0, kVentToHz = 250.0;
constexpr int kPipePointsPerOctave = 48;
constexpr double kPipeFromHz = 40.0, kPipeToHz = 700.0;
constexpr int kPipeMinima = 4;
constexpr double kSecondDriverFs = 45.0, kSecondDriverQms = 4.0, kSecondDriverQes = 0.45;
constexpr double kSecondDriverVas = 0.025, kSecondDriverSd = 0.0132, kSecondDriverRe = 5.6;
// The far-field cases' frequencies: ka of the piston and the sphere, and the boxes' Hz (the
// standing box judged up to kStandingJudgedToHz, shown above).
constexpr double kFarFieldKa[] = {0.5, 1.0, 2.0, 3.0, 4.0, 5.0};
constexpr double kFlushBoxHz[] = {20.0, 40.0, 70.0, 100.0};
constexpr double kStandingBoxHz[] = {20.0, 25.0, 30.0, 35.0, 40.0, 70.0, 100.0, 200.0, 500.0};
constexpr double kStandingJudgedToHz = 40.0;
// The time-domain solver's frequencies, by rule: the closed boxes' within +-20 % of the
// frequency solver's fc and away from it, the vented box's around fb, as fractions of fc or fb;
// the vented box's two peaks and the pipe's minima as the frequency solver found them.
constexpr double kTimeNearFc[] = {0.8, 0.9, 1.0, 1.1, 1.2};
constexpr double kTimeAwayFromFc[] = {0.6, 1.5, 3.0};
constexpr double kTimeAroundFb[] = {0.9, 1.0, 1.1};

std::string cellText(double h) {
  return formatG9(h * 100.0) + " cm";
}

int radialCells(double radius, double h) {
  return std::max(1, static_cast<int>(std::lround(radius / h + 0.5)));  // (N - 1/2) h = radius
}
int axialCells(double length, double h) {
  return std::max(1, static_cast<int>(std::lround(length / h)));
}

double wrapDegrees(double d) {
  while (d > 180.0) d -= 360.0;
  while (d <= -180.0) d += 360.0;
  return d;
}

// The built-in settings with the driver's values, driven from an ideal amplifier.
ModelSettings driverSettings(const DriverValues& d) {
  ModelSettings s = startupSettings();
  s.mms = static_cast<float>(d.mms);
  s.cms = static_cast<float>(d.cms);
  s.rms = static_cast<float>(d.rms);
  s.sd = static_cast<float>(d.sd);
  s.re = static_cast<float>(d.re);
  s.bl = static_cast<float>(d.bl);
  s.sourceResistance = 0.0f;
  return s;
}

// The settings and the drawing of one run.
struct CaseSetup {
  ModelSettings settings;
  ImportedImage image;
  AccurateRunOptions run;
  double cellSize = 0;
};

std::optional<Refusal> setUp(const std::vector<unsigned char>& bmp, const DriverValues& d, double h,
                             bool onFloor, CaseSetup& c) {
  ModelSettings& s = c.settings;
  s = driverSettings(d);
  const BitmapReadResult r = readEnclosureBitmapBytes(bmp, s, c.image);
  if (r.status != BitmapReadStatus::kImported) {
    return r.messages.empty() ? makeRefusal("The drawing cannot be read.") : r.messages.front();
  }
  layOutRoom(s, onFloor);
  // The room as large in metres as the 1 cm layout's for finer cells; coarser ones keep the
  // layout's cells, which the microphones' fixed cell offsets need.
  const double scale = std::max(1.0, kLayoutCell / h);
  const int width = s.imageWidth / 4 * 4;
  const int extraRadial = s.radialCells - width, extraAxial = s.axialCells - s.imageHeight;
  s.radialCells = width + (static_cast<int>(std::lround(extraRadial * scale)) + 3) / 4 * 4;
  s.axialCells = s.imageHeight + static_cast<int>(std::lround(extraAxial * scale));
  s.imageAxialOffset = static_cast<int>(std::lround(s.imageAxialOffset * scale));
  s.cellSize = static_cast<float>(h);
  deriveRecordingTimes(s);
  deriveTimeStep(s);
  c.cellSize = h;
  c.run.solver = AccurateSolverKind::kFrequency;
  return std::nullopt;
}

struct Solved {
  double frequency = 0, magnitude = 0, phaseDeg = 0;
  bool settled = true;
};

// Solves the frequencies (any order, repeats allowed) and returns them rising.
struct Runner {
  int threads = 1;
  long long solved = 0;
  std::optional<Refusal> refusal;
  std::vector<Solved> operator()(const CaseSetup& c, std::vector<double> f,
                                 AccurateSolverKind kind = AccurateSolverKind::kFrequency,
                                 bool matchTimeStep = false) {
    std::sort(f.begin(), f.end());
    f.erase(std::unique(f.begin(), f.end()), f.end());
    AccurateRunOptions o = c.run;
    o.solver = kind;
    o.matchTimeStep = matchTimeStep;
    o.frequencies = f;
    o.threads = threads;
    std::vector<Solved> out;
    if (refusal) return out;
    const SweepResult r = runAccurateSweep(c.settings, c.image, o);
    if (r.refusal) {
      refusal = r.refusal;
      return out;
    }
    for (const SweepRow& row : r.rows) {
      out.push_back({row.frequency, row.impedance, row.impedancePhaseDeg, row.settled});
    }
    solved += static_cast<long long>(out.size());
    return out;
  }
};

std::vector<double> logGrid(double lo, double hi, int perOctave) {
  std::vector<double> f;
  for (int n = 0;; ++n) {
    const double x = lo * std::pow(2.0, static_cast<double>(n) / perOctave);
    if (x > hi * (1 + 1e-12)) break;
    f.push_back(x);
  }
  return f;
}

// The extreme by a parabola through the best point and its neighbours, in log f.
Extreme parabola(const std::vector<Solved>& p, std::size_t best, bool minimum) {
  Extreme e{p[best].frequency, p[best].magnitude};
  if (best == 0 || best + 1 >= p.size()) return e;
  const double x0 = std::log(p[best - 1].frequency), x1 = std::log(p[best].frequency),
               x2 = std::log(p[best + 1].frequency);
  const double y0 = p[best - 1].magnitude, y1 = p[best].magnitude, y2 = p[best + 1].magnitude;
  const double d01 = (y1 - y0) / (x1 - x0), d12 = (y2 - y1) / (x2 - x1);
  const double a = (d12 - d01) / (x2 - x0);
  if (minimum ? !(a > 0.0) : !(a < 0.0)) return e;
  const double b = d01 - a * (x0 + x1);
  const double xm = -b / (2.0 * a);
  if (xm < x0 || xm > x2) return e;
  e.frequency = std::exp(xm);
  e.magnitude = a * xm * xm + b * xm + (y1 - a * x1 * x1 - b * x1);
  return e;
}

std::size_t bestIndex(const std::vector<Solved>& p, bool minimum) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < p.size(); ++i) {
    if (minimum ? p[i].magnitude < p[best].magnitude : p[i].magnitude > p[best].magnitude) {
      best = i;
    }
  }
  return best;
}

// Narrows each bracket around its one extreme: kRefinePoints across it, then across the best
// point's neighbours, kRefineRounds times, all brackets of a round in one sweep.
std::vector<Extreme> refine(Runner& solve, const CaseSetup& c,
                            std::vector<std::pair<double, double>> brackets, bool minimum) {
  std::vector<std::vector<Solved>> last(brackets.size());
  for (int round = 0; round < kRefineRounds; ++round) {
    std::vector<double> f;
    for (const auto& [lo, hi] : brackets) {
      for (int i = 0; i < kRefinePoints; ++i) {
        f.push_back(lo * std::pow(hi / lo, static_cast<double>(i) / (kRefinePoints - 1)));
      }
    }
    const std::vector<Solved> all = solve(c, f);
    if (solve.refusal) return {};
    for (std::size_t b = 0; b < brackets.size(); ++b) {
      std::vector<Solved>& in = last[b];
      in.clear();
      for (const Solved& s : all) {
        if (s.frequency >= brackets[b].first * (1 - 1e-12) &&
            s.frequency <= brackets[b].second * (1 + 1e-12)) {
          in.push_back(s);
        }
      }
      const std::size_t best = bestIndex(in, minimum);
      brackets[b] = {in[best == 0 ? 0 : best - 1].frequency,
                     in[std::min(best + 1, in.size() - 1)].frequency};
    }
  }
  std::vector<Extreme> out;
  for (const std::vector<Solved>& in : last)
    out.push_back(parabola(in, bestIndex(in, minimum), minimum));
  return out;
}

// Brackets of the local extremes of a sweep: each one's neighbours.
std::vector<std::pair<double, double>> localExtremes(const std::vector<Solved>& p, bool minimum) {
  std::vector<std::pair<double, double>> out;
  for (std::size_t i = 1; i + 1 < p.size(); ++i) {
    const double m = p[i].magnitude, before = p[i - 1].magnitude, after = p[i + 1].magnitude;
    if (minimum ? (m < before && m <= after) : (m > before && m >= after)) {
      out.push_back({p[i - 1].frequency, p[i + 1].frequency});
    }
  }
  return out;
}

// The material map of a set-up case and its driver row.
DrawingMap caseMap(const CaseSetup& c) {
  return mapOfDrawing(c.settings, c.image);
}

struct Table {
  std::vector<CaseCheck>& rows;
  std::vector<std::string>& notes;
  void add(const std::string& name, const std::string& quantity, double sim, double ref,
           double target, bool judged = true, const std::string& unit = "Hz") {
    CaseCheck k;
    k.caseName = name;
    k.quantity = quantity;
    k.simulated = sim;
    k.reference = ref;
    k.error = sim / ref - 1.0;
    k.judged = judged;
    k.target = target;
    k.passed = !judged || std::abs(k.error) <= target;
    k.unit = unit;
    rows.push_back(k);
  }
  void addWorst(const std::string& name, const std::string& quantity, double worst, bool degrees,
                double target, bool judged = true) {
    CaseCheck k;
    k.caseName = name;
    k.quantity = quantity;
    k.error = worst;
    k.degrees = degrees;
    k.simulated = k.reference = std::nan("");
    k.judged = judged;
    k.target = target;
    k.passed = !judged || worst <= target;
    rows.push_back(k);
  }
  // An error in dB, judged on its size against `target` unless `judged` is false.
  void addDb(const std::string& name, const std::string& quantity, double errorDb, double target,
             bool judged = true) {
    CaseCheck k;
    k.caseName = name;
    k.quantity = quantity;
    k.error = errorDb;
    k.decibels = true;
    k.simulated = k.reference = std::nan("");
    k.judged = judged;
    k.target = target;
    k.passed = !judged || std::abs(errorDb) <= target;
    rows.push_back(k);
  }
};

// The exact reference of a set-up plain cylinder, flush in the floor.
std::optional<CylinderBox> cylinderOf(const CaseSetup& c) {
  const DrawingMap m = caseMap(c);
  if (m.refusal) return std::nullopt;
  const std::optional<CylinderGeometry> g = cylinderGeometryFromMap(m.map, m.driverRow, c.cellSize);
  if (!g) return std::nullopt;
  return cylinderBoxFromSettings(c.settings, *g);
}

// The time solver's frequencies of a case and its reference: near fc (the reference taken at
// f fcRatio, as the frequency solver's rows within +-20 % of fc) and away from it (at f).
struct CrossCheck {
  std::vector<double> near, away;
  std::function<std::complex<double>(double)> reference;  // empty: none
  double fcRatio = 1.0;                                   // the reference's fc / the solver's
  std::string referenceName = "exact";
  bool judgeReference = true;
};
void crossCheckSolvers(Runner& solve, Table& table, const CaseSetup& c, const std::string& name,
                       const CrossCheck& x);

struct ClosedRun {
  double fc = 0, peak = 0, referenceFc = 0, referencePeak = 0;
  bool ok = false;
};

// The closed box, flush or standing, at one cell size: fc searched from the sweep (`shape`) or
// around `near`. With `shape`, flush: also the sweep and the shape around fc against the exact
// reference.
ClosedRun runClosed(Runner& solve, Table& table, const ValidationCase& vc, double h, bool flush,
                    bool shape, std::optional<double> near, const std::string& label,
                    bool timeSolver = false) {
  ClosedRun out;
  CaseSetup c;
  if (auto r = setUp(closedBoxBitmap(vc.closed, h), vc.driver, h, true, c)) {
    solve.refusal = r;
    return out;
  }
  if (flush) c.run.raisedFloorRows = caseMap(c).driverRow + 1;
  const std::optional<CylinderBox> ref = cylinderOf(c);
  if (!ref) {
    solve.refusal = makeRefusal("The validation's closed box is not a plain cylinder.");
    return out;
  }
  const std::optional<CylinderResonance> rr = cylinderBoxResonance(*ref);
  if (!rr) {
    solve.refusal = makeRefusal("The exact reference has no resonance.");
    return out;
  }
  out.referenceFc = rr->peakFrequency;
  out.referencePeak = rr->peakMagnitude;
  std::vector<std::pair<double, double>> bracket;
  std::vector<Solved> sweep;
  if (shape) {
    sweep = solve(c, logGrid(kSweepFromHz, kSweepToHz, kSweepPointsPerOctave));
    if (solve.refusal) return out;
    const std::size_t top = bestIndex(sweep, false);
    bracket.push_back({sweep[std::max<std::size_t>(top, 1) - 1].frequency,
                       sweep[std::min(top + 1, sweep.size() - 1)].frequency});
  } else {
    const double centre = *near;
    const double span = flush ? kFineBracket : kStandingBracket;
    bracket.push_back({centre * (1 - span), centre * (1 + span)});
  }
  const std::vector<Extreme> peak = refine(solve, c, bracket, false);
  if (solve.refusal || peak.empty()) return out;
  out.fc = peak[0].frequency;
  out.peak = peak[0].magnitude;
  out.ok = true;
  const std::string where = label + (flush ? ", flush" : ", standing");
  if (flush) {
    table.add(where, "fc (|Z| peak)", out.fc, out.referenceFc, kFcTolerance);
    if (shape)
      table.add(where, "|Z| at fc", out.peak, out.referencePeak, kFcPeakTolerance, true, "Ohm");
  } else {
    table.add(where, "fc against the flush reference", out.fc, out.referenceFc, 0.0, false);
  }
  if (!shape || !flush) return out;
  // Away from fc on f; within +-20 % on f / fc: the reference at f fc_ref / fc_sim.
  double worstMag = 0, worstPhase = 0, worstNearMag = 0, worstNearPhase = 0;
  const std::vector<Solved> zone = solve(
      c, logGrid(out.fc * (1 - kShapeZone), out.fc * (1 + kShapeZone), kShapePointsPerOctave));
  if (solve.refusal) return out;
  for (const Solved& p : sweep) {
    if (std::abs(p.frequency / out.referenceFc - 1.0) <= kShapeZone) continue;
    const std::complex<double> z = cylinderBoxResponse(*ref, p.frequency).impedance;
    worstMag = std::max(worstMag, std::abs(p.magnitude / std::abs(z) - 1.0));
    worstPhase = std::max(worstPhase, std::abs(wrapDegrees(p.phaseDeg - std::arg(z) * 180 / kPi)));
  }
  for (const Solved& p : zone) {
    const double f = p.frequency * out.referenceFc / out.fc;
    const std::complex<double> z = cylinderBoxResponse(*ref, f).impedance;
    worstNearMag = std::max(worstNearMag, std::abs(p.magnitude / std::abs(z) - 1.0));
    worstNearPhase =
        std::max(worstNearPhase, std::abs(wrapDegrees(p.phaseDeg - std::arg(z) * 180 / kPi)));
  }
  table.addWorst(where, "worst |Z|, >20 % from fc", worstMag, false, kShapeMagnitudeTolerance);
  table.addWorst(where, "worst phase, >20 % from fc", worstPhase, true, kShapePhaseToleranceDeg);
  table.addWorst(where, "worst |Z| on f/fc, +-20 %", worstNearMag, false, kShapeMagnitudeTolerance);
  table.addWorst(where, "worst phase on f/fc, +-20 %", worstNearPhase, true,
                 kShapePhaseToleranceDeg);
  if (timeSolver) {
    CrossCheck x;
    for (const double m : kTimeNearFc) x.near.push_back(m * out.fc);
    for (const double m : kTimeAwayFromFc) x.away.push_back(m * out.fc);
    const CylinderBox box = *ref;
    x.reference = [box](double f) { return cylinderBoxResponse(box, f).impedance; };
    x.fcRatio = out.referenceFc / out.fc;
    crossCheckSolvers(solve, table, c, where, x);
  }
  return out;
}

void runClosedCase(Runner& solve, Table& table, std::vector<std::string>& notes,
                   const ValidationCase& vc, const SuiteOptions& o) {
  const double h = o.cellSize;
  const ClosedRun flush =
      runClosed(solve, table, vc, h, true, true, {}, vc.name + ", " + cellText(h), o.timeSolver);
  if (!flush.ok) return;
  const ClosedRun standing =
      runClosed(solve, table, vc, h, false, false, flush.fc, vc.name + ", " + cellText(h));
  if (!standing.ok || !o.finerCells) return;
  const ClosedRun flushFine =
      runClosed(solve, table, vc, h / 2, true, false, flush.fc, vc.name + ", " + cellText(h / 2));
  if (!flushFine.ok) return;
  const ClosedRun standingFine = runClosed(solve, table, vc, h / 2, false, false, standing.fc,
                                           vc.name + ", " + cellText(h / 2));
  if (!standingFine.ok) return;
  const double e1 = flush.fc / flush.referenceFc - 1.0;
  const double e2 = flushFine.fc / flushFine.referenceFc - 1.0;
  notes.push_back(vc.name + ": fc error " + cellText(h) + " " + formatFixed(100 * e1, 3) + " %, " +
                  cellText(h / 2) + " " + formatFixed(100 * e2, 3) + " %, observed order " +
                  formatFixed(std::log2(std::abs(e1 / e2)), 2));
  // Standing: the drawn box's radius is (N - 1/2) h, not the same at both cell sizes, so each
  // fc is taken relative to the exact flush reference of its own grid's box.
  const double r1 = standing.fc / standing.referenceFc;
  const double r2 = standingFine.fc / standingFine.referenceFc;
  table.add(vc.name + ", standing",
            "fc " + cellText(h / 2) + " / " + cellText(h) + " (each on its own grid's box)", r2, r1,
            kFcRefinementTolerance, true, "");
}

void runVentedCase(Runner& solve, Table& table, const ValidationCase& vc, double h,
                   bool timeSolver) {
  CaseSetup c;
  if (auto r = setUp(ventedBoxBitmap(vc.vented, h), vc.driver, h, false, c)) {
    solve.refusal = r;
    return;
  }
  // The reference from the drawn cells.
  const VentedBoxMeasures& m = vc.vented;
  const int n = radialCells(m.innerRadius, h), np = radialCells(m.portRadius, h);
  const int pw = axialCells(m.portWall, h), wall = axialCells(m.wall, h);
  const int height = axialCells(m.innerHeight, h), port = axialCells(m.portLength, h);
  VentedBox b;
  b.driver = closedBoxFromSettings(c.settings, 0.0);
  b.boxRadius = (n - 0.5) * h;
  b.boxDepth = height * h;
  b.discRadius = (radialCells(m.diaphragmRadius, h) - 0.5) * h;
  b.portRadius = (np - 0.5) * h;
  b.portLength = port * h;
  const double tubeOuter = (np + pw - 0.5) * h;
  b.driver.boxVolume = kPi * b.boxRadius * b.boxRadius * b.boxDepth -
                       kPi * tubeOuter * tubeOuter * (port - wall) * h;
  b.innerMass = discInnerMass(b);
  const std::vector<Extreme> refPeaks = ventedBoxExtremes(b, kVentFromHz, kVentToHz, false);
  const std::vector<Extreme> refMinima = ventedBoxExtremes(b, kVentFromHz, kVentToHz, true);
  const std::vector<Solved> sweep = solve(c, logGrid(kVentFromHz, kVentToHz, kVentPointsPerOctave));
  if (solve.refusal) return;
  std::vector<std::pair<double, double>> peaks = localExtremes(sweep, false);
  std::vector<std::pair<double, double>> minima = localExtremes(sweep, true);
  const std::string name = vc.name + ", " + cellText(h);
  if (peaks.size() < 2 || minima.empty() || refPeaks.size() < 2 || refMinima.empty()) {
    table.addWorst(name, "two |Z| peaks and a minimum between", 1.0, false, 0.0);
    return;
  }
  peaks.resize(2);
  std::pair<double, double> between = minima.front();
  for (const auto& mm : minima) {
    if (mm.first > peaks[0].first && mm.second < peaks[1].second) between = mm;
  }
  std::vector<std::pair<double, double>> all = {between};
  const std::vector<Extreme> simMin = refine(solve, c, all, true);
  const std::vector<Extreme> simPeaks = refine(solve, c, peaks, false);
  if (solve.refusal) return;
  Extreme refMin = refMinima.front();
  for (const Extreme& e : refMinima) {
    if (e.frequency > refPeaks[0].frequency && e.frequency < refPeaks[1].frequency) refMin = e;
  }
  table.add(name, "fb (|Z| minimum)", simMin[0].frequency, refMin.frequency, kVentTuningTolerance);
  table.add(name, "lower |Z| peak", simPeaks[0].frequency, refPeaks[0].frequency,
            kVentPeakTolerance);
  table.add(name, "upper |Z| peak", simPeaks[1].frequency, refPeaks[1].frequency,
            kVentPeakTolerance);
  table.add(name, "fb of the port alone (no target)", simMin[0].frequency, ventedBoxTuning(b), 0.0,
            false);
  if (timeSolver) {
    // The circuit's |Z| and phase are shown, not judged: the rows above judge its extremes'
    // frequencies, and where those lie a per cent from the grid's, |Z| and its phase are steep.
    CrossCheck x;
    x.away = {simPeaks[0].frequency, simPeaks[1].frequency};
    for (const double m : kTimeAroundFb) x.away.push_back(m * simMin[0].frequency);
    x.reference = [b](double f) { return ventedBoxImpedance(b, f); };
    x.referenceName = "circuit";
    x.judgeReference = false;
    crossCheckSolvers(solve, table, c, name, x);
  }
}

void runPipeCase(Runner& solve, Table& table, const ValidationCase& vc, double h, bool timeSolver) {
  CaseSetup c;
  if (auto r = setUp(pipeBitmap(vc.pipe, h), vc.driver, h, false, c)) {
    solve.refusal = r;
    return;
  }
  DrivenPipe p;
  p.driver = closedBoxFromSettings(c.settings, 0.0);
  p.radius = (radialCells(vc.pipe.innerRadius, h) - 0.5) * h;
  p.length = axialCells(vc.pipe.length, h) * h;
  const std::vector<Extreme> ref = pipeExtremes(p, kPipeFromHz, kPipeToHz, true);
  const std::vector<Solved> sweep = solve(c, logGrid(kPipeFromHz, kPipeToHz, kPipePointsPerOctave));
  if (solve.refusal) return;
  std::vector<std::pair<double, double>> minima = localExtremes(sweep, true);
  const std::string name = vc.name + ", " + cellText(h);
  if (static_cast<int>(minima.size()) < kPipeMinima || static_cast<int>(ref.size()) < kPipeMinima) {
    table.addWorst(name, "four |Z| minima", 1.0, false, 0.0);
    return;
  }
  minima.resize(kPipeMinima);
  const std::vector<Extreme> sim = refine(solve, c, minima, true);
  if (solve.refusal) return;
  for (int i = 0; i < kPipeMinima; ++i) {
    table.add(name, "|Z| minimum " + std::to_string(i + 1), sim[i].frequency, ref[i].frequency,
              kPipeMinimumTolerance);
  }
  if (timeSolver) {
    // As the vented box: the line's |Z| shown, its minima's frequencies judged above.
    CrossCheck x;
    for (const Extreme& e : sim) x.away.push_back(e.frequency);
    x.reference = [p](double f) { return pipeImpedance(p, f); };
    x.referenceName = "line";
    x.judgeReference = false;
    crossCheckSolvers(solve, table, c, name, x);
  }
}

// One far-field case at the suite's cell: its worst figures, or a row per frequency.
void runFarFieldCase(Runner& solve, Table& table, const ValidationCase& vc, double h) {
  const ModelSettings base = driverSettings(vc.driver);
  const std::vector<double> ka(std::begin(kFarFieldKa), std::end(kFarFieldKa));
  const std::string name = vc.name + ", " + cellText(h);
  const std::string kaSpan = "ka " + formatG9(ka.front()) + " - " + formatG9(ka.back());
  FarFieldCaseResult r;
  switch (vc.kind) {
    case CaseKind::kFlushPistonFarField:
      r = flushPistonCase(base, vc.pistonCells, h, ka, solve.threads);
      if (r.refusal) break;
      table.addDb(name, "worst polar vs 2 J1(x)/x, " + kaSpan, r.worstPolarDb,
                  kPistonPolarToleranceDb);
      table.addDb(name, "worst on axis vs baffled piston, " + kaSpan, r.worstOnAxisDb,
                  kPistonAxisToleranceDb);
      table.addWorst(name, "worst power vs Re Zrad, " + kaSpan, r.worstPower, false,
                     kPistonPowerTolerance);
      break;
    case CaseKind::kSphereFarField:
      r = sphereCase(base, vc.sphere, h, ka, solve.threads);
      if (r.refusal) break;
      for (const FarFieldCasePoint& p : r.points) {
        table.addDb(name, "worst polar vs cap series, ka " + formatG9(p.ka), p.worstPolarErrorDb,
                    kSpherePolarToleranceDb);
      }
      break;
    case CaseKind::kFlushBoxFarField:
      r = flushBoxCase(base, vc.closed, h, {std::begin(kFlushBoxHz), std::end(kFlushBoxHz)},
                       solve.threads);
      if (r.refusal) break;
      for (const FarFieldCasePoint& p : r.points) {
        table.addDb(name, "on axis vs half-space monopole, " + formatG9(p.frequency) + " Hz",
                    p.onAxisErrorDb, kFlushBoxToleranceDb);
      }
      break;
    case CaseKind::kStandingBoxFarField:
      r = standingBoxCase(base, vc.closed, h,
                          {std::begin(kStandingBoxHz), std::end(kStandingBoxHz)},
                          kStandingJudgedToHz, solve.threads);
      if (r.refusal) break;
      for (const FarFieldCasePoint& p : r.points) {
        table.addDb(name, "on axis vs monopole + image, " + formatG9(p.frequency) + " Hz",
                    p.onAxisErrorDb, kStandingBoxToleranceDb, p.judged);
      }
      break;
    default:
      break;
  }
  if (r.refusal) solve.refusal = r.refusal;
  solve.solved += r.frequenciesSolved;
}

// The time-domain solver against the frequency-domain one (the same discretisation with the
// time step's dispersion put in) and against a reference where there is one.
void crossCheckSolvers(Runner& solve, Table& table, const CaseSetup& c, const std::string& name,
                       const CrossCheck& x) {
  std::vector<double> f = x.near;
  f.insert(f.end(), x.away.begin(), x.away.end());
  const std::vector<Solved> time = solve(c, f, AccurateSolverKind::kTime);
  const std::vector<Solved> freq = solve(c, f, AccurateSolverKind::kFrequency, true);
  if (solve.refusal || time.size() != freq.size()) return;
  std::vector<SolverComparison> points;
  for (std::size_t i = 0; i < time.size(); ++i) {
    SolverComparison p;
    p.frequency = time[i].frequency;
    p.timeMagnitude = time[i].magnitude;
    p.timePhaseDeg = time[i].phaseDeg;
    p.frequencyMagnitude = freq[i].magnitude;
    p.frequencyPhaseDeg = freq[i].phaseDeg;
    p.settled = time[i].settled;
    p.nearFc = std::any_of(x.near.begin(), x.near.end(),
                           [&](double n) { return std::abs(n / p.frequency - 1.0) < 1e-9; });
    if (x.reference) p.reference = x.reference(p.nearFc ? p.frequency * x.fcRatio : p.frequency);
    points.push_back(p);
  }
  addSolverComparisonRows(name, points, x.referenceName, x.judgeReference, table.rows, table.notes);
}

// The drawing at half the cells, each pixel two by two. A cell j spans (j - 1/2) h .. (j + 1/2) h
// from the axis, so the halves cannot hold the same radii: mapped outward (new columns 2j, 2j + 1
// from old j) every radius grows by a quarter of the old cell, mapped inward (2j - 1, 2j) it
// shrinks by as much; the mean of the two runs cancels that to first order. The red line stays
// one row thick, in the lower of its two rows (the rear face where it was); the upper one takes
// the colour above it, so the disc's front sits half a fine cell deeper.
std::vector<unsigned char> halvedCellsFromImage(const ModelSettings& s, const ImportedImage& im,
                                                bool outward, bool liftDisc) {
  const int w = s.imageWidth, height = s.imageHeight;
  const std::size_t stride = 3 * static_cast<std::size_t>(w) + im.rowPadding;
  auto at = [&](int j, int k) {
    if (j >= w || k >= height || k < 0) return kWhite;
    const std::uint8_t* p = &im.pixels[k * stride + 3 * static_cast<std::size_t>(j)];
    return Rgb{p[2], p[1], p[0]};
  };
  int discRow = -1;
  for (int k = 0; k < height && discRow < 0; ++k) {
    for (int j = 0; j < w; ++j) {
      if (at(j, k) == kDriverRed) discRow = k;
    }
  }
  return encodeBmp24(2 * w, 2 * height, [&](int c, int r) {
    const int j = outward ? c / 2 : (c + 1) / 2, k = r / 2;
    const Rgb here = at(j, k);
    if (liftDisc && k == discRow && r % 2 == 0) return at(j, k - 1);
    if (!liftDisc && here == kDriverRed && r % 2 == 1) {
      const Rgb above = at(j, k + 1);
      return above == kDriverRed ? kWhite : above;
    }
    return here;
  });
}

void runOwnDrawing(Runner& solve, Table& table, std::vector<std::string>& notes,
                   const SuiteOptions& o) {
  const DriverValues d = o.drawingDriver ? *o.drawingDriver : bundledWoofer();
  CaseSetup c;
  if (auto r = setUp(*o.drawing, d, o.cellSize, true, c)) {
    solve.refusal = r;
    return;
  }
  const std::string name = "drawing, " + d.name + ", " + cellText(o.cellSize);
  const std::vector<Solved> sweep =
      solve(c, logGrid(kSweepFromHz, kSweepToHz, kSweepPointsPerOctave));
  if (solve.refusal) return;
  const std::size_t top = bestIndex(sweep, false);
  const std::vector<Extreme> peak = refine(solve, c,
                                           {{sweep[std::max<std::size_t>(top, 1) - 1].frequency,
                                             sweep[std::min(top + 1, sweep.size() - 1)].frequency}},
                                           false);
  if (solve.refusal) return;
  CaseSetup flush = c;
  flush.run.raisedFloorRows = caseMap(c).driverRow + 1;
  const std::optional<CylinderBox> ref = cylinderOf(c);
  if (ref) {
    const std::optional<CylinderResonance> rr = cylinderBoxResonance(*ref);
    const std::vector<Solved> flushSweep =
        solve(flush, logGrid(kSweepFromHz, kSweepToHz, kSweepPointsPerOctave));
    if (solve.refusal || !rr) return;
    const std::vector<Extreme> flushPeak =
        refine(solve, flush, {{rr->peakFrequency * 0.95, rr->peakFrequency * 1.05}}, false);
    if (solve.refusal) return;
    table.add(name + ", flush", "fc (|Z| peak)", flushPeak[0].frequency, rr->peakFrequency,
              kFcTolerance);
    table.add(name + ", flush", "|Z| at fc", flushPeak[0].magnitude, rr->peakMagnitude,
              kFcPeakTolerance, true, "Ohm");
    double worst = 0;
    for (const Solved& p : flushSweep) {
      if (std::abs(p.frequency / rr->peakFrequency - 1.0) <= kShapeZone) continue;
      worst = std::max(
          worst,
          std::abs(p.magnitude / std::abs(cylinderBoxResponse(*ref, p.frequency).impedance) - 1.0));
    }
    table.addWorst(name + ", flush", "worst |Z|, >20 % from fc", worst, false,
                   kShapeMagnitudeTolerance);
    table.add(name + ", standing", "fc against the flush reference", peak[0].frequency,
              rr->peakFrequency, 0.0, false);
  } else {
    notes.push_back(
        "The drawing is not a plain closed cylinder with its disc in a one-row baffle: no exact "
        "reference applies. Checked: the two solvers against each other and the change from "
        "the drawing's cells to half of them.");
    CaseCheck k;
    k.caseName = name;
    k.quantity = "|Z| peak (no reference)";
    k.simulated = peak[0].frequency;
    k.reference = std::nan("");
    k.error = std::nan("");
    k.judged = false;
    k.unit = "Hz";
    table.rows.push_back(k);
  }
  if (o.timeSolver) {
    const double fc = peak[0].frequency;
    CrossCheck x;
    for (const double m : kTimeAwayFromFc) x.away.push_back(m * fc);
    crossCheckSolvers(solve, table, c, name, x);
  }
  if (o.finerCells) {
    // A plain cylinder is taken, as in the table, on each grid's own exact flush reference,
    // which takes the change of the radii and the depth out exactly (its disc row is lifted so
    // that it stays a plain cylinder); any other drawing by the mean of the two halved copies,
    // which takes the radii's change out to first order only, its disc in a half-cell recess.
    std::optional<CylinderResonance> coarseRef;
    if (ref) coarseRef = cylinderBoxResonance(*ref);
    double sum = 0.0;
    for (const bool outward : {true, false}) {
      CaseSetup fine;
      if (auto r = setUp(halvedCellsFromImage(c.settings, c.image, outward, ref.has_value()), d,
                         o.cellSize / 2, true, fine)) {
        solve.refusal = r;
        return;
      }
      const double fc = peak[0].frequency;
      const std::vector<Extreme> finePeak =
          refine(solve, fine, {{fc * (1 - kStandingBracket), fc * (1 + kStandingBracket)}}, false);
      if (solve.refusal) return;
      const std::string which = outward ? "radii + h/4" : "radii - h/4";
      table.add(name, "|Z| peak at " + cellText(o.cellSize / 2) + ", " + which,
                finePeak[0].frequency, fc, 0.0, false);
      const std::optional<CylinderBox> fineBox = coarseRef ? cylinderOf(fine) : std::nullopt;
      const std::optional<CylinderResonance> fineRef =
          fineBox ? cylinderBoxResonance(*fineBox) : std::nullopt;
      sum += fineRef && coarseRef
                 ? finePeak[0].frequency / fineRef->peakFrequency * coarseRef->peakFrequency
                 : finePeak[0].frequency;
    }
    table.add("drawing, " + d.name,
              "|Z| peak " + cellText(o.cellSize / 2) + " / " + cellText(o.cellSize) +
                  (coarseRef ? " (each on its own grid's box)" : " (mean of the two)"),
              sum / 2, peak[0].frequency, kFcRefinementTolerance);
  }
}

}  // namespace

void addSolverComparisonRows(const std::string& caseName,
                             const std::vector<SolverComparison>& points,
                             const std::string& referenceName, bool judgeReference,
                             std::vector<CaseCheck>& rows, std::vector<std::string>& notes) {
  Table table{rows, notes};
  double worstMag = 0, worstPhase = 0;
  // [0]: away from fc, [1]: within +-20 % of it, on f/fc.
  double worstRefMag[2] = {0, 0}, worstRefPhase[2] = {0, 0};
  int withReference[2] = {0, 0};
  int settled = 0;
  for (const SolverComparison& p : points) {
    worstMag = std::max(worstMag, std::abs(p.timeMagnitude / p.frequencyMagnitude - 1.0));
    worstPhase = std::max(worstPhase, std::abs(wrapDegrees(p.timePhaseDeg - p.frequencyPhaseDeg)));
    if (p.reference) {
      const int zone = p.nearFc ? 1 : 0;
      ++withReference[zone];
      worstRefMag[zone] =
          std::max(worstRefMag[zone], std::abs(p.timeMagnitude / std::abs(*p.reference) - 1.0));
      worstRefPhase[zone] =
          std::max(worstRefPhase[zone],
                   std::abs(wrapDegrees(p.timePhaseDeg - std::arg(*p.reference) * 180 / kPi)));
    }
    if (p.settled) {
      ++settled;
    } else {
      notes.push_back(caseName + ": the time solver did not settle at " +
                      formatFixed(p.frequency, 2) +
                      " Hz within its cap; its rows take the values of its last periods.");
    }
  }
  auto count = [](int n) { return " (" + std::to_string(n) + " frequencies)"; };
  const int n = static_cast<int>(points.size());
  table.addWorst(caseName, "time vs frequency solver |Z|" + count(n), worstMag, false,
                 kSolverMagnitudeTolerance);
  table.addWorst(caseName, "time vs frequency solver phase" + count(n), worstPhase, true,
                 kSolverPhaseToleranceDeg);
  const bool aroundFc = withReference[1] > 0;
  for (int zone = 0; zone < 2; ++zone) {
    if (withReference[zone] == 0) continue;
    const std::string where = zone == 1 ? " on f/fc, +-20 %" : aroundFc ? ", >20 % from fc" : "";
    table.addWorst(caseName,
                   "time solver |Z| vs " + referenceName + where + count(withReference[zone]),
                   worstRefMag[zone], false, kShapeMagnitudeTolerance, judgeReference);
    table.addWorst(caseName,
                   "time solver phase vs " + referenceName + where + count(withReference[zone]),
                   worstRefPhase[zone], true, kShapePhaseToleranceDeg, judgeReference);
  }
  table.add(caseName, "time solver frequencies settled", settled, n, 0.0, false, "");
}

DriverValues bundledWoofer() {
  // The values of examples/woofer.driver as its floats hold them.
  return {"woofer", 0.0236f, 0.0006705f, 1.1869f, 0.032f, 6.0f, 9.435f};
}

DriverValues midwoofer() {
  // Thiele and Small's relations, with the air of the built-in settings:
  // Cms = Vas / (rho c^2 Sd^2), Mms = 1 / (ws^2 Cms), Rms = ws Mms / Qms, BL^2 = ws Mms Re / Qes.
  const ModelSettings s = startupSettings();
  const double rho = s.airDensity, c = s.soundSpeed, ws = 2.0 * kPi * kSecondDriverFs;
  DriverValues d;
  d.name = "midwoofer";
  d.sd = kSecondDriverSd;
  d.re = kSecondDriverRe;
  d.cms = kSecondDriverVas / (rho * c * c * d.sd * d.sd);
  d.mms = 1.0 / (ws * ws * d.cms);
  d.rms = ws * d.mms / kSecondDriverQms;
  d.bl = std::sqrt(ws * d.mms * d.re / kSecondDriverQes);
  return d;
}

std::vector<unsigned char> ventedBoxBitmap(const VentedBoxMeasures& m, double h) {
  const int n = radialCells(m.innerRadius, h), wall = axialCells(m.wall, h);
  const int np = radialCells(m.portRadius, h), pw = axialCells(m.portWall, h);
  const int height = axialCells(m.innerHeight, h), port = axialCells(m.portLength, h);
  const int disc = radialCells(m.diaphragmRadius, h);
  const int driverRow = wall + height;
  return encodeBmp24(n + wall, driverRow + 1, [=](int j, int k) {
    if (k == driverRow) return j < disc ? kDriverRed : kBlack;
    if (j >= n) return kBlack;                   // side wall
    if (k < port && j < np) return kWhite;       // the port's bore
    if (k < port && j < np + pw) return kBlack;  // its tube
    if (k < wall) return kBlack;                 // the bottom
    return kWhite;
  });
}

std::vector<unsigned char> pipeBitmap(const PipeMeasures& m, double h) {
  const int n = radialCells(m.innerRadius, h), wall = axialCells(m.wall, h);
  const int length = axialCells(m.length, h);
  return encodeBmp24(n + wall, length + 1, [=](int j, int k) {
    if (k == length && j < n) return kDriverRed;
    return j >= n ? kBlack : kWhite;
  });
}

std::optional<std::vector<unsigned char>> drawingAtHalfCells(const std::vector<unsigned char>& bmp,
                                                             bool outward, bool liftDisc) {
  ModelSettings s = startupSettings();
  ImportedImage image;
  if (readEnclosureBitmapBytes(bmp, s, image).status != BitmapReadStatus::kImported) {
    return std::nullopt;
  }
  return halvedCellsFromImage(s, image, outward, liftDisc);
}

std::vector<ValidationCase> bundledValidationCases() {
  std::vector<ValidationCase> cases;
  struct Volume {
    const char* name;
    double radius, height;
  };
  const Volume volumes[] = {{"10 L", 0.125, 0.20}, {"25 L", 0.165, 0.29}, {"80 L", 0.245, 0.42}};
  const DriverValues drivers[] = {bundledWoofer(), midwoofer()};
  for (const DriverValues& d : drivers) {
    for (const Volume& v : volumes) {
      ValidationCase c;
      c.name = std::string("closed ") + v.name + ", " + d.name;
      c.kind = CaseKind::kClosedBox;
      c.closed.innerRadius = v.radius;
      c.closed.innerHeight = v.height;
      c.closed.wall = 0.02;
      c.closed.diaphragmRadius = std::sqrt(d.sd / kPi);
      c.driver = d;
      cases.push_back(c);
    }
  }
  // The other cases take their measures from the defaults of their records.
  const struct {
    const char* name;
    CaseKind kind;
    DriverValues driver;
  } others[] = {
      {"vented 20 L, midwoofer", CaseKind::kVentedBox, midwoofer()},
      {"pipe 1 m, midwoofer", CaseKind::kPipe, midwoofer()},
      {"far field, piston 21 cells flush in a floor", CaseKind::kFlushPistonFarField,
       bundledWoofer()},
      {"far field, rigid sphere 1 m, cap 5.5 cm", CaseKind::kSphereFarField, bundledWoofer()},
      {"far field, closed box built into the floor", CaseKind::kFlushBoxFarField, bundledWoofer()},
      {"far field, closed box on the floor", CaseKind::kStandingBoxFarField, bundledWoofer()},
  };
  for (const auto& other : others) {
    ValidationCase c;
    c.name = other.name;
    c.kind = other.kind;
    c.driver = other.driver;
    cases.push_back(c);
  }
  return cases;
}

SuiteReport runValidationSuite(const SuiteOptions& o) {
  SuiteReport report;
  Runner solve;
  solve.threads = o.threads;
  Table table{report.checks, report.notes};
  auto say = [&](const std::string& line) {
    if (o.progress) o.progress(line);
  };
  if (o.drawing) {
    say("the drawing");
    runOwnDrawing(solve, table, report.notes, o);
  } else {
    const std::vector<ValidationCase> cases = o.cases.empty() ? bundledValidationCases() : o.cases;
    for (const ValidationCase& vc : cases) {
      say(vc.name);
      switch (vc.kind) {
        case CaseKind::kClosedBox:
          runClosedCase(solve, table, report.notes, vc, o);
          break;
        case CaseKind::kVentedBox:
          runVentedCase(solve, table, vc, o.cellSize, o.timeSolver);
          break;
        case CaseKind::kPipe:
          runPipeCase(solve, table, vc, o.cellSize, o.timeSolver);
          break;
        case CaseKind::kFlushPistonFarField:
        case CaseKind::kSphereFarField:
        case CaseKind::kFlushBoxFarField:
        case CaseKind::kStandingBoxFarField:
          runFarFieldCase(solve, table, vc, o.cellSize);
          break;
      }
      if (solve.refusal) break;
    }
  }
  report.refusal = solve.refusal;
  report.frequenciesSolved = solve.solved;
  report.passed = !report.refusal && !report.checks.empty();
  for (const CaseCheck& k : report.checks) report.passed = report.passed && k.passed;
  return report;
}

std::string formatSuiteReport(const SuiteReport& r) {
  if (r.refusal) return r.refusal->caption + ": " + r.refusal->text + "\n";
  std::string out;
  auto cell = [](double v, int decimals) {
    return std::isnan(v) ? std::string("-") : formatFixed(v, decimals);
  };
  std::size_t nameWidth = 4, quantityWidth = 8;
  for (const CaseCheck& k : r.checks) {
    nameWidth = std::max(nameWidth, k.caseName.size());
    quantityWidth = std::max(quantityWidth, k.quantity.size());
  }
  auto pad = [](std::string s, std::size_t w) {
    s.resize(std::max(s.size(), w), ' ');
    return s;
  };
  out += pad("case", nameWidth + 2) + pad("quantity", quantityWidth + 2) +
         "   simulated   reference      error     target  result\n";
  for (const CaseCheck& k : r.checks) {
    std::string line = pad(k.caseName, nameWidth + 2) + pad(k.quantity, quantityWidth + 2);
    line += padLeft(cell(k.simulated, 3), 12) + padLeft(cell(k.reference, 3), 12);
    const std::string error = std::isnan(k.error) ? "-"
                              : k.degrees         ? formatFixed(k.error, 2) + " deg"
                              : k.decibels        ? formatFixed(k.error, 3) + " dB"
                                                  : formatFixed(100.0 * k.error, 3) + " %";
    line += padLeft(error, 11);
    const std::string target = !k.judged    ? "-"
                               : k.degrees  ? formatFixed(k.target, 1) + " deg"
                               : k.decibels ? formatFixed(k.target, 2) + " dB"
                                            : formatFixed(100.0 * k.target, 1) + " %";
    line += padLeft(target, 11);
    line += k.judged ? (k.passed ? "  pass" : "  FAIL") : "  (shown)";
    out += line + "\n";
  }
  for (const std::string& n : r.notes) out += n + "\n";
  out += "Frequencies solved: " + std::to_string(r.frequenciesSolved) + "\n";
  out += r.passed ? "All targets met.\n" : "TARGETS MISSED.\n";
  return out;
}

}  // namespace zozava
