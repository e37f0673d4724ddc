// The built-in run: start checks, material map, the frequencies of a sweep or the single
// frequency through the sweep runner, and the time loop of each frequency. Shared by the
// desktop worker, the batch runner and the tests; all window traffic goes through a RunHost,
// all drawing through the observer the host attaches.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "engine/driver_model.h"
#include "engine/field_team.h"
#include "engine/field_update.h"
#include "engine/microphones.h"
#include "engine/run_state.h"
#include "geometry/imported_image.h"
#include "geometry/material_map.h"
#include "geometry/simulation_grids.h"
#include "settings/model_settings.h"
#include "settings/run_limits.h"
#include "sweep/frequency_plan.h"
#include "sweep/frequency_solver.h"
#include "sweep/response_table.h"
#include "sweep/run_checks.h"
#include "sweep/run_host.h"
#include "sweep/sweep_runner.h"

namespace zozava {

// Where a run puts the views: the view origin it sets in the settings at its start and at
// every step.
inline constexpr int kViewOrigin = 20;

// Which field update a run uses: the plain reference path or the fast one (the same bits).
enum class FieldKernel { kPlain, kFast };

// Everything one run reads and writes. The desktop program owns one for the life of the
// process; the batch runner makes one per parallel job.
struct SimulationContext {
  SimulationContext(ModelSettings& s, RunState& st, SimulationGrids& g, const ImportedImage& im,
                    ResponseTable& t, RunHost& h)
      : settings(s), state(st), grids(g), image(im), table(t), host(h) {}

  ModelSettings& settings;
  RunState& state;
  SimulationGrids& grids;
  const ImportedImage& image;
  ResponseTable& table;
  RunHost& host;

  // The worker's own state for one run.
  RunGeometry geometry;
  MicrophonePositions microphones{};
  RadialReciprocal radialReciprocal;
  DriverState driver;
  MicrophoneLevels levels;
  int frequencyIndex = 0;
  int startFieldImageHeight = 0;  // H0 of the status lines
  float currentFrequency = 0.0f;
  bool sweepRun = false;  // the kind of run, fixed at its start

  // How the field is stepped. bandThreads > 1 splits every step of a frequency into row
  // bands over that many threads (this one and bandThreads - 1 helpers, started at the
  // first frequency and kept until the context goes); the results are the same either way.
  FieldKernel fieldKernel = FieldKernel::kFast;
  int bandThreads = 1;
  FieldTeam fieldTeam;
  std::unique_ptr<FieldWorkers> bandWorkers;  // after fieldTeam: stops before it goes
  // Set by the sweep runner while it wants the frequency in progress; cleared, the
  // frequency stops at its next step as if Stop had been pressed.
  const std::atomic<bool>* sweepStop = nullptr;
};

// The field stage of one step: the chosen kernel, through the context's team.
void advanceField(SimulationContext& ctx, const FieldStepInputs& in, float pressureJump);

// What a start command does before the worker exists: the kind of run, Stop cleared, the
// grids allocated for the room and its chart, the field picture's size, running set. A grid
// that cannot be allocated is left absent and prepareRun refuses the run with its message;
// returns whether the grids were allocated.
bool beginRun(RunState& state, SimulationGrids& grids, const ModelSettings& settings, bool sweep);

// Start of a run up to the first frequency (drawing context, erase, fit check and the other
// start checks, material map, reciprocal table). Returns false when the run is refused; the
// refusal has then been shown through the host.
bool prepareRun(SimulationContext& ctx);

// One frequency from rest to its end (or to Stop). On kFinished the levels and the driver
// sums hold the frequency's results.
FrequencyOutcome runFrequency(SimulationContext& ctx, float frequency);
// The same, shown to `observer` (or to none) instead of the host's own.
FrequencyOutcome runFrequency(SimulationContext& ctx, float frequency, RunObserver* observer);

// End of a sweep frequency: storeResponse, the table's impedance limited to the chart, and
// the observer's frequency line, chart and repaint.
void finishSweepFrequency(SimulationContext& ctx, const ResponseEntry& entry);

// The end of every run: release the drawing context, clear sweepMode and running.
void endRun(SimulationContext& ctx);

// How the frequencies of a run are spread over the machine. The window runs one job (its
// frequency split into row bands by the context's bandThreads); the batch runner many.
struct RunLimits {
  int threads = 1;               // 0: every core
  std::size_t memoryBudget = 0;  // 0: the sweep runner's default
  IdleWorkers idle = IdleWorkers::kHelpRunning;
  std::function<void(int done, int total)> progress;  // after each stored frequency
  // Asked after each stored frequency, with its row; false ends the sweep there (the batch
  // runner's guard against results that are no numbers). Absent: every frequency runs.
  std::function<bool(const SweepRow& row)> keepGoing;
  // Shown the steps of the first job's frequencies on its own thread (SweepEvents).
  RunObserver* liveObserver = nullptr;
};

struct RunResult {
  bool completed = false;  // a sweep whose every frequency finished and was stored
  // Each frequency's row as storeResponse stored its entry (the floats exactly), before the
  // chart's limit lowered its impedance.
  std::vector<SweepRow> rows;
};

// The whole worker body: prepareRun, the frequencies through the sweep runner, each stored
// with finishSweepFrequency in order on this thread, endRun. Preconditions as the start
// commands establish them.
RunResult runSimulation(SimulationContext& ctx, const RunLimits& limits = {});

// The cell updates a built-in sweep of these settings computes: every cell of the room at
// every step (0 .. N, N the first past the recording window) of every frequency.
double builtInSweepCellUpdates(const ModelSettings& s);

// A finished frequency's entry as a sweep row and back, bit for bit.
SweepRow rowFromEntry(const ResponseEntry& entry);
ResponseEntry entryFromRow(const SweepRow& row);
std::vector<SweepRow> rowsFromEntries(const std::vector<ResponseEntry>& entries);

}  // namespace zozava
