// The pictures of a run, as observers attached to it. WindowPictures is what a window shows
// while a run goes on: the frequency line, the chart and its repaint after each frequency,
// and, in a window that shows the live field, the field picture (redrawn where it changed)
// with its repaint and the status lines at every step. ResultPictures is what the batch
// runner writes: the chart after each frequency and, at the end of a sweep, the last field
// with the microphone markers.
#pragma once

#include "display/field_view.h"
#include "sweep/run_host.h"
#include "sweep/run_observer.h"

namespace zozava {

class WindowPictures final : public RunObserver {
 public:
  // Draws the status texts and sends the repaints through `host`; `showsField`: the field
  // and the status lines at every step too.
  WindowPictures(RunHost& host, bool showsField) : host_(host), showsField_(showsField) {}

  void frequencyStarted() override { fieldPicture_.reset(); }
  void viewStage(const FieldStep& step) override;
  void statusStage(const StatusStep& step) override;
  void frequencyStored(const StoredFrequency& stored) override;

 private:
  RunHost& host_;
  bool showsField_;
  FieldPicture fieldPicture_;
};

class ResultPictures final : public RunObserver {
 public:
  // `renderField`: the last field too, at the end of a sweep.
  explicit ResultPictures(bool renderField) : renderField_(renderField) {}
  void frequencyStored(const StoredFrequency& stored) override;
  void sweepCompleted(const FieldStep& last) override;

 private:
  bool renderField_;
};

}  // namespace zozava
