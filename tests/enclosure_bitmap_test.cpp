// Reading enclosure drawings and laying out the room.
#include <gtest/gtest.h>

#include "geometry/enclosure_bitmap.h"
#include "test_drawings.h"

namespace zozava {
namespace {

using testing::makeBmp;

void put32(std::vector<unsigned char>& f, int at, std::uint32_t v) {
  for (int b = 0; b < 4; ++b) f[at + b] = static_cast<unsigned char>(v >> (8 * b));
}

std::vector<unsigned char> whiteBmp(int w, int h) {
  return makeBmp(w, h, [](int, int) { return kWhite; });
}

TEST(EnclosureBitmapTest, SuccessSetsSizeAndReportsThreeBoxes) {
  ModelSettings s = startupSettings();
  ImportedImage image;
  const auto r = readEnclosureBitmapBytes(whiteBmp(41, 100), s, image);
  ASSERT_EQ(r.status, BitmapReadStatus::kImported);
  EXPECT_EQ(s.imageWidth, 41);
  EXPECT_EQ(s.imageHeight, 100);
  EXPECT_TRUE(image.present);
  EXPECT_EQ(image.pixelByteCount, 12400u);
  EXPECT_EQ(image.rowPadding, 1);  // 124 modulo 123
  ASSERT_EQ(r.messages.size(), 3u);
  EXPECT_EQ(r.messages[0].caption, "Image width");
  EXPECT_EQ(r.messages[0].text, "41");
  EXPECT_EQ(r.messages[1].caption, "Image height");
  EXPECT_EQ(r.messages[1].text, "100");
  EXPECT_EQ(r.messages[2].caption, "");
  EXPECT_EQ(r.messages[2].text, "BMP image imported successfully");
}

TEST(EnclosureBitmapTest, RowPaddingFromImageSize) {
  struct Case {
    int width, height;
    int padding;
  };
  for (const Case c : {Case{40, 100, 0}, Case{41, 100, 1}, Case{1, 5, 1}, Case{2, 3, 2}}) {
    SCOPED_TRACE(c.width);
    ModelSettings s = startupSettings();
    ImportedImage image;
    ASSERT_EQ(readEnclosureBitmapBytes(whiteBmp(c.width, c.height), s, image).status,
              BitmapReadStatus::kImported);
    EXPECT_EQ(image.rowPadding, c.padding);
  }
}

// Each broken file is refused with its message and leaves the previous image in place.
TEST(EnclosureBitmapTest, RefusalsLeaveThePreviousImage) {
  struct Case {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> spoil;
    BitmapReadStatus status;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"signature", [](auto& f) { f[0] = 'X'; }, BitmapReadStatus::kNotBmp,
       "This is not valid BMP-file!"},
      {"shorter than headers", [](auto& f) { f.resize(30); }, BitmapReadStatus::kNotBmp,
       "This is not valid BMP-file!"},
      {"8 bits", [](auto& f) { f[28] = 8; }, BitmapReadStatus::kNotRgb24, "Image is not RGB24"},
      {"32 bits", [](auto& f) { f[28] = 32; }, BitmapReadStatus::kNotRgb24, "Image is not RGB24"},
      {"compressed", [](auto& f) { f[30] = 1; }, BitmapReadStatus::kNotRgb24, "Image is not RGB24"},
      {"zero width", [](auto& f) { put32(f, 18, 0); }, BitmapReadStatus::kBadSize, nullptr},
      {"negative width", [](auto& f) { put32(f, 18, 0xfffffff0u); }, BitmapReadStatus::kBadSize,
       nullptr},
      {"zero height", [](auto& f) { put32(f, 22, 0); }, BitmapReadStatus::kBadSize, nullptr},
      {"huge width", [](auto& f) { put32(f, 18, 0x7fffffffu); }, BitmapReadStatus::kBadSize,
       nullptr},
      {"wider than any grid", [](auto& f) { put32(f, 18, 8193); }, BitmapReadStatus::kBadSize,
       "The BMP image must be between 1 and 8192 pixels wide and high."},
      {"offset past end", [](auto& f) { put32(f, 10, 100000); }, BitmapReadStatus::kNoPixelData,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelSettings s = startupSettings();
    ImportedImage image;
    ASSERT_EQ(readEnclosureBitmapBytes(whiteBmp(8, 4), s, image).status,
              BitmapReadStatus::kImported);
    const auto before = image.pixels;
    auto file = whiteBmp(20, 30);
    c.spoil(file);
    const auto r = readEnclosureBitmapBytes(file, s, image);
    EXPECT_EQ(r.status, c.status);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].caption, "Error");
    if (c.text) {
      EXPECT_EQ(r.messages[0].text, c.text);
    }
    EXPECT_EQ(s.imageWidth, 8);
    EXPECT_EQ(s.imageHeight, 4);
    EXPECT_EQ(image.pixels, before);
  }
}

TEST(EnclosureBitmapTest, ZeroOrSmallImageSizeIsComputedAndShortFilesReadAsWall) {
  for (std::uint32_t field : {0u, 10u}) {
    auto file = whiteBmp(5, 4);  // rows of 16 bytes
    put32(file, 34, field);
    file.resize(54 + 16 * 2 + 5);  // two whole rows and a bit
    ModelSettings s = startupSettings();
    ImportedImage image;
    ASSERT_EQ(readEnclosureBitmapBytes(file, s, image).status, BitmapReadStatus::kImported);
    EXPECT_EQ(image.pixelByteCount, 64u);
    EXPECT_EQ(image.rowPadding, 1);
    EXPECT_EQ(image.pixels[0], 255);
    EXPECT_EQ(image.pixels[16 * 2 + 4], 255);  // last byte the file holds
    EXPECT_EQ(image.pixels[16 * 2 + 5], 0);    // beyond it: zero, which is wall
  }
}

TEST(EnclosureBitmapTest, HugeImageSizeFieldDoesNotAllocateIt) {
  // A 374-byte file claiming almost 4 GB of pixels keeps only what its rows take.
  auto file = whiteBmp(10, 10);
  put32(file, 34, 0xFFFFFFF0u);
  ModelSettings s = startupSettings();
  ImportedImage image;
  ASSERT_EQ(readEnclosureBitmapBytes(file, s, image).status, BitmapReadStatus::kImported);
  EXPECT_EQ(image.rowPadding, 18);  // (0xFFFFFFF0 / 10) modulo 30
  EXPECT_EQ(image.pixels.size(), 10u * (30 + 18));
  EXPECT_EQ(image.pixelByteCount, image.pixels.size());
}

TEST(EnclosureBitmapTest, TopDownBitmapIsTurnedBottomUp) {
  auto bottomUp = makeBmp(3, 4, [](int c, int r) { return Rgb{std::uint8_t(r * 10 + c), 0, 0}; });
  // The same picture stored top-down: rows in reverse, negative height.
  auto topDown = bottomUp;
  const int rowBytes = 12;
  for (int r = 0; r < 4; ++r) {
    std::copy_n(bottomUp.begin() + 54 + r * rowBytes, rowBytes,
                topDown.begin() + 54 + (3 - r) * rowBytes);
  }
  put32(topDown, 22, static_cast<std::uint32_t>(-4));
  ModelSettings s1 = startupSettings(), s2 = startupSettings();
  ImportedImage a, b;
  ASSERT_EQ(readEnclosureBitmapBytes(bottomUp, s1, a).status, BitmapReadStatus::kImported);
  ASSERT_EQ(readEnclosureBitmapBytes(topDown, s2, b).status, BitmapReadStatus::kImported);
  EXPECT_EQ(s2.imageHeight, 4);
  EXPECT_EQ(a.pixels, b.pixels);
}

TEST(EnclosureBitmapTest, UnopenableFileReportsNothing) {
  ModelSettings s = startupSettings();
  ImportedImage image;
  const auto r = readEnclosureBitmap("/nonexistent/zozava.bmp", s, image);
  EXPECT_EQ(r.status, BitmapReadStatus::kNotOpened);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_FALSE(image.present);
}

TEST(LayOutRoomTest, WorkedExamples) {
  struct Case {
    int width, height;
    bool onFloor;
    int radial, axial, offset;
  };
  for (const Case c : {Case{40, 100, true, 376, 300, 0}, Case{40, 100, false, 256, 400, 100},
                       Case{123, 50, true, 456, 250, 0}, Case{123, 50, false, 336, 350, 100}}) {
    ModelSettings s = startupSettings();
    s.imageWidth = c.width;
    s.imageHeight = c.height;
    s.radialCells = 999;  // whatever the grid-size dialog had set
    layOutRoom(s, c.onFloor);
    EXPECT_EQ(s.radialCells, c.radial);
    EXPECT_EQ(s.axialCells, c.axial);
    EXPECT_EQ(s.imageAxialOffset, c.offset);
    EXPECT_EQ(s.speakerOnFloor, c.onFloor ? 1 : 0);
    EXPECT_EQ(s.radialCells % 4, 0);
  }
}

}  // namespace
}  // namespace zozava
