// Where the eight microphones of a run stand: three on a line above the drawing, five on a
// line beside it, in cells of the room. Used by the run's start checks, the time-domain and
// the steady-state solvers, and the markers of the field picture.
#pragma once

#include <array>

namespace zozava {

inline constexpr int kMicrophoneCount = 8;

struct MicrophonePosition {
  int radial = 0;
  int axial = 0;
};
using MicrophonePositions = std::array<MicrophonePosition, kMicrophoneCount>;

// Where the drawing stands in the room: its size in cells and the room row of its bottom.
struct DrawingPlacement {
  int imageWidth = 0;
  int imageHeight = 0;
  int imageAxialOffset = 0;
  friend bool operator==(const DrawingPlacement&, const DrawingPlacement&) = default;
};

// The layout for a drawing of imageWidth x imageHeight cells whose bottom row lies
// imageAxialOffset cells above the room's first row.
MicrophonePositions microphonePositions(int imageWidth, int imageHeight, int imageAxialOffset);

}  // namespace zozava
