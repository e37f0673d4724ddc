// The accuracy mode's one pipeline. The far field is formed from the rows as solved, then
// the microphones' levels are scaled: the far-field stage reads the solved pressures.
#include "study/accurate_study.h"

#include "accuracy/accurate_plan.h"
#include "accuracy/far_field.h"
#include "accuracy/frequency_domain_solver.h"
#include "accuracy/level_scaling.h"
#include "geometry/material_map.h"
#include "geometry/microphone_layout.h"
#include "study/run_options.h"
#include "support/number_text.h"
#include "sweep/moving_mass.h"
#include "sweep/result_guard.h"

namespace zozava {
namespace {

// What the files say of the driver's mass, in grams.
constexpr int kGramDecimals = 3;
// The spaces at both ends of these pieces belong to the sentence: movingMassText joins them
// without separators.
constexpr const char* kDatasheetMassHead =
    " (Mms includes the air load of both faces in free air): the drawn disc's ";
constexpr const char* kBaffledMassHead =
    " (Mms includes the air load of both faces in an infinite baffle): the drawn disc's ";
constexpr const char* kTakenOffMiddle = " taken off, the diaphragm's own ";
constexpr const char* kBareMassHead = " (Mms is the diaphragm's alone): ";
constexpr const char* kLoadedTail = " loaded by the drawing's air";
constexpr const char* kBuiltInMassTail = " (the built-in sweep takes Mms as the diaphragm's alone)";

// Needs a finished sweep, because both masses are read from its result. The bare convention takes
// no air load off and names one mass; the other two name the load taken off and what remains.
std::string movingMassText(MovingMassConvention convention, const SweepResult& sweep) {
  const std::string name(movingMassName(convention));
  if (convention == MovingMassConvention::kBare) {
    return name + kBareMassHead + formatGrams(sweep.movingMass, kGramDecimals) + kLoadedTail;
  }
  return name +
         (convention == MovingMassConvention::kBaffled ? kBaffledMassHead : kDatasheetMassHead) +
         formatGrams(sweep.airLoadTakenOff, kGramDecimals) + kTakenOffMiddle +
         formatGrams(sweep.movingMass, kGramDecimals) + kLoadedTail;
}

}  // namespace

// Any scaling, with or without the distance to 1 m, means the normal voltage; only levels left as
// solved keep the source's own.
double studyLevelVoltage(const ModelSettings& s, const AccurateRequest& request) {
  return request.levels() == MicrophoneScaling::kAsSolved ? static_cast<double>(s.sourceRmsVoltage)
                                                          : kNormalVoltage;
}

std::vector<double> studyFrequencies(const ModelSettings& s, const AccurateRequest& request) {
  return accurateFrequencies(s, runOptions(request));
}

double studyCellUpdates(const ModelSettings& s, const ImportedImage& image,
                        const AccurateRequest& request) {
  if (request.solver == AccurateSolverKind::kFrequency) return 0.0;
  const AccurateRunOptions o = runOptions(request);
  AccurateRunPlan plan;
  // A returned refusal converts to true. The plan is not to be read then, so the estimate is 0 and
  // the refusal itself is left for the run to report.
  if (planAccurateRun(s, image, o, plan)) return 0.0;
  return expectedSweepCellUpdates(plan, o);
}

// Both early returns hand back the default cost, whose 0 jobs make seconds() return 0 instead of
// dividing. Otherwise the time is shared evenly: 40 frequencies of 3 s on 4 jobs give 30 s.
FrequencySolverCost studyFrequencySolverCost(const ModelSettings& s, const ImportedImage& image,
                                             const AccurateRequest& request, int threads,
                                             std::size_t memoryBudget) {
  FrequencySolverCost cost;
  if (request.solver != AccurateSolverKind::kFrequency) return cost;
  const AccurateRunOptions o = runOptions(request);
  AccurateRunPlan plan;
  if (planAccurateRun(s, image, o, plan)) return cost;
  cost.frequencies = static_cast<int>(plan.frequencies.size());
  cost.unknowns = airCellCount(plan, o);
  cost.secondsPerFrequency = estimatedSecondsPerFrequency(cost.unknowns);
  // As the sweep runner will share out the budget, by the estimate before any ordering.
  const HarmonicMemory memory = estimatedRunMemory(plan, o);
  // Memory needed by each job is passed apart from what the process and the shared data take. A
  // budget of 0 is replaced here by the default, while a thread count of 0 is passed on as it is.
  cost.jobs = sweepJobCount(threads, cost.frequencies, static_cast<std::size_t>(memory.perJob),
                            memoryBudget > 0 ? memoryBudget : defaultMemoryBudget(),
                            static_cast<std::size_t>(memory.process + memory.shared));
  return cost;
}

// Every refusal returns at once with what has been filled in so far, so a refused result still
// carries its settings, header, levels and solver. Cheap checks come before the sweep, and the
// stages after it run only on rows that passed the guard.
StudyResult runAccurateStudy(const StudyInput& in) {
  StudyResult out;
  out.mode = StudyMode::kAccurate;
  out.settings = in.settings;
  out.header = in.header;
  out.levels = in.request.levels();
  out.levelVoltage = studyLevelVoltage(in.settings, in.request);
  out.solver = in.request.solver;
  const ModelSettings& s = out.settings;
  AccurateRunOptions run = runOptions(in.request);
  run.threads = in.threads;
  run.memoryBudget = in.memoryBudget;
  run.progress = in.progress;
  run.stopRequested = in.stopRequested;
  run.jobsDecided = in.jobsDecided;
  out.maximumSettleSeconds = run.maximumSettleSeconds;
  if (std::optional<Refusal> problem = diaphragmLineProblem(in.image, s)) {
    out.refusal = std::move(problem);
    return out;
  }
  // Also serves as the flag for the far-field stage: it is set only when the request forms one and
  // is tested again after the sweep, so the preflight and the response work from the same options.
  std::optional<FarFieldOptions> far;
  if (in.request.formsFarField()) {
    far.emplace();
    far->anglesDeg = in.request.anglesDeg;
    far->distance = in.request.distance;
    // Two voltages are handed over: the one the levels are to be given at and the one the sweep is
    // driven with. They differ when the request normalises and the source is not at the normal
    // voltage.
    far->voltage = out.levelVoltage;
    far->sourceRmsVoltage = s.sourceRmsVoltage;
    // A surface that does not fit, or a distance inside it, is said before the sweep runs.
    if (std::optional<Refusal> problem = farFieldPreflight(s, in.image, run, *far)) {
      out.refusal = std::move(problem);
      return out;
    }
  }
  out.sweep = runAccurateSweep(s, in.image, run);
  // The refusal is copied, not moved, so the sweep inside the result still holds it too.
  if (out.sweep.refusal) {
    out.refusal = out.sweep.refusal;
    return out;
  }
  // Written only now because the masses come from the sweep; it replaces whatever the caller's
  // header said.
  out.header.movingMass = movingMassText(in.request.movingMass, out.sweep);
  // Checked before the far field and the scaling, so that broken numbers do not spread into
  // either.
  if (std::optional<Refusal> broken = brokenRowsRefusal(out.sweep.rows, s, in.image)) {
    out.refusal = std::move(broken);
    return out;
  }
  if (far) {
    out.farField = farFieldResponse(out.sweep, *far);
    if (out.farField->refusal) {
      out.refusal = out.farField->refusal;
      return out;
    }
  }
  // Must stay last: it works on out.sweep itself, and the far field above has its own voltage in
  // its options and needs the rows unscaled.
  scaleLevels(out.sweep, out.levels, s.sourceRmsVoltage, s.cellSize);
  return out;
}

void prepareStudies() {
  useOneBlasThread();
}

// Wraps finished rows in the record that an accurate run returns, so both go through the same
// export. The far field stays empty, which keeps the far-field files out of the export set. Rows
// and header are moved in.
StudyResult builtInStudyResult(std::vector<SweepRow> rows, const SimulationGrids& grids,
                               const ModelSettings& settings, ExportHeader header) {
  StudyResult out;
  out.mode = StudyMode::kBuiltIn;
  out.sweep.rows = std::move(rows);
  const MicrophonePositions layout =
      microphonePositions(settings.imageWidth, settings.imageHeight, settings.imageAxialOffset);
  out.sweep.microphones.assign(layout.begin(), layout.end());
  out.levelVoltage = settings.sourceRmsVoltage;
  out.settings = settings;
  out.header = std::move(header);
  out.header.movingMass =
      std::string(movingMassName(MovingMassConvention::kBare)) + kBuiltInMassTail;
  out.chart = grids.chartImage;
  out.field = grids.fieldImage;
  out.fieldImageWidth = grids.fieldImageWidth;
  return out;
}

}  // namespace zozava
