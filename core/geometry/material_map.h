// Turning the drawing into cells: air, wall and driver, the floor, and the driver row search
// that sets driverAxialIndex. Run once at the start of every run by the simulation worker.
#pragma once

#include <optional>

#include "geometry/imported_image.h"
#include "geometry/simulation_grids.h"
#include "settings/model_settings.h"
#include "support/refusal.h"

namespace zozava {

// The layout a run takes once at its start and keeps to its end.
struct RunGeometry {
  int radialCells = 0;
  int axialCells = 0;
  int imageWidth = 0;
  int imageHeight = 0;
  int imageAxialOffset = 0;
  int speakerOnFloor = 0;
  int driverRadiusCells = 0;
  int driverAxialIndex = 0;  // set by buildMaterialMap
};

RunGeometry captureRunGeometry(const ModelSettings& settings);

// Sizes `map` to the room of `geometry`, every cell air, ready for buildMaterialMap; false
// when there is no memory for it (the caller says so in its own words).
bool makeAirMap(MaterialMap& map, const RunGeometry& geometry);

// The material map a run of `settings` builds from `image`, outside any run (the validation's
// references read the box from it), with the row of the drawn diaphragm (driverAxialIndex - 1)
// or the "driver not found" refusal.
struct DrawingMap {
  MaterialMap map;
  int driverRow = 0;
  std::optional<Refusal> refusal;
};
DrawingMap mapOfDrawing(const ModelSettings& settings, const ImportedImage& image);

// Fills grids.materialMap and sets driverAxialIndex (in the settings and in `geometry`).
// Returns the "driver not found" message when the search finds no driver row; the build is
// complete either way. The drawing must lie inside the grid (the run checks that first).
std::optional<Refusal> buildMaterialMap(MaterialMap& map, const ImportedImage& image,
                                        ModelSettings& settings, RunGeometry& geometry);

// Whether the red line is drawn as the accuracy mode takes it: one line, one pixel row thick,
// without a gap, running from the axis (image column 0 or 1). The problem names the rows or
// columns (image rows counted from the top, as a paint program shows them) and the rule;
// nullopt for a sound line, and for a drawing without red (the run's own refusal says so).
std::optional<Refusal> diaphragmLineProblem(const ImportedImage& image, const ModelSettings& s);

// Why a drawing whose diaphragm the built-in sweep does not find has one in the wrong place:
// its top red line starts beyond column 1, off the axis, said in diaphragmLineProblem's
// words; nullopt without red, or when that line starts at the axis (the run's own "driver
// not found" then stands).
std::optional<Refusal> offAxisLineProblem(const ImportedImage& image, const ModelSettings& s);

// Whether the diaphragm drawn in `row` of `map` (its driver cells from the axis) has air on
// both faces: the problem names the face whose every cell is wall, and the columns; nullopt
// when both faces have air or no diaphragm is drawn in that row.
std::optional<Refusal> diaphragmFaceProblem(const MaterialMap& map, int row);

// The refusal of a diaphragm (columns 0 to `lastColumn`) whose face above or below has no air,
// in the one wording of both modes.
Refusal faceWithoutAirRefusal(bool above, int lastColumn);

// The last column of the drawn diaphragm: the driver cells of `row` from the axis on, through
// column 1 (the column the driver row is found by), at least 1.
int drawnDriverRadius(const MaterialMap& map, int row);

}  // namespace zozava
