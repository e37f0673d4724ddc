// Fuzzes the enclosure drawing as a file hands it over: the BMP reader, the room laid out
// around the drawing as the import dialog's Save and the batch runner do, and the material
// map a run builds from it, on the floor and floating.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

std::uint32_t fileWord(const std::vector<unsigned char>& f, std::size_t at) {
  return static_cast<std::uint32_t>(f[at]) | static_cast<std::uint32_t>(f[at + 1]) << 8 |
         static_cast<std::uint32_t>(f[at + 2]) << 16 | static_cast<std::uint32_t>(f[at + 3]) << 24;
}

// Every kept row is the file's row at its place: bottom row first, a top-down file's rows
// turned over.
void checkRows(const std::vector<unsigned char>& file, const ModelSettings& s,
               const ImportedImage& image) {
  const auto rows = static_cast<std::size_t>(s.imageHeight);
  const std::size_t stride = image.pixels.size() / rows;
  const std::size_t pixelOffset = fileWord(file, 10);
  const bool topDown = static_cast<std::int32_t>(fileWord(file, 22)) < 0;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t from = pixelOffset + (topDown ? rows - 1 - r : r) * stride;
    require(std::memcmp(image.pixels.data() + r * stride, file.data() + from, stride) == 0);
  }
}

// True when cells [from, to) of the row are all air.
bool allAir(const std::uint8_t* row, int from, int to) {
  static const std::vector<std::uint8_t> air(kMaxImageSide + 1024, kAir);
  return from >= to ||
         std::memcmp(row + from, air.data(), static_cast<std::size_t>(to - from)) == 0;
}

// Each cell as the drawing makes it: a driver cell only on a red pixel, the floor wall, and
// elsewhere wall exactly where the pixel is dark; air all around the drawing.
void checkCells(const MaterialMap& map, const ImportedImage& image, const RunGeometry& g) {
  const std::size_t stride = image.pixels.size() / static_cast<std::size_t>(g.imageHeight);
  const bool floor = g.speakerOnFloor == 1;
  const int first = floor ? 1 : 0;  // the floor row is checked on its own
  for (int i = 0; i < map.radialCount; ++i) {
    const std::uint8_t* row = map.row(i);
    if (floor) require(row[0] == kWall || (row[0] == kDriver && i < g.imageWidth));
    if (i >= g.imageWidth) {
      require(allAir(row, first, map.axialCount));
      continue;
    }
    const int bottom = g.imageAxialOffset;
    const int top = bottom + g.imageHeight;
    require(allAir(row, first, bottom) && allAir(row, top, map.axialCount));
    for (int k = std::max(bottom, first); k < top; ++k) {
      const std::uint8_t* p =
          image.pixels.data() + static_cast<std::size_t>(k - bottom) * stride + 3 * i;
      const bool red = p[2] > 250 && p[0] < 10 && p[1] < 10;
      const bool dark = p[0] + p[1] + p[2] < 382;
      require(row[k] == kDriver ? red : row[k] == (dark ? kWall : kAir));
    }
    if (floor && row[0] == kDriver) {
      const std::uint8_t* p = image.pixels.data() + 3 * i;
      require(p[2] > 250 && p[0] < 10 && p[1] < 10);
    }
  }
}

void buildRoom(ModelSettings s, const ImportedImage& image, bool onFloor) {
  layOutRoom(s, onFloor);
  RunGeometry g = captureRunGeometry(s);
  // A drawing just laid out always stands inside its room.
  require(!checkSpeakerInRoom(g));
  MaterialMap map;
  if (!makeAirMap(map, g)) return;
  const auto notFound = buildMaterialMap(map, image, s, g);
  checkCells(map, image, g);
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
  checkRows(file, s, image);
  buildRoom(s, image, true);
  buildRoom(s, image, false);
  return 0;
}
