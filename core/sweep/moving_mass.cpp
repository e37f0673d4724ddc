// The conventions' names.
#include "sweep/moving_mass.h"

#include <array>

namespace zozava {
namespace {

struct ConventionName {
  MovingMassConvention convention;
  std::string_view name;
};
// Both lookups walk this one table, so a new convention needs a row here; the first row also
// serves as the fallback name.
constexpr std::array kConventionNames{
    ConventionName{MovingMassConvention::kDatasheet, "datasheet"},
    ConventionName{MovingMassConvention::kBaffled, "baffled"},
    ConventionName{MovingMassConvention::kBare, "bare"},
};
// Written out by hand, not built from the table: a renamed convention must be changed here too.
constexpr std::string_view kAllNames = "datasheet, baffled or bare";

}  // namespace

std::string_view movingMassName(MovingMassConvention convention) {
  for (const ConventionName& c : kConventionNames) {
    if (c.convention == convention) return c.name;
  }
  // Reached only by a value without a row, which is then called "datasheet".
  return kConventionNames.front().name;
}

std::optional<MovingMassConvention> movingMassFromName(std::string_view name) {
  for (const ConventionName& c : kConventionNames) {
    if (c.name == name) return c.convention;
  }
  return std::nullopt;
}

std::string_view movingMassNames() {
  return kAllNames;
}

}  // namespace zozava
