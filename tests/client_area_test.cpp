// The retained client area: erase, bitmap copies, text boxes, and that skipping unchanged
// rows and standing texts gives exactly the pixels of drawing everything every time.
#include "platform/client_area.h"

#include <gtest/gtest.h>

#include <QImage>
#include <random>

#include "platform/recording_backend.h"
#include "support/colours.h"

namespace zozava::platform {
namespace {

Image24 makeImage(int width, int height, std::uint8_t seed) {
  Image24 image;
  image.width = width;
  image.height = height;
  image.bytes.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < image.bytes.size(); ++i) {
    image.bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  }
  return image;
}

Rgb imagePixel(const Image24& image, int x, int y) {
  const std::uint8_t* p = image.pixel(x, y);
  return Rgb{p[2], p[1], p[0]};
}

TEST(ClientAreaTest, EraseFillsWindowGreyAndStaysUntilWritten) {
  ClientArea area(GlyphAtlas::windowFont());
  area.resize(30, 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) ASSERT_EQ(area.pixel(x, y), kWindowGrey);
  }
  EXPECT_EQ(area.takeDirty(), QRect(0, 0, 30, 20));
  EXPECT_TRUE(area.takeDirty().isEmpty());
  area.drawText(2, 2, "A", kBlack, kWhite);
  EXPECT_EQ(area.pixel(2, 2), kWhite);  // the glyph's opaque box
  area.erase();
  EXPECT_EQ(area.pixel(2, 2), kWindowGrey);
}

// Bottom-up BGR rows land top-down in RGB at the position, clipped at every edge.
TEST(ClientAreaTest, BitmapIsCopiedBottomUpAndClipped) {
  struct Case {
    int x, y;
  };
  const Case cases[] = {{5, 7}, {-2, 3}, {27, 1}, {4, -1}, {3, 17}};
  const Image24 image = makeImage(4, 3, 11);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    ClientArea area(GlyphAtlas::windowFont());
    area.resize(30, 20);
    area.copyBitmap(0, c.x, c.y, image);
    for (int sy = 0; sy < 20; ++sy) {
      for (int sx = 0; sx < 30; ++sx) {
        const int i = sx - c.x;
        const int j = image.height - 1 - (sy - c.y);
        const bool inside = i >= 0 && i < image.width && j >= 0 && j < image.height;
        ASSERT_EQ(area.pixel(sx, sy), inside ? imagePixel(image, i, j) : kWindowGrey)
            << sx << "," << sy;
      }
    }
  }
}

TEST(ClientAreaTest, TextIsAnOpaqueBoxWithGlyphsInTheForeground) {
  ClientArea area(GlyphAtlas::windowFont());
  area.resize(200, 40);
  const Rgb fg{0, 0, 255};
  const Rgb bg{150, 150, 150};
  area.drawText(10, 5, "Ohm", fg, Rgb{1, 2, 3});
  area.drawText(10, 5, "Ohm", fg, bg);
  const QRect box = area.textRect(10, 5, "Ohm");
  ASSERT_GT(box.width(), 0);
  EXPECT_EQ(box.height(), area.atlas().height());
  int foreground = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 200; ++x) {
      const Rgb p = area.pixel(x, y);
      if (!box.contains(x, y)) {
        ASSERT_EQ(p, kWindowGrey);
        continue;
      }
      ASSERT_NE(p, (Rgb{1, 2, 3}));  // the second box covers the first completely
      foreground += p == fg;
      // Every pixel lies between the two colours.
      ASSERT_EQ(p.r, p.g);
      ASSERT_GE(p.b, p.r);
    }
  }
  EXPECT_GT(foreground, 0);
}

TEST(ClientAreaTest, DirtyPartCoversOnlyRowsThatChanged) {
  ClientArea area(GlyphAtlas::windowFont());
  area.resize(40, 30);
  Image24 image = makeImage(8, 6, 3);
  area.copyBitmap(0, 10, 4, image);
  area.takeDirty();
  area.copyBitmap(0, 10, 4, image);
  EXPECT_TRUE(area.takeDirty().isEmpty());
  image.pixel(2, 1)[0] ^= 0xff;  // source row 1 is screen row 4 + 6 - 1 - 1
  area.copyBitmap(0, 10, 4, image);
  EXPECT_EQ(area.takeDirty(), QRect(10, 8, 8, 1));
  area.drawText(0, 0, "x", kBlack, kWindowGrey);
  area.takeDirty();
  area.drawText(0, 0, "x", kBlack, kWindowGrey);
  EXPECT_TRUE(area.takeDirty().isEmpty());
}

// The fast path against the plain one over a random mix of every operation, including texts
// over the images and images over the texts.
TEST(ClientAreaTest, ReuseGivesTheSamePixelsAsDrawingEverything) {
  ClientArea fast(GlyphAtlas::windowFont(), ClientArea::Reuse::kOn);
  ClientArea plain(GlyphAtlas::windowFont(), ClientArea::Reuse::kOff);
  fast.resize(120, 80);
  plain.resize(120, 80);
  std::mt19937 random(7);
  std::array<Image24, 2> images{makeImage(40, 30, 1), makeImage(24, 50, 2)};
  const char* texts[] = {"Radius", "0", "Time=  1.25 ms   ", "Axis of Symmetry", "dB"};
  for (int step = 0; step < 3000; ++step) {
    const int op = static_cast<int>(random() % 10);
    const int slot = static_cast<int>(random() % 2);
    if (op < 4) {
      Image24& image = images[slot];
      for (int n = static_cast<int>(random() % 3); n > 0; --n) {
        image.pixel(random() % image.width, random() % image.height)[random() % 3] =
            static_cast<std::uint8_t>(random());
      }
      const int x = slot == 0 ? 10 : 60 + static_cast<int>(random() % 2);
      fast.copyBitmap(slot, x, 5, image);
      plain.copyBitmap(slot, x, 5, image);
    } else if (op < 8) {
      const char* t = texts[random() % 5];
      const int x = static_cast<int>(random() % 4) * 15;
      const int y = static_cast<int>(random() % 4) * 9;
      const Rgb fg = random() % 2 ? kWhite : kBlack;
      fast.drawText(x, y, t, fg, kWindowGrey);
      plain.drawText(x, y, t, fg, kWindowGrey);
    } else if (op == 8) {
      fast.redrawSlot(slot);
      plain.redrawSlot(slot);
    } else if (random() % 8 == 0) {
      fast.erase();
      plain.erase();
    }
    ASSERT_EQ(fast.snapshot(), plain.snapshot()) << "after step " << step << " op " << op;
  }
}

// A backend that outlives the area it watches (as a test's backend outlives the window, which
// may still show message boxes as it closes) forgets the area when it goes, and an area that
// outlives its backend calls it no more: neither touches the other once it is gone (the
// address sanitizer build catches the old dangling pointer).
TEST(ClientAreaTest, AreaAndWatchingBackendMayGoInEitherOrder) {
  RecordingBackend outliving;
  {
    ClientArea area(GlyphAtlas::windowFont());
    area.resize(30, 20);
    outliving.watch(area);
    area.drawText(2, 2, "A", kBlack, kWhite);
  }
  ASSERT_EQ(outliving.texts().size(), 1u);
  EXPECT_EQ(outliving.texts()[0].text, "A");

  ClientArea area(GlyphAtlas::windowFont());
  area.resize(30, 20);
  {
    RecordingBackend shortLived;
    shortLived.watch(area);
    area.erase();
    EXPECT_EQ(shortLived.erases(), 1);
  }
  area.drawText(2, 2, "B", kBlack, kWhite);
  area.erase();
  EXPECT_EQ(area.pixel(2, 2), kWindowGrey);
}

}  // namespace
}  // namespace zozava::platform
