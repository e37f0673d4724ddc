// The microphones' levels of an accurate sweep at 2.83 V rms from the amplifier, where they
// stand (normalizeLevels in accurate_run.h also brings them to 1 m). A unit of its own so that
// the batch runner's --normalize and the desktop's "Normalize" scale them with one function.
#pragma once

#include "accuracy/accurate_run.h"

namespace zozava {

// Every pressure times kNormalVoltage / sourceRmsVoltage, the levels computed anew from them.
void scaleToNormalVoltage(AccurateSweepResult& r, double sourceRmsVoltage);

// The levels as `levels` asks (after the far field was formed from the rows as solved): as
// they are, scaleToNormalVoltage, or normalizeLevels.
void scaleLevels(AccurateSweepResult& r, MicrophoneScaling levels, double sourceRmsVoltage,
                 double cellSize);

}  // namespace zozava
