// The microphones' levels of an accurate sweep at 2.83 V rms from the amplifier, where they
// stand or also brought to 1 m. A unit of its own so that the batch runner's --normalize and
// --scale-mics-to-1m and the desktop's same choices scale them with one function.
#pragma once

#include "accuracy/accurate_run.h"

namespace zozava {

// Scales every level to 2.83 V rms from the amplifier and 1 m from the diaphragm's centre
// (far field, pressure falling as 1/r).
void scaleToNormalVoltageAtOneMetre(SweepResult& r, double sourceRmsVoltage, double cellSize);

// Every pressure times kNormalVoltage / sourceRmsVoltage, the levels computed anew from them.
void scaleToNormalVoltage(SweepResult& r, double sourceRmsVoltage);

// The levels as `levels` asks (after the far field was formed from the rows as solved): as
// they are, scaleToNormalVoltage, or scaleToNormalVoltageAtOneMetre.
void scaleLevels(SweepResult& r, MicrophoneScaling levels, double sourceRmsVoltage,
                 double cellSize);

}  // namespace zozava
