// The material cells: the drawing's pixels against the listed colours, with the material
// map's own wall and diaphragm rules kept first.
#include "geometry/material_cells.h"

#include <algorithm>

#include "support/colours.h"

namespace zozava {
namespace {

// The material map's rules, which a material cell must not overrule.
bool airForTheMap(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  const bool diaphragm =
      r > kDiaphragmRedAbove && g < kDiaphragmGreenBlueBelow && b < kDiaphragmGreenBlueBelow;
  // A sum equal to kDarkSumLimit counts as air, matching buildMaterialMap, where only a smaller
  // sum is wall. Red is excluded at any position, though the map marks driver cells only in column
  // 1 and the driver row.
  return !diaphragm && b + g + r >= kDarkSumLimit;
}

}  // namespace

MaterialCells drawingMaterialCells(const ImportedImage& image, const RunGeometry& g,
                                   std::span<const Rgb> colours) {
  MaterialCells out;
  out.radialCount = std::max(g.radialCells, 0);
  out.axialCount = std::max(g.axialCells, 0);
  out.cells.assign(static_cast<std::size_t>(out.radialCount) * out.axialCount, kNoMaterial);
  // Without a drawing or colours the grid is still full size, so at() works for its cells.
  if (!image.present || g.imageWidth <= 0 || g.imageHeight <= 0 || colours.empty()) return out;
  // Width 5 with padding 1 gives 16 bytes a row, so pixel (2, 3) starts at byte 54.
  const std::size_t stride = static_cast<std::size_t>(g.imageWidth) * 3 +
                             static_cast<std::size_t>(std::max(image.rowPadding, 0));
  const int firstAxial = g.speakerOnFloor == 1 ? 1 : 0;
  for (int j = 0; j < g.imageHeight; ++j) {
    const int k = g.imageAxialOffset + j;
    // With offset -2, image rows 0 and 1 fall below the grid and are skipped.
    if (k < firstAxial || k >= out.axialCount) continue;
    for (int i = 0; i < std::min(g.imageWidth, out.radialCount); ++i) {
      const std::size_t offset =
          static_cast<std::size_t>(j) * stride + static_cast<std::size_t>(i) * 3;
      // A pixel the buffer lacks stays kNoMaterial; buildMaterialMap makes it wall.
      if (offset + 3 > image.pixels.size()) continue;
      const std::uint8_t* p = image.pixels.data() + offset;
      if (!airForTheMap(p[0], p[1], p[2])) continue;
      const Rgb pixel{p[2], p[1], p[0]};
      // A colour listed twice yields its first index.
      const auto found = std::find(colours.begin(), colours.end(), pixel);
      if (found != colours.end()) {
        out.cells[static_cast<std::size_t>(i) * out.axialCount + k] =
            static_cast<std::int16_t>(found - colours.begin());
      }
    }
  }
  return out;
}

}  // namespace zozava
