// The settings registry: one entry for each field of the record, the fields' text both ways,
// their ranges and the rules between them, and the run's start checks that take the same
// rules and word them in the run's own refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "box_run.h"
#include "engine/simulation_run.h"
#include "geometry/material_map.h"
#include "settings/settings_registry.h"

namespace zozava {
namespace {

// The tables below hold their values as double, so infinity and NaN are made as doubles here. NaN
// equals nothing, itself included, so it serves only as an input and never as an expected value.
const double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::numeric_limits<double>::quiet_NaN();

// Where the field lives in a record, as a byte offset from its start.
std::size_t offsetIn(const ModelSettings& s, const SettingsField& f) {
  // The type is asked first, then the index, because only one of the three ways applies to an
  // entry. An element of the side amplitudes has no pointer to member of its own, so its entry
  // carries an index; a negative index means a plain float member.
  const void* where = nullptr;
  if (f.type == SettingType::kInt) {
    where = &(s.*f.intMember);
  } else if (f.sideAmplitude >= 0) {
    where = &s.sideAmplitudes[static_cast<std::size_t>(f.sideAmplitude)];
  } else {
    where = &(s.*f.floatMember);
  }
  // The difference is in bytes only because both pointers are cast to char. The address taken
  // above must lie in this same record, so the record is passed by reference and not copied.
  return static_cast<std::size_t>(static_cast<const char*>(where) -
                                  reinterpret_cast<const char*>(&s));
}

TEST(SettingsRegistryTest, EveryFieldOfTheRecordIsRegisteredOnce) {
  // Each field of the record is one 4-byte word; together the entries must name every word
  // once, so a field added to the record without an entry (or one entered twice) fails here.
  const ModelSettings s;
  // Both sets serve to spot repeats: insert reports false in its second part when the offset or
  // the name was already there.
  std::set<std::size_t> offsets;
  std::set<std::string_view> names;
  for (const SettingsField& f : settingsFields()) {
    SCOPED_TRACE(std::string(f.name));
    EXPECT_TRUE(offsets.insert(offsetIn(s, f)).second);
    EXPECT_TRUE(names.insert(f.name).second);
    // The addresses are compared, not the contents: a lookup must return the very entry that the
    // list holds, not a copy of it.
    EXPECT_EQ(findSettingsField(f.name), &f);
    // The lookup by member is tried only where a member pointer exists, so the side amplitudes are
    // covered by the lookup by name alone.
    if (f.type == SettingType::kInt) {
      EXPECT_EQ(&settingsField(f.intMember), &f);
    } else if (f.sideAmplitude < 0) {
      EXPECT_EQ(&settingsField(f.floatMember), &f);
    }
  }
  // Distinct offsets times 4 bytes must give the whole size, so 3 entries could cover only a
  // record of 12 bytes. With the first offset at 0 and the last at size minus 4, no word before,
  // between or after the entries is left out.
  EXPECT_EQ(offsets.size() * 4, sizeof(ModelSettings));
  // Stops the test here when nothing is registered, since reading the first or last element of an
  // empty set is undefined.
  ASSERT_FALSE(offsets.empty());
  EXPECT_EQ(*offsets.begin(), 0u);
  EXPECT_EQ(*offsets.rbegin(), sizeof(ModelSettings) - 4);
  // Names match exactly, letter case included: the entry is cellSize, and an index without an
  // entry finds nothing rather than a neighbouring element.
  EXPECT_EQ(findSettingsField("cellsize"), nullptr);
  EXPECT_EQ(findSettingsField("sideAmplitudes[6]"), nullptr);
}

TEST(SettingsRegistryTest, NamesTypesUnitsAndDerivedFieldsAsTheCodeHasThem) {
  const ModelSettings s = startupSettings();
  const SettingsField* side = findSettingsField("sideAmplitudes[3]");
  ASSERT_NE(side, nullptr);
  // The expected value is 0.3f and not 0.3, because the record stores a float and the nearest
  // float to 0.3 is a different number from the nearest double.
  EXPECT_EQ(side->value(s), 0.3f);
  EXPECT_EQ(settingsField(&ModelSettings::radialCells).name, "radialCells");
  EXPECT_EQ(settingsField(&ModelSettings::radialCells).type, SettingType::kInt);
  EXPECT_EQ(settingsField(&ModelSettings::cms).unit, "m/N");  // stored, not as shown (mm/N)
  EXPECT_EQ(settingsField(&ModelSettings::switchOffTime).unit, "s");
  EXPECT_EQ(settingsField(&ModelSettings::timeStepMs).unit, "ms");
  EXPECT_EQ(settingsField(&ModelSettings::xmax).unit, "m");  // SI, as --set takes it (not mm)
  EXPECT_EQ(settingsField(&ModelSettings::pe).unit, "W");

  // What the run or its start recomputes is not a value to give.
  std::set<std::string_view> derived;
  for (const SettingsField& f : settingsFields()) {
    if (f.derived) derived.insert(f.name);
  }
  // Comparing whole sets catches both a field that lost its derived mark and one that gained it,
  // whatever the order of the registry.
  EXPECT_EQ(derived, (std::set<std::string_view>{"courantSquared", "driverAxialIndex",
                                                 "switchOffTime", "switchOnTime", "timeStepMs",
                                                 "viewOriginX", "viewOriginY"}));
}

// One text and what it should become. When the value is nullopt the formatted text is not looked
// at, so those rows leave it empty.
struct TextCase {
  const char* field;
  const char* text;
  std::optional<double> value;  // nullopt: not a value of the field's type
  const char* formatted;        // the value written back
};

TEST(SettingsRegistryTest, TextBothWays) {
  // Parsing judges only the type, not the range: "inf" and the lowest 32-bit integer are read
  // here, though the range checks refuse them. A decimal comma, a leading blank, empty text, and a
  // fraction or an exponent for an integer are not values at all. 3000000000 fails because a
  // 32-bit integer ends at 2147483647.
  const std::vector<TextCase> cases = {
      {"mms", "0.02", 0.02f, "0.02"},
      {"mms", "+2e-3", 0.002f, "0.002"},
      {"cms", "-0.001", -0.001f, "-0.001"},
      {"sideAmplitudes[4]", "-0.25", -0.25, "-0.25"},
      {"bl", "inf", kInf, "inf"},
      {"mms", "1e40", std::nullopt, ""},  // beyond the float's range
      {"cellSize", "0,02", std::nullopt, ""},
      {"re", "", std::nullopt, ""},
      {"re", " 6", std::nullopt, ""},
      {"radialCells", "+400", 400, "400"},
      {"axialCells", "-2147483648", -2147483648.0, "-2147483648"},
      {"radialCells", "400.5", std::nullopt, ""},
      {"axialCells", "3000000000", std::nullopt, ""},
      {"chartWidth", "1e3", std::nullopt, ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.text);
    // The result is used without a null check, so a row must name a registered field exactly.
    const SettingsField& f = *findSettingsField(c.field);
    const std::optional<double> parsed = f.parse(c.text);
    // Two empty optionals compare equal, so this one line covers both the accepted and the refused
    // texts. Expected floats are written as 0.02f because parsing already rounds to the stored
    // precision.
    EXPECT_EQ(parsed, c.value);
    if (!parsed) continue;
    EXPECT_EQ(f.format(*parsed), c.formatted);
    ModelSettings s;
    f.assign(s, *parsed);
    // This holds exactly only because the parsed value was rounded to a float beforehand. Were
    // "0.02" returned as the double 0.02, storing it would give about 0.01999999955 and the
    // comparison would fail.
    EXPECT_EQ(f.value(s), *parsed);
  }
  EXPECT_EQ(settingsField(&ModelSettings::mms).typeText(), "32-bit floating-point number");
  EXPECT_EQ(settingsField(&ModelSettings::waveform).typeText(), "32-bit integer");

  // Every value of the record as it starts reads back from its text bit for bit.
  const ModelSettings s = startupSettings();
  for (const SettingsField& f : settingsFields()) {
    // A text that failed to parse gives an empty optional, which equals no number, so this also
    // fails when the written form can't be read. Formatting must therefore keep enough digits to
    // tell neighbouring floats apart.
    EXPECT_EQ(f.parse(f.format(f.value(s))), f.value(s)) << f.name;
  }
}

// One value and the full wording of its refusal. Integers are given as double too, the form in
// which the registry takes values of either type.
struct RangeCase {
  const char* field;
  double value;
  const char* refusal;  // empty: accepted
};

TEST(SettingsRegistryTest, RangesARunAccepts) {
  // Where a value breaks more than one demand, the rows pin which is named: minus infinity for rms
  // is "not finite" rather than "below 0". For the multiples of 4 the rows separate the two
  // demands: 20004 is a multiple but too large, while 114 = 4 x 28 + 2 is in range but no
  // multiple.
  const std::vector<RangeCase> cases = {
      {"mms", 0.0, "must be greater than 0 (the driver step divides by the moving mass)"},
      {"mms", 1e-30, ""},
      {"cms", -0.001, "must be greater than 0 (the driver step divides by the compliance)"},
      {"soundSpeed", -340.0,
       "must be greater than 0 (the time step and the recording window divide by it)"},
      {"cellSize", kInf, "must be a finite number"},
      {"cellSize", kNan, "must be a finite number"},
      {"sineFrequency", 0.0, "must be greater than 0"},
      {"rms", -5.0, "must be at least 0 (a negative damping would feed the cone energy)"},
      {"rms", 0.0, ""},
      {"rms", -kInf, "must be a finite number"},
      {"sd", 0.0, "must be greater than 0 (the air pushes on the cone over this area)"},
      {"airDensity", -584.0, "must be greater than 0 (the air's mass loads the cone)"},
      {"sourceRmsVoltage", 0.0,
       "must be greater than 0 (the impedance divides the voltage by the current it drives)"},
      {"switchOnDistance", -1.0,
       "must be at least 0 (the recording starts when sound has travelled this far)"},
      {"switchOnDistance", 0.0, ""},  // from the first step on
      {"switchOffDistance", 0.0,
       "must be greater than 0 (the recording ends when sound has travelled this far)"},
      {"bl", -17.0, ""},  // the polarity
      {"xmax", -0.001, "must be at least 0 (0 when the datasheet gives none)"},
      {"xmax", 0.0, ""},  // not given
      {"pe", kNan, "must be a finite number"},
      {"bl", -kInf, "must be a finite number"},
      {"radialCells", 0, "must lie between 4 and 20000"},
      {"radialCells", 4, ""},
      {"radialCells", 20000, ""},
      {"radialCells", 20004, "must lie between 4 and 20000"},
      {"radialCells", 114,
       "must be a multiple of 4 (each row of the field picture must fill whole 4-byte words)"},
      {"axialCells", 2, "must lie between 3 and 20000"},
      {"axialCells", 3, ""},
      {"axialCells", 113, ""},  // any count along the axis
      {"imageAxialOffset", -1, "must lie between 0 and 20000"},
      {"imageWidth", 0, "must lie between 1 and 20000"},
      {"speakerOnFloor", 2, "must be 0 or 1"},
      {"waveform", -1, "must be 0 or 1"},
      {"rescaleOnGridChange", 0, ""},
      {"chartWidth", 402,
       "must be a multiple of 4 (each row of the chart picture must fill whole 4-byte words)"},
      {"chartWidth", 0, "must lie between 4 and 4000"},
      {"chartHeight", 4001, "must lie between 1 and 4000"},
      {"sweepStepRatio", 1.01,
       "must be at least 1.02 so that a sweep has at most 200 frequencies (the size of the "
       "response table)"},
      {"sweepStepRatio", 1.02, ""},
      {"driverRadiusCells", -7, ""},  // its rule is with radialCells
  };
  for (const RangeCase& c : cases) {
    // std::to_string writes six decimals, so a tiny value such as 1e-30 shows up as 0.000000 in a
    // failure's trace.
    SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
    const SettingsField& f = *findSettingsField(c.field);
    const std::optional<std::string> refusal = f.refusal(c.value);
    // The short yes-or-no answer and the worded refusal are held against each other, so that the
    // two can't drift apart.
    EXPECT_EQ(f.accepts(c.value), !refusal.has_value());
    EXPECT_EQ(refusal.value_or(""), c.refusal);
  }
  // A field with no bound has no bound text, yet it must still be finite: bl takes -17 but not
  // minus infinity.
  EXPECT_EQ(settingsField(&ModelSettings::bl).boundText(), "");
  // As the float the record stores, 1.02 lies just below the bound.
  EXPECT_FALSE(settingsField(&ModelSettings::sweepStepRatio).accepts(1.02f));
}

// One rule, a change to the starting record and the exact reason expected. The rule is kept as a
// function and called only when the row is checked.
struct RuleCase {
  const char* name;
  std::function<const SettingsRule&()> rule;
  std::function<void(ModelSettings&)> change;
  const char* reason;  // empty: the rule holds
};

TEST(SettingsRegistryTest, RulesBetweenFields) {
  // The rows sit on both sides of each limit. 8192 x 4096 = 33554432 cells is exactly the most
  // allowed; a disc of 99 cells fits a room of 100, one of 100 does not; 1000 - (-1000) = 2000 dB
  // is still accepted. The scale from 1.9999e6 to 2e6 spans only 100 dB and is refused all the
  // same, so that rule looks at more than the difference.
  const std::vector<RuleCase> cases = {
      {"coil circuit", coilResistanceRule,
       [](ModelSettings& s) { s.re = -2.0f, s.sourceResistance = 1.0f; },
       "re + sourceResistance is -1 but must be greater than 0 (the coil current divides by it)"},
      {"amplifier's resistance alone", coilResistanceRule,
       [](ModelSettings& s) { s.re = 0.0f, s.sourceResistance = 0.5f; }, ""},
      {"room of the most cells", gridCellsRule,
       [](ModelSettings& s) { s.radialCells = 8192, s.axialCells = 4096; }, ""},
      {"room too large", gridCellsRule,
       [](ModelSettings& s) { s.radialCells = 20000, s.axialCells = 20000; },
       "radialCells x axialCells is 400000000 cells, more than the 33554432 that one run may "
       "allocate"},
      {"disc of no cells", driverRadiusRule, [](ModelSettings& s) { s.driverRadiusCells = 0; },
       "driverRadiusCells must be at least 1 (the face pressures divide by the disc's weights) "
       "and smaller than radialCells (100)"},
      {"disc of the whole room", driverRadiusRule,
       [](ModelSettings& s) { s.driverRadiusCells = 100; },
       "driverRadiusCells must be at least 1 (the face pressures divide by the disc's weights) "
       "and smaller than radialCells (100)"},
      {"widest disc", driverRadiusRule, [](ModelSettings& s) { s.driverRadiusCells = 99; }, ""},
      {"no level span", chartLevelScaleRule, [](ModelSettings& s) { s.chartTopDb = 70.0f; },
       "chartTopDb - chartBottomDb must lie between 1 and 2000 dB (the chart divides by it and "
       "draws a level line every 2 dB)"},
      {"widest level span", chartLevelScaleRule,
       [](ModelSettings& s) { s.chartTopDb = 1000.0f, s.chartBottomDb = -1000.0f; }, ""},
      {"level scale beyond the limit", chartLevelScaleRule,
       [](ModelSettings& s) { s.chartTopDb = 2e6f, s.chartBottomDb = 1.9999e6f; },
       "chartTopDb - chartBottomDb must lie between 1 and 2000 dB (the chart divides by it and "
       "draws a level line every 2 dB)"},
      {"impedance scale upside down", chartImpedanceScaleRule,
       [](ModelSettings& s) { s.chartBottomOhm = 60.0f; },
       "chartTopOhm must exceed chartBottomOhm by at least 0.01 Ohm (the chart divides by the "
       "difference)"},
      {"window of the default record", recordingWindowRule, [](ModelSettings&) {}, ""},
      {"window that ends where it starts", recordingWindowOrderRule,
       [](ModelSettings& s) { s.switchOnDistance = 20.0f; },
       "switchOffDistance (20 m) must be greater than switchOnDistance (20 m): the levels are "
       "measured between the two"},
      {"window from the first step", recordingWindowOrderRule,
       [](ModelSettings& s) { s.switchOnDistance = 0.0f; }, ""},
      {"no time step yet", recordingWindowRule, [](ModelSettings& s) { s.cellSize = 0.0f; }, ""},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from a new record, so a change can't leak into the next row.
    ModelSettings s = startupSettings();
    c.change(s);
    // The changes touch the given values only. The recording times and the time step follow from
    // them and must be worked out again before a rule reads the record.
    deriveRecordingTimes(s);
    deriveTimeStep(s);
    EXPECT_EQ(c.rule().reason(s).value_or(""), c.reason);
  }
  // A window of a million metres: the steps it would take, beyond the limit.
  ModelSettings s = startupSettings();
  s.switchOffDistance = 1e6f;
  deriveRecordingTimes(s);
  deriveTimeStep(s);
  const std::string reason = recordingWindowRule().reason(s).value_or("");
  // rfind with position 0 can match only at the start, so a result of 0 means the reason begins
  // with these words. The step count in the middle depends on the starting record and is left
  // unpinned.
  EXPECT_EQ(reason.rfind("a frequency would take ", 0), 0u) << reason;
  EXPECT_NE(reason.find(" time steps (more than 20000000) and would not end in reasonable time"),
            std::string::npos)
      << reason;
  // The rule of a field's range is that field's alone.
  const SettingsRule range = rangeRule("chartWidth");
  EXPECT_EQ(range.fields, (std::vector<std::string_view>{"chartWidth"}));
  s.chartWidth = 402;
  // The record now holds 402 = 4 x 100 + 2, which is no multiple of 4. The rule must read it from
  // the record and give the same words as the field's own refusal; the over-long window still in
  // this record must not show.
  EXPECT_EQ(range.reason(s), settingsField(&ModelSettings::chartWidth).refusal(402));
}

// Finite inputs can still give a result that no 32-bit float holds, which a check of one field
// can't see. Each row changes a new record, derives the times and the step, and walks the rules
// until one breaks.
TEST(SettingsRegistryTest, WhatTheRunDerivesMustFitItsFloats) {
  struct Case {
    const char* name;
    std::function<void(ModelSettings&)> change;
    const char* reason;  // the first broken rule's, in part; empty: every rule holds
  };
  // A float ends near 3.4e38 and its smallest positive value is near 1.4e-45. So 1e38 / 1e-3 =
  // 1e41 becomes infinity, and 1e20 volts squared is 1e40, too large. A resistance of 1e30 leaves
  // a current whose square is far below the smallest float and turns to 0, which would then be a
  // divisor.
  const std::vector<Case> cases = {
      {"default record", [](ModelSettings&) {}, ""},
      {"a heavy, strong, hard-driven driver",
       [](ModelSettings& s) { s.mms = 2.0f, s.bl = 1e4f, s.sourceRmsVoltage = 1e3f; }, ""},
      {"reversed polarity", [](ModelSettings& s) { s.bl = -17.0f; }, ""},
      {"no time step", [](ModelSettings& s) { s.cellSize = 1e38f, s.soundSpeed = 1e-3f; },
       "the time step sqrt(0.3) cellSize / soundSpeed = inf ms is not a 32-bit float"},
      {"sound that hardly moves", [](ModelSettings& s) { s.soundSpeed = 1e-30f; },
       "the cone's step per newton timeStep^2 / mms = "},
      {"a voltage beyond any amplifier", [](ModelSettings& s) { s.sourceRmsVoltage = 1e20f; },
       "the impedance's sum of squared voltages over a frequency = "},
      {"a coil that passes no current", [](ModelSettings& s) { s.re = 1e30f; },
       "its square is lost in a 32-bit float, and the impedance would divide by zero"},
      {"a coil of no resistance", [](ModelSettings& s) { s.re = 1e-30f; },
       "the impedance's sum of squared currents over a frequency = "},
      {"a motor beyond any magnet", [](ModelSettings& s) { s.bl = -1e38f; },
       "the coil's damping bl^2 / (re + sourceResistance) = "},
      {"an area beyond the disc's float", [](ModelSettings& s) { s.sd = 3e38f; },
       "sd over the area of the disc of driverRadiusCells = "},
      {"a pressure jump beyond a float", [](ModelSettings& s) { s.mms = 1e-44f; },
       "the pressure jump per newton airDensity x (sd / disc area) x cellSize / mms = "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelSettings s = startupSettings();
    c.change(s);
    deriveRecordingTimes(s);
    deriveTimeStep(s);
    std::string first;
    // Only the first broken rule is kept, as one extreme input may break several. The order of the
    // rules is thus part of what the rows expect.
    for (const SettingsRule& rule : derivedValueRules()) {
      if (auto reason = rule.reason(s)) {
        first = *reason;
        break;
      }
    }
    // Empty text is found in any string, so the search below would pass whatever the reason was. A
    // row that expects no refusal is therefore compared exactly.
    if (std::string(c.reason).empty()) {
      EXPECT_EQ(first, "");
    } else {
      EXPECT_NE(first.find(c.reason), std::string::npos) << first;
    }
  }
}

TEST(SettingsRegistryTest, RulePredicatesAtTheirEdges) {
  const double limit = static_cast<double>(kMaxStepsPerFrequency);
  // The limit itself is allowed and the very next double above it is not, so the comparison
  // includes its bound.
  EXPECT_TRUE(recordingWindowEnds(limit));
  EXPECT_FALSE(recordingWindowEnds(std::nextafter(limit, kInf)));
  // NaN must count as a window that doesn't end. Minus infinity passes because this predicate asks
  // only about the upper limit; the order of start and end has a rule of its own.
  EXPECT_FALSE(recordingWindowEnds(kNan));
  EXPECT_TRUE(recordingWindowEnds(-kInf));
  // The count is the length divided by the step: 2.0 / 0.001 = 2000.
  EXPECT_EQ(recordingWindowSteps(2.0, 0.001), 2000.0);
  EXPECT_FALSE(coilResistancePositive(0.0, 0.0));
  // Only the sum counts, so one part may be negative: -1 + 1.5 = 0.5 passes, while 0 + 0 does not.
  EXPECT_TRUE(coilResistancePositive(-1.0, 1.5));
  EXPECT_FALSE(driverRadiusFits(5, 5));
  EXPECT_TRUE(driverRadiusFits(1, 5));
}

// The run's start checks: the registry's rules, the run's own texts, the numbers in them
// taken from the limits.
TEST(RunStartChecksTest, RefusalTextsNameTheLimits) {
  // One change to the fixture's record, whether the run is a sweep, and the exact message
  // expected.
  struct Case {
    const char* name;
    std::function<void(ModelSettings&)> change;
    bool sweep;
    const char* text;  // empty: accepted
  };
  // The sweep flag decides which checks apply. A window end of 1e9 s is refused in a sweep but
  // accepted for a single frequency, and a signal frequency of 0 the other way round. The rows set
  // switchOffTime directly, and nothing derives it again before the check. Minus infinity is
  // refused here although recordingWindowEnds accepts it, so the start check asks for more than
  // that upper limit.
  const std::vector<Case> cases = {
      {"the fixture's sweep", [](ModelSettings&) {}, true, ""},
      {"the fixture's single frequency", [](ModelSettings&) {}, false, ""},
      {"nan cell size", [](ModelSettings& s) { s.cellSize = NAN; }, true,
       "The cell size and the speed of sound must be positive numbers."},
      {"negative speed", [](ModelSettings& s) { s.soundSpeed = -1.0f; }, true,
       "The cell size and the speed of sound must be positive numbers."},
      {"infinite air density", [](ModelSettings& s) { s.airDensity = INFINITY; }, true,
       "A driver or amplifier value is not a number."},
      {"zero mass", [](ModelSettings& s) { s.mms = 0.0f; }, true,
       "Mms, Cms and Re + Rg of the driver must be greater than zero."},
      {"no resistance", [](ModelSettings& s) { s.re = 1.0f, s.sourceResistance = -1.0f; }, true,
       "Mms, Cms and Re + Rg of the driver must be greater than zero."},
      {"disc of the whole room", [](ModelSettings& s) { s.driverRadiusCells = 112; }, true,
       "The driver radius must be at least one cell and smaller than the room."},
      {"room of two cells", [](ModelSettings& s) { s.axialCells = 2; }, true,
       "The room must be at least 3 cells in each direction."},
      {"microphone outside", [](ModelSettings& s) { s.imageWidth = 100; }, true,
       "A microphone lies outside the room. Import the drawing again to lay out the room."},
      {"endless window", [](ModelSettings& s) { s.switchOffTime = 1e9f; }, true,
       "The recording window is too long: a frequency would need more than 20000000 time "
       "steps."},
      {"endless window of one frequency", [](ModelSettings& s) { s.switchOffTime = 1e9f; }, false,
       ""},
      {"no window end", [](ModelSettings& s) { s.switchOffTime = -INFINITY; }, true,
       "The recording window is too long: a frequency would need more than 20000000 time "
       "steps."},
      {"no signal frequency", [](ModelSettings& s) { s.sineFrequency = 0.0f; }, false,
       "The signal frequency must be a positive number."},
      {"no signal frequency in a sweep", [](ModelSettings& s) { s.sineFrequency = 0.0f; }, true,
       ""},
      {"sweep longer than the table", [](ModelSettings& s) { s.sweepStepRatio = 1.001f; }, true,
       "The sweep has more frequencies than the response table can hold."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::BoxRun box;
    // A reference, so that the change reaches the box's own record; the box is new for each row.
    ModelSettings& s = box.settings;
    c.change(s);
    // The geometry is captured after the change, so that it and the record describe the same room.
    const std::optional<Refusal> r =
        checkRunSettings(s, captureRunGeometry(s), c.sweep, kResponseCapacity);
    EXPECT_EQ(r ? r->text : "", c.text);
    if (r) {
      EXPECT_EQ(r->caption, "Error");
    }
  }
}

TEST(RunStartChecksTest, GridsThatCouldNotBeAllocatedAreRefusedWithTheLimits) {
  struct Case {
    int radialCells, axialCells;
    const char* text;
  };
  // 8192 x 4100 = 33587200 cells is just over the limit of 33554432, which 8192 x 4096 would meet
  // exactly. The other room fails on its 2 radial cells, far below any limit on size.
  for (const Case& c : {Case{2, 156, "The room must be at least 3 cells in each direction."},
                        Case{8192, 4100,
                             "The room is too large: a run can hold at most 33554432 cells. Use "
                             "larger cells."}}) {
    SCOPED_TRACE(c.text);
    testing::BoxRun box;
    box.settings.radialCells = c.radialCells;
    box.settings.axialCells = c.axialCells;
    box.state.sweepMode = 1;
    box.state.running = 1;  // the grids were never allocated
    // Here the check is reached through the run's preparation, which must return false and hand
    // the refusal to the host, unlike the test above that reads it from the returned value.
    EXPECT_FALSE(prepareRun(box.ctx));
    // Exactly one message may appear, so a refused start isn't reported twice. The check also has
    // to stop the test when there is none, before the first message is read.
    ASSERT_EQ(box.host.messages.size(), 1u);
    EXPECT_EQ(box.host.messages[0].text, c.text);
  }
}

}  // namespace
}  // namespace zozava
