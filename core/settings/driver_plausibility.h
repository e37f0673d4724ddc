// What real drivers have: the range of each datasheet value and the units a value outside it
// was most likely typed in. The text driver file's reader (so --driver-ts), --set and the
// driver extras dialog turn an unlikely value into a warning; a warning never refuses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zozava {

// A unit a value may be typed in: its name in messages and how much of the record's unit one
// of it is (cm^2: 0.0001 of the record's m^2).
struct ValueUnit {
  std::string_view name;
  double storedPerShown = 1.0;
};

// The units of driver values, in the text driver file and in the warnings' suggestions.
namespace driver_unit {
inline constexpr ValueUnit kSquareCentimetres{"cm^2", 1e-4};
inline constexpr ValueUnit kSquareMetres{"m^2", 1.0};
inline constexpr ValueUnit kSquareMillimetres{"mm^2", 1e-6};
inline constexpr ValueUnit kOhms{"Ohm", 1.0};
inline constexpr ValueUnit kMilliohms{"mOhm", 1e-3};
inline constexpr ValueUnit kHertz{"Hz", 1.0};
inline constexpr ValueUnit kLitres{"litres", 1.0};
inline constexpr ValueUnit kCubicMetres{"m^3", 1e3};
inline constexpr ValueUnit kCubicCentimetres{"cm^3", 1e-3};
inline constexpr ValueUnit kGrams{"g", 1e-3};
inline constexpr ValueUnit kKilograms{"kg", 1.0};
inline constexpr ValueUnit kMilligrams{"mg", 1e-6};
inline constexpr ValueUnit kMillimetresPerNewton{"mm/N", 1e-3};
inline constexpr ValueUnit kKilogramsPerSecond{"kg/s", 1.0};
inline constexpr ValueUnit kTeslaMetres{"T m", 1.0};
inline constexpr ValueUnit kMillihenries{"mH", 1e-3};
inline constexpr ValueUnit kHenries{"H", 1.0};
inline constexpr ValueUnit kMicrohenries{"uH", 1e-6};
inline constexpr ValueUnit kMillimetres{"mm", 1e-3};
inline constexpr ValueUnit kMetres{"m", 1.0};
inline constexpr ValueUnit kCentimetres{"cm", 1e-2};
inline constexpr ValueUnit kWatts{"W", 1.0};
inline constexpr ValueUnit kRatio{"", 1.0};
}  // namespace driver_unit

// The caption of a box that shows such warnings on the desktop.
inline constexpr std::string_view kImplausibleValueCaption = "Warning";

// Why `stored` (in the record's unit) of the registry's field `field`, typed as `name` =
// `number` in `unit`, is unlike any real driver: "sd = 320 m^2: did you mean cm^2? (real
// drivers have 0.0001 to 1 m^2)", or "fs = 40000 Hz is above what real drivers have (5 to
// 20000 Hz)". nullopt inside the range, for a field without one, and for 0 where 0 means
// "none" (le, l2, r2, xmax, pe).
std::optional<std::string> implausibleValueWarning(std::string_view field, std::string_view name,
                                                   std::string_view number, ValueUnit unit,
                                                   double stored);

// The same for a value typed in the record's own units, as --set takes them (the registry's
// unit: sd in m^2, mms in kg, le in H).
std::optional<std::string> implausibleStoredValueWarning(std::string_view field,
                                                         std::string_view number, double stored);

}  // namespace zozava
