// The frequencies a sweep runs: the built-in sweep (10 Hz times a ratio to the n-th power,
// computed in float as the classic window has always computed it), or a plan of points per
// octave or an explicit list. Every solver gets the whole plan before its first frequency.
#pragma once

#include <vector>

namespace zozava {

inline constexpr float kSweepStartHz = 10.0f;
inline constexpr float kSweepEndHz = 1000.0f;

// The frequencies of the built-in sweep: start times ratio^n while not above end (the
// product compared in double before it is stored as a float), at most one past the response
// table's capacity (a longer sweep is refused by the run's start checks).
std::vector<float> sweepFrequencies(float sweepStepRatio, float start = kSweepStartHz,
                                    float end = kSweepEndHz);

// What a steady-state sweep asks for.
struct FrequencyRequest {
  std::vector<double> explicitHz;  // when not empty: these, sorted, repeats dropped
  int pointsPerOctave = 0;         // > 0: fromHz * 2^(n / pointsPerOctave) up to toHz
  double fromHz = kSweepStartHz;   // with pointsPerOctave 0: the built-in sweep's own
  double toHz = kSweepEndHz;       // frequencies between fromHz and toHz
};

// The frequencies of the request, strictly rising.
std::vector<double> planFrequencies(const FrequencyRequest& request, float sweepStepRatio);

// The built-in sweep (or the single frequency) as a plan.
std::vector<double> asPlan(const std::vector<float>& frequencies);

}  // namespace zozava
