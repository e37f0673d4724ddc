// The far-field stage's results per frequency: the polar response at whole-degree angles from
// the +z axis, the on-axis level and phase, the sound power, the directivity index and the
// listening window. Plain data: the accuracy mode computes it, the files in io/ write it.
#pragma once

#include <complex>
#include <optional>
#include <vector>

#include "support/refusal.h"

namespace zozava {

struct FarFieldRow {
  double frequency = 0.0;  // Hz
  // Per angle of FarFieldResponse::anglesDeg: the pressure (peak Pa) at the distance, phase
  // relative to the reference point (the propagation from it taken off).
  std::vector<std::complex<double>> polar;
  std::vector<double> levelDb;  // dB SPL re 20 uPa
  std::vector<double> phaseDeg;
  double onAxisDb = 0.0;
  double onAxisPhaseDeg = 0.0;
  double groupDelayMs = 0.0;        // -d(phase)/d(omega) of the on-axis pressure
  double powerDb = 0.0;             // sound power level re 1 pW
  double directivityIndexDb = 0.0;  // on axis against the mean over the (half) sphere
  double listeningWindowDb = 0.0;   // power mean of 0, 5, ..., 30 degrees
  double surfacePowerW = 0.0;       // 1/2 Re(p v*) through the surface, for checks
  double farFieldPowerW = 0.0;      // the same power from the far-field integral
};

struct FarFieldResponse {
  std::optional<Refusal> refusal;
  std::vector<int> anglesDeg;
  double distance = 0.0;   // m from the reference point; 0: the far-field limit at 1 m
  bool halfSpace = false;  // the floor is a mirror
  double voltage = 0.0;    // V rms of the source the levels are given at
  std::vector<FarFieldRow> rows;
};

}  // namespace zozava
