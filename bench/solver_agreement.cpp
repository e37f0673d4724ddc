// The two accuracy solvers side by side on the bundled example's sweep (24 per octave, 10 Hz
// to 1 kHz): the time-domain run against the frequency-domain solver without and with the
// time step's dispersion, per frequency and worst over the sweep. The figures of
// docs/accuracy.md ("Dispersion"); not a timing, so it has no benchmark table.
//
//   solver_agreement [TOLERANCE [MAX_SECONDS [THREADS]]]
//
// TOLERANCE and MAX_SECONDS are the time run's settling criterion and its give-up time
// (AccurateRunOptions::steadyTolerance, maximumSettleSeconds; defaults the run's own).
#include <algorithm>
#include <cmath>
#include <complex>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "accuracy/accurate_run.h"
#include "accuracy/frequency_domain_solver.h"
#include "accuracy/level_scaling.h"
#include "geometry/enclosure_bitmap.h"
#include "support/number_text.h"

namespace {

using namespace zozava;

constexpr double kPi = std::numbers::pi;

double wrapDegrees(double d) {
  return std::remainder(d, 360.0);
}

// How far one row of the time run lies from one row of a frequency solver.
struct RowGap {
  double levelDb = 0, impedancePercent = 0, impedancePhaseDeg = 0;
  double micPhaseDeg = 0;      // worst microphone
  double micPhaseLessLag = 0;  // worst microphone beyond the leapfrog's lag over its path
};

// `lagged`: x comes from the solver without the dispersion, so the run's phases lag.
RowGap gapOf(const SweepResult& solved, const SweepRow& x, const SweepRow& timed, double cellSize,
             double soundSpeed, bool lagged) {
  RowGap g;
  // The leapfrog lets a wave of w travel as one of (2/dt) sin(w dt/2): over a path d its phase
  // lags by (w - that) d / c, about k d (w dt)^2 / 24.
  const HarmonicRates r = harmonicRates(timed.frequency, timed.timeStep);
  for (std::size_t c = 0; c < x.levelDb.size(); ++c) {
    g.levelDb = std::max(g.levelDb, std::abs(timed.levelDb[c] - x.levelDb[c]));
    if (c == 8 || c >= solved.microphones.size() + 1) continue;  // channel 8 has no phase
    const std::size_t mic = c < 8 ? c : c - 1;
    const double gap = std::abs(wrapDegrees(timed.phaseDeg[c] - x.phaseDeg[c]));
    const double path = microphoneDistance(solved, solved.microphones[mic], cellSize);
    const double lag = lagged ? (r.omega - r.rate) * path / soundSpeed * 180.0 / kPi : 0.0;
    g.micPhaseDeg = std::max(g.micPhaseDeg, gap);
    g.micPhaseLessLag = std::max(g.micPhaseLessLag, std::abs(gap - lag));
  }
  g.impedancePercent = 100.0 * std::abs(timed.impedance / x.impedance - 1.0);
  g.impedancePhaseDeg = std::abs(timed.impedancePhaseDeg - x.impedancePhaseDeg);
  return g;
}

std::string gapText(const RowGap& g, bool lagged) {
  return formatFixed(g.levelDb, 4) + " dB " + formatFixed(g.impedancePercent, 4) + " % " +
         formatFixed(g.impedancePhaseDeg, 4) + " deg, mics " + formatFixed(g.micPhaseDeg, 4) +
         " deg" + (lagged ? " (" + formatFixed(g.micPhaseLessLag, 4) + " beyond the lag)" : "");
}

void keepWorst(RowGap& worst, const RowGap& g) {
  worst.levelDb = std::max(worst.levelDb, g.levelDb);
  worst.impedancePercent = std::max(worst.impedancePercent, g.impedancePercent);
  worst.impedancePhaseDeg = std::max(worst.impedancePhaseDeg, g.impedancePhaseDeg);
  worst.micPhaseDeg = std::max(worst.micPhaseDeg, g.micPhaseDeg);
  worst.micPhaseLessLag = std::max(worst.micPhaseLessLag, g.micPhaseLessLag);
}

}  // namespace

int main(int argc, char** argv) {
  AccurateRunOptions exact;
  exact.solver = AccurateSolverKind::kFrequency;
  exact.pointsPerOctave = 24;
  exact.fromHz = 10.0;
  exact.toHz = 1000.0;
  exact.threads = 0;
  AccurateRunOptions timed = exact;
  timed.solver = AccurateSolverKind::kTime;
  if (argc > 1) timed.steadyTolerance = parseDouble(argv[1]).value_or(kSteadyTolerance);
  if (argc > 2) timed.maximumSettleSeconds = parseDouble(argv[2]).value_or(kMaximumSettleSeconds);
  if (argc > 3) exact.threads = timed.threads = parseInt(argv[3]).value_or(0);
  AccurateRunOptions matched = exact;
  matched.matchTimeStep = true;

  ModelSettings s = startupSettings();
  ImportedImage image;
  if (readEnclosureBitmap(ZOZAVA_EXAMPLE_DRAWING, s, image).status != BitmapReadStatus::kImported) {
    std::cerr << "cannot read " << ZOZAVA_EXAMPLE_DRAWING << '\n';
    return 1;
  }
  layOutRoom(s, true);
  const SweepResult plain = runAccurateSweep(s, image, exact);
  const SweepResult dispersed = runAccurateSweep(s, image, matched);
  const SweepResult run = runAccurateSweep(s, image, timed);
  for (const SweepResult* r : {&plain, &dispersed, &run}) {
    if (r->refusal) {
      std::cerr << r->refusal->text << '\n';
      return 1;
    }
  }
  RowGap worstPlain, worstMatched;
  int settled = 0;
  for (std::size_t i = 0; i < run.rows.size(); ++i) {
    const SweepRow& t = run.rows[i];
    const RowGap a = gapOf(plain, plain.rows[i], t, s.cellSize, s.soundSpeed, true);
    const RowGap b = gapOf(dispersed, dispersed.rows[i], t, s.cellSize, s.soundSpeed, false);
    std::cout << formatFixed(t.frequency, 3) << " Hz"
              << (t.settled ? (t.extrapolated ? " extrapolated" : " settled") : " NOT SETTLED")
              << " after " << formatFixed(static_cast<double>(t.steps) * t.timeStep, 3)
              << " s | without: " << gapText(a, true) << " | with: " << gapText(b, false) << '\n';
    if (!t.settled) continue;
    ++settled;
    keepWorst(worstPlain, a);
    keepWorst(worstMatched, b);
  }
  std::cout << "worst over the " << settled
            << " settled frequencies\n  without the dispersion: " << gapText(worstPlain, true)
            << "\n  with the dispersion:    " << gapText(worstMatched, false) << '\n';
  return 0;
}
