/*
 * Turns the stages of a run into drawing calls, for a live window or for result images. The window
 * variant draws its texts through the host and sends a repaint once an image is drawn; its field
 * picture keeps state between steps, which frequencyStarted clears. The result variant only fills
 * the images.
 */
#include "display/run_pictures.h"

#include "display/response_chart.h"

namespace zozava {

void WindowPictures::viewStage(const FieldStep& step) {
  if (!showsField_) return;
  // renderFieldImage and drawMicrophoneMarkers, writing only what has changed.
  fieldPicture_.draw(step.image, step.level, step.map, step.placement);
  host_.sendRepaint();
}

void WindowPictures::statusStage(const StatusStep& step) {
  if (!showsField_) return;
  drawStatusLines(host_, step.viewOriginY, step.startFieldImageHeight, step.simTime, step.done);
}

void WindowPictures::frequencyStored(const StoredFrequency& stored) {
  drawFrequencyLine(host_, stored.viewOriginY, stored.startFieldImageHeight, stored.frequency);
  if (!stored.drawChart) return;
  drawResponseChart(stored.chart, stored.table, stored.frequencyIndex, chartScale(stored.settings));
  host_.sendRepaint();
}

void ResultPictures::frequencyStored(const StoredFrequency& stored) {
  if (!stored.drawChart) return;
  // From the second entry on this also limits the impedance in the table itself.
  drawResponseChart(stored.chart, stored.table, stored.frequencyIndex, chartScale(stored.settings));
}

void ResultPictures::sweepCompleted(const FieldStep& last) {
  if (!renderField_) return;
  renderFieldImage(last.image, last.level, last.map);
  // The markers come second, since the field rendering recolours the pixels under them.
  drawMicrophoneMarkers(last.image, last.placement.imageWidth, last.placement.imageHeight,
                        last.placement.imageAxialOffset);
}

}  // namespace zozava
