// The field view's zoom: the picture drawn larger by whole pixels per cell, or smaller by the
// mean of square blocks of cells, and the largest of these that fits the window. Used by the
// main window's paintViews and by the fast sweep's live frames.
#pragma once

#include "geometry/simulation_grids.h"

namespace zozava::app {

struct FieldZoom {
  int zoomIn = 1;   // screen pixels per cell along each side
  int zoomOut = 1;  // cells per screen pixel along each side (their mean)
  bool operator==(const FieldZoom&) const = default;
};

inline constexpr FieldZoom kClassicZoom{1, 1};
inline constexpr int kMaxZoomIn = 8;
inline constexpr int kMaxZoomOut = 4;

// The picture's side at this zoom (a partial block at the end still makes a pixel).
int zoomedLength(int cells, const FieldZoom& zoom);

// `source` (bottom-up BGR) at `zoom`; the classic zoom gives the same bytes.
Image24 zoomedImage(const Image24& source, const FieldZoom& zoom);

// The largest zoom whose field and chart (with `gap` between and `margin` before them) fit in
// `areaWidth` x `areaHeight`; the smallest zoom when none fits.
FieldZoom fittingZoom(int fieldWidth, int fieldHeight, int chartWidth, int margin, int gap,
                      int areaWidth, int areaHeight);

}  // namespace zozava::app
