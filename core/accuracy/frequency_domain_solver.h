// The accuracy mode's frequency-domain solver: each frequency's steady state of the very
// discretisation the time-domain run steps (staggered grid, matched layer, disc coupling),
// solved directly: the air once for unit disc velocity as a sparse complex-symmetric system
// in the pressures (symmetric_factor.h), then the driver's lumped equation closed on the
// air's load. Made by runAccurateSweep's table of solvers (the frequency solver, both
// programs' default); its parts are used by the tests and the benchmarks.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "accuracy/accurate_plan.h"
#include "accuracy/steady_state_monitor.h"
#include "sweep/frequency_solver.h"

namespace zozava {

// The voice coil's electrical impedance Re + i W Le + i W L2 R2 / (R2 + i W L2), the branch
// left out when L2 or R2 is 0. W is w exactly, or with the time step's dispersion the
// trapezoidal rule's rate (2/dt) tan(w dt/2) = rate / average, as the time-domain run
// integrates the coil's currents.
std::complex<double> coilImpedance(const ModelSettings& s, const HarmonicRates& r);

// The air's steady-state equations for a unit disc velocity, in the pressures of the air
// cells, scaled by h^2 / c^2: row i reads
//   (sum of w - (rate h / c)^2) p_i - sum of w p_neighbour = rhs_i
// over the cell's open faces, w the face's weight (radial divergence weight over the face's
// stretch). Compressed rows, columns rising in each row.
struct HarmonicAirSystem {
  std::int64_t unknowns = 0;
  std::vector<std::int64_t> rowStart;
  std::vector<std::int64_t> column;
  std::vector<std::complex<double>> value;
  std::vector<std::complex<double>> rhs;
  std::vector<std::int64_t> unknownOfCell;  // per grid cell; -1: solid
};

void assembleHarmonicAir(const AccurateField& f, const DiscCoupling& disc, double sd,
                         double airDensity, double soundSpeed, const HarmonicRates& r,
                         HarmonicAirSystem& out);

// The reference: UMFPACK's LU of the rows as they stand; empty when UMFPACK fails.
std::vector<std::complex<double>> solveHarmonicAir(const HarmonicAirSystem& system);

// The scale of each air cell's row (in unknown order) that makes the system complex
// symmetric: its volume weight, the layer's stretches included.
void symmetricRowScales(const AccurateField& f, const HarmonicRates& r,
                        std::vector<std::complex<double>>& out);

// Solves it as the sweep does (scaled symmetric, analysed, factorised L L^T, the residual
// checked and refined); empty when that fails.
std::vector<std::complex<double>> solveHarmonicAirSymmetric(const AccurateField& f,
                                                            const HarmonicAirSystem& system,
                                                            const HarmonicRates& r);

// What a run of the frequency solver holds in memory: the process as it stood before the
// run (its libraries, the drawing, the plan), what its jobs share (the field, the system's
// pattern, its ordering and supernodes) and what each job holds (its factor, its system, its
// workspace). The memory budget holds the first two and as many jobs as fit.
struct HarmonicMemory {
  double process = 0.0;
  double shared = 0.0;
  double perJob = 0.0;
  double withJobs(int jobs) const { return process + shared + jobs * perJob; }
};

// The cost of one frequency as the analysis counts it.
struct HarmonicCost {
  std::int64_t unknowns = 0;
  std::int64_t nonzeros = 0;
  double factorNonzeros = 0.0;  // of L
  std::size_t bytesPerJob = 0;  // what the sweep runner is told
  std::size_t sharedBytes = 0;  // what the jobs share
};
std::variant<Refusal, HarmonicCost> harmonicCost(const ModelSettings& settings,
                                                 const ImportedImage& image,
                                                 const AccurateRunOptions& options);

// The BLAS on one thread: the sweep runs one frequency per thread, and a BLAS that
// threads by itself would oversubscribe the cores and could change the bits with the load.
// Idempotent; called before any factorisation and by the batch runner at its start.
void useOneBlasThread();

// The unknowns of a plan's system without building it: the room's air cells and its matched
// layer; and the bytes one job needs by the fill model, before any ordering.
std::int64_t airCellCount(const AccurateRunPlan& plan, const AccurateRunOptions& options);
double estimatedBytesPerJob(std::int64_t unknowns);
// The seconds one frequency of `unknowns` takes on one thread, by the fill model: its work
// over the factor's entries and the factorisation of the ordering's separators.
double estimatedSecondsPerFrequency(std::int64_t unknowns);
// The memory of a run from its plan alone, before anything is built: the process as it is
// now, the shared arrays and one job by the fill model; below what the analysis then counts.
HarmonicMemory estimatedRunMemory(const AccurateRunPlan& plan, const AccurateRunOptions& options);

std::unique_ptr<FrequencySolver> makeFrequencyDomainSolver(const AccurateRunPlan& plan,
                                                           const AccurateRunOptions& options,
                                                           SteadyStateMonitors monitors = {});

}  // namespace zozava
