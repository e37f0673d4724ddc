// Rendering the glyph masks with Qt once, on the window's thread.
#include "glyph_atlas.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace zozava::platform {

// Draws kCount consecutive characters from kFirst once each and stores their advances and coverage
// masks, so that drawing text later needs neither font nor painter. windowFont feeds it the
// application font at a fixed pixel size, and textWidth sums the stored advances.
GlyphAtlas GlyphAtlas::fromFont(const QFont& font) {
  GlyphAtlas atlas;
  const QFontMetrics metrics(font);
  atlas.height_ = std::max(1, metrics.height());
  for (int i = 0; i < kCount; ++i) {
    const QChar ch(static_cast<char16_t>(kFirst + i));
    const int advance = std::max(0, metrics.horizontalAdvance(ch));
    atlas.advances_[i] = advance;
    auto& mask = atlas.masks_[i];
    mask.assign(static_cast<std::size_t>(advance) * atlas.height_, 0);
    // A character without width keeps an empty mask and adds nothing to textWidth.
    if (advance == 0) continue;
    // White on black; any channel is then the glyph's coverage.
    QImage cell(advance, atlas.height_, QImage::Format_RGB32);
    cell.fill(Qt::black);
    {
      QPainter painter(&cell);
      painter.setFont(font);
      painter.setPen(Qt::white);
      // drawText expects the baseline, so the ascent puts the font's top at row 0.
      painter.drawText(0, metrics.ascent(), QString(ch));
    }
    for (int y = 0; y < atlas.height_; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(cell.constScanLine(y));
      for (int x = 0; x < advance; ++x) {
        const QRgb p = line[x];
        // Rows are advance bytes apart, unpadded: with advance 7, row 2, column 3 is byte 17.
        mask[static_cast<std::size_t>(y) * advance + x] =
            static_cast<std::uint8_t>(std::max({qRed(p), qGreen(p), qBlue(p)}));
      }
    }
  }
  return atlas;
}

GlyphAtlas GlyphAtlas::windowFont() {
  QFont font = QGuiApplication::font();
  font.setPixelSize(kWindowTextPixels);
  return fromFont(font);
}

int GlyphAtlas::textWidth(std::string_view text) const {
  int width = 0;
  for (char c : text) width += advance(c);
  return width;
}

}  // namespace zozava::platform
