// The fast sweep's pictures: live frames at the display's rate, the classic end picture.
#include "fast_sweep_pictures.h"

#include "display/field_view.h"

namespace zozava::app {

void FastSweepPictures::begin(int slot, int fieldX, int fieldY, int width, int height,
                              FieldZoom zoom) {
  zoom_ = zoom;
  slot_ = slot;
  fieldX_ = fieldX;
  fieldY_ = fieldY;
  live_.width = width;
  live_.height = height;
  live_.bytes.assign(static_cast<std::size_t>(width) * height * 3, 0);
  nextFrame_ = {};
  statusDue_ = false;
  liveShown_ = false;
}

void FastSweepPictures::viewStage(const FieldStep& step) {
  const auto now = std::chrono::steady_clock::now();
  if (now < nextFrame_ || live_.width != step.level.radialCount() ||
      live_.height != step.level.axialCount()) {
    return;
  }
  nextFrame_ = now + kLiveFramePeriod;
  renderFieldImage(live_, step.level, step.map);
  drawMicrophoneMarkers(live_, step.placement.imageWidth, step.placement.imageHeight,
                        step.placement.imageAxialOffset);
  area_.copyBitmap(slot_, fieldX_, fieldY_,
                   zoom_ == kClassicZoom ? live_ : zoomedImage(live_, zoom_));
  liveShown_ = true;
  statusDue_ = true;
}

void FastSweepPictures::statusStage(const StatusStep& step) {
  if (!statusDue_) return;
  statusDue_ = false;
  drawStatusLines(host_, step.viewOriginY, step.startFieldImageHeight, step.simTime, false);
  calls_.requestPresent();
}

void FastSweepPictures::frequencyStored(const StoredFrequency& stored) {
  viewOriginY_ = stored.viewOriginY;
  startFieldHeight_ = stored.startFieldImageHeight;
  stored_.frequencyStored(stored);
}

void FastSweepPictures::sweepCompleted(const FieldStep& last) {
  renderFieldImage(last.image, last.level, last.map);
  drawMicrophoneMarkers(last.image, last.placement.imageWidth, last.placement.imageHeight,
                        last.placement.imageAxialOffset);
  liveShown_ = false;
  // Where the status lines stand comes from the stored frequencies, not from the live job: on
  // a busy machine that job may not get a single frequency.
  drawStatusLines(host_, viewOriginY_, startFieldHeight_, last.simTime, false);
  host_.sendRepaint();
}

}  // namespace zozava::app
