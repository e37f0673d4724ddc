// The built-in run. One time step reads as the list of its stages:
// derive the time step -> step the driver -> update the field (edges included) -> sample the
// microphones -> draw the view -> accumulate the levels -> draw the status -> rotate.
#include "engine/simulation_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/built_in_solver.h"
#include "support/checked_math.h"

namespace zozava {
namespace {

// Written as one test so that NaN and infinity fail along with zero and negative values.
// runFrequency applies it to every newly derived time step.
bool positiveFinite(double v) {
  return std::isfinite(v) && v > 0.0;
}

}  // namespace

// running is set even when the allocation fails, so a failed start still counts as in progress
// until prepareRun refuses it and endRun clears both flags.
bool beginRun(RunState& state, SimulationGrids& grids, const ModelSettings& s, bool sweep) {
  state.sweepMode = sweep ? 1 : 0;
  state.stopRequested = 0;
  const bool allocated =
      allocateGrids(grids, s.radialCells, s.axialCells, s.chartWidth, s.chartHeight);
  grids.fieldImageWidth = s.radialCells;
  grids.fieldImageHeight = s.axialCells;
  state.running = 1;
  return allocated;
}

// A false return leaves the drawing context acquired and the flags set. The caller has to call
// endRun in that case too, as runSimulation does.
bool prepareRun(SimulationContext& ctx) {
  ModelSettings& s = ctx.settings;
  RunState& state = ctx.state;
  SimulationGrids& grids = ctx.grids;

  ctx.host.acquireDrawingContext();
  ctx.host.eraseAndUpdate();
  s.viewOriginX = kViewOrigin;
  s.viewOriginY = kViewOrigin;
  ctx.host.sendRepaint();
  // Taken once, because Stop can clear sweepMode during the run while later stages still need to
  // know which kind of run was started.
  ctx.sweepRun = state.sweepMode == 1;
  if (ctx.sweepRun) state.chartLabelsVisible = 1;

  // The order matters: the capture takes the cell counts from the settings, and the grids' own
  // counts then replace them. Settings edited since beginRun therefore cannot make the loops run
  // past the allocated grids.
  ctx.geometry = captureRunGeometry(s);
  // The run works with the dimensions its grids were allocated with.
  ctx.geometry.radialCells = grids.radialCount();
  ctx.geometry.axialCells = grids.axialCount();
  grids.fieldImageWidth = ctx.geometry.radialCells;
  grids.fieldImageHeight = ctx.geometry.axialCells;
  ctx.startFieldImageHeight = grids.fieldImageHeight;
  state.simTime = 0.0f;
  resetLevels(ctx.levels);
  ctx.frequencyIndex = 0;

  const RunGeometry& g = ctx.geometry;
  // Comes before the material map is built, since that step writes into a grid that has to exist.
  if (!grids.allocated()) {
    ctx.host.showMessage(gridRefusal(s.radialCells, s.axialCells), true);
    return false;
  }
  if (std::optional<Refusal> r = checkSpeakerInRoom(g)) {
    ctx.host.showMessage(*r, true);
    return false;
  }
  if (std::optional<Refusal> r = checkRunSettings(s, g, ctx.sweepRun, ctx.table.capacity())) {
    ctx.host.showMessage(*r, true);
    return false;
  }
  // Unlike the checks above, this message does not end the run: it is shown and the preparation
  // carries on.
  if (std::optional<Refusal> notFound =
          buildMaterialMap(grids.materialMap, ctx.image, s, ctx.geometry)) {
    ctx.host.showMessage(*notFound, false);
  }
  ctx.microphones = microphonePositions(g.imageWidth, g.imageHeight, g.imageAxialOffset);
  fillRadialReciprocal(ctx.radialReciprocal, g.radialCells);
  return true;
}

// The fast kernel works only between the team's open and close, which OpenTeam brackets in
// runFrequency. The plain kernel needs no team.
void advanceField(SimulationContext& ctx, const FieldStepInputs& in, float pressureJump) {
  SimulationGrids& grids = ctx.grids;
  if (ctx.fieldKernel == FieldKernel::kPlain) {
    updateField(grids.levels, grids.materialMap, ctx.radialReciprocal, in, pressureJump);
  } else {
    ctx.fieldTeam.update(grids.levels, grids.materialMap, ctx.radialReciprocal, in, pressureJump);
  }
}

namespace {

// The steps a sweep frequency runs (0 .. N, N the first past switchOffTime), for the
// helpers that choose where to join; an estimate from the present settings.
long long expectedSteps(const ModelSettings& s) {
  // With a step of 0.5 ms and a window of 0.25 s the quotient is 500. Steps 0 to 500 lie within
  // the window and step 501 is the first past it, so 500 + 2 = 502 steps run.
  const double dtSeconds = static_cast<double>(s.timeStepMs) * 0.001;
  // The negated comparison also catches NaN, which would pass a plain test for dt <= 0.
  if (!(dtSeconds > 0.0)) return 0;
  // A single frequency runs until Stop whatever its window: the estimate is only held to
  // the longest window a sweep accepts.
  return clampedIntegerPart(static_cast<double>(s.switchOffTime) / dtSeconds, 0,
                            kMaxStepsPerFrequency) +
         2;
}

// Opens the context's team for one frequency and closes it on every way out.
class OpenTeam {
 public:
  OpenTeam(SimulationContext& ctx, const FieldStepInputs& in) : ctx_(ctx) {
    if (ctx.fieldKernel != FieldKernel::kFast) return;
    const int threads = std::max(ctx.bandThreads, 1);
    if (ctx.fieldTeam.maxMembers() < threads) ctx.fieldTeam.setMaxMembers(threads);
    // The calling thread works as a member, so 4 threads need 3 helpers. Helpers of the right
    // number are kept from one frequency to the next, and they also stay when the thread count
    // drops to 1.
    if (threads > 1 && (!ctx.bandWorkers || ctx.bandWorkers->helpers() != threads - 1)) {
      // Without this reset the assignment below would build the new helpers before destroying the
      // old ones, and both sets would be attached to the same team for a moment.
      ctx.bandWorkers.reset();
      ctx.bandWorkers = std::make_unique<FieldWorkers>(ctx.fieldTeam, threads - 1);
    }
    // The run has just set every level to zero.
    ctx.fieldTeam.open(ctx.grids.materialMap, in, bestFastFieldIsa(), expectedSteps(ctx.settings),
                       FieldTeam::Start::kAtRest);
  }
  // Runs for the plain kernel as well, where open was never called, so close has to accept a team
  // that is not open.
  ~OpenTeam() { ctx_.fieldTeam.close(); }
  OpenTeam(const OpenTeam&) = delete;
  OpenTeam& operator=(const OpenTeam&) = delete;

 private:
  SimulationContext& ctx_;
};

}  // namespace

FrequencyOutcome runFrequency(SimulationContext& ctx, float frequency) {
  return runFrequency(ctx, frequency, ctx.host.observer());
}

// kFinished needs a sweep that passes its own switch-off time. A single frequency has no such end,
// so it can only return kStopped or kRefused.
FrequencyOutcome runFrequency(SimulationContext& ctx, float frequency, RunObserver* observer) {
  ModelSettings& s = ctx.settings;
  RunState& state = ctx.state;
  SimulationGrids& grids = ctx.grids;
  const RunGeometry& g = ctx.geometry;
  const bool sweepRun = ctx.sweepRun;

  ctx.currentFrequency = frequency;
  state.running = 1;
  state.simTime = 0.0f;
  resetLevels(ctx.levels);
  // Clears what the previous frequency left in the field. It has to precede the OpenTeam below,
  // which tells the team that the field is at rest.
  for (PressureGrid& level : grids.levelStore) level.fillZero();
  const float angularFrequency = static_cast<float>(static_cast<double>(frequency) * kTwoPi);
  resetDriver(ctx.driver);
  if (observer) observer->frequencyStarted();
  const DrawingPlacement placement{g.imageWidth, g.imageHeight, g.imageAxialOffset};
  const DriverCoupling coupling{g.driverAxialIndex, g.driverRadiusCells};
  const OpenTeam team(ctx, FieldStepInputs{s.courantSquared, g.speakerOnFloor, g.driverAxialIndex,
                                           g.driverRadiusCells});

  bool switchedOff = false;  // this frequency reached its end by itself
  for (std::int32_t stepIndex = 0;; ++stepIndex) {
    // Repeated at every step because the settings can change while the run is going.
    deriveTimeStep(s);
    if (!positiveFinite(s.timeStepMs)) {
      // A dialog changed the grid spacing or the speed of sound to something unusable.
      ctx.host.showMessage(
          makeRefusal("The cell size and the speed of sound must be positive numbers."), true);
      return FrequencyOutcome::kRefused;
    }
    // Computed from the step index rather than by adding up steps, so rounding errors do not
    // accumulate over a long run.
    const float simTime = static_cast<float>(static_cast<double>(stepIndex) * s.timeStepMs * 0.001);
    state.simTime = simTime;
    const float switchOffTime = s.switchOffTime;
    // Clearing running does not leave the loop here: the step that first passes the switch-off
    // time is still computed, accumulated and shown, and the test at the bottom then ends the
    // loop.
    if (state.sweepMode == 1 && simTime > switchOffTime) {
      state.running = 0;
      switchedOff = true;
    }
    // Tested after the switch-off, so a Stop that arrives at the last step still makes the
    // frequency count as stopped.
    if (state.stopRequested != 0) return FrequencyOutcome::kStopped;
    // Relaxed order is enough because the flag only asks for an end and no other data is read on
    // the strength of it.
    if (ctx.sweepStop && ctx.sweepStop->load(std::memory_order_relaxed)) {
      return FrequencyOutcome::kStopped;
    }

    // The driver reads the current level before the field update, and the jump it returns drives
    // the update of this same step.
    const float pressureJump =
        stepDriver(ctx.driver, s, *grids.levels.current, coupling, angularFrequency, simTime);
    // Built anew at each step so that the update uses the present courantSquared, not the one the
    // team was opened with.
    const FieldStepInputs field{s.courantSquared, g.speakerOnFloor, g.driverAxialIndex,
                                g.driverRadiusCells};
    advanceField(ctx, field, pressureJump);
    const MicrophoneSamples samples = sampleMicrophones(*grids.levels.next, ctx.microphones);
    s.viewOriginX = kViewOrigin;
    s.viewOriginY = kViewOrigin;
    if (observer) {
      observer->viewStage(
          FieldStep{grids.fieldImage, *grids.levels.next, grids.materialMap, placement});
    }
    // Uses the switch-off time copied at the top of the step, so the end test and the accumulation
    // agree even if the setting changes in between.
    accumulateLevels(ctx.levels, samples, simTime, s.switchOnTime, switchOffTime);
    if (observer) {
      // Only a single frequency reports done here: it keeps running after its window has passed.
      const bool done = !sweepRun && simTime > switchOffTime;
      observer->statusStage(StatusStep{s.viewOriginY, ctx.startFieldImageHeight, simTime, done});
    }
    // Has to follow the microphones and the view, which read the new level as next; the driver
    // reads it as current in the following step.
    rotate(grids);
    if (state.running != 1) break;
  }
  // Stop clears running before it clears sweepMode: a frequency that ended because someone
  // else cleared running is abandoned, never stored half-done.
  return switchedOff ? FrequencyOutcome::kFinished : FrequencyOutcome::kStopped;
}

void finishSweepFrequency(SimulationContext& ctx, const ResponseEntry& entry) {
  storeResponse(ctx.table, ctx.frequencyIndex, entry);
  // Read once, so that the impedance limit and the observer act on the same answer even if Stop
  // clears sweepMode meanwhile.
  const bool drawChart = ctx.state.sweepMode == 1;
  if (drawChart && ctx.grids.chartImage.allocated()) {
    limitImpedanceToChart(ctx.table, ctx.frequencyIndex, ctx.settings.chartTopOhm);
  }
  if (RunObserver* observer = ctx.host.observer()) {
    observer->frequencyStored(StoredFrequency{
        ctx.grids.chartImage, ctx.table, ctx.frequencyIndex, ctx.settings, ctx.settings.viewOriginY,
        ctx.startFieldImageHeight, entry.frequency, drawChart});
  }
}

// running is cleared last, so inProgress stays true until the drawing context has been released.
void endRun(SimulationContext& ctx) {
  ctx.host.releaseDrawingContext();
  ctx.state.sweepMode = 0;
  ctx.state.running = 0;
}

double builtInSweepCellUpdates(const ModelSettings& s) {
  // The derivation writes to its argument, so it works on a copy and the caller's settings stay as
  // they were.
  ModelSettings derived = s;
  deriveTimeStep(derived);
  const double dt = static_cast<double>(derived.timeStepMs) * 0.001;
  if (!(dt > 0.0)) return 0.0;
  const double steps = static_cast<double>(s.switchOffTime) / dt + 2.0;
  if (!(steps > 0.0)) return 0.0;
  // The cast makes the product a double, so large cell counts cannot overflow an integer.
  const double cells = static_cast<double>(s.radialCells) * s.axialCells;
  return cells * steps * static_cast<double>(sweepFrequencies(s.sweepStepRatio).size());
}

SweepRow rowFromEntry(const ResponseEntry& entry) {
  SweepRow row;
  row.frequency = entry.frequency;
  row.levelDb.assign(entry.levelDb.begin(), entry.levelDb.end());
  row.impedance = entry.impedance;
  return row;
}

std::vector<SweepRow> rowsFromEntries(const std::vector<ResponseEntry>& entries) {
  std::vector<SweepRow> rows;
  for (const ResponseEntry& e : entries) rows.push_back(rowFromEntry(e));
  return rows;
}

ResponseEntry entryFromRow(const SweepRow& row) {
  ResponseEntry entry;
  entry.frequency = static_cast<float>(row.frequency);
  // Bounded by both sizes: a row with five levels fills channels 0 to 4 and leaves 5 to 8 at zero,
  // and levels beyond the ninth are dropped.
  for (int c = 0; c < kChannelCount && c < static_cast<int>(row.levelDb.size()); ++c) {
    entry.levelDb[c] = static_cast<float>(row.levelDb[c]);
  }
  entry.impedance = static_cast<float>(row.impedance);
  return entry;
}

RunResult runSimulation(SimulationContext& ctx, const RunLimits& limits) {
  RunResult result;
  if (!prepareRun(ctx)) {
    endRun(ctx);
    return result;
  }
  // The frequencies as the run has always computed them: the sweep's products of the step
  // ratio, or the one signal frequency (which runs until Stop).
  std::vector<float> frequencies =
      ctx.sweepRun ? sweepFrequencies(ctx.settings.sweepStepRatio)
                   : std::vector<float>{static_cast<float>(ctx.settings.sineFrequency)};
  // Keeps the number of frequencies within the table's columns, since each finished one takes an
  // entry.
  if (frequencies.size() > static_cast<std::size_t>(ctx.table.capacity())) {
    frequencies.resize(ctx.table.capacity());
  }
  BuiltInSolver solver(ctx);
  SweepEvents events;
  events.stopRequested = [&] { return ctx.state.stopRequested != 0; };
  events.message = [&](const MessageToShow& m) {
    ctx.host.showMessage(m.message, m.ownedByMainWindow);
  };
  events.rowReady = [&](std::size_t, SweepRow& row) {
    // A row that arrives after Stop has cleared sweepMode is dropped, and so is the row of a
    // single frequency. Neither reaches the table or the result.
    if (ctx.state.sweepMode == 1) {
      const ResponseEntry entry = entryFromRow(row);
      // The row goes through the float entry and back, so the result holds exactly the values that
      // are stored in the table rather than the solver's wider ones.
      result.rows.push_back(rowFromEntry(entry));
      finishSweepFrequency(ctx, entry);
      if (limits.keepGoing && !limits.keepGoing(result.rows.back())) return false;
    }
    return true;
  };
  events.progress = limits.progress;
  events.observer = ctx.host.observer();
  events.liveObserver = limits.liveObserver;
  const SweepRunner runner(SweepLimits{limits.threads, limits.memoryBudget, limits.idle});
  const SweepOutcome outcome = runner.run(solver, asPlan(frequencies), events);
  if (outcome.refusal) ctx.host.showMessage(*outcome.refusal, true);
  // A single frequency never counts as completed, whatever the runner reports.
  result.completed = ctx.sweepRun && outcome.completed;
  if (result.completed) {
    RunObserver* observer = ctx.host.observer();
    // The solver may have no last level to give, and then the closing picture is skipped. This
    // comes before endRun, while the drawing context is still held.
    if (const PressureGrid* last = solver.lastLevel(); observer && last) {
      const RunGeometry& g = ctx.geometry;
      observer->sweepCompleted(FieldStep{ctx.grids.fieldImage,
                                         *last,
                                         ctx.grids.materialMap,
                                         {g.imageWidth, g.imageHeight, g.imageAxialOffset},
                                         solver.lastSimTime()});
    }
  }
  endRun(ctx);
  return result;
}

}  // namespace zozava
