// Channels 0 to 2 stand on a line above the drawing, 3 to 7 on a line beside it.
#include "geometry/microphone_layout.h"

#include <algorithm>

namespace zozava {
namespace {

constexpr int kTopLineAbove = 100;             // cells above the drawing's top
constexpr int kSideLineBeyond = 100;           // cells beyond the drawing's outer radius
constexpr int kTopLineRadii[3] = {0, 40, 80};  // channels 0 to 2
constexpr int kSideLineHeights[5] = {30, 60, 90, 120, 150};  // channels 3 to 7, above A
constexpr int kLowestSideMicrophone = 1;                     // channel 3 only is raised to this

}  // namespace

MicrophonePositions microphonePositions(int w, int h, int a) {
  const int top = a + h + kTopLineAbove;
  const int side = w + kSideLineBeyond;
  MicrophonePositions m;
  for (int c = 0; c < 3; ++c) m[c] = {kTopLineRadii[c], top};
  for (int c = 3; c < kMicrophoneCount; ++c) m[c] = {side, a + kSideLineHeights[c - 3]};
  m[3].axial = std::max(m[3].axial, kLowestSideMicrophone);
  return m;
}

}  // namespace zozava
