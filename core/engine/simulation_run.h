// The simulation worker's run: start checks, material map, the frequencies of a sweep or the
// single frequency, and the time loop of each frequency. Shared by the desktop worker, the
// batch runner and the tests; all window traffic goes through a RunHost.
#pragma once

#include <optional>
#include <vector>

#include "display/field_view.h"
#include "engine/driver_model.h"
#include "engine/field_team.h"
#include "engine/field_update.h"
#include "engine/microphones.h"
#include "engine/response_table.h"
#include "engine/run_host.h"
#include "engine/run_state.h"
#include "geometry/imported_image.h"
#include "geometry/material_map.h"
#include "geometry/simulation_grids.h"
#include "settings/model_settings.h"
#include "settings/run_limits.h"

namespace zozava {

inline constexpr float kSweepStartHz = 10.0f;
inline constexpr float kSweepEndHz = 1000.0f;
inline constexpr double kTwoPi = 6.283185;        // as the run computes angularFrequency
inline constexpr double kDriveAmplitude = -1.41;  // peak factor of the source sine, sign included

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
  FieldPicture fieldPicture;                  // the field view, redrawn where it changed
};

// The field stage of one step: the chosen kernel, through the context's team.
void advanceField(SimulationContext& ctx, const FieldStepInputs& in, float pressureJump);

// The frequencies of a sweep run: 10 Hz times sweepStepRatio^n while not above 1000 Hz
// (the product compared in double before it is stored as a float).
std::vector<float> sweepFrequencies(float sweepStepRatio, float start = kSweepStartHz,
                                    float end = kSweepEndHz);

// Checks the settings a run divides by or loops over; the texts are the system's own.
std::optional<Refusal> checkRunSettings(const ModelSettings& s, const RunGeometry& g, bool sweep,
                                        int tableCapacity);

// Start of a run up to the first frequency (drawing context, erase, fit check and the other
// start checks, material map, reciprocal table). Returns false when the run is refused; the
// refusal has then been shown through the host.
bool prepareRun(SimulationContext& ctx);

enum class FrequencyOutcome { kFinished, kStopped, kRefused };

// One frequency from rest to its end (or to Stop). On kFinished the levels and the driver
// sums hold the frequency's results.
FrequencyOutcome runFrequency(SimulationContext& ctx, float frequency);

// End of a sweep frequency: the frequency line, storeResponse, the chart and its repaint.
void finishSweepFrequency(SimulationContext& ctx, const ResponseEntry& entry);

// The end of every run: release the drawing context, clear sweepMode and running.
void endRun(SimulationContext& ctx);

// The whole worker body. Preconditions as the start commands establish them.
int runSimulation(SimulationContext& ctx);

}  // namespace zozava
