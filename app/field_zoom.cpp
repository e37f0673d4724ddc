// Nearest-cell enlargement and block-mean reduction of the field picture.
#include "field_zoom.h"

#include <algorithm>

namespace zozava::app {

// Scales the field picture by whole factors and chooses the factor for a given area. zoomedLength
// is the one size rule: zoomedImage allocates by it and fittingZoom measures by it, so a zoom is
// tested at the size it will really draw. A zoomOut above 1 overrides zoomIn and rounds up: 10
// cells at zoomOut 4 give (10 + 3) / 4 = 3 pixels.
int zoomedLength(int cells, const FieldZoom& zoom) {
  return zoom.zoomOut > 1 ? (cells + zoom.zoomOut - 1) / zoom.zoomOut : cells * zoom.zoomIn;
}

Image24 zoomedImage(const Image24& source, const FieldZoom& zoom) {
  if (zoom == kClassicZoom || !source.allocated()) return source;
  Image24 out;
  out.width = zoomedLength(source.width, zoom);
  out.height = zoomedLength(source.height, zoom);
  out.bytes.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      std::uint8_t* to = out.pixel(x, y);
      if (zoom.zoomOut <= 1) {
        const std::uint8_t* from = source.pixel(x / zoom.zoomIn, y / zoom.zoomIn);
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
        continue;
      }
      // The mean of the block's cells that lie inside the picture, rounded to nearest.
      int sum[3] = {0, 0, 0};
      int count = 0;
      // Clipping keeps the last, partial block inside the source: with width 10 and zoomOut 4, x =
      // 2 covers only cells 8 and 9. Each block still has a cell, so count is never zero.
      for (int j = y * zoom.zoomOut; j < std::min(source.height, (y + 1) * zoom.zoomOut); ++j) {
        for (int i = x * zoom.zoomOut; i < std::min(source.width, (x + 1) * zoom.zoomOut); ++i) {
          const std::uint8_t* from = source.pixel(i, j);
          for (int c = 0; c < 3; ++c) sum[c] += from[c];
          ++count;
        }
      }
      for (int c = 0; c < 3; ++c) to[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
    }
  }
  return out;
}

FieldZoom fittingZoom(int fieldWidth, int fieldHeight, int chartWidth, int margin, int gap,
                      int areaWidth, int areaHeight) {
  auto fits = [&](const FieldZoom& z) {
    return margin + zoomedLength(fieldWidth, z) + gap + chartWidth <= areaWidth &&
           margin + zoomedLength(fieldHeight, z) <= areaHeight;
  };
  // Tries the largest first, so the first fit wins; this loop also covers 1:1.
  for (int in = kMaxZoomIn; in >= 1; --in) {
    if (fits({in, 1})) return {in, 1};
  }
  for (int out = 2; out <= kMaxZoomOut; ++out) {
    if (fits({1, out})) return {1, out};
  }
  return {1, kMaxZoomOut};
}

}  // namespace zozava::app
