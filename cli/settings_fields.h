// The settings fields that `--set NAME=VALUE` reaches, by their names in the code, and the
// range checks that keep an expert's values from reading outside a buffer, hanging a run,
// overflowing the ResponseTable, breaking the 4-byte image rows or dividing by zero.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/imported_image.h"
#include "geometry/simulation_grids.h"
#include "settings/model_settings.h"

namespace zozava::batch {

enum class FieldKind { kFloat, kInt };

struct SettingsField {
  std::string_view name;
  FieldKind kind = FieldKind::kFloat;
  SharedFloat ModelSettings::*floatMember = nullptr;  // a float field, or
  SharedInt ModelSettings::*intMember = nullptr;      // an int field, or
  int sideAmplitude = -1;                             // an index into sideAmplitudes
  bool derived = false;  // recomputed by the run (or its start): cannot be set

  SharedFloat& floatField(ModelSettings& s) const {
    return sideAmplitude >= 0 ? s.sideAmplitudes[sideAmplitude] : s.*floatMember;
  }
  SharedInt& intField(ModelSettings& s) const { return s.*intMember; }
};

// Every numeric field of ModelSettings; the six side amplitudes as sideAmplitudes[0] .. [5].
const std::vector<SettingsField>& settingsFields();
const SettingsField* findSettingsField(std::string_view name);

// The field's value as a double (ints exactly).
double fieldValue(const SettingsField& field, const ModelSettings& s);

// Applies one "NAME=VALUE" as a direct assignment. Returns the error message (unknown name,
// derived field, unparsable value) or nullopt when it was applied; `setNames` collects the
// names of the fields assigned.
std::optional<std::string> applyAssignment(std::string_view assignment, ModelSettings& s,
                                           std::set<std::string>& setNames);

// Limits of the checks, in one place.
inline constexpr int kMaxGridSide = 20000;         // cells along either index
using zozava::kMaxGridCells;                       // cells of one run's grids
inline constexpr int kMaxChartSide = 4000;         // pixels
inline constexpr double kMaxChartDbSpan = 2000.0;  // dB between top and bottom
inline constexpr double kMinChartDbSpan = 1.0;
inline constexpr double kMaxChartLimit = 1.0e6;  // |dB| and |Ohm| at the edges
inline constexpr double kMinChartOhmSpan = 0.01;
inline constexpr double kMinSweepStepRatio = 1.02;  // below: hundreds of frequencies

// Checks every rule that involves a field named in `setNames`, on the settings as they
// stand after the assignments and the derivations. Returns one message per broken rule, in
// the order of the rules; empty when all hold.
std::vector<std::string> checkSetValues(const ModelSettings& s, const ImportedImage& image,
                                        const std::set<std::string>& setNames);

}  // namespace zozava::batch
