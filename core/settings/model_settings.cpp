// Derivations of the settings record.
#include "settings/model_settings.h"

#include <cmath>

#include "support/checked_math.h"

namespace zozava {

void deriveRecordingTimes(ModelSettings& s) {
  // Through the reciprocal of the speed, as the recording-window dialog has always done it
  // (infinite for a typed speed of 0, which the run's checks refuse).
  const double k = quotient(1.0, s.soundSpeed);
  s.switchOnTime = static_cast<float>(static_cast<double>(s.switchOnDistance) * k);
  s.switchOffTime = static_cast<float>(k * static_cast<double>(s.switchOffDistance));
}

void deriveTimeStep(ModelSettings& s) {
  const double dx = s.cellSize;
  const double c = s.soundSpeed;
  // A cell size or a speed of sound of 0 (typed into the grid dialog) keeps what the dialog
  // has always shown: a step of 0 or infinity and a Courant number that is not a number; the
  // run's checks refuse such settings before a step is taken.
  s.timeStepMs = static_cast<float>(std::sqrt(quotient(dx * dx * 0.3, c * c * 1e-6)));
  const double dtMs = s.timeStepMs;
  s.courantSquared = static_cast<float>(quotient((c * c) * (dtMs * dtMs) * 1e-6, dx * dx));
}

bool coilIsInductive(const ModelSettings& s) {
  return s.le != 0.0f || (s.l2 != 0.0f && s.r2 != 0.0f);
}

ModelSettings startupSettings() {
  ModelSettings s;
  deriveRecordingTimes(s);
  return s;
}

}  // namespace zozava
