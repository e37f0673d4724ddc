// Derivations of the settings record.
#include "settings/model_settings.h"

#include <cmath>

namespace zozava {

void deriveRecordingTimes(ModelSettings& s) {
  // Through the reciprocal of the speed, as the recording-window dialog has always done it.
  const double k = 1.0 / static_cast<double>(s.soundSpeed);
  s.switchOnTime = static_cast<float>(static_cast<double>(s.switchOnDistance) * k);
  s.switchOffTime = static_cast<float>(k * static_cast<double>(s.switchOffDistance));
}

void deriveTimeStep(ModelSettings& s) {
  const double dx = s.cellSize;
  const double c = s.soundSpeed;
  s.timeStepMs = static_cast<float>(std::sqrt(dx * dx * 0.3 / (c * c * 1e-6)));
  const double dtMs = s.timeStepMs;
  s.courantSquared = static_cast<float>((c * c) * (dtMs * dtMs) * 1e-6 / (dx * dx));
}

ModelSettings startupSettings() {
  ModelSettings s;
  deriveRecordingTimes(s);
  return s;
}

}  // namespace zozava
