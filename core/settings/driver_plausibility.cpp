// The ranges of real drivers, from a 1 cm^2 micro speaker to an 18-inch subwoofer with room
// to spare on both sides: a value outside is rarely a driver and almost always a unit slip,
// and the slip is found by reading the same number in the other units a designer uses.
#include "settings/driver_plausibility.h"

#include <array>
#include <cmath>

#include "settings/settings_registry.h"
#include "support/number_text.h"

namespace zozava {
namespace {

namespace u = driver_unit;

struct PlausibleRange {
  std::string_view field;  // as the registry names it
  double low;              // in the record's unit
  double high;
  bool eitherSign;  // bl: a negative one is the polarity, its size is judged
  bool zeroIsNone;  // le, l2, r2, xmax, pe: 0 says the datasheet gives none
  // The units the number may have been meant in, the likeliest first; a unit without a name
  // ends the list.
  std::array<ValueUnit, 3> units;
};

constexpr bool kEitherSign = true;
constexpr bool kZeroIsNone = true;

constexpr std::array<PlausibleRange, 14> kPlausibleRanges{{
    {"sd",
     1e-4,
     1.0,
     false,
     false,
     {u::kSquareCentimetres, u::kSquareMetres, u::kSquareMillimetres}},
    {"re", 0.2, 100.0, false, false, {u::kOhms, u::kMilliohms}},
    {"fs", 5.0, 20000.0, false, false, {u::kHertz}},
    {"vas", 1e-3, 1e4, false, false, {u::kLitres, u::kCubicMetres, u::kCubicCentimetres}},
    {"effectiveQts", 0.05, 3.0, false, false, {}},
    {"qms", 0.3, 100.0, false, false, {}},
    {"qes", 0.05, 20.0, false, false, {}},
    {"mms", 5e-5, 2.0, false, false, {u::kGrams, u::kKilograms, u::kMilligrams}},
    {"bl", 0.1, 100.0, kEitherSign, false, {u::kTeslaMetres}},
    {"le", 1e-5, 0.05, false, kZeroIsNone, {u::kMillihenries, u::kHenries, u::kMicrohenries}},
    {"l2", 1e-5, 0.05, false, kZeroIsNone, {u::kMillihenries, u::kHenries, u::kMicrohenries}},
    {"r2", 0.01, 1000.0, false, kZeroIsNone, {u::kOhms, u::kMilliohms}},
    {"xmax", 5e-5, 0.06, false, kZeroIsNone, {u::kMillimetres, u::kMetres, u::kCentimetres}},
    {"pe", 0.1, 1e4, false, kZeroIsNone, {u::kWatts}},
}};

// Six digits say any bound of the table as it is written.
constexpr int kBoundDigits = 6;
constexpr std::string_view kRealDrivers = "real drivers have";

const PlausibleRange* findRange(std::string_view field) {
  for (const PlausibleRange& r : kPlausibleRanges) {
    if (r.field == field) return &r;
  }
  return nullptr;
}

// Judged as the record stores it, a float: sd = 1 cm^2 is the float nearest 0.0001 m^2, a
// little below the double.
bool inside(const PlausibleRange& r, double stored) {
  const auto size = static_cast<float>(r.eitherSign ? std::fabs(stored) : stored);
  return size >= static_cast<float>(r.low) && size <= static_cast<float>(r.high);
}

std::string withUnit(std::string_view number, std::string_view unit) {
  return std::string(number) + (unit.empty() ? "" : " ") + std::string(unit);
}

}  // namespace

std::optional<std::string> implausibleValueWarning(std::string_view field, std::string_view name,
                                                   std::string_view number, ValueUnit unit,
                                                   double stored) {
  const PlausibleRange* range = findRange(field);
  if (range == nullptr || !std::isfinite(stored) || inside(*range, stored)) return std::nullopt;
  if (range->zeroIsNone && stored == 0.0) return std::nullopt;
  const std::string given = std::string(name) + " = " + withUnit(number, unit.name);
  const std::string bounds =
      formatSignificant(range->low / unit.storedPerShown, kBoundDigits) + " to " +
      withUnit(formatSignificant(range->high / unit.storedPerShown, kBoundDigits), unit.name) +
      (range->eitherSign ? ", of either sign" : "");
  const double shown = stored / unit.storedPerShown;
  for (const ValueUnit& meant : range->units) {
    if (meant.name.empty()) break;
    if (meant.storedPerShown == unit.storedPerShown) continue;
    if (inside(*range, shown * meant.storedPerShown)) {
      return given + ": did you mean " + std::string(meant.name) + "? (" +
             std::string(kRealDrivers) + " " + bounds + ")";
    }
  }
  const double size = range->eitherSign ? std::fabs(stored) : stored;
  return given + " is " + (size < range->low ? "below" : "above") + " what " +
         std::string(kRealDrivers) + " (" + bounds + ")";
}

std::optional<std::string> implausibleStoredValueWarning(std::string_view field,
                                                         std::string_view number, double stored) {
  const SettingsField* registered = findSettingsField(field);
  if (registered == nullptr) return std::nullopt;
  return implausibleValueWarning(field, field, number, ValueUnit{registered->unit, 1.0}, stored);
}

}  // namespace zozava
