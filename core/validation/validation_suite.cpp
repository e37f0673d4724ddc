// The validation's runs: each case of the table drawn, laid out and swept with the
// frequency-domain solver, its extremes found by narrowing sweeps (case_sweeps), every quantity
// set against its reference, and the time-domain solver's cross-check (solver_comparison).
#include "validation/validation_suite.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "accuracy/accurate_run.h"
#include "accuracy/disc_air_load.h"
#include "geometry/material_map.h"
#include "references/cylinder_reference.h"
#include "references/disc_added_mass.h"
#include "references/duct_references.h"
#include "support/number_text.h"
#include "sweep/run_checks.h"
#include "validation/case_sweeps.h"
#include "validation/far_field_cases.h"
#include "validation/solver_comparison.h"
#include "validation/suite_cases.h"
#include "validation/suite_report.h"

namespace zozava {
namespace {

using suite::axialCells;
using suite::CaseSetup;
using suite::CrossCheck;
using suite::crossCheckSolvers;
using suite::driverSettings;
using suite::finerCellsProblem;
using suite::freeAirDriverBitmap;
using suite::halvedCellsFromImage;
using suite::localExtremes;
using suite::logGrid;
using suite::peakBracket;
using suite::radialCells;
using suite::refine;
using suite::Runner;
using suite::setUp;
using suite::Solved;
using suite::Table;
using suite::wrapDegrees;

constexpr double kPi = std::numbers::pi;
constexpr double kSweepFromHz = 10.0, kSweepToHz = 400.0;
constexpr int kSweepPointsPerOctave = 12;
constexpr int kShapePointsPerOctave = 48;
constexpr double kFineBracket = 0.03;      // 0.5 cm: fc searched within +-3 % of the 1 cm one
constexpr double kStandingBracket = 0.08;  // standing: within +-8 % of the flush one
constexpr int kVentPointsPerOctave = 24;
constexpr double kVentFromHz = 15.0, kVentToHz = 250.0;
constexpr int kPipePointsPerOctave = 48;
constexpr double kPipeFromHz = 40.0, kPipeToHz = 700.0;
constexpr int kPipeMinima = 4;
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
// The moving mass's cases: the discs' radii in cells (a 4", an 8" and a 15" driver at 1 cm,
// or an 8" at 0.5 cm), and the free-air driver's sweep around its fs.
constexpr int kDiscRadiiCells[] = {4, 10, 20};
constexpr double kFreeAirFromFs = 0.7, kFreeAirToFs = 1.4;
constexpr int kFreeAirPointsPerOctave = 48;
// The radius in cells from which a moving mass's box is judged: the bare mass's own fc error
// at 1 cm is -0.25 % for the 4" disc of 4.5 cells, -0.105 % for the midwoofer's 6.5 cells.
constexpr double kJudgedDiscCells = 7.0;
constexpr const char* kMovingMassNoteHead =
    "Moving mass: the Mms of the drawing and of the cases named with a mass taken as ";
constexpr const char* kMovingMassNoteTail =
    " (--moving-mass); every other case's driver is given by its bare mass, which its reference "
    "takes.";

// The cell size is held in metres and shown in centimetres, so 0.005 reads "0.5 cm".
std::string cellText(double h) {
  return formatG9(h * 100.0) + " cm";
}

// The material map of a set-up case and its driver row.
DrawingMap caseMap(const CaseSetup& c) {
  return mapOfDrawing(c.settings, c.image);
}

// kg: the exact air load that a Mms of this meaning holds for a disc drawn to `discRadius`,
// (R + 1/2) h, referred to the diaphragm through the drawn area (disc_added_mass.h): a thin disc
// of the free edge's radius (R + 1) h in free air, of the drawn radius in the baffle.
double exactAirLoad(MovingMassConvention m, double discRadius, const ModelSettings& s) {
  const double h = s.cellSize, rho = s.airDensity, sd = s.sd;
  const int cells = static_cast<int>(std::lround(discRadius / h - 0.5));
  switch (m) {
    case MovingMassConvention::kDatasheet:
      return referredToDiaphragm(freeDiscAddedMass(freeEdgeDiscRadius(cells, h), rho), discRadius,
                                 sd);
    case MovingMassConvention::kBaffled:
      return referredToDiaphragm(baffledDiscAddedMass(discRadius, rho), discRadius, sd);
    case MovingMassConvention::kBare:
      break;
  }
  return 0.0;
}

// The exact reference of a set-up plain cylinder, flush in the floor, its driver's bare mass
// the settings' Mms less the exact load that a Mms of meaning `m` holds.
std::optional<CylinderBox> cylinderOf(const CaseSetup& c,
                                      MovingMassConvention m = MovingMassConvention::kBare) {
  const DrawingMap map = caseMap(c);
  if (map.refusal) return std::nullopt;
  const std::optional<CylinderGeometry> g =
      cylinderGeometryFromMap(map.map, map.driverRow, c.cellSize);
  if (!g) return std::nullopt;
  CylinderBox box = cylinderBoxFromSettings(c.settings, *g);
  box.lumped.mms -= exactAirLoad(m, g->discRadius, c.settings);
  return box;
}

struct ClosedRun {
  double fc = 0, peak = 0, referenceFc = 0, referencePeak = 0;
  // Set once fc has been found, before the shape is checked. If the shape's sweep is refused
  // later, this stays true, and the next runClosed stops at the refusal held in the Runner.
  bool ok = false;
};

// The closed box, flush or standing, at one cell size: fc searched from the sweep (`shape`) or
// around `near`. With `shape`, flush: also the sweep and the shape around fc against the exact
// reference.
// How a closed box's run is judged: with the time solver's cross-check or not, the driver's Mms
// of meaning `mass` (the bare mass, as the table's references take it, unless a moving mass's
// case says otherwise), fc within `fcTolerance` or only shown.
struct ClosedChoice {
  bool timeSolver = false;
  MovingMassConvention mass = MovingMassConvention::kBare;
  double fcTolerance = kFcTolerance;
  bool judgeFc = true;
};

ClosedRun runClosed(Runner& solve, Table& table, const ValidationCase& vc, double h, bool flush,
                    bool shape, std::optional<double> near, const std::string& label,
                    const ClosedChoice& choice = {}) {
  ClosedRun out;
  CaseSetup c;
  if (auto r = setUp(closedBoxBitmap(vc.closed, h), vc.driver, h, true, c)) {
    solve.refusal = r;
    return out;
  }
  c.run.movingMass = choice.mass;
  if (flush) c.run.raisedFloorRows = caseMap(c).driverRow + 1;
  const std::optional<CylinderBox> ref = cylinderOf(c, choice.mass);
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
    bracket.push_back(peakBracket(sweep));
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
    table.add(where, "fc (|Z| peak)", out.fc, out.referenceFc, choice.fcTolerance, choice.judgeFc);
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
  if (choice.timeSolver) {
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
      runClosed(solve, table, vc, h, true, true, {}, vc.name + ", " + cellText(h), {o.timeSolver});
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

// A datasheet driver's closed box flush in the floor: its Mms taken as the suite's meaning
// says, against the exact cylinder with the exact load that meaning holds taken off, at the
// suite's cells and at half of them. With the datasheet's meaning the run takes off the grid's
// load of its one-cell-thick disc, which the rule of a free edge at (R + 1) h stands for; set
// against the load of a thin disc of the drawn radius instead, fc is shown. A disc of fewer than
// kJudgedDiscCells of radius is shown, not judged: there the grid's own fc error of a small box
// passes the target with the bare mass too.
void runDatasheetBoxCase(Runner& solve, Table& table, const ValidationCase& vc,
                         const SuiteOptions& o) {
  const double h = o.cellSize;
  const std::string name = vc.name + ", " + std::string(movingMassName(o.movingMass)) + " mass";
  auto choice = [&](double cell) {
    const double discCells = radialCells(vc.closed.diaphragmRadius, cell) - 0.5;
    return ClosedChoice{false, o.movingMass, kDatasheetFcTolerance, discCells >= kJudgedDiscCells};
  };
  const ClosedRun flush =
      runClosed(solve, table, vc, h, true, true, {}, name + ", " + cellText(h), choice(h));
  if (!flush.ok) return;
  if (o.movingMass == MovingMassConvention::kDatasheet) {
    CaseSetup c;
    if (auto r = setUp(closedBoxBitmap(vc.closed, h), vc.driver, h, true, c)) {
      solve.refusal = r;
      return;
    }
    c.run.raisedFloorRows = caseMap(c).driverRow + 1;
    std::optional<CylinderBox> thin = cylinderOf(c);
    if (thin) {
      const double a = thin->modes.geometry.discRadius;
      thin->lumped.mms -=
          referredToDiaphragm(freeDiscAddedMass(a, c.settings.airDensity), a, c.settings.sd);
    }
    const std::optional<CylinderResonance> rr = thin ? cylinderBoxResonance(*thin) : std::nullopt;
    if (rr) {
      table.add(name + ", " + cellText(h) + ", flush", "fc against a thin disc of the drawn radius",
                flush.fc, rr->peakFrequency, 0.0, false);
    }
  }
  if (o.finerCells) {
    runClosed(solve, table, vc, h / 2, true, false, flush.fc, name + ", " + cellText(h / 2),
              choice(h / 2));
  }
}

// The driver's red line alone in free air, its Mms taken as the suite's meaning says: its |Z|
// peak against the lumped driver's resonance with the whole moving mass, the given Mms less
// the exact load that meaning holds plus the exact free-air load (for a datasheet's Mms, the
// datasheet's fs itself), and its Qts from that peak (Qms = 1 / (ws Cms Rm), Rm = BL^2 /
// (|Z|max - Re); Qes = Re / (ws Cms BL^2)) against the lumped driver's.
void runFreeAirCase(Runner& solve, Table& table, const ValidationCase& vc, const SuiteOptions& o) {
  const double h = o.cellSize;
  CaseSetup c;
  if (auto r = setUp(freeAirDriverBitmap(vc.closed.diaphragmRadius, h), vc.driver, h, false, c)) {
    solve.refusal = r;
    return;
  }
  c.run.movingMass = o.movingMass;
  const ModelSettings& s = c.settings;
  const double disc = (radialCells(vc.closed.diaphragmRadius, h) - 0.5) * h;
  const double mass = static_cast<double>(s.mms) - exactAirLoad(o.movingMass, disc, s) +
                      exactAirLoad(MovingMassConvention::kDatasheet, disc, s);
  const double cms = s.cms, rms = s.rms, bl = s.bl, re = s.re;
  const double fs = 1.0 / (2.0 * kPi * std::sqrt(mass * cms));
  const double ws = 2.0 * kPi * fs;
  const double qts = 1.0 / (rms / (ws * mass) + bl * bl / (ws * mass * re));
  const std::vector<Solved> sweep =
      solve(c, logGrid(fs * kFreeAirFromFs, fs * kFreeAirToFs, kFreeAirPointsPerOctave));
  if (solve.refusal) return;
  const std::vector<Extreme> peak = refine(solve, c, {peakBracket(sweep)}, false);
  if (solve.refusal) return;
  const double wPeak = 2.0 * kPi * peak[0].frequency;
  const double rm = bl * bl / (peak[0].magnitude - re);
  const double qms = 1.0 / (wPeak * cms * rm), qes = re / (wPeak * cms * bl * bl);
  const std::string name =
      vc.name + ", " + std::string(movingMassName(o.movingMass)) + " mass, " + cellText(h);
  // A datasheet's fs is its own reference; with another meaning the reference takes a thin
  // disc's load for the grid's, which a disc of fewer than kJudgedDiscCells holds too loosely.
  const bool judged =
      o.movingMass == MovingMassConvention::kDatasheet || disc / h >= kJudgedDiscCells;
  table.add(name, "fs (|Z| peak)", peak[0].frequency, fs, kFreeAirFsTolerance, judged);
  table.add(name, "Qts from the |Z| peak", qms * qes / (qms + qes), qts, kFreeAirQtsTolerance,
            judged, "");
}

// The grid's air load on discs alone against the thin disc's (disc_added_mass.h): in free air
// against a thin disc of the free edge's radius (R + 1) h, shown against one of the drawn radius
// (R + 1/2) h; in an infinite baffle against one of the drawn radius. Each in grams, as the
// disc's own motion feels it (Sd the drawn area) at the suite's cells and the built-in air: the
// grid's factor times rho A^2 / h, the reference's mass itself.
void runDiscAirLoadCase(Runner& solve, Table& table, const ValidationCase& vc, double h) {
  const double rho = startupSettings().airDensity;
  for (const int r : kDiscRadiiCells) {
    const std::optional<double> free = discAirMassFactor(r, DiscSurround::kFreeAir);
    const std::optional<double> baffled = discAirMassFactor(r, DiscSurround::kInfiniteBaffle);
    if (!free || !baffled) {
      solve.refusal = noGridMemory();
      return;
    }
    const double drawn = drawnDiscRadius(r, h), edge = freeEdgeDiscRadius(r, h);
    const double area = kPi * drawn * drawn;
    auto grams = [](double kg) { return kg * 1000.0; };
    const double scale = rho * area * area / h;
    const std::string name = vc.name + ", " + std::to_string(r + 1) + " cells of " + cellText(h);
    table.add(name, "free air vs 8 rho a^3/3, a = (R + 1) h", grams(*free * scale),
              grams(freeDiscAddedMass(edge, rho)), kDiscLoadTolerance, true, "g");
    table.add(name, "free air vs 8 rho a^3/3, a = (R + 1/2) h", grams(*free * scale),
              grams(freeDiscAddedMass(drawn, rho)), 0.0, false, "g");
    table.add(name, "baffle vs 16 rho a^3/3, a = (R + 1/2) h", grams(*baffled * scale),
              grams(baffledDiscAddedMass(drawn, rho)), kDiscLoadTolerance, true, "g");
  }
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

void runOwnDrawing(Runner& solve, Table& table, std::vector<std::string>& notes,
                   const SuiteOptions& o) {
  const DriverValues d = o.drawingDriver ? *o.drawingDriver : bundledWoofer();
  CaseSetup c;
  if (auto r = setUp(*o.drawing, d, o.cellSize, true, c)) {
    solve.refusal = r;
    return;
  }
  // A drawing whose finer cells no run could hold is refused before the runs at its own cells.
  if (o.finerCells) {
    if (auto r = finerCellsProblem(c.settings, o.cellSize / 2, true)) {
      solve.refusal = r;
      return;
    }
  }
  c.run.movingMass = o.movingMass;
  const std::string name = "drawing, " + d.name + ", " + cellText(o.cellSize);
  const std::vector<Solved> sweep =
      solve(c, logGrid(kSweepFromHz, kSweepToHz, kSweepPointsPerOctave));
  if (solve.refusal) return;
  const std::vector<Extreme> peak = refine(solve, c, {peakBracket(sweep)}, false);
  if (solve.refusal) return;
  CaseSetup flush = c;
  flush.run.raisedFloorRows = caseMap(c).driverRow + 1;
  const std::optional<CylinderBox> ref = cylinderOf(c, o.movingMass);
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
    // The finer runs take the diaphragm's own mass the drawing's cells gave it (its meaning's
    // load taken off there): the check is the drawing's. How the load taken off changes with
    // the cells (the red line is a plate one cell thick: docs/accuracy.md) is shown apart.
    const DrawingMap drawn = caseMap(c);
    const std::optional<double> load =
        discAirMass(c.settings, drawnDriverRadius(drawn.map, drawn.driverRow), o.movingMass);
    if (!load) {
      solve.refusal = noGridMemory();
      return;
    }
    double sum = 0.0;
    for (const bool outward : {true, false}) {
      CaseSetup fine;
      if (auto r = setUp(halvedCellsFromImage(c.settings, c.image, outward, ref.has_value()), d,
                         o.cellSize / 2, true, fine)) {
        solve.refusal = r;
        return;
      }
      const DrawingMap fineDrawn = caseMap(fine);
      const std::optional<double> fineLoad = discAirMass(
          fine.settings, drawnDriverRadius(fineDrawn.map, fineDrawn.driverRow), o.movingMass);
      fine.settings.mms = static_cast<float>(c.settings.mms - *load);
      const double fc = peak[0].frequency;
      const std::vector<Extreme> finePeak =
          refine(solve, fine, {{fc * (1 - kStandingBracket), fc * (1 + kStandingBracket)}}, false);
      if (solve.refusal) return;
      const std::string which = outward ? "radii + h/4" : "radii - h/4";
      table.add(name, "|Z| peak at " + cellText(o.cellSize / 2) + ", " + which,
                finePeak[0].frequency, fc, 0.0, false);
      if (o.movingMass != MovingMassConvention::kBare && fineLoad) {
        table.add(name, "load taken off at " + cellText(o.cellSize / 2) + ", " + which,
                  *fineLoad * 1000.0, *load * 1000.0, 0.0, false, "g");
      }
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

SuiteReport runValidationSuite(const SuiteOptions& o) {
  SuiteReport report;
  Runner solve;
  solve.threads = o.threads;
  solve.memoryBudget = o.memoryBudget;
  Table table{report.checks, report.notes};
  auto say = [&](const std::string& name, std::size_t index, std::size_t total) {
    if (o.progress) o.progress({name, static_cast<int>(index), static_cast<int>(total)});
  };
  if (o.drawing) {
    say("the drawing", 0, 1);
    runOwnDrawing(solve, table, report.notes, o);
  } else {
    const std::vector<ValidationCase> cases = o.cases.empty() ? bundledValidationCases() : o.cases;
    for (std::size_t index = 0; index < cases.size(); ++index) {
      const ValidationCase& vc = cases[index];
      say(vc.name, index, cases.size());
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
        case CaseKind::kDiscAirLoad:
          runDiscAirLoadCase(solve, table, vc, o.cellSize);
          break;
        case CaseKind::kDatasheetBox:
          runDatasheetBoxCase(solve, table, vc, o);
          break;
        case CaseKind::kFreeAirDriver:
          runFreeAirCase(solve, table, vc, o);
          break;
      }
      if (solve.refusal) break;
    }
  }
  const bool named =
      o.drawing.has_value() ||
      std::any_of(report.checks.begin(), report.checks.end(),
                  [](const CaseCheck& k) { return k.caseName.find(" mass") != std::string::npos; });
  if (named) {
    report.notes.push_back(std::string(kMovingMassNoteHead) +
                           std::string(movingMassName(o.movingMass)) + kMovingMassNoteTail);
  }
  report.refusal = solve.refusal;
  report.frequenciesSolved = solve.solved;
  for (const CaseCheck& k : report.checks) report.judged += k.judged ? 1 : 0;
  report.passed = !report.refusal && report.judged > 0;
  for (const CaseCheck& k : report.checks) report.passed = report.passed && k.passed;
  return report;
}

}  // namespace zozava
