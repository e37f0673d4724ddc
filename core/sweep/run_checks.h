// The checks every run makes before its first frequency, whichever solver runs it: the
// drawing must stand inside the room, the settings a run divides by or loops over must be
// usable, and a room whose grids cannot be had gets the reason. The texts are the system's
// own; the built-in run and the accuracy mode both use them.
#pragma once

#include <optional>

#include "geometry/material_map.h"
#include "settings/model_settings.h"
#include "support/refusal.h"

namespace zozava {

// "Speaker is outside the room." when the drawing does not fit inside the room.
std::optional<Refusal> checkSpeakerInRoom(const RunGeometry& g);

// Checks the settings a run divides by or loops over; the texts are the system's own.
std::optional<Refusal> checkRunSettings(const ModelSettings& s, const RunGeometry& g, bool sweep,
                                        int tableCapacity);

// Why the grids of a room of nr x nz cells could not be allocated: too small, too large, or
// not enough memory.
Refusal gridRefusal(long long nr, long long nz);

// "Not enough memory for the grids of this room."
Refusal noGridMemory();

}  // namespace zozava
