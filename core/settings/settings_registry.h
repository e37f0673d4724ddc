// The settings registry: every numeric field of ModelSettings by its name in the code, with its
// type, unit, whether the run derives it, the values a run accepts and its text both ways, and
// the rules between fields. The batch runner's --set and the run's start checks use it.
#pragma once

#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/model_settings.h"
#include "settings/run_limits.h"

namespace zozava {

enum class SettingType { kFloat, kInt };

// The values of a field that a run accepts: from low to high (low itself refused when
// lowExcluded) and, for an int, a multiple of multipleOf. A float must be finite besides.
struct SettingRange {
  double low = -std::numeric_limits<double>::infinity();
  double high = std::numeric_limits<double>::infinity();
  bool lowExcluded = false;
  int multipleOf = 1;
};

struct SettingsField {
  std::string_view name;  // as in the code; the side amplitudes as sideAmplitudes[0] .. [5]
  SettingType type = SettingType::kFloat;
  std::string_view unit;  // of the value as stored; empty for ratios, factors and flags
  bool derived = false;   // recomputed by the run or its start: not a value to give
  SettingRange range;
  // What the range protects, said after the multiple where the field has one, otherwise
  // after the bound; empty when the bound speaks for itself.
  std::string why;
  SharedFloat ModelSettings::*floatMember = nullptr;  // a float field, or
  SharedInt ModelSettings::*intMember = nullptr;      // an int field, or
  int sideAmplitude = -1;                             // an index into sideAmplitudes

  // The field's value as a double (ints exactly), and stored from one that parse gave.
  double value(const ModelSettings& s) const;
  void assign(ModelSettings& s, double value) const;

  // The whole of `text` as the field's type (parseFloat or parseInt); nullopt when it is none.
  std::optional<double> parse(std::string_view text) const;
  // Text that parse reads back as the same value: the shortest float text, or the integer.
  std::string format(double value) const;
  // What parse takes, for messages: "32-bit floating-point number" or "32-bit integer".
  std::string_view typeText() const;

  // Every int is a number; a float is one when it is finite.
  bool isNumber(double value) const;
  // A number inside the range.
  bool accepts(double value) const;
  // Why a run refuses `value`, nullopt when it accepts it: "must be a finite number", the
  // bound as boundText says it, or "must be a multiple of N" and the why.
  std::optional<std::string> refusal(double value) const;
  // The bound as a message: "must be greater than 0 (why)", "must be at least 1.02 why",
  // "must lie between 4 and 20000", "must be 0 or 1"; empty when the field has none.
  std::string boundText() const;
  // The accepted values in short, for a listing of the fields: "> 0", ">= 1.02",
  // "4 to 20000", "0 or 1", "any", with ", multiple of 4" where the field has one.
  std::string rangeText() const;
};

// Every numeric field of ModelSettings, once each, in the record's order.
const std::vector<SettingsField>& settingsFields();
// The field of that name; nullptr when there is none.
const SettingsField* findSettingsField(std::string_view name);
// The field stored in `member` (every member of the record has one).
const SettingsField& settingsField(SharedFloat ModelSettings::*member);
const SettingsField& settingsField(SharedInt ModelSettings::*member);

// ---- Rules between fields -------------------------------------------------------------

// A rule on the record: the fields it reads (a value given to any of them brings it into
// play) and why the record breaks it, nullopt while it holds. Its texts name the fields as
// the code does.
struct SettingsRule {
  std::vector<std::string_view> fields;
  std::function<std::optional<std::string>(const ModelSettings&)> reason;
};

// The range of the named field as a rule of that field alone (refusal of its value).
SettingsRule rangeRule(std::string_view fieldName);

// The coil current divides by re + sourceResistance: it must be greater than 0.
bool coilResistancePositive(double re, double sourceResistance);
const SettingsRule& coilResistanceRule();

// The time steps a frequency takes to reach the end of the recording window, and whether a
// frequency of that many ends in reasonable time (at most kMaxStepsPerFrequency steps; not a
// number of steps: no).
double recordingWindowSteps(double switchOffTime, double timeStepSeconds);
bool recordingWindowEnds(double steps);
const SettingsRule& recordingWindowRule();

// The levels are measured from switchOnDistance to switchOffDistance: the second is greater.
const SettingsRule& recordingWindowOrderRule();

// The quantities the run derives from the driver, the amplifier and the grid and keeps in
// 32-bit floats: the time step, the cone's step, the impedance sums, the coil's force and
// damping, the disc's area ratio and the pressure jump. Each must be a float: no overflow to
// infinity, no current whose square is lost to zero. A run whose values break one reports
// infinities or no numbers at all.
const std::vector<SettingsRule>& derivedValueRules();

// radialCells x axialCells within kMaxGridCells.
const SettingsRule& gridCellsRule();

// The face pressures divide by the disc's weights: the driver's disc is at least one cell
// and smaller than the room.
bool driverRadiusFits(int driverRadiusCells, int radialCells);
const SettingsRule& driverRadiusRule();

// The chart divides by its spans: the level scale's (drawn with a line every 2 dB) and the
// impedance scale's.
const SettingsRule& chartLevelScaleRule();
const SettingsRule& chartImpedanceScaleRule();

}  // namespace zozava
