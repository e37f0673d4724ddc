// The one settings record of the model: driver, air and grid, room layout, recording
// window, signal and chart geometry, with the two derivations that start-up, the dialogs
// and the run share. Read and written by every subsystem; each field is one shared word.
#pragma once

#include <array>
#include <cstdint>

#include "support/shared_value.h"

namespace zozava {

using SharedFloat = Shared<float>;
using SharedInt = Shared<std::int32_t>;

// The value of pi the driver coupling uses: one unit in the last place below the float
// nearest to pi. Kept as written so that results reproduce bit for bit.
inline constexpr float kStoredPi = 3.1415925f;

// The source sine's peak over the amplifier's rms voltage, sign included: the sine first
// goes negative.
inline constexpr double kDriveAmplitude = -1.41;

struct ModelSettings {
  // Driver (SI units).
  SharedFloat mms{0.05f};  // kg
  SharedFloat cms{0.6f};   // m/N (shown as 600 mm/N)
  SharedFloat rms{1.3f};   // N s/m
  SharedFloat sd{0.032f};  // m^2 (shown as 320 cm^2)
  SharedFloat re{10.0f};   // Ohm
  SharedFloat bl{17.0f};   // T m
  // The voice coil's inductance: Le in series with Re, and the L2 || R2 branch that stands
  // for its eddy-current losses. Only the accuracy mode models them; 0 is a plain resistor.
  SharedFloat le{0.0f};  // H
  SharedFloat l2{0.0f};  // H
  SharedFloat r2{0.0f};  // Ohm
  // The datasheet's limits, for the design studies; no run reads them. 0: not given.
  SharedFloat xmax{0.0f};  // m, the linear excursion one way
  SharedFloat pe{0.0f};    // W, the thermal power handling

  // Derived driver values: computed only by the dialogs, read by no run.
  SharedFloat fs{0.0f};
  SharedFloat qms{0.0f};
  SharedFloat qes{0.0f};
  SharedFloat vas{0.0f};  // litres
  SharedFloat effectiveQts{0.0f};

  // Air and grid.
  SharedFloat airDensity{1.26f};
  SharedFloat soundSpeed{340.0f};
  SharedFloat cellSize{0.01f};
  // Written 0.016 but stored one unit in the last place below the nearest float, as the
  // system has always stored it; no run uses it (each derives its own before the first step).
  SharedFloat timeStepMs{0.0159999989f};
  SharedFloat courantSquared{0.3f};
  SharedInt radialCells{100};
  SharedInt axialCells{79};
  SharedInt rescaleOnGridChange{1};

  // Room and drawing layout.
  SharedInt imageWidth{40};
  SharedInt imageHeight{100};
  SharedInt imageAxialOffset{50};
  SharedInt speakerOnFloor{1};
  SharedInt driverAxialIndex{75};
  SharedInt driverRadiusCells{15};

  // Recording window.
  SharedFloat switchOnDistance{1.0f};
  SharedFloat switchOffDistance{20.0f};
  SharedFloat switchOnTime{0.0f};   // derived at start-up
  SharedFloat switchOffTime{0.0f};  // derived at start-up

  // Signal and amplifier.
  SharedFloat sineFrequency{400.0f};
  SharedFloat sourceRmsVoltage{2.81f};
  SharedFloat sourceResistance{0.0f};
  SharedInt waveform{0};
  SharedFloat centralFrequency{400.0f};
  std::array<SharedFloat, 6> sideAmplitudes{0.5f, 0.5f, 0.3f, 0.3f, 0.2f, 0.2f};

  // Chart and view geometry.
  SharedFloat chartTopDb{130.0f};
  SharedFloat chartBottomDb{70.0f};
  SharedFloat chartTopOhm{60.0f};
  SharedFloat chartBottomOhm{0.0f};
  SharedInt chartWidth{400};
  SharedInt chartHeight{400};
  SharedInt viewOriginX{20};
  SharedInt viewOriginY{20};
  SharedFloat sweepStepRatio{1.12246203f};
};

// Whether the coil is more than its resistance: an Le, or an L2 || R2 branch with both (one
// of the two at 0 shorts or opens the branch away). The solvers keep their plain resistive
// arithmetic, bit for bit, when it is not.
bool coilIsInductive(const ModelSettings& s);

// switchOnTime and switchOffTime from the two distances and the speed of sound.
void deriveRecordingTimes(ModelSettings& s);

// timeStepMs (so that (c dt / dx)^2 is 0.3), then courantSquared from the value stored.
void deriveTimeStep(ModelSettings& s);

// The record as the program starts: the defaults, then deriveRecordingTimes.
ModelSettings startupSettings();

}  // namespace zozava
