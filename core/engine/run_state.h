// The flags and the simulated time that the commands, the worker and the painting share.
// Each is one 32-bit word, read and written whole and seen in the order written.
#pragma once

#include <cstdint>

#include "support/shared_value.h"

namespace zozava {

struct RunState {
  OrderedShared<std::int32_t> sweepMode{0};
  OrderedShared<std::int32_t> running{0};
  OrderedShared<std::int32_t> stopRequested{0};
  OrderedShared<std::int32_t> chartLabelsVisible{0};
  OrderedShared<float> simTime{0.0f};  // s, within the present frequency

  // A run is in progress while either flag is set (the driver file commands test this).
  bool inProgress() const { return running != 0 || sweepMode != 0; }
};

}  // namespace zozava
