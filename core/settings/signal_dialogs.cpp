// The signal, recording-window and grid-size dialogs' logic. Nothing entered is checked
// here: values are stored as entered, and a run refuses settings it cannot work on.
#include "settings/signal_dialogs.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "settings/run_limits.h"
#include "support/checked_math.h"

namespace zozava {
namespace {

// Formulas and field readings are worked in double, and the record's floats are rounded to 32 bits
// once, here.
float toFloat(double v) {
  return static_cast<float>(v);
}

// Held as long long so that sums just above the largest int, as in rescaleCellCounts, do not
// overflow before they are capped.
constexpr long long kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr long long kIntMax = std::numeric_limits<std::int32_t>::max();

// The integer part of `v`, held to the range of an int so that an absurd cell size (zero,
// or a factor of millions) gives an absurd but defined count instead of an undefined cast.
long long integerPart(double v) {
  // 1e12 gives 2147483647, and a quotient of 0 / 0, not a number, gives 0.
  return clampedIntegerPart(v, kIntMin, kIntMax);
}

}  // namespace

// Mass and compliance are first referred to the cone area: r is the square root of mas / cas, and
// each Q divides r by its own damping. The area cancels for ordinary values, but an sd of 0 still
// ends as "nan", because infinity is then divided by infinity.
float computeEffectiveQts(const ModelSettings& s) {
  const double sd = s.sd;
  const double x = sd * sd;
  const double mas = quotient(s.mms, x);
  const double cas = s.cms * sd * sd;
  const double r = std::sqrt(quotient(mas, cas));
  const double bl = s.bl;
  const double qesWithSource =
      quotient(r, quotient(bl * bl, (s.sourceResistance + static_cast<double>(s.re)) * x));
  const double qms = quotient(r, quotient(s.rms, x));
  // The two Qs combine like parallel resistances: 0.5 and 2 give 1 / 2.5 = 0.4.
  return toFloat(quotient(qesWithSource * qms, qms + qesWithSource));
}

SignalDialogFields openSignalDialog(ModelSettings& s) {
  namespace ctl = signal_control;
  // Stored before the texts are made, so the disabled field shows a value that fits the present
  // driver and amplifier. Opening alone therefore changes the record, whether or not a save
  // follows.
  s.effectiveQts = computeEffectiveQts(s);
  SignalDialogFields f;
  f.texts[ctl::kRmsVoltage] = formatField(s.sourceRmsVoltage, kFormat4_2);
  f.texts[ctl::kSourceResistance] = formatField(s.sourceResistance, kFormat4_2);
  f.texts[ctl::kEffectiveQts] = formatField(s.effectiveQts, kFormat4_2);
  f.texts[ctl::kSineFrequency] = formatField(s.sineFrequency, kFormat4_2);
  f.texts[ctl::kCentralFrequency] = formatField(s.centralFrequency, kFormat4_2);
  for (int i = 0; i < 6; ++i) {
    f.texts[ctl::kSideAmplitudes[i]] = formatField(s.sideAmplitudes[i], kFormat4_2);
  }
  f.sineSelected = s.waveform == 0;
  f.packetSelected = s.waveform == 1;
  return f;
}

void saveSignalDialog(const SignalDialogFields& f, ModelSettings& s) {
  namespace ctl = signal_control;
  s.sineFrequency = toFloat(readField(f.texts, ctl::kSineFrequency));
  s.centralFrequency = toFloat(readField(f.texts, ctl::kCentralFrequency));
  for (int i = 0; i < 6; ++i) {
    s.sideAmplitudes[i] = toFloat(readField(f.texts, ctl::kSideAmplitudes[i]));
  }
  s.sourceRmsVoltage = toFloat(readField(f.texts, ctl::kRmsVoltage));
  s.sourceResistance = toFloat(readField(f.texts, ctl::kSourceResistance));
  // With neither button selected the waveform stays as it was, so a value other than 0 and 1
  // outlasts opening and saving.
  if (f.sineSelected) {
    s.waveform = 0;
  } else if (f.packetSelected) {
    s.waveform = 1;
  }
}

FieldTexts openRecordingWindowDialog(const ModelSettings& s) {
  namespace ctl = recording_control;
  return {
      {ctl::kSwitchOnDistance, formatField(s.switchOnDistance, kFormat4_2)},
      {ctl::kSwitchOnTime, formatField(s.switchOnTime * kMsPerSecond, kFormat4_2)},
      {ctl::kSwitchOffDistance, formatField(s.switchOffDistance, kFormat4_2)},
      {ctl::kSwitchOffTime, formatField(s.switchOffTime * kMsPerSecond, kFormat4_2)},
  };
}

void saveRecordingWindowDialog(const FieldTexts& fields, ModelSettings& s) {
  namespace ctl = recording_control;
  s.switchOnDistance = toFloat(readField(fields, ctl::kSwitchOnDistance));
  s.switchOffDistance = toFloat(readField(fields, ctl::kSwitchOffDistance));
  // Comes after both stores because it has only the record to work from; the texts of the disabled
  // time fields are not read.
  deriveRecordingTimes(s);
}

GridSizeDialogFields openGridSizeDialog(const ModelSettings& s) {
  namespace ctl = grid_control;
  GridSizeDialogFields f;
  f.texts[ctl::kCellSize] = formatField(s.cellSize, kFormat5_3);
  f.texts[ctl::kSoundSpeed] = formatField(s.soundSpeed, kFormat4_2);
  f.rescaleTicked = s.rescaleOnGridChange != 0;
  return f;
}

CellCounts rescaleCellCounts(CellCounts counts, float oldCellSize, float newCellSize) {
  // Old over new, so the room keeps its size: halving the cell size doubles the counts.
  const double f = quotient(oldCellSize, newCellSize);  // infinite for a new size of 0
  // Adding 0.5 before the cut rounds a positive count to the nearest integer: 133.6 becomes 134.1,
  // then 134.
  long long radial = integerPart(counts.radial * f + 0.5);
  // Back to whole words in each row of the field picture, a multiple of 4: a remainder of 1
  // rounds down, 2 and 3 round up.
  constexpr long long kMultiple = kPictureRowMultiple;
  if (radial % kMultiple != 0) radial = (radial + kMultiple / 2) / kMultiple * kMultiple;
  constexpr long long kLargestMultiple = kIntMax / kMultiple * kMultiple;
  // Rounding up can pass the int range: 2147483647 leaves a remainder of 3 and becomes 2147483648,
  // which is cut back to 2147483644, still a multiple of 4.
  if (radial > kLargestMultiple) radial = kLargestMultiple;
  // Only the radial count is fitted to the picture's rows, so even an unchanged cell size turns
  // 101 x 101 into 100 x 101.
  const long long axial = integerPart(counts.axial * f + 0.5);
  return {static_cast<int>(radial), static_cast<int>(axial)};
}

void saveGridSizeDialog(const GridSizeDialogFields& fields, ModelSettings& s,
                        const std::function<void(const Refusal&)>& showWarning) {
  namespace ctl = grid_control;
  s.soundSpeed = toFloat(readField(fields.texts, ctl::kSoundSpeed));
  // Kept aside until the end, since the rescale still needs the old size from the record.
  const float newCellSize = toFloat(readField(fields.texts, ctl::kCellSize));
  if (fields.rescaleTicked) {
    s.rescaleOnGridChange = 1;
    const CellCounts counts =
        rescaleCellCounts({s.radialCells, s.axialCells}, s.cellSize, newCellSize);
    s.radialCells = counts.radial;
    s.axialCells = counts.axial;
    if (showWarning) showWarning(kRescaleWarning);
  } else {
    s.rescaleOnGridChange = 0;
  }
  s.cellSize = newCellSize;
  // Last, so that the record already holds the new sound speed and cell size.
  deriveTimeStep(s);
}

}  // namespace zozava
