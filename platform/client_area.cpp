// The retained client area: conversion of the bottom-up BGR images into the area's
// top-down 0xffRRGGBB pixels, the text boxes, and the bookkeeping that lets a repaint skip
// rows and texts that are already on the area exactly as they would be drawn.
#include "client_area.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <bit>
#include <cstring>

#include "support/colours.h"

namespace zozava::platform {
namespace {

// Drawing calls hold the one mutex, write packed pixels into pixels_ and add the rectangle they
// wrote to dirty_, which takeDirty hands out for presenting. Each slot keeps a copy of its last
// bitmap with a stale flag per source row, and short texts are recorded as standing. A write goes
// through damage, which marks overlapped rows of other slots stale and drops overlapped texts, so
// later calls can tell from these records whether their pixels still stand. The mutex is not
// recursive: eraseLocked, convertRow, copySlotRows, drawTextLocked and damage expect it to be held
// already.
constexpr std::uint32_t pack(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return 0xff000000u | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}
constexpr std::uint32_t pack(Rgb c) {
  return pack(c.r, c.g, c.b);
}

// Adding 127 rounds to the nearest value instead of down: fg 200, bg 100, coverage 130 gives
// 38500, and 38627 / 255 is 151 where plain division would give 150.
std::uint8_t blend(std::uint8_t fg, std::uint8_t bg, std::uint8_t coverage) {
  return static_cast<std::uint8_t>((fg * coverage + bg * (255 - coverage) + 127) / 255);
}

}  // namespace

// Comparing the corner is enough, since the box size follows from the text and the fixed atlas.
// The lengths are compared first, so memcmp stays inside both texts.
bool ClientArea::StandingText::matches(int x, int y, std::string_view t, Rgb fg, Rgb bg) const {
  return rect.x() == x && rect.y() == y && foreground == fg && background == bg &&
         t.size() == length && std::memcmp(t.data(), text.data(), length) == 0;
}

ClientArea::ClientArea(GlyphAtlas atlas, Reuse reuse) : atlas_(std::move(atlas)), reuse_(reuse) {}

void ClientArea::resize(int width, int height) {
  std::lock_guard lock(mutex_);
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // A new buffer, not assign(): assign keeps the capacity of the largest size the window
  // ever had, so a window once maximised would hold that memory until it closes.
  pixels_ =
      std::vector<std::uint32_t>(static_cast<std::size_t>(width_) * height_, pack(kWindowGrey));
  // The new buffer is grey already, but slot rows and texts recorded against the old one must be
  // voided and dirty_ must take the new size.
  eraseLocked();
}

void ClientArea::erase() {
  std::lock_guard lock(mutex_);
  eraseLocked();
}

void ClientArea::eraseLocked() {
  std::fill(pixels_.begin(), pixels_.end(), pack(kWindowGrey));
  standingCount_ = 0;
  // Slots keep their bytes and stay kept, so redrawSlot can bring a bitmap back after an erase.
  for (Slot& slot : slots_) std::fill(slot.stale.begin(), slot.stale.end(), 1);
  dirty_ = QRect(0, 0, width_, height_);
  if (observer_ != nullptr) observer_->erased();
}

// Blue, green, red in memory is already the byte order of 0xffRRGGBB on a little-endian
// machine: each pixel is one 4-byte load with the alpha byte set. The load reads one byte of
// the next pixel, so the row's last pixel is read byte by byte.
void ClientArea::convertRow(int screenY, int x, const std::uint8_t* bgr, int count) {
  static_assert(std::endian::native == std::endian::little);
  if (screenY < 0 || screenY >= height_) return;
  // Clips in source pixels: with x = -3, width_ = 10 and count = 20, pixels 3 to 12 are copied, to
  // columns 0 to 9.
  const int first = std::max(0, -x);
  const int last = std::min(count, width_ - x);  // one past
  if (first >= last) return;
  std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(screenY) * width_ + x;
  // With count = 5 and nothing clipped, loads cover pixels 0 to 3; a load at pixel 4 would run
  // past the row, and for the last row past the image. If the right edge is clipped, a next pixel
  // exists and loads do the whole row.
  const int wholeLoads = std::min(last, count - 1);
  for (int i = first; i < wholeLoads; ++i) {
    std::uint32_t v;
    std::memcpy(&v, bgr + static_cast<std::size_t>(i) * 3, sizeof v);
    out[i] = v | 0xff000000u;
  }
  if (last == count) {
    const std::uint8_t* p = bgr + static_cast<std::size_t>(count - 1) * 3;
    out[count - 1] = pack(p[2], p[1], p[0]);
  }
}

// A null source redraws from the kept bytes; otherwise changed rows are taken into the slot first.
// With reuse on and forceAll false, a row is skipped only if it is both unchanged and not stale.
void ClientArea::copySlotRows(Slot& slot, int slotIndex, const std::uint8_t* source,
                              bool forceAll) {
  const std::size_t rowBytes = static_cast<std::size_t>(slot.width) * 3;
  int top = height_;  // screen rows written: [top, bottom]
  int bottom = -1;
  for (int r = 0; r < slot.height; ++r) {
    std::uint8_t* kept = slot.bytes.data() + r * rowBytes;
    const std::uint8_t* row = source != nullptr ? source + r * rowBytes : kept;
    const bool unchanged = row == kept || std::memcmp(row, kept, rowBytes) == 0;
    if (!forceAll && reuse_ == Reuse::kOn && slot.stale[r] == 0 && unchanged) continue;
    if (row != kept) std::memcpy(kept, row, rowBytes);
    // Cleared even for a row that convertRow clips away: it can come into view only by a move or a
    // resize, and both mark every row stale again.
    slot.stale[r] = 0;
    // Source row 0 is the lowest on screen: with y = 10 and height 4, row 0 lands on 13 and row 3
    // on 10.
    const int screenY = slot.y + slot.height - 1 - r;
    convertRow(screenY, slot.x, kept, slot.width);
    top = std::min(top, screenY);
    bottom = std::max(bottom, screenY);
  }
  if (bottom < top) return;
  // One rectangle spans the first to the last row written, including skipped rows between them;
  // voiding too much costs only extra drawing later.
  const QRect written =
      QRect(slot.x, top, slot.width, bottom - top + 1).intersected(QRect(0, 0, width_, height_));
  if (written.isEmpty()) return;
  damage(written, slotIndex);
  dirty_ |= written;
}

void ClientArea::copyBitmap(int slotIndex, int x, int y, const Image24& image) {
  if (slotIndex < 0 || slotIndex >= kSlotCount || !image.allocated()) return;
  if (image.width <= 0 || image.height <= 0 ||
      image.bytes.size() < static_cast<std::size_t>(image.width) * image.height * 3) {
    return;
  }
  std::lock_guard lock(mutex_);
  Slot& slot = slots_[slotIndex];
  // The kept bytes can vouch for the screen only at the same place and size, so any change forces
  // a full copy.
  const bool moved = !slot.kept || slot.x != x || slot.y != y || slot.width != image.width ||
                     slot.height != image.height;
  if (moved) {
    slot.kept = true;
    slot.x = x;
    slot.y = y;
    slot.width = image.width;
    slot.height = image.height;
    slot.bytes.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    slot.stale.assign(image.height, 1);
  }
  copySlotRows(slot, slotIndex, image.bytes.data(), moved);
}

bool ClientArea::redrawSlot(int slotIndex) {
  if (slotIndex < 0 || slotIndex >= kSlotCount) return false;
  std::lock_guard lock(mutex_);
  Slot& slot = slots_[slotIndex];
  if (!slot.kept) return false;
  copySlotRows(slot, slotIndex, nullptr, false);
  return true;
}

// The pixels stay on the area. damage no longer tracks the slot, so the next copyBitmap counts as
// moved and writes every row.
void ClientArea::forgetSlot(int slotIndex) {
  if (slotIndex < 0 || slotIndex >= kSlotCount) return;
  std::lock_guard lock(mutex_);
  slots_[slotIndex].kept = false;
}

QRect ClientArea::textRect(int x, int y, std::string_view text) const {
  return QRect(x, y, atlas_.textWidth(text), atlas_.height());
}

void ClientArea::drawText(int x, int y, std::string_view text, Rgb foreground, Rgb background) {
  const QRect rect = textRect(x, y, text);
  std::lock_guard lock(mutex_);
  // Told before the reuse check, so the observer also hears of texts whose drawing is then
  // skipped.
  if (observer_ != nullptr) {
    observer_->textDrawn(TextItem{x, y, std::string(text), foreground, background});
  }
  if (reuse_ == Reuse::kOn) {
    for (std::size_t i = 0; i < standingCount_; ++i) {
      if (standing_[i].matches(x, y, text, foreground, background)) return;
    }
  }
  drawTextLocked(rect, text, foreground, background);
  const QRect written = rect.intersected(QRect(0, 0, width_, height_));
  if (written.isEmpty()) return;
  // Must come before the new text is recorded, or the text would void itself; -1 spares no slot.
  damage(written, -1);
  dirty_ |= written;
  // A text that is too long or finds the table full is simply drawn again next time.
  if (text.size() <= StandingText::kMaxLength && standingCount_ < kMaxStandingTexts) {
    StandingText& s = standing_[standingCount_++];
    s.rect = rect;
    s.foreground = foreground;
    s.background = background;
    s.length = static_cast<std::uint8_t>(text.size());
    std::memcpy(s.text.data(), text.data(), text.size());
  }
}

void ClientArea::drawTextLocked(const QRect& rect, std::string_view text, Rgb fg, Rgb bg) {
  const int h = atlas_.height();
  int penX = rect.x();
  for (char c : text) {
    const int advance = atlas_.advance(c);
    const std::uint8_t* mask = atlas_.mask(c);
    for (int row = 0; row < h; ++row) {
      const int sy = rect.y() + row;
      if (sy < 0 || sy >= height_) continue;
      std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(sy) * width_;
      for (int col = 0; col < advance; ++col) {
        const int sx = penX + col;
        if (sx < 0 || sx >= width_) continue;
        const std::uint8_t a = mask[static_cast<std::size_t>(row) * advance + col];
        // Coverage 0 still writes the background, which makes the box opaque and wipes what stood
        // there.
        out[sx] = a == 0 ? pack(bg)
                  : a == 255
                      ? pack(fg)
                      : pack(blend(fg.r, bg.r, a), blend(fg.g, bg.g, a), blend(fg.b, bg.b, a));
      }
    }
    penX += advance;
  }
}

void ClientArea::damage(const QRect& rect, int exceptSlot) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < standingCount_; ++i) {
    // Compacts in place; kept never passes i, so no unread entry is overwritten.
    if (!standing_[i].rect.intersects(rect)) standing_[kept++] = standing_[i];
  }
  standingCount_ = kept;
  for (int s = 0; s < kSlotCount; ++s) {
    Slot& slot = slots_[s];
    if (s == exceptSlot || !slot.kept) continue;
    const QRect hit = QRect(slot.x, slot.y, slot.width, slot.height).intersected(rect);
    if (hit.isEmpty()) continue;
    for (int sy = hit.top(); sy <= hit.bottom(); ++sy) {
      // The inverse of the row mapping in copySlotRows; hit lies inside the slot, so the index
      // stays in range.
      slot.stale[slot.y + slot.height - 1 - sy] = 1;
    }
  }
}

QRect ClientArea::takeDirty() {
  std::lock_guard lock(mutex_);
  const QRect d = dirty_;
  dirty_ = QRect();
  return d;
}

void ClientArea::present(QPainter& painter, const QRect& rect) const {
  std::lock_guard lock(mutex_);
  if (width_ == 0 || height_ == 0) return;
  // Wraps pixels_ without copying, so the lock must last until the drawing is done, or a resize
  // could free the buffer.
  const QImage view(reinterpret_cast<const uchar*>(pixels_.data()), width_, height_, width_ * 4,
                    QImage::Format_RGB32);
  const QRect r = rect.intersected(view.rect());
  painter.drawImage(r.topLeft(), view, r);
}

QImage ClientArea::snapshot() const {
  std::lock_guard lock(mutex_);
  if (width_ == 0 || height_ == 0) return QImage();
  const QImage view(reinterpret_cast<const uchar*>(pixels_.data()), width_, height_, width_ * 4,
                    QImage::Format_RGB32);
  // The deep copy lets the result outlive the lock and the buffer.
  return view.copy();
}

Rgb ClientArea::pixel(int x, int y) const {
  std::lock_guard lock(mutex_);
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const std::uint32_t p = pixels_[static_cast<std::size_t>(y) * width_ + x];
  return Rgb{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
             static_cast<std::uint8_t>(p)};
}

int ClientArea::width() const {
  std::lock_guard lock(mutex_);
  return width_;
}

int ClientArea::height() const {
  std::lock_guard lock(mutex_);
  return height_;
}

ClientArea::~ClientArea() {
  std::lock_guard lock(mutex_);
  if (observer_ != nullptr) observer_->areaDestroyed();
}

void ClientArea::setObserver(ClientAreaObserver* observer) {
  std::lock_guard lock(mutex_);
  observer_ = observer;
}

}  // namespace zozava::platform
