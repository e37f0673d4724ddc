// The material map build: drawing pixels to wall and air, the floor, the driver row search
// along image column 1 and the marking of the driver's red pixels.
#include "geometry/material_map.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "support/colours.h"

namespace zozava {
namespace {

constexpr int kDriverSearchColumn = 1;

// The diaphragm's rule and its one wording of a line off the axis, for both modes.
constexpr const char* kLineRule =
    ": the diaphragm is one red line, one pixel row thick, from the axis (column 0 or 1) "
    "without a gap";
constexpr const char* kRedLineInRow = "The red line in image row ";
constexpr const char* kFromTheTopStartsAt = " from the top starts at column ";
constexpr const char* kOffTheAxis = ", off the axis";

struct PixelReader {
  const ImportedImage& image;
  int width;
  int height;
  std::size_t stride;

  // The three bytes of pixel (i, j) in file order, or nothing when the buffer does not hold
  // them (the reader guarantees it does; the check keeps the build safe on its own).
  const std::uint8_t* at(int i, int j) const {
    const std::size_t offset =
        static_cast<std::size_t>(j) * stride + static_cast<std::size_t>(i) * 3;
    if (offset + 3 > image.pixels.size()) return nullptr;
    return image.pixels.data() + offset;
  }
  bool isRed(int i, int j) const {
    const std::uint8_t* p = at(i, j);
    return p != nullptr && p[2] > kDiaphragmRedAbove && p[0] < kDiaphragmGreenBlueBelow &&
           p[1] < kDiaphragmGreenBlueBelow;
  }
  // The rows holding a red pixel, from the bottom up (as stored).
  std::vector<int> redRows() const {
    std::vector<int> rows;
    for (int j = 0; j < height; ++j) {
      for (int i = 0; i < width; ++i) {
        if (isRed(i, j)) {
          rows.push_back(j);
          break;
        }
      }
    }
    return rows;
  }
  // The first red column of a row that holds one.
  int firstRed(int j) const {
    int i = 0;
    while (!isRed(i, j)) ++i;
    return i;
  }
  // Rows are stored from the bottom; a designer counts them from the top.
  std::string fromTop(int j) const { return std::to_string(height - 1 - j); }
};

// The pixels of the drawing as a run of geometry `g` reads them, or nothing without a drawing.
std::optional<PixelReader> drawnPixels(const ImportedImage& image, const RunGeometry& g) {
  if (!image.present || g.imageHeight <= 0 || g.imageWidth <= 0) return std::nullopt;
  return PixelReader{image, g.imageWidth, g.imageHeight,
                     static_cast<std::size_t>(g.imageWidth) * 3 +
                         static_cast<std::size_t>(std::max(image.rowPadding, 0))};
}

std::optional<Refusal> offAxisRefusal(const PixelReader& px, int row) {
  const int first = px.firstRed(row);
  if (first <= kDriverSearchColumn) return std::nullopt;
  return makeRefusal(kRedLineInRow + px.fromTop(row) + kFromTheTopStartsAt + std::to_string(first) +
                     kOffTheAxis + kLineRule + ".");
}

}  // namespace

RunGeometry captureRunGeometry(const ModelSettings& s) {
  RunGeometry g;
  g.radialCells = s.radialCells;
  g.axialCells = s.axialCells;
  g.imageWidth = s.imageWidth;
  g.imageHeight = s.imageHeight;
  g.imageAxialOffset = s.imageAxialOffset;
  g.speakerOnFloor = s.speakerOnFloor;
  g.driverRadiusCells = s.driverRadiusCells;
  g.driverAxialIndex = s.driverAxialIndex;
  return g;
}

bool makeAirMap(MaterialMap& map, const RunGeometry& geometry) {
  map.radialCount = geometry.radialCells;
  map.axialCount = geometry.axialCells;
  try {
    map.cells.assign(static_cast<std::size_t>(geometry.radialCells) * geometry.axialCells, kAir);
  } catch (const std::bad_alloc&) {
    map.cells.clear();
    return false;
  }
  return true;
}

DrawingMap mapOfDrawing(const ModelSettings& settings, const ImportedImage& image) {
  DrawingMap out;
  ModelSettings copy = settings;
  RunGeometry g = captureRunGeometry(copy);
  out.map.radialCount = g.radialCells;
  out.map.axialCount = g.axialCells;
  out.map.cells.assign(static_cast<std::size_t>(g.radialCells) * g.axialCells, kAir);
  out.refusal = buildMaterialMap(out.map, image, copy, g);
  out.driverRow = g.driverAxialIndex - 1;
  return out;
}

std::optional<Refusal> buildMaterialMap(MaterialMap& map, const ImportedImage& image,
                                        ModelSettings& settings, RunGeometry& g) {
  std::fill(map.cells.begin(), map.cells.end(), kAir);

  const bool hasPixels = image.present && g.imageHeight > 0 && g.imageWidth > 0;
  const PixelReader px{image, g.imageWidth, g.imageHeight,
                       static_cast<std::size_t>(g.imageWidth) * 3 +
                           static_cast<std::size_t>(std::max(image.rowPadding, 0))};
  const int offset = g.imageAxialOffset;

  if (hasPixels) {
    for (int i = 0; i < g.imageWidth; ++i) {
      for (int j = 0; j < g.imageHeight; ++j) {
        const std::uint8_t* p = px.at(i, j);
        const int sum = p ? p[0] + p[1] + p[2] : 0;
        map.at(i, offset + j) = sum < kDarkSumLimit ? kWall : kAir;
      }
    }
  }
  if (g.speakerOnFloor == 1) {
    for (int i = 0; i < map.radialCount; ++i) map.at(i, 0) = kWall;
  }

  int driverRow = 0;
  if (hasPixels && g.imageWidth > kDriverSearchColumn) {
    for (int j = 0; j < g.imageHeight; ++j) {
      if (px.isRed(kDriverSearchColumn, j)) {
        driverRow = j;
        map.at(kDriverSearchColumn, offset + j) = kDriver;
      }
    }
  }

  std::optional<Refusal> notFound;
  if (g.imageHeight <= 0 || driverRow == 0) {
    // The caption carries the explanation and the text says only "ERROR": the system has
    // always shown it that way round.
    notFound = Refusal{"Driver (in red color) is not found in the BMP image", "ERROR"};
  }

  if (hasPixels) {
    for (int i = 0; i < g.imageWidth; ++i) {
      if (px.isRed(i, driverRow)) map.at(i, offset + driverRow) = kDriver;
    }
  }

  g.driverAxialIndex = driverRow + 1 + offset;
  settings.driverAxialIndex = g.driverAxialIndex;
  return notFound;
}

std::optional<Refusal> diaphragmLineProblem(const ImportedImage& image, const ModelSettings& s) {
  const std::optional<PixelReader> pixels = drawnPixels(image, captureRunGeometry(s));
  if (!pixels) return std::nullopt;
  const PixelReader& px = *pixels;
  const std::vector<int> rows = px.redRows();
  if (rows.empty()) return std::nullopt;
  if (rows.size() > 1) {
    const bool adjacent = rows.back() - rows.front() + 1 == static_cast<int>(rows.size());
    std::string listed;
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
      listed += (listed.empty() ? "" : ", ") + px.fromTop(*r);
    }
    return makeRefusal((adjacent ? "The red line is " + std::to_string(rows.size()) +
                                       " rows thick (image rows " + listed + " from the top)"
                                 : "The drawing has red in " + std::to_string(rows.size()) +
                                       " rows apart (image rows " + listed + " from the top)") +
                       kLineRule + ".");
  }
  const int row = rows.front();
  if (std::optional<Refusal> offAxis = offAxisRefusal(px, row)) return offAxis;
  int last = px.firstRed(row);
  while (last + 1 < px.width && px.isRed(last + 1, row)) ++last;
  for (int i = last + 1; i < px.width; ++i) {
    if (px.isRed(i, row)) {
      return makeRefusal(kRedLineInRow + px.fromTop(row) + " from the top has a gap: columns " +
                         std::to_string(last + 1) + " to " + std::to_string(i - 1) +
                         " are not red" + kLineRule + ".");
    }
  }
  return std::nullopt;
}

std::optional<Refusal> offAxisLineProblem(const ImportedImage& image, const ModelSettings& s) {
  const std::optional<PixelReader> pixels = drawnPixels(image, captureRunGeometry(s));
  if (!pixels) return std::nullopt;
  const std::vector<int> rows = pixels->redRows();
  return rows.empty() ? std::nullopt : offAxisRefusal(*pixels, rows.back());
}

Refusal faceWithoutAirRefusal(bool above, int lastColumn) {
  const std::string face = above ? "above" : "below";
  return makeRefusal("The diaphragm's face " + face + " has no air: every cell " + face +
                     " its columns 0 to " + std::to_string(lastColumn) +
                     " is wall, so nothing would sound on that side; a driver needs air on "
                     "both faces.");
}

std::optional<Refusal> diaphragmFaceProblem(const MaterialMap& map, int row) {
  // The row is found by its red pixel in column 1, so a drawn diaphragm always holds it.
  if (row < 0 || row >= map.axialCount || map.radialCount < 2 || map.at(1, row) != kDriver) {
    return std::nullopt;
  }
  const int last = drawnDriverRadius(map, row);
  for (const int side : {+1, -1}) {
    const int next = row + side;
    bool air = false;
    for (int j = 0; j <= last && next >= 0 && next < map.axialCount; ++j) {
      air = air || map.at(j, next) == kAir;
    }
    if (!air) return faceWithoutAirRefusal(side > 0, last);
  }
  return std::nullopt;
}

int drawnDriverRadius(const MaterialMap& map, int row) {
  int radius = 1;
  while (radius + 1 < map.radialCount && map.at(radius + 1, row) == kDriver) ++radius;
  return radius;
}

}  // namespace zozava
