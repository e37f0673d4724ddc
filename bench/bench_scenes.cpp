// The benchmark runs: drawing, room layout and preparation as the batch runner does them.
#include "bench_scenes.h"

#include <cmath>
#include <filesystem>

#include "geometry/enclosure_bitmap.h"

namespace zozava::bench {
namespace {

constexpr int kBoxWidth = 40;     // pixels (cells), axis to outer wall
constexpr int kBoxHeight = 100;   // pixels, floor to the top of the drawing
constexpr int kDriverRow = 96;    // the baffle and the diaphragm, near the top
constexpr int kDriverCells = 16;  // from the axis: R = 15 and the axis cell
constexpr int kWallCells = 2;
constexpr int kLargeRoomCells = 640;

// A closed box on the floor: bottom and outer walls up to the baffle, whose inner part is the
// red driver line; open air above the baffle.
std::vector<unsigned char> closedBoxBmp() {
  const int rowBytes = (kBoxWidth * 3 + 3) / 4 * 4;
  const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes * kBoxHeight);
  std::vector<unsigned char> f(54 + imageSize, 0);
  auto put32 = [&](int at, std::uint32_t v) {
    for (int b = 0; b < 4; ++b) f[at + b] = static_cast<unsigned char>(v >> (8 * b));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, static_cast<std::uint32_t>(f.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, kBoxWidth);
  put32(22, kBoxHeight);
  f[26] = 1;
  f[28] = 24;
  put32(34, imageSize);
  for (int row = 0; row < kBoxHeight; ++row) {
    for (int col = 0; col < kBoxWidth; ++col) {
      unsigned char* p = f.data() + 54 + row * rowBytes + col * 3;
      const bool driver = row == kDriverRow && col < kDriverCells;
      const bool wall = row < kWallCells || (col >= kBoxWidth - kWallCells && row <= kDriverRow) ||
                        row == kDriverRow;
      const unsigned char b = driver ? 0 : wall ? 0 : 255;
      const unsigned char g = driver ? 0 : wall ? 0 : 255;
      const unsigned char r = driver ? 255 : wall ? 0 : 255;
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
  return f;
}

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
    read = readEnclosureBitmapBytes(closedBoxBmp(), settings, image);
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
  state.sweepMode = 1;
  state.stopRequested = 0;
  if (!allocateGrids(grids, settings.radialCells, settings.axialCells, settings.chartWidth,
                     settings.chartHeight)) {
    return;
  }
  state.running = 1;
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
