// The accuracy mode's frequency-domain solver: its sparse factorisation against a plain dense
// elimination of the same equations, its rows against the time-domain run's on a small
// closed box (with and without the time step's dispersion), the same bits on any number of
// threads, and a clear refusal of what does not fit in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "accuracy/accurate_plan.h"
#include "accuracy/accurate_run.h"
#include "accuracy/frequency_domain_solver.h"
#include "accuracy/level_scaling.h"
#include "geometry/enclosure_bitmap.h"
#include "geometry/material_map.h"
#include "small_closed_box.h"
#include "support/number_text.h"
#include "test_drawings.h"
#include "validation/validation.h"

namespace zozava {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

using testing::SmallClosedBox;

// Gaussian elimination with partial pivoting on the whole matrix: slow, and plain.
std::vector<Complex> denseSolve(const HarmonicAirSystem& s) {
  const std::size_t n = static_cast<std::size_t>(s.unknowns);
  std::vector<Complex> a(n * n);
  for (std::size_t r = 0; r < n; ++r) {
    for (std::int64_t e = s.rowStart[r]; e < s.rowStart[r + 1]; ++e) {
      a[r * n + static_cast<std::size_t>(s.column[e])] += s.value[e];
    }
  }
  std::vector<Complex> b = s.rhs;
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r) {
      if (std::abs(a[r * n + c]) > std::abs(a[pivot * n + c])) pivot = r;
    }
    if (pivot != c) {
      for (std::size_t k = 0; k < n; ++k) std::swap(a[c * n + k], a[pivot * n + k]);
      std::swap(b[c], b[pivot]);
    }
    for (std::size_t r = c + 1; r < n; ++r) {
      const Complex f = a[r * n + c] / a[c * n + c];
      if (f == Complex{}) continue;
      for (std::size_t k = c; k < n; ++k) a[r * n + k] -= f * a[c * n + k];
      b[r] -= f * b[c];
    }
  }
  std::vector<Complex> x(n);
  for (std::size_t c = n; c-- > 0;) {
    Complex sum = b[c];
    for (std::size_t k = c + 1; k < n; ++k) sum -= a[c * n + k] * x[k];
    x[c] = sum / a[c * n + c];
  }
  return x;
}

double maxNorm(const std::vector<Complex>& v) {
  double m = 0.0;
  for (const Complex& z : v) m = std::max(m, std::abs(z));
  return m;
}

TEST(FrequencySolverTest, SparseFactorisationMatchesDenseElimination) {
  // A tiny box in a tiny room: a few hundred air cells, the layer on every open side.
  for (const bool floor : {true, false}) {
    for (const bool dispersion : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "floor " << floor << " dispersion " << dispersion);
      const auto bmp = testing::makeBoxBmp(10, 12, 6, 4);
      AccurateRunPlan plan;
      ModelSettings& s = plan.settings;
      s = startupSettings();
      ImportedImage image;
      ASSERT_EQ(readEnclosureBitmapBytes(bmp, s, image).status, BitmapReadStatus::kImported);
      s.imageAxialOffset = floor ? 0 : 3;
      s.speakerOnFloor = floor ? 1 : 0;
      RunGeometry g = captureRunGeometry(s);
      g.radialCells = 14;
      g.axialCells = 18;
      plan.map.radialCount = g.radialCells;
      plan.map.axialCount = g.axialCells;
      plan.map.cells.assign(static_cast<std::size_t>(g.radialCells) * g.axialCells, kAir);
      ASSERT_FALSE(buildMaterialMap(plan.map, image, s, g));
      plan.driverRow = g.driverAxialIndex - 1;
      plan.radius = 3;
      AccurateRunOptions o;
      o.absorbingCells = 5;
      const double frequency = 700.0;
      const double dt = frequencyTiming(s, o, frequency).dt;
      std::vector<std::size_t> micCells;
      const AccurateField field = frequencyField(plan, o, dt, micCells);
      const DiscCoupling disc = buildDiscCoupling(plan, field);
      HarmonicAirSystem system;
      assembleHarmonicAir(field, disc, s.sd, s.airDensity, s.soundSpeed,
                          harmonicRates(frequency, dispersion ? dt : 0.0), system);
      ASSERT_GT(system.unknowns, 200);
      ASSERT_LT(system.unknowns, 900);
      ASSERT_GT(maxNorm(system.rhs), 0.0);

      const std::vector<Complex> dense = denseSolve(system);
      const HarmonicRates rates = harmonicRates(frequency, dispersion ? dt : 0.0);
      // The reference LU of the rows as they stand, and the sweep's own path: the rows
      // scaled symmetric and factorised L L^T.
      for (const bool symmetric : {false, true}) {
        SCOPED_TRACE(symmetric ? "symmetric L L^T" : "LU");
        const std::vector<Complex> sparse =
            symmetric ? solveHarmonicAirSymmetric(field, system, rates) : solveHarmonicAir(system);
        ASSERT_EQ(sparse.size(), dense.size());
        double difference = 0.0;
        for (std::size_t i = 0; i < dense.size(); ++i) {
          difference = std::max(difference, std::abs(sparse[i] - dense[i]));
        }
        EXPECT_LT(difference, 1e-10 * maxNorm(dense));
        // And the residual of the sparse solution in the equations themselves.
        std::vector<Complex> residual = system.rhs;
        for (std::size_t r = 0; r < residual.size(); ++r) {
          for (std::int64_t e = system.rowStart[r]; e < system.rowStart[r + 1]; ++e) {
            residual[r] -= system.value[e] * sparse[static_cast<std::size_t>(system.column[e])];
          }
        }
        EXPECT_LT(maxNorm(residual), 1e-12 * maxNorm(system.rhs));
      }
    }
  }
}

TEST(FrequencySolverTest, SymmetricFactorisationMatchesTheReferenceLu) {
  // The sweep's path on the whole 2 cm box and its room, layer included: the rows scaled
  // symmetric, factorised L L^T in blocks large enough for the BLAS, against UMFPACK's LU of
  // the rows as they stand; at low frequencies, near the cavity's first axial mode (c / 2 H
  // = 714 Hz) and at the top, with the time step's dispersion and without.
  SmallClosedBox c;
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kFrequency;
  AccurateRunPlan plan;
  ASSERT_FALSE(planAccurateRun(c.settings, c.image, o, plan));
  const double dt0 = std::sqrt(0.3) * plan.settings.cellSize / plan.settings.soundSpeed;
  std::vector<std::size_t> micCells;
  const AccurateField field = frequencyField(plan, o, dt0, micCells);
  const DiscCoupling disc = buildDiscCoupling(plan, field);
  const ModelSettings& s = plan.settings;
  struct Case {
    double frequency;
    bool dispersion;
  };
  for (const auto [frequency, dispersion] :
       {Case{20.0, false}, Case{700.0, true}, Case{1000.0, false}}) {
    SCOPED_TRACE(::testing::Message() << frequency << " Hz, dispersion " << dispersion);
    const HarmonicRates rates =
        harmonicRates(frequency, dispersion ? frequencyTiming(s, o, frequency).dt : 0.0);
    HarmonicAirSystem system;
    assembleHarmonicAir(field, disc, s.sd, s.airDensity, s.soundSpeed, rates, system);
    ASSERT_GT(system.unknowns, 20000);
    const std::vector<Complex> lu = solveHarmonicAir(system);
    const std::vector<Complex> symmetric = solveHarmonicAirSymmetric(field, system, rates);
    ASSERT_EQ(symmetric.size(), lu.size());
    double difference = 0.0;
    for (std::size_t i = 0; i < lu.size(); ++i) {
      difference = std::max(difference, std::abs(symmetric[i] - lu[i]));
    }
    EXPECT_LT(difference, 1e-9 * maxNorm(lu));
  }
}

double phaseDifference(double a, double b) {
  return std::abs(std::remainder(a - b, 360.0));
}

struct Agreement {
  double levelDb = 0.0, impedancePercent = 0.0, phaseDeg = 0.0;
};

// The worst differences of the rows of b from those of a: levels, |Z| and the excursion (in
// percent), phases of the microphones and of Z beyond `phaseAllowance` of the row.
Agreement compare(const SweepResult& a, const SweepResult& b,
                  const std::vector<double>& phaseAllowance) {
  Agreement worst;
  EXPECT_EQ(a.rows.size(), b.rows.size());
  for (std::size_t i = 0; i < a.rows.size() && i < b.rows.size(); ++i) {
    const SweepRow& x = a.rows[i];
    const SweepRow& y = b.rows[i];
    EXPECT_TRUE(y.settled) << y.frequency;
    double phase = phaseDifference(x.impedancePhaseDeg, y.impedancePhaseDeg);
    for (std::size_t c = 0; c < x.levelDb.size(); ++c) {
      worst.levelDb = std::max(worst.levelDb, std::abs(x.levelDb[c] - y.levelDb[c]));
      phase = std::max(phase, phaseDifference(x.phaseDeg[c], y.phaseDeg[c]));
    }
    worst.phaseDeg = std::max(worst.phaseDeg, phase - phaseAllowance[i]);
    for (const double ratio : {x.impedance / y.impedance, x.excursionMm / y.excursionMm}) {
      worst.impedancePercent = std::max(worst.impedancePercent, 100.0 * std::abs(ratio - 1.0));
    }
  }
  return worst;
}

TEST(FrequencySolverTest, RowsAgreeWithTheTimeDomainRun) {
  SmallClosedBox c;
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kTime;
  o.frequencies = {30.0, 120.0, 300.0};
  o.extraMicrophones = {{3, 20}};
  o.threads = 0;
  const SweepResult timeDomain = runAccurateSweep(c.settings, c.image, o);
  ASSERT_FALSE(timeDomain.refusal);
  o.solver = AccurateSolverKind::kFrequency;
  const SweepResult exact = runAccurateSweep(c.settings, c.image, o);
  ASSERT_FALSE(exact.refusal);
  o.matchTimeStep = true;
  const SweepResult matched = runAccurateSweep(c.settings, c.image, o);
  ASSERT_FALSE(matched.refusal);

  // Without the dispersion the time-domain run's leapfrog lets a wave of w travel as one of
  // (2/dt) sin(w dt/2) would: its phase lags by (w - that) d / c over the path d to the
  // farthest microphone (0.17 degrees at 300 Hz here,
  // all but 0.0001 of what the rows differ by), on top of what the settling leaves.
  double farthest = 0.0;
  for (const MicrophonePosition& m : exact.microphones) {
    farthest = std::max(farthest, microphoneDistance(exact, m, c.settings.cellSize));
  }
  std::vector<double> lag, none(timeDomain.rows.size(), 0.0);
  for (const SweepRow& row : timeDomain.rows) {
    const HarmonicRates r = harmonicRates(row.frequency, row.timeStep);
    lag.push_back((r.omega - r.rate) * farthest / c.settings.soundSpeed * 180.0 / kPi);
  }
  const Agreement a = compare(exact, timeDomain, lag);
  EXPECT_LT(a.levelDb, 0.02);
  EXPECT_LT(a.impedancePercent, 0.2);
  EXPECT_LT(a.phaseDeg, 0.1);
  const Agreement m = compare(matched, timeDomain, none);
  EXPECT_LT(m.levelDb, 0.01);
  EXPECT_LT(m.impedancePercent, 0.05);
  EXPECT_LT(m.phaseDeg, 0.05);
}

// Every number of every row the same to the bit.
void expectSameBits(const SweepResult& one, const SweepResult& other) {
  ASSERT_EQ(one.rows.size(), other.rows.size());
  auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  for (std::size_t i = 0; i < one.rows.size(); ++i) {
    const SweepRow& x = one.rows[i];
    const SweepRow& y = other.rows[i];
    EXPECT_EQ(bits(x.impedance), bits(y.impedance));
    EXPECT_EQ(bits(x.impedancePhaseDeg), bits(y.impedancePhaseDeg));
    EXPECT_EQ(bits(x.excursionMm), bits(y.excursionMm));
    ASSERT_EQ(x.pressure.size(), y.pressure.size());
    for (std::size_t m = 0; m < x.pressure.size(); ++m) {
      EXPECT_EQ(bits(x.pressure[m].real()), bits(y.pressure[m].real()));
      EXPECT_EQ(bits(x.pressure[m].imag()), bits(y.pressure[m].imag()));
    }
  }
}

TEST(FrequencySolverTest, SameBitsOnOneAndFourThreads) {
  SmallClosedBox c;
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kFrequency;
  o.frequencies = {20.0, 55.0, 150.0, 400.0, 1000.0, 1200.0};
  o.threads = 1;
  const SweepResult one = runAccurateSweep(c.settings, c.image, o);
  ASSERT_FALSE(one.refusal);
  o.threads = 4;
  const SweepResult four = runAccurateSweep(c.settings, c.image, o);
  ASSERT_FALSE(four.refusal);
  ASSERT_EQ(one.rows.size(), o.frequencies.size());
  expectSameBits(one, four);
}

TEST(FrequencySolverTest, RefusesWhatDoesNotFitTheMemoryBudget) {
  SmallClosedBox c;
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kFrequency;
  o.frequencies = {100.0};
  o.memoryBudget = 1 << 20;  // 1 MB: not even the system's own arrays fit
  const SweepResult r = runAccurateSweep(c.settings, c.image, o);
  ASSERT_TRUE(r.refusal);
  EXPECT_TRUE(r.rows.empty());
  const std::string& text = r.refusal->text;
  EXPECT_NE(text.find("frequency-domain solver needs"), std::string::npos) << text;
  EXPECT_NE(text.find("memory budget of 1.0 MB"), std::string::npos) << text;
  // What lifts it is the time solver, for each front end to word.
  EXPECT_EQ(r.refusal->remedy.field, RequestField::kSolver);
  EXPECT_EQ(r.refusal->remedy.value, "time");
  // The same run within the default budget goes through.
  o.memoryBudget = 0;
  EXPECT_FALSE(runAccurateSweep(c.settings, c.image, o).refusal);
  // A room of four million cells is refused from its cell count, before its field (a few
  // hundred MB of its own) or its ordering is built.
  SmallClosedBox huge;
  huge.settings.radialCells = 2000;
  huge.settings.axialCells = 2000;
  o.memoryBudget = std::size_t{64} << 20;
  const SweepResult early = runAccurateSweep(huge.settings, huge.image, o);
  ASSERT_TRUE(early.refusal);
  EXPECT_NE(early.refusal->text.find("needs at least about"), std::string::npos)
      << early.refusal->text;
}

std::string megabytesText(double bytes) {
  return formatFixed(bytes / (1024.0 * 1024.0), 1) + " MB";
}

// Near the budget, where the estimate from the cell count lets a run through, the ordering's own
// fill decides before any factorisation: a budget between the estimate and what the analysis
// holds is refused in the analysed figures, each part named (the job's factor, what all
// frequencies share, the program itself); a budget above it runs, with as many jobs as fit,
// and the rows are those of the run with every job.
TEST(FrequencySolverTest, TheAnalysisConfirmsOrRefusesARunNearItsBudget) {
  SmallClosedBox c;
  AccurateRunOptions o;
  o.frequencies = {60.0, 250.0};
  o.threads = 2;
  AccurateRunPlan plan;
  ASSERT_FALSE(planAccurateRun(c.settings, c.image, o, plan));
  const auto cost = harmonicCost(c.settings, c.image, o);
  ASSERT_TRUE(std::holds_alternative<HarmonicCost>(cost));
  const HarmonicCost& h = std::get<HarmonicCost>(cost);
  // The estimate and the analysed figure with the process as it is now, just before a run
  // (what an earlier run left behind counts, as it does in the run).
  HarmonicMemory early;
  double analysed = 0.0;
  auto measure = [&] {
    early = estimatedRunMemory(plan, o);
    analysed = early.process + static_cast<double>(h.sharedBytes + h.bytesPerJob);
  };
  measure();
  ASSERT_LT(early.withJobs(1), analysed);

  o.memoryBudget = static_cast<std::size_t>((early.withJobs(1) + analysed) / 2);
  const SweepResult refused = runAccurateSweep(c.settings, c.image, o);
  ASSERT_TRUE(refused.refusal);
  const std::string& text = refused.refusal->text;
  EXPECT_NE(text.find("needs about "), std::string::npos) << text;
  EXPECT_EQ(text.find("at least"), std::string::npos) << text;
  EXPECT_NE(
      text.find(megabytesText(static_cast<double>(h.bytesPerJob)) + " for its factor and arrays, " +
                megabytesText(static_cast<double>(h.sharedBytes)) +
                " that all frequencies share, "),
      std::string::npos)
      << text;
  EXPECT_NE(text.find(" the program holds already), more than the memory budget of " +
                      megabytesText(static_cast<double>(o.memoryBudget))),
            std::string::npos)
      << text;
  EXPECT_TRUE(refused.rows.empty());

  // Room for one job and a half: one runs at a time, the same bits as two.
  measure();
  o.memoryBudget = static_cast<std::size_t>(analysed + 0.5 * static_cast<double>(h.bytesPerJob));
  std::vector<JobPlan> decided;
  o.jobsDecided = [&](const JobPlan& p) { decided.push_back(p); };
  const SweepResult lowered = runAccurateSweep(c.settings, c.image, o);
  ASSERT_FALSE(lowered.refusal) << lowered.refusal->text;
  ASSERT_EQ(decided.size(), 1u);
  EXPECT_EQ(decided[0].jobs, 1);
  EXPECT_EQ(decided[0].withoutBudget, 2);
  EXPECT_TRUE(decided[0].lowered());
  EXPECT_EQ(decided[0].bytesPerJob, h.bytesPerJob);
  o.memoryBudget = 0;
  decided.clear();
  const SweepResult both = runAccurateSweep(c.settings, c.image, o);
  ASSERT_FALSE(both.refusal);
  ASSERT_EQ(decided.size(), 1u);
  EXPECT_EQ(decided[0].jobs, 2);
  EXPECT_FALSE(decided[0].lowered());
  expectSameBits(lowered, both);
}

// The fill model the early refusal uses sits below what the analysis then measures, so it
// never refuses a run that would fit, and within a small factor of it, so it does refuse a
// drawing far too large before building anything: rooms of about 50 k to 390 k unknowns.
TEST(FrequencySolverTest, TheFillModelIsALowerEstimateOfTheAnalysedMemory) {
  for (double scale : {0.75, 1.0, 1.6, 2.2}) {
    SCOPED_TRACE(scale);
    SmallClosedBox c(true, 0.02);
    c.settings.radialCells = std::max(60, static_cast<int>(c.settings.radialCells * scale) / 4 * 4);
    c.settings.axialCells = std::max(80, static_cast<int>(c.settings.axialCells * scale));
    AccurateRunOptions o;
    o.frequencies = {100.0};
    const auto cost = harmonicCost(c.settings, c.image, o);
    ASSERT_TRUE(std::holds_alternative<HarmonicCost>(cost));
    const HarmonicCost& h = std::get<HarmonicCost>(cost);
    const double estimate = estimatedBytesPerJob(h.unknowns);
    EXPECT_LE(estimate, static_cast<double>(h.bytesPerJob));
    EXPECT_GE(estimate, 0.5 * static_cast<double>(h.bytesPerJob));
    // So is the estimate of the run as a whole, from its plan: each job and what they share.
    AccurateRunPlan plan;
    ASSERT_FALSE(planAccurateRun(c.settings, c.image, o, plan));
    const HarmonicMemory early = estimatedRunMemory(plan, o);
    EXPECT_LE(early.perJob, static_cast<double>(h.bytesPerJob));
    EXPECT_GE(early.perJob, 0.5 * static_cast<double>(h.bytesPerJob));
    EXPECT_LE(early.shared, static_cast<double>(h.sharedBytes));
    EXPECT_GE(early.shared, 0.5 * static_cast<double>(h.sharedBytes));
  }
}

}  // namespace
}  // namespace zozava
