// Which cells of a run's grid hold a damping material: the pixels of the drawing that are
// exactly one of the listed material colours. Beside the material map, whose wall, air and
// diaphragm it leaves as they are; the solvers will read both.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "geometry/imported_image.h"
#include "geometry/material_map.h"
#include "support/colours.h"

namespace zozava {

inline constexpr std::int16_t kNoMaterial = -1;

// Laid out as MaterialMap: radial rows, each contiguous along the axial index.
struct MaterialCells {
  std::vector<std::int16_t> cells;  // an index into the colours, or kNoMaterial
  int radialCount = 0;
  int axialCount = 0;
  std::int16_t at(int j, int k) const {
    return cells[static_cast<std::size_t>(j) * axialCount + k];
  }
};

// Per cell of `geometry`'s grid, the index in `colours` of the pixel drawn there (the cell of
// pixel (i, j) is (i, imageAxialOffset + j), as buildMaterialMap places it), or kNoMaterial.
// A pixel is a material only when it is exactly a listed colour and the material map reads it
// as air (the material file's colours always are; a colour that is wall or diaphragm there
// stays so); the floor's row, a wall when the speaker stands on it, holds none.
MaterialCells drawingMaterialCells(const ImportedImage& image, const RunGeometry& geometry,
                                   std::span<const Rgb> colours);

}  // namespace zozava
