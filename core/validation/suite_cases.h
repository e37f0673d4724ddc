// The cells a measure in metres takes and a drawing at half its cells: the parts of the case
// table (suite_cases.cpp; its public part is in validation_suite.h) that the case runs use too.
// Used by validation_suite.cpp.
#pragma once

#include <vector>

#include "geometry/imported_image.h"
#include "settings/model_settings.h"

namespace zozava::suite {

// A radius of N cells, drawn (N - 1/2) h, and a length of whole cells; at least one each.
int radialCells(double radius, double h);
int axialCells(double length, double h);

// The drawing at half the cells, each pixel two by two. A cell j spans (j - 1/2) h .. (j + 1/2) h
// from the axis, so the halves cannot hold the same radii: mapped outward (new columns 2j, 2j + 1
// from old j) every radius grows by a quarter of the old cell, mapped inward (2j - 1, 2j) it
// shrinks by as much; the mean of the two runs cancels that to first order. The red line stays
// one row thick, in the lower of its two rows (the rear face where it was); the upper one takes
// the colour above it, so the disc's front sits half a fine cell deeper.
std::vector<unsigned char> halvedCellsFromImage(const ModelSettings& s, const ImportedImage& im,
                                                bool outward, bool liftDisc);

// A driver's red line alone: the disc of `radius` (drawn (N - 1/2) h) in the middle of three
// rows of air, nothing else, to float in its room.
std::vector<unsigned char> freeAirDriverBitmap(double radius, double h);

}  // namespace zozava::suite
