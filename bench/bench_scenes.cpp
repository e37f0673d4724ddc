// The benchmark runs: drawing, room layout and preparation as the batch runner does them.
#include "bench_scenes.h"

#include <cmath>
#include <filesystem>

#include "geometry/closed_box_drawing.h"
#include "geometry/enclosure_bitmap.h"

namespace zozava::bench {
namespace {

constexpr int kLargeRoomCells = 640;

// A closed box on the floor, 40 x 100 pixels: two-cell bottom and outer walls up to the baffle
// in row 96, whose inner 16 cells (R = 15 and the axis cell) are the red driver line; open air
// above the baffle.
constexpr ClosedBoxDrawing kGeneratedBox{
    .innerRadius = 38,
    .innerHeight = 94,
    .wallThickness = 2,
    .driverCells = 16,
    .width = 40,
    .height = 100,
};

}  // namespace

BenchRun::BenchRun(Room room, bool showsField)
    : settings(startupSettings()),
      host(showsField),
      ctx(settings, state, grids, image, table, host) {
  BitmapReadResult read;
  if (std::filesystem::exists(ZOZAVA_EXAMPLE_DRAWING)) {
    read = readEnclosureBitmap(ZOZAVA_EXAMPLE_DRAWING, settings, image);
    drawing = "examples/closed_box.bmp";
  }
  if (read.status != BitmapReadStatus::kImported) {
    read = readEnclosureBitmapBytes(closedBoxBmp(kGeneratedBox), settings, image);
    drawing = "a generated 40 x 100 closed box";
  }
  if (read.status != BitmapReadStatus::kImported) return;
  layOutRoom(settings, true);
  if (room == Room::kLarge) {
    settings.radialCells = kLargeRoomCells;
    settings.axialCells = kLargeRoomCells;
  }
  deriveRecordingTimes(settings);
  deriveTimeStep(settings);
  if (!beginRun(state, grids, settings, true)) return;
  prepared = prepareRun(ctx);
}

FieldStepInputs BenchRun::fieldInputs() const {
  return {settings.courantSquared, ctx.geometry.speakerOnFloor, ctx.geometry.driverAxialIndex,
          ctx.geometry.driverRadiusCells};
}

void BenchRun::develop(float frequency, int steps) {
  for (PressureGrid& level : grids.levelStore) level.fillZero();
  resetDriver(ctx.driver);
  const DriverCoupling coupling{ctx.geometry.driverAxialIndex, ctx.geometry.driverRadiusCells};
  const float angular = static_cast<float>(frequency * kTwoPi);
  FieldTeam& team = ctx.fieldTeam;
  team.open(grids.materialMap, fieldInputs(), bestFastFieldIsa(), steps);
  for (int n = 0; n < steps; ++n) {
    deriveTimeStep(settings);
    const float t = static_cast<float>(n * static_cast<double>(settings.timeStepMs) * 0.001);
    const float jump =
        stepDriver(ctx.driver, settings, *grids.levels.current, coupling, angular, t);
    team.update(grids.levels, grids.materialMap, ctx.radialReciprocal, fieldInputs(), jump);
    rotate(grids);
  }
  team.close();
}

}  // namespace zozava::bench
