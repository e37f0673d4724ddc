// The group delay of a phase response, -d(phase)/d(omega): one computation for the far
// field's on-axis column and the results window's microphone curves.
#pragma once

#include <vector>

namespace zozava {

// In ms, of a phase column in degrees over rising frequencies in Hz: the phase unwrapped,
// then central differences (one-sided at the ends); empty for fewer than two points.
std::vector<double> groupDelayFromPhase(const std::vector<double>& frequency,
                                        const std::vector<double>& phaseDeg);

}  // namespace zozava
