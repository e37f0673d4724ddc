// What a run shows while it runs, as an observer attached to it: the field picture and the
// status lines at each time step, the chart after each stored frequency, the last field at
// the end. The display folder implements it (the desktop window's pictures, the batch
// runner's --chart and --field); a headless run attaches none and skips all of it.
#pragma once

#include <utility>
#include <vector>

#include "geometry/microphone_layout.h"
#include "geometry/simulation_grids.h"
#include "settings/model_settings.h"
#include "sweep/response_table.h"

namespace zozava {

// The field just computed, and the picture it is drawn into.
struct FieldStep {
  Image24& image;
  const PressureGrid& level;
  const MaterialMap& map;
  DrawingPlacement placement;
  float simTime = 0.0f;  // at the end of a sweep: the time of its last step
};

// The status lines of a step.
struct StatusStep {
  int viewOriginY = 0;
  int startFieldImageHeight = 0;  // H0: the field's height when the run started
  float simTime = 0.0f;
  bool done = false;  // a single-frequency run past its recording window
};

// A sweep frequency just stored in the table.
struct StoredFrequency {
  Image24& chart;
  ResponseTable& table;
  int frequencyIndex = 0;  // entries stored so far
  const ModelSettings& settings;
  int viewOriginY = 0;
  int startFieldImageHeight = 0;
  float frequency = 0.0f;
  bool drawChart = true;  // false once Stop has ended the sweep: the frequency line only
};

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // A frequency starts from rest.
  virtual void frequencyStarted() {}
  // Stage "draw the view" of a time step.
  virtual void viewStage(const FieldStep& /*step*/) {}
  // Stage "draw the status" of a time step.
  virtual void statusStage(const StatusStep& /*step*/) {}
  // After a sweep frequency has been stored (on the thread that runs the sweep).
  virtual void frequencyStored(const StoredFrequency& /*stored*/) {}
  // Every frequency of a sweep has been stored: the last frequency's last level.
  virtual void sweepCompleted(const FieldStep& /*last*/) {}
};

// Several observers of one run, each shown every stage in the order they were given; the run
// sees one observer. Used by hosts that show a run in more than one place.
class ObserverList final : public RunObserver {
 public:
  void assign(std::vector<RunObserver*> observers) { observers_ = std::move(observers); }
  const std::vector<RunObserver*>& observers() const { return observers_; }

  void frequencyStarted() override {
    for (RunObserver* o : observers_) o->frequencyStarted();
  }
  void viewStage(const FieldStep& step) override {
    for (RunObserver* o : observers_) o->viewStage(step);
  }
  void statusStage(const StatusStep& step) override {
    for (RunObserver* o : observers_) o->statusStage(step);
  }
  void frequencyStored(const StoredFrequency& stored) override {
    for (RunObserver* o : observers_) o->frequencyStored(stored);
  }
  void sweepCompleted(const FieldStep& last) override {
    for (RunObserver* o : observers_) o->sweepCompleted(last);
  }

 private:
  std::vector<RunObserver*> observers_;
};

}  // namespace zozava
