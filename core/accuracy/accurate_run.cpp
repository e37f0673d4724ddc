// The accurate sweep's entry point: the plan, the monitors the request asks for, the solver
// chosen from the table of solvers, and the one sweep runner over them. The solvers include
// the plan; only this unit includes the solvers.
#include "accuracy/accurate_run.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "accuracy/accurate_field.h"
#include "accuracy/accurate_plan.h"
#include "accuracy/frequency_domain_solver.h"
#include "accuracy/radiation_surface.h"
#include "accuracy/time_stepping_solver.h"
#include "geometry/material_map.h"
#include "support/checked_math.h"
#include "sweep/frequency_solver.h"
#include "sweep/run_checks.h"

namespace zozava {
namespace {

// The accuracy mode's solvers: each kind, the name both programs give it, and how it is made.
// A new solver is one more row.
using MakeSolver = std::unique_ptr<FrequencySolver> (*)(const AccurateRunPlan&,
                                                        const AccurateRunOptions&,
                                                        SteadyStateMonitors);
struct SolverEntry {
  AccurateSolverKind kind;
  std::string_view name;
  MakeSolver make;
};
constexpr std::array kSolvers{
    SolverEntry{AccurateSolverKind::kFrequency, "frequency", makeFrequencyDomainSolver},
    SolverEntry{AccurateSolverKind::kTime, "time", makeTimeSteppingSolver},
};

const SolverEntry& entryOf(AccurateSolverKind kind) {
  const auto* e = std::find_if(kSolvers.begin(), kSolvers.end(),
                               [&](const SolverEntry& s) { return s.kind == kind; });
  return e != kSolvers.end() ? *e : kSolvers.front();
}

double defaultModeStepsPerFrequency(const ModelSettings& s) {
  ModelSettings copy = s;
  deriveTimeStep(copy);
  const double dtMs = copy.timeStepMs;
  const float off = s.switchOffTime;
  if (!(dtMs > 0.0)) return 0.0;
  // A window the built-in sweep would refuse has no step count to compare with.
  const double window = off / (dtMs * 0.001);
  if (!(window >= 0.0 && window <= static_cast<double>(kMaxStepsPerFrequency))) return 0.0;
  long long n = clampedIntegerPart(window, 0, kMaxStepsPerFrequency);
  n = std::max(0LL, n - 2);
  while (static_cast<float>(static_cast<double>(n) * dtMs * 0.001) <= off) ++n;
  return static_cast<double>(n + 1);  // steps 0 .. N
}

}  // namespace

std::string_view solverName(AccurateSolverKind kind) {
  return entryOf(kind).name;
}

std::optional<AccurateSolverKind> solverKindFromName(std::string_view name) {
  for (const SolverEntry& s : kSolvers) {
    if (s.name == name) return s.kind;
  }
  return std::nullopt;
}

SweepResult runAccurateSweep(const ModelSettings& settings, const ImportedImage& image,
                             const AccurateRunOptions& options) {
  SweepResult out;
  AccurateRunPlan p;
  if (std::optional<Refusal> r = planAccurateRun(settings, image, options, p)) {
    out.refusal = r;
    return out;
  }
  out.microphones = p.microphones;
  out.driverRow = p.driverRow;
  out.driverRadiusCells = p.radius;
  out.movingMass = p.movingMass;
  out.airLoadTakenOff = p.airLoadTakenOff;
  {
    // Only the areas are wanted here: a grid without its arrays does for the indices.
    AccurateField probe;
    probe.cellSize = p.settings.cellSize;
    probe.axialCount = p.map.axialCount;
    const DiscCoupling d = buildDiscCoupling(p, probe);
    out.upperArea = d.upperArea;
    out.lowerArea = d.lowerArea;
    if (d.upperFaces.empty() && d.lowerFaces.empty()) {
      out.refusal = makeRefusal("The diaphragm has no air on either face.");
      return out;
    }
    if (options.refuseFaceWithoutAir && (d.upperFaces.empty() || d.lowerFaces.empty())) {
      out.refusal = faceWithoutAirRefusal(d.upperFaces.empty(), p.radius);
      return out;
    }
  }

  const std::size_t count = p.frequencies.size();
  // What the request asks the solver to watch besides the microphones.
  std::optional<RadiationSurfaceMonitor> surface;
  SteadyStateMonitors monitors;
  if (options.radiationSurfaceMargin > 0) {
    monitors.push_back(&surface.emplace(p, options.radiationSurfaceMargin));
  }
  const std::unique_ptr<FrequencySolver> solver =
      entryOf(options.solver).make(p, options, std::move(monitors));
  SweepEvents events;
  std::optional<Refusal> failed;
  events.message = [&](const MessageToShow& m) { failed = m.message; };
  events.rowReady = [&](std::size_t, SweepRow& row) {
    out.rows.push_back(std::move(row));
    return true;
  };
  events.progress = options.progress;
  events.stopRequested = options.stopRequested;
  events.jobsDecided = options.jobsDecided;
  const SweepRunner runner(SweepLimits{std::max(options.threads, 0), options.memoryBudget});
  const SweepOutcome outcome = runner.run(*solver, p.frequencies, events);
  if (outcome.refusal) failed = outcome.refusal;
  if (!failed && !outcome.completed && options.stopRequested && options.stopRequested()) {
    failed = makeRefusal(kAccurateStoppedText);
  }
  if (failed || out.rows.size() != count) {
    out.rows.clear();
    out.refusal = failed ? *failed : noGridMemory();
    return out;
  }

  const double perFrequency = defaultModeStepsPerFrequency(p.settings);
  for (const SweepRow& row : out.rows) out.totalSteps += row.steps;
  out.defaultModeSteps = static_cast<long long>(perFrequency * static_cast<double>(count));
  return out;
}

}  // namespace zozava
