// What a driver's given Mms holds: a plain choice that the request, the run's options and the
// front ends carry, below the solvers (accuracy/ takes the air's load off the mass, see
// accuracy/disc_air_load.h). Both programs offer it by the names here.
#pragma once

#include <optional>
#include <string_view>

namespace zozava {

// A datasheet's Mms (and so its fs and Qts) is measured on a driver in free air, or in an
// infinite baffle: the air's load on both faces is already in it. The accuracy mode's grid
// loads the diaphragm with the air the drawing really presents, so a datasheet's mass has the
// measurement's own load taken off first, or it would count twice.
//   kDatasheet: the given Mms includes the free-air load of both faces (the accuracy mode's
//               default);
//   kBaffled:   it includes the load of both faces in an infinite baffle;
//   kBare:      it is the diaphragm's alone (what the built-in sweep always takes).
enum class MovingMassConvention { kDatasheet, kBaffled, kBare };

// The names both programs give the conventions ("datasheet", "baffled", "bare"), and back;
// nullopt for a name none has.
std::string_view movingMassName(MovingMassConvention convention);
std::optional<MovingMassConvention> movingMassFromName(std::string_view name);

// "datasheet, baffled or bare": the names in one text, for help and messages.
std::string_view movingMassNames();

}  // namespace zozava
