// Fuzzes the enclosure drawing as a file hands it over: the BMP reader, the room laid out
// around the drawing as the import dialog's Save and the batch runner do, and the material
// map a run builds from it, on the floor and floating.
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "geometry/enclosure_bitmap.h"
#include "geometry/material_map.h"
#include "settings/model_settings.h"
#include "sweep/run_checks.h"

namespace {

using namespace zozava;

void require(bool holds) {
  if (!holds) std::abort();
}

// A refused file must say why and leave the drawing and its size as they were.
void checkRefusal(const BitmapReadResult& result, const ModelSettings& before,
                  const ModelSettings& after, const ImportedImage& image) {
  require(result.status != BitmapReadStatus::kImported);
  require(result.messages.size() == 1 && !result.messages.front().text.empty());
  require(!image.present && image.pixels.empty());
  require(after.imageWidth == before.imageWidth && after.imageHeight == before.imageHeight);
}

// What the reader kept: whole rows of width pixels and their filler, nothing more.
void checkImage(const ModelSettings& s, const ImportedImage& image, std::size_t fileBytes) {
  require(image.present);
  require(s.imageWidth >= 1 && s.imageWidth <= kMaxImageSide);
  require(s.imageHeight >= 1 && s.imageHeight <= kMaxImageSide);
  require(image.rowPadding >= 0);
  const std::size_t stride = static_cast<std::size_t>(s.imageWidth) * 3 + image.rowPadding;
  require(image.pixels.size() == stride * static_cast<std::size_t>(s.imageHeight));
  require(image.pixelByteCount == image.pixels.size());
  require(image.pixels.size() <= fileBytes);
}

void buildRoom(ModelSettings s, const ImportedImage& image, bool onFloor) {
  layOutRoom(s, onFloor);
  RunGeometry g = captureRunGeometry(s);
  // A drawing just laid out always stands inside its room.
  require(!checkSpeakerInRoom(g));
  MaterialMap map;
  map.radialCount = g.radialCells;
  map.axialCount = g.axialCells;
  try {
    map.cells.assign(static_cast<std::size_t>(g.radialCells) * g.axialCells, kAir);
  } catch (const std::bad_alloc&) {
    return;
  }
  const auto notFound = buildMaterialMap(map, image, s, g);
  for (const std::uint8_t cell : map.cells)
    require(cell == kAir || cell == kWall || cell == kDriver);
  // The driver row is one of the drawing's rows, stored one above it.
  const int row = g.driverAxialIndex - 1;
  require(g.driverAxialIndex == s.driverAxialIndex);
  require(row >= g.imageAxialOffset && row < g.imageAxialOffset + g.imageHeight);
  if (!notFound) {
    require(map.at(1, row) == kDriver);
    const int radius = drawnDriverRadius(map, row);
    require(radius >= 1 && radius < map.radialCount);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<unsigned char> file(data, data + size);
  const ModelSettings before = startupSettings();
  ModelSettings s = startupSettings();
  ImportedImage image;
  const BitmapReadResult result = readEnclosureBitmapBytes(file, s, image);
  if (result.status != BitmapReadStatus::kImported) {
    checkRefusal(result, before, s, image);
    return 0;
  }
  require(result.messages.size() == 3);
  checkImage(s, image, size);
  buildRoom(s, image, true);
  buildRoom(s, image, false);
  return 0;
}
