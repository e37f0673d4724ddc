// What the driver dialogs do, without their windows: dialog 118 "Driver Parameters" edits the
// six physical parameters and shows Fs, Qms, Qes and Vas; dialog 124 "Calculate" computes the
// physical parameters from small-signal ones; "Driver extras" edits the voice coil's
// inductance and the design limits. The desktop dialogs call these.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/dialog_fields.h"
#include "settings/model_settings.h"

namespace zozava {

// Control numbers; the same number stands for the same quantity in both dialogs.
namespace driver_control {
inline constexpr int kMms = 1073;
inline constexpr int kCms = 1074;
inline constexpr int kRms = 1076;
inline constexpr int kBl = 1077;
inline constexpr int kSd = 1078;
inline constexpr int kRe = 1079;
inline constexpr int kFs = 1025;
inline constexpr int kQms = 1080;
inline constexpr int kQes = 1026;
inline constexpr int kVas = 1027;
inline constexpr int kCalculate = 1133;  // dialog 118 only
inline constexpr int kSave = 1060;       // "Save" in 118, "OK" in 124
inline constexpr int kCancel = 2;
}  // namespace driver_control

// Shown units: compliance in mm/N, piston area in cm^2.
inline constexpr double kCmsShownPerStored = 1000.0;
inline constexpr double kCmsStoredPerShown = 0.001;
inline constexpr double kSdShownPerStored = 10000.0;
inline constexpr double kSdStoredPerShown = 0.0001;
// 2 pi as the driver formulas write it.
inline constexpr double kDriverTwoPi = 6.283185;

// Fs, Qms, Qes and Vas from the physical parameters, air density and sound speed.
struct DependentParameters {
  float vas = 0.0f;  // litres
  float qes = 0.0f;
  float qms = 0.0f;
  float fs = 0.0f;  // Hz
};
DependentParameters computeDependentParameters(const ModelSettings& s);

// Dialog 118 opening: stores vas, qes, qms and fs computed from the settings, then returns
// the ten field texts, fs with "%4.2f".
FieldTexts openDriverDialog(ModelSettings& s);

// The ten field texts of dialog 118 as the settings stand, without computing anything; fs
// with "%6.4f". The refill after dialog 124 has ended.
FieldTexts refillDriverDialog(const ModelSettings& s);

// Dialog 118 "Save": stores mms, rms, cms, bl, sd and re from the six editable fields, then
// vas, qes and qms computed from them (fs waits for the next opening).
void saveDriverDialog(const FieldTexts& fields, ModelSettings& s);

// Dialog 124 opening: its six field texts (Sd, Re, Fs, Qms, Qes, Vas).
FieldTexts openCalculateDialog(const ModelSettings& s);

// Dialog 124 "OK": stores sd, re, fs, qms, qes and vas from the fields, then cms, mms, rms
// and bl computed from them.
void calculateFromSmallSignal(const FieldTexts& fields, ModelSettings& s);

// A driver by its datasheet's small-signal values, as the text driver file and --driver-ts
// give them (through readDriverText and readDriverList).
struct SmallSignalDriver {
  float fs = 0.0f;  // Hz
  float qms = 0.0f;
  float qes = 0.0f;
  float vas = 0.0f;  // litres
};

// Dialog 124 "OK" on these values with Sd and Re as the settings hold them (each value as
// the dialog's field would hold it, read back as the same number).
void applySmallSignalDriver(const SmallSignalDriver& driver, ModelSettings& s);

// "Driver extras": the voice coil's le and l2 in mH and r2 in Ohm, for the accuracy mode, and
// the design limits xmax in mm and pe in W, as the text driver file gives them (the record
// keeps H, m and W).
namespace driver_extras_control {
inline constexpr int kLe = 1301;
inline constexpr int kL2 = 1302;
inline constexpr int kR2 = 1303;
inline constexpr int kXmax = 1304;
inline constexpr int kPe = 1305;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
}  // namespace driver_extras_control

// The fields' control numbers with the names of the text file and the registry.
struct DriverExtrasField {
  int control;
  std::string_view name;
};
inline constexpr std::array<DriverExtrasField, 5> kDriverExtrasFields{{
    {driver_extras_control::kLe, "le"},
    {driver_extras_control::kL2, "l2"},
    {driver_extras_control::kR2, "r2"},
    {driver_extras_control::kXmax, "xmax"},
    {driver_extras_control::kPe, "pe"},
}};

// The field texts as the settings stand: the text file's shortest numbers.
FieldTexts openDriverExtrasDialog(const ModelSettings& s);

// What OK did: nothing stored and why (the first refused value), or every value stored and
// the warnings on those unlike any real driver's.
struct DriverExtrasSave {
  std::optional<std::string> refusal;
  std::vector<std::string> warnings;
};

// OK: stores the values read as the text driver file reads them (an empty field is 0, as a
// line left out), with the registry's ranges; or, when one is refused, stores none and says
// why ("l2 = -1 mH: must be at least 0 ...").
DriverExtrasSave saveDriverExtrasDialog(const FieldTexts& fields, ModelSettings& s);

}  // namespace zozava
