// What the three "Advanced" dialogs do, without their windows: 115 "Signal " (amplifier,
// single frequency, packet), 114 "Mice Recording" (recording window) and 113 "Grid Size"
// (cell size, sound speed, optional rescale of the cell counts). Called by the desktop dialogs.
#pragma once

#include <functional>

#include "settings/dialog_fields.h"
#include "settings/model_settings.h"
#include "support/refusal.h"

namespace zozava {

namespace signal_control {
inline constexpr int kRmsVoltage = 1081;
inline constexpr int kSourceResistance = 1082;
inline constexpr int kEffectiveQts = 1083;  // disabled
inline constexpr int kSineRadio = 1026;
inline constexpr int kSineFrequency = 1056;
inline constexpr int kPacketRadio = 1027;
inline constexpr int kCentralFrequency = 1024;
// The six side amplitudes, in the order of sideAmplitudes.
inline constexpr int kSideAmplitudes[6] = {1063, 1064, 1065, 1066, 1067, 1068};
inline constexpr int kSave = 1046;
inline constexpr int kCancel = 2;
}  // namespace signal_control

namespace recording_control {
inline constexpr int kSwitchOnDistance = 1054;
inline constexpr int kSwitchOnTime = 1059;  // disabled, ms
inline constexpr int kSwitchOffDistance = 1055;
inline constexpr int kSwitchOffTime = 1024;  // disabled, ms
inline constexpr int kSave = 1046;
inline constexpr int kCancel = 2;
}  // namespace recording_control

namespace grid_control {
inline constexpr int kCellSize = 1053;
inline constexpr int kSoundSpeed = 1051;
inline constexpr int kRescale = 1224;  // check box
inline constexpr int kAccept = 1060;
inline constexpr int kCancel = 2;
}  // namespace grid_control

// Recording times are shown in milliseconds.
inline constexpr double kMsPerSecond = 1000.0;

// The box the grid-size dialog shows after rescaling the cell counts.
inline const Refusal kRescaleWarning{
    "Warning ",
    "Dimensions in pixels are changed and rounded to nearest integer values. Take care that "
    "consequent reduction and back increase of grid size may result in the values of "
    "dimensions in pixels different to original. "};

struct SignalDialogFields {
  FieldTexts texts;
  bool sineSelected = false;    // radio button "Wave Form: Sine Wave"
  bool packetSelected = false;  // radio button "Wave Form: Packet"
};

struct GridSizeDialogFields {
  FieldTexts texts;
  bool rescaleTicked = false;
};

// Total Q of the driver with the amplifier's output resistance in series with the coil.
float computeEffectiveQts(const ModelSettings& s);

// Dialog 115 opening: stores effectiveQts, returns the twelve field texts and the radio
// button that matches waveform (neither for a value other than 0 and 1).
SignalDialogFields openSignalDialog(ModelSettings& s);

// Dialog 115 "Save": sineFrequency, centralFrequency, the six side amplitudes,
// sourceRmsVoltage and sourceResistance, then waveform from the selected radio button.
void saveSignalDialog(const SignalDialogFields& fields, ModelSettings& s);

// Dialog 114 opening: both distances in metres, both times as stored, in milliseconds.
FieldTexts openRecordingWindowDialog(const ModelSettings& s);

// Dialog 114 "Save": both distances, then deriveRecordingTimes.
void saveRecordingWindowDialog(const FieldTexts& fields, ModelSettings& s);

// Dialog 113 opening: cell size ("%5.3f"), sound speed ("%4.2f") and the check box.
GridSizeDialogFields openGridSizeDialog(const ModelSettings& s);

// The cell counts after a change of cell size from `oldCellSize` to `newCellSize`, kept
// within what an int holds (a run refuses a grid it cannot work on).
struct CellCounts {
  int radial;
  int axial;
};
CellCounts rescaleCellCounts(CellCounts counts, float oldCellSize, float newCellSize);

// Dialog 113 "Accept changes": soundSpeed, then with the box ticked rescaleOnGridChange 1,
// the rescaled counts and `showWarning(kRescaleWarning)` (called before the new cell size is
// stored, as the box stands in the dialog's sequence), otherwise rescaleOnGridChange 0; then
// cellSize and deriveTimeStep.
void saveGridSizeDialog(const GridSizeDialogFields& fields, ModelSettings& s,
                        const std::function<void(const Refusal&)>& showWarning);

}  // namespace zozava
