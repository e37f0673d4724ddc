// The runs the benchmarks time: the bundled closed-box example (or an equivalent drawing of
// our own when the tree has none) on its own room, and the same box in a large room; each
// prepared as the worker prepares a sweep, with a field that has been developing for a while.
#pragma once

#include <memory>

#include "display/run_pictures.h"
#include "engine/simulation_run.h"
#include "sweep/run_host.h"

namespace zozava::bench {

enum class Room {
  kExample,  // the example's own room: 376 x 300 cells
  kLarge,    // the same drawing in a room of 640 x 640 cells
};

// A window that draws nothing and paints at once: what is left of the desktop step when the
// screen itself costs nothing.
class OffscreenHost : public RunHost {
 public:
  explicit OffscreenHost(bool showsField) : pictures_(*this, showsField) {}
  RunObserver* observer() override { return &pictures_; }
  void sendRepaint() override { ++repaints; }
  long long repaints = 0;

 private:
  WindowPictures pictures_;
};

struct BenchRun {
  BenchRun(Room room, bool showsField);
  ModelSettings settings;
  RunState state;
  SimulationGrids grids;
  ImportedImage image;
  ResponseTable table;
  OffscreenHost host;
  SimulationContext ctx;
  bool prepared = false;
  const char* drawing = "";  // where the drawing came from

  int cells() const { return grids.radialCount() * grids.axialCount(); }
  FieldStepInputs fieldInputs() const;
  // Steps the driver and the field `steps` times at `frequency` from rest, as a frequency
  // does, so that the field holds a developed wave.
  void develop(float frequency, int steps);
};

}  // namespace zozava::bench
