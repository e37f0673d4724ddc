// The main window's retained client area: one image that paintViews and the worker's status
// text draw into and the window's widget presents; pixels stay until erased to the window
// grey. Used from the window's thread and the worker at once (one mutex).
#pragma once

#include <QRect>
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "display/text_item.h"
#include "geometry/simulation_grids.h"
#include "platform/glyph_atlas.h"

class QImage;
class QPainter;

namespace zozava::platform {

// Told of every text drawn and every erase, in the order they happen (the recording backend).
// Called with the area locked: it must not call back into the area.
class ClientAreaObserver {
 public:
  virtual ~ClientAreaObserver() = default;
  virtual void textDrawn(const TextItem& /*item*/) {}
  virtual void erased() {}
  // The area is being destroyed: it calls no more, and must not be called any more either.
  virtual void areaDestroyed() {}
};

class ClientArea {
 public:
  // Places whose last copied bitmap is remembered (the field view and the chart).
  static constexpr int kSlotCount = 2;

  // kOn skips the work whose result is already on the area: bitmap rows equal to the ones
  // copied there last, and a text drawn again where it still stands intact. kOff draws every
  // call in full; the tests hold the two to the same pixels.
  enum class Reuse { kOn, kOff };

  explicit ClientArea(GlyphAtlas atlas, Reuse reuse = Reuse::kOn);
  // Tells the observer, which may outlive the area (a test's backend outlives its window).
  ~ClientArea();
  ClientArea(const ClientArea&) = delete;
  ClientArea& operator=(const ClientArea&) = delete;

  // A new size; the whole area is erased.
  void resize(int width, int height);
  // Fills the whole area with the window grey RGB(150, 150, 150).
  void erase();
  // Copies a bottom-up blue-green-red image with its top-left corner at (x, y) (its last row
  // lands on row y), clipped to the area, and remembers it in `slot`.
  void copyBitmap(int slot, int x, int y, const Image24& image);
  // Copies the bitmap last remembered in `slot` again at its place; false if there is none.
  bool redrawSlot(int slot);
  // The slot's bitmap is no longer shown by the paint handler.
  void forgetSlot(int slot);
  // Text with its top-left corner at (x, y) on an opaque box of `background`.
  void drawText(int x, int y, std::string_view text, Rgb foreground, Rgb background);

  // The part written since the last call (client coordinates), to be presented.
  QRect takeDirty();
  // Draws `rect` of the area with `painter` at the same position.
  void present(QPainter& painter, const QRect& rect) const;
  // A deep copy of the whole area.
  QImage snapshot() const;
  Rgb pixel(int x, int y) const;

  int width() const;
  int height() const;
  const GlyphAtlas& atlas() const { return atlas_; }
  QRect textRect(int x, int y, std::string_view text) const;

  void setObserver(ClientAreaObserver* observer);

 private:
  struct Slot {
    bool kept = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;  // the rows last copied, as given (bottom-up BGR)
    std::vector<std::uint8_t> stale;  // per source row: the area no longer shows it
  };
  // A text still standing intact on the area, so that drawing it again changes nothing.
  struct StandingText {
    static constexpr std::size_t kMaxLength = 62;
    QRect rect;
    Rgb foreground;
    Rgb background;
    std::uint8_t length = 0;
    std::array<char, kMaxLength> text{};
    bool matches(int x, int y, std::string_view t, Rgb fg, Rgb bg) const;
  };
  static constexpr std::size_t kMaxStandingTexts = 32;

  void eraseLocked();
  void convertRow(int screenY, int x, const std::uint8_t* bgr, int count);
  void drawTextLocked(const QRect& rect, std::string_view text, Rgb fg, Rgb bg);
  // Something other than `exceptSlot` wrote `rect`: slots and standing texts under it are void.
  void damage(const QRect& rect, int exceptSlot);
  void copySlotRows(Slot& slot, int slotIndex, const std::uint8_t* source, bool forceAll);

  const GlyphAtlas atlas_;
  const Reuse reuse_;
  mutable std::mutex mutex_;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;  // 0xffRRGGBB, top row first
  QRect dirty_;
  std::array<Slot, kSlotCount> slots_;
  std::array<StandingText, kMaxStandingTexts> standing_{};
  std::size_t standingCount_ = 0;
  ClientAreaObserver* observer_ = nullptr;
};

}  // namespace zozava::platform
