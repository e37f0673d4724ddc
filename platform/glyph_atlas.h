// The window's text face as a table of pre-rendered glyph masks (printable ASCII), so that
// text can be drawn into the retained client area from any thread without Qt's text engine.
// Built once on the window's thread; read by ClientArea.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

class QFont;

namespace zozava::platform {

class GlyphAtlas {
 public:
  static constexpr char kFirst = ' ';
  static constexpr char kLast = '~';
  static constexpr int kCount = kLast - kFirst + 1;

  // Renders every glyph of `font` (needs a QGuiApplication; call on the window's thread).
  static GlyphAtlas fromFont(const QFont& font);
  // The window's text face: the desktop's default font at kWindowTextPixels.
  static GlyphAtlas windowFont();
  static constexpr int kWindowTextPixels = 13;

  int height() const { return height_; }
  int advance(char c) const { return advances_[index(c)]; }
  // Coverage 0..255 of glyph `c`, `advance(c)` columns by `height()` rows, top row first.
  const std::uint8_t* mask(char c) const { return masks_[index(c)].data(); }
  int textWidth(std::string_view text) const;

 private:
  // Characters outside the table are drawn as '?'.
  static int index(char c) { return (c < kFirst || c > kLast) ? '?' - kFirst : c - kFirst; }

  int height_ = 0;
  std::array<int, kCount> advances_{};
  std::array<std::vector<std::uint8_t>, kCount> masks_;
};

}  // namespace zozava::platform
