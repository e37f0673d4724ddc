// What the accuracy mode's two solvers share: the run's plan (settings, material map, disc,
// microphones, frequencies), the disc's faces on the staggered grid, a frequency's time step,
// field and steady-state rates, and the phase reference of a row. Used by both solvers
// (time_stepping_solver.cpp, frequency_domain_solver.cpp) and the entry point (accurate_run.cpp).
#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <vector>

#include "accuracy/accurate_field.h"
#include "accuracy/accurate_run.h"
#include "geometry/simulation_grids.h"

namespace zozava {

// The disc's coupling to the air: the axial faces it drives on each side, the air cells
// behind them and their area weights.
//
// The pressure the disc feels is the one on its faces, but the grid's pressures sit at the
// centres of the cells next to them, half a cell out. Across that half cell the air is pushed
// with the face's own acceleration (Sd / A) dv/dt, so p_face = p_cell + rho (h/2) (Sd / A)
// dv/dt on each side; the area-mean over a face times Sd adds rho (h/2) Sd^2 / A dv/dt to the
// diaphragm's force: `faceAirMass`, which both solvers add to Mms. Left out, every disc loses
// the mass of a half cell of air on each face, an error of the first order in h (on a plane
// wave in a tube it is the whole reactance the grid's load has; with it that reactance is 0).
struct DiscCoupling {
  std::vector<DrivenFace> upperFaces, lowerFaces;  // grid indices
  std::vector<std::size_t> upperCells, lowerCells;
  std::vector<double> upperWeights, lowerWeights;  // area / face area sum
  double upperArea = 0.0, lowerArea = 0.0;         // m^2
  double faceAirMass = 0.0;                        // kg: rho (h/2) Sd^2 (1/A_upper + 1/A_lower)
};

struct AccurateRunPlan {
  ModelSettings settings;
  MaterialMap map;
  int driverRow = 0;  // room axial index of the diaphragm's row
  int radius = 0;
  // kg: the diaphragm's own mass, which both solvers take (and add the faces' half cells to):
  // the given Mms less the air load its convention says it holds (disc_air_load.h).
  double movingMass = 0.0;
  double airLoadTakenOff = 0.0;  // kg
  std::vector<MicrophonePosition> microphones;
  double farthestMicrophone = 0.0;  // m
  std::vector<double> frequencies;
};

// The plan of a run, or why it cannot run.
std::optional<Refusal> planAccurateRun(const ModelSettings& settings, const ImportedImage& image,
                                       const AccurateRunOptions& o, AccurateRunPlan& p);

DiscCoupling buildDiscCoupling(const AccurateRunPlan& p, const AccurateField& f);

// The time step of a frequency and the windows it is measured over: the step is the largest
// whole fraction of the period that keeps (c dt / h)^2 at most the default mode's 0.3, a
// window is whole periods and at least minimumBlockSeconds long; a frequency gives up after
// maxSteps.
struct FrequencyTiming {
  long long perPeriod = 0;   // steps of one period
  double dt = 0.0;           // s
  long long blockSteps = 0;  // steps of one window
  long long maxSteps = 0;
};

FrequencyTiming frequencyTiming(const ModelSettings& s, const AccurateRunOptions& o,
                                double frequency);

// When the time-domain run's windows start to count: once the drive has faded in and the sound
// has crossed to every microphone (1.5 times the way to the farthest), in seconds.
double settleEligibleSeconds(const AccurateRunPlan& p, const AccurateRunOptions& o);

// The steps a frequency of the time-domain run is expected to take to its steady state: from
// settleEligibleSeconds, kExpectedSettleWindows windows (two at the least: the settling test
// compares a window with the one before it), at most maxSteps.
long long expectedSettleSteps(const AccurateRunPlan& p, const AccurateRunOptions& o,
                              double frequency);

// How many cell updates the time-domain run of a plan is expected to compute: the room and its
// matched layer at every step of every frequency up to its expected settling.
double expectedSweepCellUpdates(const AccurateRunPlan& p, const AccurateRunOptions& o);

// The staggered field with time step dt, and the microphones' cells in it.
AccurateField frequencyField(const AccurateRunPlan& p, const AccurateRunOptions& o, double dt,
                             std::vector<std::size_t>& micCells,
                             FieldArrays arrays = FieldArrays::kStepped);

// What stands for d/dt in the steady state: i rate, with the loss terms of the leapfrog's
// Crank-Nicolson means scaled by `average`. Exact: rate = w, average = 1. With the time
// step's dispersion: rate = (2/dt) sin(w dt/2), average = cos(w dt/2).
struct HarmonicRates {
  double omega = 0.0;
  double rate = 0.0;
  double average = 1.0;
};
HarmonicRates harmonicRates(double frequency, double timeStep);  // timeStep 0: exact

// x with the phase of `ref` taken off (ref: the amplifier's open-circuit voltage).
std::complex<double> relativeTo(const std::complex<double>& x, const std::complex<double>& ref);
double degrees(const std::complex<double>& z);

// A row's levels and phases per channel from its microphones' pressures (channel 8, the side
// channels' power mean, has no phase: 0).
void setChannelReadings(SweepRow& row);

}  // namespace zozava
