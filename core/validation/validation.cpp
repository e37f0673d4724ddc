// The validation run: the box drawing, the impedance sweep with its fine sweep around the
// peak, the far-field case in an enlarged room, and the report.
#include "validation/validation.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "accuracy/accurate_run.h"
#include "geometry/closed_box_drawing.h"
#include "geometry/enclosure_bitmap.h"
#include "geometry/material_map.h"
#include "references/lumped_model.h"
#include "support/number_text.h"

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;
// Used as a lower bound on the far-field room's radius: the drawing's width plus this many cells,
// whatever far distance is asked for.
constexpr int kMicrophoneSideCells = 104;  // the side microphones stand 100 cells out
constexpr double kPeakSearchSpan = 0.3;    // model peak searched within +-30 % of the run's

// Rounds to the nearest whole cell but never below one, so a thin wall survives a coarse grid:
// 0.02 m on 0.05 m cells is 0.4, which rounds to 0 and becomes 1.
int cells(double metres, double cellSize) {
  return std::max(1, static_cast<int>(std::lround(metres / cellSize)));
}

// The validation's settings: defaults, the drawing read and laid out on the floor.
std::optional<Refusal> loadCase(const ValidationOptions& o, ModelSettings& s, ImportedImage& im) {
  s = startupSettings();
  // A drawing given in the options replaces the built-in box entirely; `o.box` is then not read,
  // but `o.cellSize` still sets the size of a cell.
  const std::vector<unsigned char> bmp =
      o.drawing ? *o.drawing : closedBoxBitmap(o.box, o.cellSize);
  const BitmapReadResult r = readEnclosureBitmapBytes(bmp, s, im);
  if (r.status != BitmapReadStatus::kImported) {
    // The reader's first message becomes the refusal. The fallback text matters because an empty
    // return would tell the caller that the case had loaded.
    return r.messages.empty() ? makeRefusal("The box drawing cannot be read.") : r.messages.front();
  }
  layOutRoom(s, true);
  // Set after the read and the layout, and before the two derive calls, so that both work on
  // settings that already hold this run's cell size.
  s.cellSize = static_cast<float>(o.cellSize);
  deriveRecordingTimes(s);
  deriveTimeStep(s);
  return std::nullopt;
}

// The peak by a parabola through the largest value and its neighbours, in log frequency.
void interpolatePeak(const std::vector<std::pair<double, double>>& points, double& f,
                     double& value) {
  // Needs at least one point, with positive frequencies in ascending order. On a tie the lower
  // frequency wins.
  std::size_t best = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (points[i].second > points[best].second) best = i;
  }
  // The largest sample is the answer unless the parabola improves on it; each early return below
  // leaves it in place, the first when the maximum has no neighbour on one side.
  f = points[best].first;
  value = points[best].second;
  if (best == 0 || best + 1 >= points.size()) return;
  const double x0 = std::log(points[best - 1].first), x1 = std::log(points[best].first),
               x2 = std::log(points[best + 1].first);
  const double y0 = points[best - 1].second, y1 = points[best].second, y2 = points[best + 1].second;
  // Divided differences, since the three points need not be evenly spaced in log frequency. With x
  // = 0, 1, 2 and y = 1, 3, 2 the slopes are 2 and -1, a is -1.5, b is 3.5, and the vertex lies at
  // 1.167 with the value 3.042.
  const double d01 = (y1 - y0) / (x1 - x0), d12 = (y2 - y1) / (x2 - x1);
  const double a = (d12 - d01) / (x2 - x0);
  // Written as a negation so that a NaN, as from two equal frequencies, also falls back to the
  // sample; a flat or upward curve has no maximum to take.
  if (!(a < 0.0)) return;
  const double b = d01 - a * (x0 + x1);
  const double xm = -b / (2.0 * a);
  if (xm < x0 || xm > x2) return;
  f = std::exp(xm);
  // The bracket is the constant term, chosen so that the curve passes through the largest sample.
  value = a * xm * xm + b * xm + (y1 - a * x1 * x1 - b * x1);
}

// Brings an angle into (-180, 180], so that a difference of two phases across the cut stays small:
// 179 - (-178) = 357 becomes -3, and -180 becomes 180.
double wrapDegrees(double d) {
  while (d > 180.0) d -= 360.0;
  while (d <= -180.0) d += 360.0;
  return d;
}

// The check's sweeps: the time solver's, which this check has always judged.
AccurateRunOptions timeSweep(int pointsPerOctave, double fromHz, double toHz, int threads) {
  // Fields not set here keep their defaults; the far-field run adds its raised floor and its
  // microphones to the returned options itself.
  AccurateRunOptions run;
  run.solver = AccurateSolverKind::kTime;
  run.pointsPerOctave = pointsPerOctave;
  run.fromHz = fromHz;
  run.toHz = toHz;
  run.threads = threads;
  return run;
}

// The box as the grid holds it: the air region just below the diaphragm (its volume); and
// its top face, the top of the highest row of the drawing with a solid cell.
std::optional<Refusal> measureBox(const ModelSettings& s, const ImportedImage& image,
                                  double cellSize, double& volume, int& topRow) {
  const DrawingMap drawn = mapOfDrawing(s, image);
  if (drawn.refusal) return drawn.refusal;
  const MaterialMap& map = drawn.map;
  // Takes the rows from the floor up to the one just below the driver's row, so the driver's own
  // row adds nothing to the volume.
  volume = enclosedAirVolume(map, 0, drawn.driverRow - 1, cellSize);
  // Rows are scanned upwards, so the last one written is the highest. Row 0 is skipped: `topRow`
  // is left untouched when nothing solid lies above it, and the caller must have set it to 0.
  for (int k = 1; k < map.axialCount; ++k) {
    for (int j = 0; j < map.radialCount; ++j) {
      if (map.at(j, k) != kAir) topRow = k;
    }
  }
  // The negated test refuses a NaN volume as well as a zero one.
  if (!(volume > 0.0)) return makeRefusal("The air below the driver is not a closed box.");
  return std::nullopt;
}

// One far-field run of the closed box: built into a floor raised to its front face (`flush`)
// or standing on the floor, with a microphone far above it and one on the floor; false with
// the report's refusal when it cannot run.
bool runFarFieldCase(const ValidationOptions& o, const ModelSettings& s, const ImportedImage& image,
                     const ClosedBox& box, int boxTopRow, int driverRow, bool flush,
                     const std::function<void(const std::string&)>& say, ValidationReport& report) {
  // A row index turned into a count: with the box's top in row 26, the raised floor fills rows 0
  // to 26, which is 27 rows.
  const int surfaceRows = boxTopRow + 1;
  const int farCells = cells(o.farDistance, o.cellSize);
  const int marginCells = cells(o.farMargin, o.cellSize);
  // The radius must hold the floor microphone with its margin, and also the side microphones
  // beyond the drawing, whichever needs more.
  const int radial =
      std::max(cells(o.farDistance + o.farMargin, o.cellSize), s.imageWidth + kMicrophoneSideCells);
  const double h = o.cellSize;
  // A copy, because the caller passes the same settings to both far-field cases and each sizes its
  // own room.
  ModelSettings far = s;
  // Rounded up to a multiple of four: 3.9 m in 1 cm cells is 390, which becomes 392.
  far.radialCells = (radial + 3) / 4 * 4;
  AccurateRunOptions farRun = timeSweep(o.farPointsPerOctave, o.farFromHz, o.farToHz, o.threads);
  // Heights above the floor's surface: the top face of axial cell 0, or of the raised
  // floor's top row. The source: on the axis, at the diaphragm's front face when the box
  // stands on the floor, and at the floor's surface when it is built in (its front face
  // is that surface; the diaphragm may lie a cell or two below it, in a cut-out).
  const int floorRow = flush ? surfaceRows - 1 : 0;
  // With the box's top in row 26 and the driver in row 25, the built-in case has its floor and
  // source both at row 26; the standing case has its floor at row 0 and its source at row 25.
  const int sourceRow = flush ? floorRow : driverRow;
  // The room may grow above the laid-out height but does not shrink below it.
  far.axialCells = std::max<int>(s.axialCells, sourceRow + farCells + marginCells);
  if (flush) farRun.raisedFloorRows = surfaceRows;
  const MicrophonePosition mic{0, sourceRow + farCells};
  // One row above the surface, the first row of air, and as many cells out as the other microphone
  // is up.
  const MicrophonePosition floorMic{farCells, floorRow + 1};
  // The order counts: the levels are read back below as the first and second entries after the
  // `kChannelCount` regular channels.
  farRun.extraMicrophones = {mic, floorMic};
  say(std::string(flush ? "far field, box built into the floor" : "far field, box on the floor") +
      ", " + formatFixed(farCells * h, 2) +
      " m: " + std::to_string(accurateFrequencies(far, farRun).size()) + " frequencies, room " +
      std::to_string(far.radialCells) + " x " + std::to_string(far.axialCells) + " cells");
  const SweepResult farResult = runAccurateSweep(far, image, farRun);
  if (farResult.refusal) {
    report.refusal = farResult.refusal;
    return false;
  }
  const double surface = floorRow * h;
  const double sourceHeight = sourceRow * h - surface;
  // A microphone sits at its cell's centre, half a cell under the top face that the row number
  // stands for. So 350 cells of 1 cm give a distance of 3.495 m, not 3.5 m, and the model is
  // evaluated at that true distance.
  const double micHeight = mic.axial * h - 0.5 * h - surface;
  // Works out to half a cell above the surface in both cases.
  const double floorMicHeight = floorMic.axial * h - 0.5 * h - surface;
  FarFieldCase& out = flush ? report.builtIn : report.standing;
  out.distance = micHeight - sourceHeight;
  out.sourceHeight = flush ? 0.0 : sourceHeight;
  for (const SweepRow& r : farResult.rows) {
    FarFieldCheck c;
    c.frequency = r.frequency;
    c.modelDb = closedBoxFarFieldLevel(box, r.frequency, sourceHeight, 0.0, micHeight);
    c.simulatedDb = r.levelDb[kChannelCount];
    c.errorDb = c.simulatedDb - c.modelDb;
    c.floorModelDb =
        closedBoxFarFieldLevel(box, r.frequency, sourceHeight, floorMic.radial * h, floorMicHeight);
    c.floorSimulatedDb = r.levelDb[kChannelCount + 1];
    c.floorErrorDb = c.floorSimulatedDb - c.floorModelDb;
    // Gathers the on-axis error alone; the floor microphone's error is reported per frequency but
    // enters no worst figure.
    out.worstErrorDb = std::max(out.worstErrorDb, std::abs(c.errorDb));
    // Shared with the impedance sweeps and never set back to true. An unsettled frequency in the
    // standing case therefore fails the whole validation, although that case has no level target.
    report.allSettled = report.allSettled && r.settled;
    out.checks.push_back(c);
  }
  return true;
}

}  // namespace

std::vector<unsigned char> closedBoxBitmap(const ClosedBoxMeasures& d, double cellSize) {
  // A one-row baffle that is the red line's row, the drawing ending at its top.
  ClosedBoxDrawing box;
  // The cell on the axis counts as half a cell of radius, so N cells reach (N - 1/2) cells out:
  // 0.245 m at 1 cm gives 24.5 + 0.5 = 25 cells. The division is done first, hence a cell size of
  // 1.0 here.
  box.innerRadius = cells(d.innerRadius / cellSize + 0.5, 1.0);  // air cells 0 .. N-1
  box.innerHeight = cells(d.innerHeight, cellSize);
  box.wallThickness = cells(d.wall, cellSize);
  // The same half-cell rule: 0.105 m at 1 cm gives 11 red cells.
  box.driverCells = cells(d.diaphragmRadius / cellSize + 0.5, 1.0);
  box.width = box.innerRadius + box.wallThickness;
  // Comes last because the baffle's position is asked of a box whose measures are already filled
  // in.
  box.height = box.baffleTop() + 1;
  return closedBoxBmp(box);
}

// Stages run in a fixed order, each using results of the one before. A refusal at any stage
// returns the report as filled so far, with `passed` still false.
ValidationReport runValidation(const ValidationOptions& o) {
  ValidationReport report;
  report.cellSize = o.cellSize;
  auto say = [&](const std::string& line) {
    if (o.progress) o.progress(line);
  };
  ModelSettings s;
  ImportedImage image;
  if (std::optional<Refusal> r = loadCase(o, s, image)) {
    report.refusal = r;
    return report;
  }

  int boxTopRow = 0;
  if (std::optional<Refusal> r = measureBox(s, image, o.cellSize, report.boxVolume, boxTopRow)) {
    report.refusal = r;
    return report;
  }
  // The model gets the volume counted on the grid, not the nominal one, so that rounding the box
  // to whole cells does not show up as an error of the solver.
  const ClosedBox box = closedBoxFromSettings(s, report.boxVolume);
  report.model = box;

  // Impedance: the sweep, then a fine sweep around its peak.
  AccurateRunOptions run = timeSweep(o.pointsPerOctave, o.fromHz, o.toHz, o.threads);
  say("impedance sweep: " + std::to_string(accurateFrequencies(s, run).size()) + " frequencies");
  SweepResult coarse = runAccurateSweep(s, image, run);
  if (coarse.refusal) {
    report.refusal = coarse.refusal;
    return report;
  }
  report.driverRadiusCells = coarse.driverRadiusCells;
  report.discArea = coarse.upperArea;
  std::size_t top = 0;
  for (std::size_t i = 0; i < coarse.rows.size(); ++i) {
    if (coarse.rows[i].impedance > coarse.rows[top].impedance) top = i;
  }
  const double roughPeak = coarse.rows[top].frequency;
  // Copies the coarse options, so solver and threads stay the same. With a rough peak at 50 Hz and
  // a span of 0.08 the sweep runs from 46 to 54 Hz.
  AccurateRunOptions fineRun = run;
  fineRun.pointsPerOctave = o.finePointsPerOctave;
  fineRun.fromHz = roughPeak * (1.0 - o.fineSpan);
  fineRun.toHz = roughPeak * (1.0 + o.fineSpan);
  say("fine sweep around " + formatFixed(roughPeak, 1) +
      " Hz: " + std::to_string(accurateFrequencies(s, fineRun).size()) + " frequencies");
  SweepResult fine = runAccurateSweep(s, image, fineRun);
  if (fine.refusal) {
    report.refusal = fine.refusal;
    return report;
  }

  std::vector<std::pair<double, double>> finePeak;
  for (const SweepRow& r : fine.rows) finePeak.push_back({r.frequency, r.impedance});
  interpolatePeak(finePeak, report.simulatedResonance, report.simulatedPeak);
  // The model's peak is searched around the simulated one: 35 to 65 Hz for a resonance at 50 Hz.
  const ImpedancePeak model = closedBoxPeak(box, report.simulatedResonance * (1 - kPeakSearchSpan),
                                            report.simulatedResonance * (1 + kPeakSearchSpan));
  report.modelResonance = model.frequency;
  report.modelPeak = model.magnitude;
  report.resonanceError = report.simulatedResonance / report.modelResonance - 1.0;
  report.peakError = report.simulatedPeak / report.modelPeak - 1.0;

  // Must be called after the model's resonance is stored in the report, since that decides which
  // points are judged.
  auto check = [&](const SweepRow& r, bool isFine) {
    ImpedanceCheck c;
    c.frequency = r.frequency;
    c.model = closedBoxImpedance(box, r.frequency);
    c.magnitude = r.impedance;
    c.phaseDeg = r.impedancePhaseDeg;
    c.magnitudeError = r.impedance / std::abs(c.model) - 1.0;
    c.phaseErrorDeg = wrapDegrees(r.impedancePhaseDeg - std::arg(c.model) * 180.0 / kPi);
    c.nearResonance = std::abs(r.frequency / report.modelResonance - 1.0) <= kResonanceZone;
    c.fine = isFine;
    // Points in the zone around the resonance, 40 to 60 Hz for one at 50 Hz, stay in the table but
    // out of the worst figures; the peak's frequency and height are judged separately.
    if (!c.nearResonance) {
      report.worstMagnitudeError = std::max(report.worstMagnitudeError, std::abs(c.magnitudeError));
      report.worstPhaseErrorDeg = std::max(report.worstPhaseErrorDeg, std::abs(c.phaseErrorDeg));
    }
    report.allSettled = report.allSettled && r.settled;
    report.impedance.push_back(c);
  };
  for (const SweepRow& r : coarse.rows) check(r, false);
  for (const SweepRow& r : fine.rows) check(r, true);
  // Merges the fine points among the coarse ones. The plot relies on this order: it takes its
  // frequency range from the first and last entries and joins neighbours with lines.
  std::sort(
      report.impedance.begin(), report.impedance.end(),
      [](const ImpedanceCheck& a, const ImpedanceCheck& b) { return a.frequency < b.frequency; });
  report.steps = coarse.totalSteps + fine.totalSteps;
  report.defaultModeSteps = coarse.defaultModeSteps + fine.defaultModeSteps;

  // Far field: the same box in a room tall enough for a microphone far above it, once built
  // into a floor raised to its front face (the target) and once standing on the floor.
  bool farPassed = true;
  // Without the far field `farPassed` stays true, so the impedance targets and the settling decide
  // alone.
  if (o.farField) {
    for (const bool flush : {true, false}) {
      if (!runFarFieldCase(o, s, image, box, boxTopRow, coarse.driverRow, flush, say, report)) {
        return report;
      }
    }
    report.farField = report.builtIn.checks;
    report.farDistance = report.builtIn.distance;
    report.worstFarFieldErrorDb = report.builtIn.worstErrorDb;
    // Judged on the built-in case; the standing case's levels do not count.
    farPassed = report.worstFarFieldErrorDb <= kFarFieldToleranceDb;
  }

  // The resonance and peak errors carry a sign and need their absolute value; the worst figures
  // were gathered as sizes already.
  report.passed = std::abs(report.resonanceError) <= kResonanceTolerance &&
                  std::abs(report.peakError) <= kPeakTolerance &&
                  report.worstMagnitudeError <= kMagnitudeTolerance &&
                  report.worstPhaseErrorDeg <= kPhaseToleranceDeg && farPassed && report.allSettled;
  return report;
}

std::string formatValidationReport(const ValidationReport& r) {
  // A refused report prints its refusal and nothing else, even if some of its fields were filled
  // before the refusal.
  if (r.refusal) return r.refusal->caption + ": " + r.refusal->text + "\n";
  std::string out;
  auto line = [&](const std::string& s) { out += s + "\n"; };
  // Takes a fraction: 0.015 prints as 1.50 %.
  auto pct = [](double v) { return formatFixed(100.0 * v, 2) + " %"; };
  line("Closed box on the floor, default driver, cell " + formatFixed(r.cellSize * 100.0, 2) +
       " cm, box " + formatFixed(r.boxVolume * 1000.0, 2) +
       " L as the grid holds it, disc j = 0.." + std::to_string(r.driverRadiusCells) + " (" +
       formatFixed(r.discArea * 1e4, 1) + " cm2)");
  line("");
  line("Impedance: lumped model (baffled-piston front load) against the accuracy mode");
  line("   f/Hz   |Z| model    |Z| sim    error   phase model  phase sim   error");
  for (const ImpedanceCheck& c : r.impedance) {
    // The column widths here belong with the fixed header text above; change them together.
    std::string s = padLeft(formatFixed(c.frequency, 2), 8);
    s += padLeft(formatFixed(std::abs(c.model), 3), 12);
    s += padLeft(formatFixed(c.magnitude, 3), 11);
    s += padLeft(formatFixed(100.0 * c.magnitudeError, 2) + "%", 9);
    s += padLeft(formatFixed(std::arg(c.model) * 180.0 / std::numbers::pi, 2), 13);
    s += padLeft(formatFixed(c.phaseDeg, 2), 11);
    s += padLeft(formatFixed(c.phaseErrorDeg, 2), 8);
    if (c.fine) s += "  fine";
    if (c.nearResonance) s += "  (near resonance)";
    line(s);
  }
  line("");
  // The targets in these summary lines are plain text and do not follow constants such as
  // `kResonanceTolerance`; a changed tolerance has to be changed here as well.
  line("Resonance (impedance peak): model " + formatFixed(r.modelResonance, 3) +
       " Hz, simulation " + formatFixed(r.simulatedResonance, 3) + " Hz, error " +
       pct(r.resonanceError) + " (target 1.5 %)");
  line("Peak: model " + formatFixed(r.modelPeak, 2) + " Ohm, simulation " +
       formatFixed(r.simulatedPeak, 2) + " Ohm, error " + pct(r.peakError) + " (target 5 %)");
  line("More than 20 % from the resonance: worst |Z| error " + pct(r.worstMagnitudeError) +
       " (target 2 %), worst phase error " + formatFixed(r.worstPhaseErrorDeg, 2) +
       " deg (target 3 deg)");
  auto farTable = [&](const FarFieldCase& c) {
    line("           on the axis                        on the floor");
    line("   f/Hz   model/dB     sim/dB   error/dB   model/dB     sim/dB   error/dB");
    for (const FarFieldCheck& k : c.checks) {
      line(padLeft(formatFixed(k.frequency, 2), 8) + padLeft(formatFixed(k.modelDb, 2), 11) +
           padLeft(formatFixed(k.simulatedDb, 2), 11) + padLeft(formatFixed(k.errorDb, 2), 11) +
           padLeft(formatFixed(k.floorModelDb, 2), 11) +
           padLeft(formatFixed(k.floorSimulatedDb, 2), 11) +
           padLeft(formatFixed(k.floorErrorDb, 2), 11));
    }
  };
  // Empty when the far field was switched off, and the section is then left out.
  if (!r.builtIn.checks.empty()) {
    line("");
    line(
        "Far field, the box built into a floor raised to its front face: the lumped model's "
        "volume velocity Sd v as a monopole in half space, |p| = rho w |Sd v| / (2 pi r), "
        "against the accuracy mode, on the axis " +
        formatFixed(r.builtIn.distance, 2) +
        " m above the floor's surface (target) and on that surface as far out (no target)");
    farTable(r.builtIn);
    line("Worst on-axis far-field error " + formatFixed(r.builtIn.worstErrorDb, 2) +
         " dB (target 0.5 dB)");
  }
  if (!r.standing.checks.empty()) {
    line("");
    line(
        "Far field, the box standing on the floor (no target): the same source at the "
        "diaphragm's front face, " +
        formatFixed(r.standing.sourceHeight, 2) +
        " m up, plus its image in the floor, on the axis " + formatFixed(r.standing.distance, 2) +
        " m above the diaphragm and on the floor as far out. The box's own body diffracts; "
        "the error grows with frequency.");
    farTable(r.standing);
    line("Worst on-axis error " + formatFixed(r.standing.worstErrorDb, 2) + " dB");
  }
  line("");
  // The lower bound of 1 keeps the ratio from dividing by zero when no default steps were counted.
  line("Time steps of the impedance sweep: " + std::to_string(r.steps) + ", a default run of the " +
       "same frequencies: " + std::to_string(r.defaultModeSteps) + " (ratio " +
       formatFixed(static_cast<double>(r.steps) / std::max(1LL, r.defaultModeSteps), 2) + ")");
  // Explains a miss that the error figures above may not show, since an unsettled frequency fails
  // the run by itself.
  if (!r.allSettled) line("Some frequencies did not reach the steady state.");
  line(r.passed ? "All targets met." : "TARGETS MISSED.");
  return out;
}

}  // namespace zozava
