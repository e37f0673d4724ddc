// The steady-state sweep's options as text (a frequency, a microphone's cells, the far field's
// angles and distance): each reader gives the value or why the text is not one. The batch
// runner's command line and the desktop's "Accurate sweep" dialog read them with these.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "geometry/microphone_layout.h"

namespace zozava {

// Points per octave a sweep may ask for.
inline constexpr int kMaxPointsPerOctave = 1000;
// The far field's polar angles from the +z axis: the whole space, or the half above a floor.
inline constexpr int kWidestAngleDeg = 180;
inline constexpr int kWidestAngleOnFloorDeg = 90;
// The farthest point the far field is computed at: k R stays below about 2e5 radians up to the
// finest grid's highest frequency, so the phase keeps ten digits or more.
inline constexpr double kMaxFarFieldDistance = 1e4;  // m

// The value read, or the reason the text is not one, worded to follow the option's name and
// the text as given ("--from 0: not a frequency in Hz (a number greater than 0)").
template <typename T>
using OptionRead = std::variant<T, std::string>;

// A frequency in Hz: a finite number greater than 0.
OptionRead<double> readFrequencyText(std::string_view text);

// A microphone at radial index R and axial index Z of the room: "R,Z", both 0 or more.
OptionRead<MicrophonePosition> readMicrophoneText(std::string_view text);

// The polar angles FROM:TO:STEP in whole degrees, FROM at least 0, TO at most 180, FROM at
// most TO, STEP 1 or more: FROM, FROM + STEP, ... up to TO; on a floor none beyond 90.
OptionRead<std::vector<int>> readAnglesText(std::string_view text, bool onFloor);

// The far field's distance in metres: a finite number greater than 0.
OptionRead<double> readDistanceText(std::string_view text);

}  // namespace zozava
