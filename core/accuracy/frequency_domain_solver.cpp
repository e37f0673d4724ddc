// The steady state of the time-domain run's equations at e^(i w t) (the time-domain run's
// DFT takes sum x e^(-i w t), so its complex amplitudes mean the same):
//
//   i w s p_part = -rho c^2 / h  D_part        i w s_face u = -(p_high - p_low) / (rho h)
//
// with each part of the split pressure stretched by its own s = 1 + sigma / (i w) (sigma-bar
// for the radial layer's 1/r term: the stretched radius over the radius), the velocities
// by the stretch of their face. Eliminating the velocities leaves one equation per air
// cell, a five-point stencil; closed faces carry nothing, the disc's faces carry Sd v / A.
// The air is solved for v = 1 and the disc's equation
//
//   (i w Mms + Rms' + 1/(i w Cms) + Sd (p_above - p_below)) v = BL I,   I = (U - BL v') / (Ze+Rg)
//
// closes it, as the time-domain run's diaphragm step reads in the steady state (Rms' the
// damping of both the suspension and the coil, v' the mean of two half-step velocities, Ze
// the coil's impedance: Re alone, or with its inductance, coilImpedance).
// With the time step's dispersion, i w of each leapfrogged difference becomes
// i (2/dt) sin(w dt/2) and each Crank-Nicolson mean a factor cos(w dt/2): then the two
// solvers' rows differ only by how far the time-domain run has settled.
//
// Scaled row by row by its cell's volume weight (in the layer: the weight its stretched
// divergence implies), the system is complex symmetric: the face between two cells carries
// one coefficient in both rows. It is factorised as L L^T (symmetric_factor.h), half the work
// and the memory of an LU. The pattern is the same at every frequency: one ordering and
// analysis per run, shared by the jobs (they only read it), the numbers factorised per
// frequency in the job's own arrays. The solution's residual in the unscaled equations is
// checked, and refined if it has to be. UMFPACK's LU of the unscaled system is the reference
// (solveHarmonicAir).
#include "accuracy/frequency_domain_solver.h"

#include <dlfcn.h>
#include <umfpack.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>

#include "accuracy/steady_state_solver.h"
#include "accuracy/symmetric_factor.h"
#include "support/number_text.h"
#include "sweep/run_checks.h"
#include "sweep/sweep_runner.h"

namespace zozava {
namespace {

static_assert(std::is_same_v<std::int64_t, SuiteSparse_long>,
              "the system's indices are handed to UMFPACK as they are");

constexpr double kMegabyte = 1024.0 * 1024.0;
// What a job holds besides its factor, per nonzero and per unknown (the system's arrays and
// their symmetric values, the right-hand side, the solution, the scales, the residual).
constexpr std::size_t kBytesPerNonzero = sizeof(std::int64_t) + sizeof(std::complex<double>) * 2;
constexpr std::size_t kBytesPerUnknown =
    sizeof(std::int64_t) * 2 + sizeof(std::complex<double>) * 8 + sizeof(double) * 2;
// What a job's assembly holds per cell of the grid, air or solid: the cell's unknown and the
// driven faces' weights.
constexpr std::size_t kBytesPerGridCell = sizeof(std::int64_t) + sizeof(double);
// The factor's entries per unknown and log2 of the unknowns: nested dissection of a 2D grid
// fills about n log2 n times a constant. Measured by the analysis on rooms of 51 k to 387 k
// unknowns it lies at 1.53 to 1.70 (tests/frequency_solver_test); the early check takes less,
// so it never refuses what the analysis would let through, and its estimate is 0.70 to 0.75
// of the analysed bytes.
constexpr double kFillPerUnknownLog = 1.2;
// One frequency's time on one thread from its unknowns n: the work over the factor's entries
// (the assembly, the scaling, the solves and the residuals), per entry of the fill model's
// kFillPerUnknownLog n log2 n, and the dense factorisation of nested dissection's separators,
// whose operations grow as n^1.5 on a 2D grid. Fitted to one frequency on rooms of 0.1 to
// 2.4 M air cells: from the plan's count the estimate lies within 7 % of the measured time
// (bench/gate_calibration).
constexpr double kSecondsPerFillEntry = 2.2e-8;
constexpr double kSecondsPerSeparatorWork = 9.2e-10;
// What the jobs share besides the field: per unknown the pattern's row starts, the ordering
// and each column's supernode; per entry of the symmetric pattern its column, its source in
// the unscaled rows and its place in L; the supernodes' row lists. The early estimate takes
// fewer of each than the analysis finds in an open room (2.99 entries and 4.6 to 4.7 listed
// rows per unknown on rooms of 51 k to 387 k unknowns) and leaves out the supernodes' own
// starts, so it stays below what the analysis holds.
constexpr std::size_t kSharedBytesPerUnknown = 3 * sizeof(std::int64_t);
constexpr std::size_t kSharedBytesPerEntry = 3 * sizeof(std::int64_t);
constexpr double kEstimatedEntriesPerUnknown = 2.5;
constexpr double kEstimatedListedRowsPerUnknown = 4.0;
// The shared field's bytes per cell of the grid: the solid flag (the frequency solver builds
// the geometry alone).
constexpr std::size_t kFieldBytesPerGridCell = sizeof(std::uint8_t);

// The residual of a solution in the unscaled equations, relative to the right-hand side,
// that is accepted; above it the solution is refined (a solve with the residual), at most
// kRefinements times. Far below what the rows show: a thousandth of a dB is 1e-4.
constexpr double kResidualTolerance = 1e-10;
constexpr int kRefinements = 3;

std::complex<double> stretch(double sigma, const HarmonicRates& r) {
  return {1.0, -sigma * r.average / r.rate};
}

// The divergence weights of a cell's outer and inner radial faces: in the radial layer the
// split form's d/dr over s and the 1/r term over s-bar; elsewhere the plain (j +- 1/2) / j.
struct RadialWeights {
  std::complex<double> outer, inner;
};
RadialWeights radialWeights(const AccurateField& f, int j, const HarmonicRates& r) {
  if (!f.inRadialLayer(j)) return {f.outerWeight[j], f.innerWeight[j]};
  const std::complex<double> derivative = 1.0 / stretch(f.radialCentreSigma[j], r);
  const std::complex<double> curvature =
      0.5 / (static_cast<double>(j) * stretch(f.curvatureSigma[j], r));
  return {derivative + curvature, derivative - curvature};
}

// The UMFPACK analysis of one pattern, freed with it: the reference's.
class SymbolicAnalysis {
 public:
  SymbolicAnalysis() = default;
  SymbolicAnalysis(const SymbolicAnalysis&) = delete;
  SymbolicAnalysis& operator=(const SymbolicAnalysis&) = delete;
  ~SymbolicAnalysis() {
    if (handle_) umfpack_zl_free_symbolic(&handle_);
  }
  // UMFPACK's status (UMFPACK_OK on success).
  int analyse(const HarmonicAirSystem& s) {
    umfpack_zl_defaults(control_);
    double info[UMFPACK_INFO];
    return umfpack_zl_symbolic(s.unknowns, s.unknowns, s.rowStart.data(), s.column.data(),
                               reinterpret_cast<const double*>(s.value.data()), nullptr, &handle_,
                               control_, info);
  }
  void* handle() const { return handle_; }
  const double* control() const { return control_; }

 private:
  void* handle_ = nullptr;
  double control_[UMFPACK_CONTROL] = {};
};

// Factorises and solves with a shared analysis; false when UMFPACK fails (status set).
// The system's rows are handed over as the columns of its transpose, solved transposed.
bool factorAndSolve(const HarmonicAirSystem& s, const SymbolicAnalysis& analysis,
                    std::vector<std::complex<double>>& x, int& status) {
  double info[UMFPACK_INFO];
  void* numeric = nullptr;
  const double* values = reinterpret_cast<const double*>(s.value.data());
  status = umfpack_zl_numeric(s.rowStart.data(), s.column.data(), values, nullptr,
                              analysis.handle(), &numeric, analysis.control(), info);
  if (status != UMFPACK_OK) {
    if (numeric) umfpack_zl_free_numeric(&numeric);
    return false;
  }
  x.assign(static_cast<std::size_t>(s.unknowns), {});
  status = umfpack_zl_solve(UMFPACK_Aat, s.rowStart.data(), s.column.data(), values, nullptr,
                            reinterpret_cast<double*>(x.data()), nullptr,
                            reinterpret_cast<const double*>(s.rhs.data()), nullptr, numeric,
                            analysis.control(), info);
  umfpack_zl_free_numeric(&numeric);
  return status == UMFPACK_OK;
}

std::complex<double> facePressure(const HarmonicAirSystem& s,
                                  const std::vector<std::complex<double>>& p,
                                  const std::vector<std::size_t>& cells,
                                  const std::vector<double>& weights) {
  std::complex<double> sum;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::int64_t u = s.unknownOfCell[cells[i]];
    if (u >= 0) sum += weights[i] * p[static_cast<std::size_t>(u)];
  }
  return sum;
}

// The symmetric form's pattern (each row's entries from its diagonal on) and, per entry,
// the entry of the unscaled rows it takes its value from.
struct SymmetricAirPattern {
  SymmetricPattern pattern;
  std::vector<std::int64_t> sourceEntry;
  SupernodalAnalysis analysis;
};

bool analyseSymmetricAir(const HarmonicAirSystem& s, SymmetricAirPattern& out) {
  out.pattern.size = s.unknowns;
  out.pattern.rowStart.assign(1, 0);
  out.pattern.column.clear();
  out.sourceEntry.clear();
  // The rows are structurally symmetric: each row's entries from the diagonal on are half of
  // the others and the diagonal, and the jobs share these arrays for the whole run.
  const std::size_t upper = (s.column.size() + static_cast<std::size_t>(s.unknowns)) / 2;
  out.pattern.column.reserve(upper);
  out.sourceEntry.reserve(upper);
  for (std::int64_t i = 0; i < s.unknowns; ++i) {
    for (std::int64_t e = s.rowStart[i]; e < s.rowStart[i + 1]; ++e) {
      if (s.column[e] < i) continue;
      out.pattern.column.push_back(s.column[e]);
      out.sourceEntry.push_back(e);
    }
    out.pattern.rowStart.push_back(static_cast<std::int64_t>(out.pattern.column.size()));
  }
  return analyseSymmetric(out.pattern, out.analysis);
}

// A job's arrays for the symmetric solve.
struct SymmetricAirWork {
  std::vector<std::complex<double>> scale, values, correction;
  SymmetricFactor factor;
};

// The largest residual of x in the unscaled rows over the largest right-hand side.
double relativeResidual(const HarmonicAirSystem& s, const std::vector<std::complex<double>>& x,
                        std::vector<std::complex<double>>& residual) {
  residual.assign(s.rhs.begin(), s.rhs.end());
  double largest = 0.0, rhs = 0.0;
  for (std::int64_t i = 0; i < s.unknowns; ++i) {
    std::complex<double> sum = s.rhs[i];
    for (std::int64_t e = s.rowStart[i]; e < s.rowStart[i + 1]; ++e) {
      sum -= s.value[e] * x[static_cast<std::size_t>(s.column[e])];
    }
    residual[i] = sum;
    largest = std::max(largest, std::abs(sum));
    rhs = std::max(rhs, std::abs(s.rhs[i]));
  }
  return rhs > 0.0 ? largest / rhs : largest;
}

enum class SymmetricSolve { kSolved, kZeroPivot, kInaccurate };

// Solves the air's rows by the symmetric factorisation: D A x = D b with D the row scales.
SymmetricSolve solveSymmetricAir(const AccurateField& f, const HarmonicAirSystem& s,
                                 const HarmonicRates& r, const SymmetricAirPattern& p,
                                 SymmetricAirWork& w, std::vector<std::complex<double>>& x) {
  symmetricRowScales(f, r, w.scale);
  w.values.resize(p.sourceEntry.size());
  for (std::int64_t i = 0; i < s.unknowns; ++i) {
    for (std::int64_t e = p.pattern.rowStart[i]; e < p.pattern.rowStart[i + 1]; ++e) {
      w.values[e] = w.scale[i] * s.value[p.sourceEntry[e]];
    }
  }
  if (!factorSymmetric(p.analysis, w.values, w.factor)) return SymmetricSolve::kZeroPivot;
  x.resize(s.rhs.size());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = w.scale[i] * s.rhs[i];
  solveSymmetric(p.analysis, w.factor, x);
  for (int step = 0; relativeResidual(s, x, w.correction) > kResidualTolerance; ++step) {
    if (step == kRefinements) return SymmetricSolve::kInaccurate;
    for (std::size_t i = 0; i < x.size(); ++i) w.correction[i] *= w.scale[i];
    solveSymmetric(p.analysis, w.factor, w.correction);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] += w.correction[i];
  }
  return SymmetricSolve::kSolved;
}

// Everything one geometry's frequencies share: the field (materials, layer rates, weights),
// the disc, the microphones' cells and the analysis of the pattern.
struct HarmonicGeometry {
  AccurateField field;
  DiscCoupling disc;
  std::vector<std::size_t> micCells;
  SymmetricAirPattern symmetric;
  std::int64_t unknowns = 0;
  std::int64_t nonzeros = 0;
};

HarmonicRates ratesFor(const AccurateRunPlan& p, const AccurateRunOptions& o, double frequency) {
  return harmonicRates(frequency,
                       o.matchTimeStep ? frequencyTiming(p.settings, o, frequency).dt : 0.0);
}

void assembleFor(const AccurateRunPlan& p, const HarmonicGeometry& g, const HarmonicRates& r,
                 HarmonicAirSystem& out) {
  assembleHarmonicAir(g.field, g.disc, p.settings.sd, p.settings.airDensity, p.settings.soundSpeed,
                      r, out);
}

// Builds the field, the disc and the analysis; a refusal when there is no memory for it.
std::optional<Refusal> buildGeometry(const AccurateRunPlan& p, const AccurateRunOptions& o,
                                     HarmonicGeometry& g) {
  const double dt0 = std::sqrt(0.3) * p.settings.cellSize / p.settings.soundSpeed;
  g.field = frequencyField(p, o, dt0, g.micCells, FieldArrays::kGeometryOnly);
  g.disc = buildDiscCoupling(p, g.field);
  HarmonicAirSystem first;
  assembleFor(p, g, ratesFor(p, o, p.frequencies.front()), first);
  g.unknowns = first.unknowns;
  g.nonzeros = static_cast<std::int64_t>(first.column.size());
  useOneBlasThread();
  if (!analyseSymmetricAir(first, g.symmetric)) return noGridMemory();
  return std::nullopt;
}

std::string megabytes(double bytes) {
  return formatFixed(bytes / kMegabyte, 1) + " MB";
}

// The refusal of a run that cannot hold even one job within the budget, in the words of both
// the early estimate and the analysed figure.
Refusal overBudget(const HarmonicMemory& m, std::int64_t unknowns, std::size_t budget,
                   bool estimated) {
  return makeRefusal(
      "The frequency-domain solver needs " + std::string(estimated ? "at least about " : "about ") +
          megabytes(m.withJobs(1)) + " for one frequency (" + std::to_string(unknowns) +
          " air cells: " + megabytes(m.perJob) + " for its factor and arrays, " +
          megabytes(m.shared) + " that all frequencies share, " + megabytes(m.process) +
          " the program holds already), more than the memory budget of " +
          megabytes(static_cast<double>(budget)) +
          ": give it more memory, coarser cells or a smaller room, or use the time solver.",
      Remedy{RequestField::kSolver, "time"});
}

// The cells of the field's grid: the room and its matched layer.
std::int64_t gridCellCount(const AccurateRunPlan& p, const AccurateRunOptions& o) {
  const std::int64_t layer = std::max(o.absorbingCells, 1);
  const std::int64_t below = p.settings.speakerOnFloor == 1 ? 0 : layer;
  return (p.map.radialCount + layer) * (p.map.axialCount + layer + below);
}

}  // namespace

std::int64_t airCellCount(const AccurateRunPlan& p, const AccurateRunOptions& o) {
  std::int64_t air = 0;
  for (const std::uint8_t cell : p.map.cells) air += cell == kAir;
  // The matched layer beside and above and below the room is all air.
  const std::int64_t layer = o.absorbingCells;
  const std::int64_t radial = p.map.radialCount, axial = p.map.axialCount;
  return air + (radial + layer) * (axial + 2 * layer) - radial * axial;
}

double estimatedBytesPerJob(std::int64_t unknowns) {
  if (unknowns <= 1) return 0.0;
  const double n = static_cast<double>(unknowns);
  const double factor = kFillPerUnknownLog * n * std::log2(n);
  return factor * static_cast<double>(sizeof(std::complex<double>)) +
         n * 5.0 * static_cast<double>(kBytesPerNonzero) +
         n * static_cast<double>(kBytesPerUnknown);
}

double estimatedSecondsPerFrequency(std::int64_t unknowns) {
  if (unknowns <= 1) return 0.0;
  const double n = static_cast<double>(unknowns);
  return kSecondsPerFillEntry * kFillPerUnknownLog * n * std::log2(n) +
         kSecondsPerSeparatorWork * n * std::sqrt(n);
}

HarmonicMemory estimatedRunMemory(const AccurateRunPlan& p, const AccurateRunOptions& o) {
  const std::int64_t unknowns = airCellCount(p, o);
  const double n = static_cast<double>(unknowns);
  const double cells = static_cast<double>(gridCellCount(p, o));
  HarmonicMemory m;
  releaseFreeHeap();
  m.process = static_cast<double>(residentBytes());
  m.shared = cells * static_cast<double>(kFieldBytesPerGridCell) +
             n * static_cast<double>(kSharedBytesPerUnknown) +
             n * kEstimatedEntriesPerUnknown * static_cast<double>(kSharedBytesPerEntry) +
             n * kEstimatedListedRowsPerUnknown * static_cast<double>(sizeof(std::int64_t));
  m.perJob = estimatedBytesPerJob(unknowns) + cells * static_cast<double>(kBytesPerGridCell);
  return m;
}

namespace {

template <class T>
std::size_t bytesOf(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

std::size_t bytesPerJob(const HarmonicGeometry& g) {
  return symmetricFactorBytes(g.symmetric.analysis) +
         static_cast<std::size_t>(g.nonzeros) * kBytesPerNonzero +
         static_cast<std::size_t>(g.unknowns) * kBytesPerUnknown +
         g.field.solid.size() * kBytesPerGridCell;
}

// What the jobs share: the field, the disc, the microphones' cells, the symmetric pattern and
// its analysis.
std::size_t sharedBytes(const HarmonicGeometry& g) {
  const SymmetricAirPattern& p = g.symmetric;
  const SupernodalAnalysis& a = p.analysis;
  return accurateFieldBytes(g.field) + bytesOf(g.micCells) + bytesOf(g.disc.upperFaces) +
         bytesOf(g.disc.lowerFaces) + bytesOf(g.disc.upperCells) + bytesOf(g.disc.lowerCells) +
         bytesOf(g.disc.upperWeights) + bytesOf(g.disc.lowerWeights) + bytesOf(p.pattern.rowStart) +
         bytesOf(p.pattern.column) + bytesOf(p.sourceEntry) + bytesOf(a.order) +
         bytesOf(a.firstColumn) + bytesOf(a.rowsStart) + bytesOf(a.valuesStart) + bytesOf(a.rows) +
         bytesOf(a.supernodeOf) + bytesOf(a.entryPosition);
}

// The driver: the diaphragm's velocity and the coil's current when its lumped equations
//   (i w Mms + Rms' + 1/(i w Cms) + airLoad) v = BL I,   I = (U - BL v') / (Ze + Rg)
// close on the air's load (force per unit velocity) for the amplifier's source amplitude U,
// Ze the coil's impedance (coilImpedance; Re alone for a plain resistor), Mms the diaphragm's
// own mass (the plan's, its convention's air load taken off) with the disc's face air mass
// (DiscCoupling). Everything about the driver's own model is here.
struct DriverState {
  std::complex<double> velocity, current;
};
DriverState closeDriverLoop(const ModelSettings& st, double movingMass, double faceAirMass,
                            const HarmonicRates& r, std::complex<double> source,
                            std::complex<double> airLoad) {
  // The diaphragm with the half cells of air in front of its faces (DiscCoupling), as the
  // time-domain run has it.
  const double mms = movingMass + faceAirMass;
  const double cms = st.cms, rms = st.rms, bl = st.bl;
  const double rg = st.sourceResistance;
  const std::complex<double> i{0.0, 1.0};
  DriverState d;
  // The closure over the coil's loop impedance: a real one for a plain resistor keeps the
  // arithmetic the results have always been computed with, bit for bit.
  auto close = [&](auto loop) {
    const auto damping = rms + bl * bl / loop;
    const std::complex<double> mechanical =
        i * r.rate * mms + damping * r.average + 1.0 / (i * r.rate * cms) + airLoad;
    d.velocity = bl * source / loop / mechanical;
    d.current = (source - bl * r.average * d.velocity) / loop;
  };
  if (coilIsInductive(st)) {
    close(coilImpedance(st, r) + rg);
  } else {
    close(static_cast<double>(st.re) + rg);
  }
  return d;
}

// The row of a frequency from the air's pressures for unit disc velocity.
SweepRow closeDriver(const AccurateRunPlan& p, const HarmonicGeometry& g,
                     const HarmonicAirSystem& s, const std::vector<std::complex<double>>& unit,
                     const HarmonicRates& r, double frequency, double timeStep) {
  const ModelSettings& st = p.settings;
  const std::complex<double> i{0.0, 1.0};
  // The amplifier's open-circuit voltage sqrt(2) U sin(w t): amplitude -i sqrt(2) U.
  const std::complex<double> source = -i * (std::sqrt(2.0) * st.sourceRmsVoltage);
  const std::complex<double> above =
      g.disc.upperFaces.empty() ? std::complex<double>{}
                                : facePressure(s, unit, g.disc.upperCells, g.disc.upperWeights);
  const std::complex<double> below =
      g.disc.lowerFaces.empty() ? std::complex<double>{}
                                : facePressure(s, unit, g.disc.lowerCells, g.disc.lowerWeights);
  const std::complex<double> airLoad = static_cast<double>(st.sd) * (above - below);
  const auto [velocity, current] =
      closeDriverLoop(st, p.movingMass, g.disc.faceAirMass, r, source, airLoad);
  const std::complex<double> terminal = source - static_cast<double>(st.sourceResistance) * current;
  const std::complex<double> impedance = terminal / current;
  const std::complex<double> displacement = velocity / (i * r.rate);

  SweepRow row;
  row.frequency = frequency;
  row.timeStep = timeStep;
  row.impedance = std::abs(impedance);
  row.impedancePhaseDeg = degrees(impedance);
  row.excursionMm = std::abs(displacement) * 1000.0;
  row.velocity = relativeTo(displacement, source) * std::complex<double>(0.0, r.omega);
  for (std::size_t cell : g.micCells) {
    const std::int64_t u = s.unknownOfCell[cell];
    const std::complex<double> pressure =
        u >= 0 ? velocity * unit[static_cast<std::size_t>(u)] : std::complex<double>{};
    row.pressure.push_back(relativeTo(pressure, source));
  }
  setChannelReadings(row);
  row.hasExcursion = true;
  row.settled = true;
  return row;
}

class FrequencyDomainSolver final : public SteadyStateSolver {
 public:
  using SteadyStateSolver::SteadyStateSolver;

  std::variant<Refusal, SolverReady> prepare(const std::vector<double>& /*plan*/) override {
    const std::size_t budget =
        options_.memoryBudget > 0 ? options_.memoryBudget : defaultMemoryBudget();
    // First from the cell count alone, before the field, the system and the ordering take
    // their memory: a drawing far too large is refused at once.
    const HarmonicMemory early = estimatedRunMemory(plan_, options_);
    if (early.withJobs(1) > static_cast<double>(budget)) {
      return overBudget(early, airCellCount(plan_, options_), budget, true);
    }
    try {
      if (std::optional<Refusal> r = buildGeometry(plan_, options_, geometry_)) return *r;
    } catch (const std::bad_alloc&) {
      return noGridMemory();
    }
    // What the ordering used and freed is handed back, so that the jobs do not take theirs on
    // top of it from their own threads' arenas.
    releaseFreeHeap();
    // Then from the ordering's own fill, before any job factorises: the estimate is a lower
    // bound, 0.70 to 0.82 of this figure, so a run it let through within about 1.4 times of
    // the budget may not fit and is confirmed or refused here (the analysis is the one every
    // run needs). The process is taken as it stood before the run: what the analysis holds
    // now is `shared`.
    HarmonicMemory analysed = early;
    analysed.shared = static_cast<double>(sharedBytes(geometry_));
    analysed.perJob = static_cast<double>(bytesPerJob(geometry_));
    if (analysed.withJobs(1) > static_cast<double>(budget)) {
      return overBudget(analysed, geometry_.unknowns, budget, false);
    }
    return SolverReady{static_cast<std::size_t>(analysed.perJob),
                       static_cast<std::size_t>(analysed.process + analysed.shared)};
  }

 private:
  class Job final : public SteadyStateJob {
   public:
    explicit Job(const FrequencyDomainSolver& solver) : solver_(solver) {}

   private:
    SolvedFrequency solveFrequency(double frequency, const std::atomic<bool>& /*stop*/) override {
      const AccurateRunPlan& p = solver_.plan_;
      const AccurateRunOptions& o = solver_.options_;
      const HarmonicGeometry& g = solver_.geometry_;
      const HarmonicRates r = ratesFor(p, o, frequency);
      assembleFor(p, g, r, system_);
      SymmetricSolve status = solveSymmetricAir(g.field, system_, r, g.symmetric, work_, pressure_);
      // L L^T does not pivot: where a leading minor (nearly) vanishes, UMFPACK's pivoting LU
      // of the same rows solves the frequency instead, slower and with more memory.
      if (status != SymmetricSolve::kSolved) {
        pressure_ = solveHarmonicAir(system_);
        if (!pressure_.empty() &&
            relativeResidual(system_, pressure_, work_.correction) <= kResidualTolerance) {
          status = SymmetricSolve::kSolved;
        }
      }
      if (status != SymmetricSolve::kSolved) {
        return refusedFrequency(makeRefusal(
            "The frequency-domain solver could not solve " + formatFixed(frequency, 2) + " Hz: " +
                (status == SymmetricSolve::kZeroPivot
                     ? "a pivot of its factorisation vanished"
                     : "its solution did not reach the accuracy it needs") +
                "; use the time solver.",
            Remedy{RequestField::kSolver, "time"}));
      }
      const double dt = o.matchTimeStep ? frequencyTiming(p.settings, o, frequency).dt : 0.0;
      SweepRow row = closeDriver(p, g, system_, pressure_, r, frequency, dt);
      // The monitors see the field at the solved velocity (the row's velocity is the
      // displacement times i w; the air's is i rate).
      const std::complex<double> scale = row.velocity * (r.rate / r.omega);
      for (const SteadyStateMonitor* m : solver_.monitors_) {
        m->finish(row, SteadyPressures{g.field, system_.unknownOfCell, pressure_, scale, r.rate});
      }
      return finishedFrequency(std::move(row));
    }

    const FrequencyDomainSolver& solver_;
    HarmonicAirSystem system_;
    SymmetricAirWork work_;
    std::vector<std::complex<double>> pressure_;
  };

  std::unique_ptr<SteadyStateJob> newJob() override { return std::make_unique<Job>(*this); }

  HarmonicGeometry geometry_;
};

}  // namespace

std::complex<double> coilImpedance(const ModelSettings& s, const HarmonicRates& r) {
  // The time-domain run integrates the coil's currents with the trapezoidal rule: each
  // difference and its mean are centred on the same instant, so d/dt is rate / average there.
  const std::complex<double> jw{0.0, r.rate / r.average};
  std::complex<double> z = static_cast<double>(s.re);
  if (s.le != 0.0f) z += jw * static_cast<double>(s.le);
  if (s.l2 != 0.0f && s.r2 != 0.0f) {
    const double l2 = s.l2, r2 = s.r2;
    z += jw * l2 * r2 / (r2 + jw * l2);
  }
  return z;
}

void assembleHarmonicAir(const AccurateField& f, const DiscCoupling& disc, double sd,
                         double airDensity, double soundSpeed, const HarmonicRates& r,
                         HarmonicAirSystem& out) {
  const int nr = f.radialCount;
  const int nz = f.axialCount;
  const double h = f.cellSize;
  const std::size_t cells = static_cast<std::size_t>(nr) * nz;
  out.unknownOfCell.assign(cells, -1);
  std::int64_t n = 0;
  for (std::size_t c = 0; c < cells; ++c) {
    if (f.solid[c] == 0) out.unknownOfCell[c] = n++;
  }
  out.unknowns = n;
  out.rowStart.assign(1, 0);
  out.column.clear();
  out.value.clear();
  out.rhs.assign(static_cast<std::size_t>(n), {});
  const double k = r.rate * h / soundSpeed;
  const double kk = k * k;
  auto air = [&](int j, int kz) { return f.solid[f.at(j, kz)] == 0; };

  // The disc's faces on either side: the unit velocity's volume over each face's area.
  const double upperScale = disc.upperArea > 0.0 ? sd / disc.upperArea : 0.0;
  const double lowerScale = disc.lowerArea > 0.0 ? sd / disc.lowerArea : 0.0;
  std::vector<double> driven(cells, 0.0);  // +: the cell's lower face, -: its upper face
  for (const DrivenFace& d : disc.upperFaces) driven[f.at(d.radial, d.axial + 1)] += upperScale;
  for (const DrivenFace& d : disc.lowerFaces) driven[f.at(d.radial, d.axial)] -= lowerScale;
  const std::complex<double> sourceFactor{0.0, r.rate * airDensity * h};

  struct Entry {
    std::int64_t column;
    std::complex<double> value;
  };
  std::vector<Entry> row;
  for (int j = 0; j < nr; ++j) {
    for (int kz = 0; kz < nz; ++kz) {
      const std::size_t c = f.at(j, kz);
      if (f.solid[c] != 0) continue;
      const auto [outer, inner] = radialWeights(f, j, r);
      const std::complex<double> axial = 1.0 / stretch(f.axialCentreSigma[kz], r);
      row.clear();
      std::complex<double> diagonal = -kk;
      auto face = [&](std::size_t other, std::complex<double> weight) {
        diagonal += weight;
        row.push_back({out.unknownOfCell[other], -weight});
      };
      if (j > 0 && air(j - 1, kz)) face(c - nz, inner / stretch(f.radialFaceSigma[j - 1], r));
      if (kz > 0 && air(j, kz - 1)) face(c - 1, axial / stretch(f.axialFaceSigma[kz - 1], r));
      const std::size_t diagonalAt = row.size();
      row.push_back({out.unknownOfCell[c], 0.0});
      if (kz + 1 < nz && air(j, kz + 1)) face(c + 1, axial / stretch(f.axialFaceSigma[kz], r));
      if (j + 1 < nr && air(j + 1, kz)) face(c + nz, outer / stretch(f.radialFaceSigma[j], r));
      row[diagonalAt].value = diagonal;
      // Columns rise: j - 1, k - 1, the cell, k + 1, j + 1 are in index order.
      for (const Entry& e : row) {
        out.column.push_back(e.column);
        out.value.push_back(e.value);
      }
      out.rowStart.push_back(static_cast<std::int64_t>(out.column.size()));
      // A driven lower face pushes the cell's air in (+), a driven upper face draws it out.
      if (driven[c] != 0.0) out.rhs[out.unknownOfCell[c]] = sourceFactor * driven[c] * axial;
    }
  }
}

std::vector<std::complex<double>> solveHarmonicAir(const HarmonicAirSystem& system) {
  useOneBlasThread();
  SymbolicAnalysis analysis;
  std::vector<std::complex<double>> x;
  if (analysis.analyse(system) != UMFPACK_OK) return x;
  int status = UMFPACK_OK;
  if (!factorAndSolve(system, analysis, x, status)) x.clear();
  return x;
}

void symmetricRowScales(const AccurateField& f, const HarmonicRates& r,
                        std::vector<std::complex<double>>& out) {
  // The radial weight w_j of row j goes by w_(j+1) / w_j = outer_j / inner_(j+1), so that
  // both rows of the face between give it one coefficient: j itself in the room, 1/8 on the
  // axis (the volumes of the rings over 2 pi h^3); the axial one cancels each row's 1/s.
  const int nr = f.radialCount;
  const int nz = f.axialCount;
  std::vector<std::complex<double>> radial(static_cast<std::size_t>(nr));
  radial[0] = 0.125;
  for (int j = 1; j < nr; ++j) {
    radial[j] = f.inRadialLayer(j) ? radial[j - 1] * radialWeights(f, j - 1, r).outer /
                                         radialWeights(f, j, r).inner
                                   : std::complex<double>(j);
  }
  out.clear();
  for (int j = 0; j < nr; ++j) {
    for (int kz = 0; kz < nz; ++kz) {
      if (f.solid[f.at(j, kz)] == 0) {
        out.push_back(radial[j] * stretch(f.axialCentreSigma[kz], r));
      }
    }
  }
}

std::vector<std::complex<double>> solveHarmonicAirSymmetric(const AccurateField& f,
                                                            const HarmonicAirSystem& system,
                                                            const HarmonicRates& r) {
  useOneBlasThread();
  SymmetricAirPattern pattern;
  SymmetricAirWork work;
  std::vector<std::complex<double>> x;
  if (!analyseSymmetricAir(system, pattern) ||
      solveSymmetricAir(f, system, r, pattern, work, x) != SymmetricSolve::kSolved) {
    x.clear();
  }
  return x;
}

std::variant<Refusal, HarmonicCost> harmonicCost(const ModelSettings& settings,
                                                 const ImportedImage& image,
                                                 const AccurateRunOptions& options) {
  AccurateRunPlan p;
  if (std::optional<Refusal> r = planAccurateRun(settings, image, options, p)) return *r;
  HarmonicGeometry g;
  if (std::optional<Refusal> r = buildGeometry(p, options, g)) return *r;
  return HarmonicCost{g.unknowns, g.nonzeros, g.symmetric.analysis.factorNonzeros, bytesPerJob(g),
                      sharedBytes(g)};
}

void useOneBlasThread() {
  // OpenBLAS reads OPENBLAS_NUM_THREADS when it is loaded, before main: too early for the
  // program to set it, so its call is looked up wherever the BLAS came from (the reference
  // BLAS has no threads and no such call).
  static std::once_flag once;
  std::call_once(once, [] {
    using SetThreads = void (*)(int);
    if (void* symbol = dlsym(RTLD_DEFAULT, "openblas_set_num_threads")) {
      reinterpret_cast<SetThreads>(symbol)(1);
    }
  });
}

std::unique_ptr<FrequencySolver> makeFrequencyDomainSolver(const AccurateRunPlan& plan,
                                                           const AccurateRunOptions& options,
                                                           SteadyStateMonitors monitors) {
  return std::make_unique<FrequencyDomainSolver>(plan, options, std::move(monitors));
}

}  // namespace zozava
