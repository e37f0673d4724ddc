// Reading enclosure drawings and laying out the room.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "geometry/enclosure_bitmap.h"
#include "scratch_path.h"
#include "support/number_text.h"
#include "test_drawings.h"

namespace zozava {
namespace {

using testing::makeBmp;

// Stores a value lowest byte first, as BMP header fields are laid out: 41 at offset 18 becomes 29
// 00 00 00 in hex. Nothing is bounds-checked, so the vector must already reach at + 4 bytes.
void put32(std::vector<unsigned char>& f, int at, std::uint32_t v) {
  for (int b = 0; b < 4; ++b) f[at + b] = static_cast<unsigned char>(v >> (8 * b));
}

// An all-white picture makes every colour byte 255, so these tests depend only on the size and on
// the header fields they edit afterwards.
std::vector<unsigned char> whiteBmp(int w, int h) {
  return makeBmp(w, h, [](int, int) { return kWhite; });
}

// An 8 x 4 white drawing imported first, so that a refused file can be seen to keep it.
bool importSmallImage(ModelSettings& s, ImportedImage& image) {
  // The read writes into both arguments: on success the settings hold 8 and 4 as the image size,
  // the values the refusal tests look for afterwards.
  return readEnclosureBitmapBytes(whiteBmp(8, 4), s, image).status == BitmapReadStatus::kImported;
}

// Success also speaks: the messages come in a fixed order of width, height and confirmation, and
// the last one has an empty caption.
TEST(EnclosureBitmapTest, SuccessSetsSizeAndReportsThreeBoxes) {
  ModelSettings s = startupSettings();
  ImportedImage image;
  const auto r = readEnclosureBitmapBytes(whiteBmp(41, 100), s, image);
  ASSERT_EQ(r.status, BitmapReadStatus::kImported);
  EXPECT_EQ(s.imageWidth, 41);
  EXPECT_EQ(s.imageHeight, 100);
  EXPECT_TRUE(image.present);
  // 41 pixels take 123 colour bytes, filled up to 124 because BMP rows end on a multiple of four;
  // 100 rows make 12400.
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

// The padding is the row's byte count modulo its colour bytes. A width of 1 gives rows of 4 bytes,
// 4 modulo 3 = 1; a width of 2 gives 8 modulo 6 = 2; a width of 40 fills 120 bytes exactly and
// leaves 0.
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
    // Takes the bytes by reference so that a case can shorten the file as well as overwrite a
    // field.
    std::function<void(std::vector<unsigned char>&)> spoil;
    BitmapReadStatus status;
    // A null text leaves the wording unchecked; the status, the single message and its "Error"
    // caption are still compared.
    const char* text;
  };
  // Each case spoils one thing in a valid 20 x 30 file, so the status can have one cause only. In
  // a BMP header byte 10 starts the pixel offset, 18 the width, 22 the height, 28 the bit depth
  // and 30 the compression. Width and height are signed: 0xfffffff0 reads as -16.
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
    ASSERT_TRUE(importSmallImage(s, image));
    // A copy, not a reference, since the second read gets the same image object and could change
    // it in place.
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
    // Still the small drawing's size, not 20 x 30: a refused file must not leave its own
    // dimensions in the settings, where they would no longer match the kept pixels.
    EXPECT_EQ(s.imageWidth, 8);
    EXPECT_EQ(s.imageHeight, 4);
    EXPECT_EQ(image.pixels, before);
  }
}

TEST(EnclosureBitmapTest, ZeroOrSmallImageSizeIsComputedAndShortFilesAreRefused) {
  // Both values are below the 64 bytes that four rows of 16 need, so the reader has to work the
  // size out from width and height instead of taking the field.
  for (std::uint32_t field : {0u, 10u}) {
    SCOPED_TRACE(field);
    auto file = whiteBmp(5, 4);  // rows of 16 bytes
    put32(file, 34, field);
    ModelSettings s = startupSettings();
    ImportedImage image;
    ASSERT_EQ(readEnclosureBitmapBytes(file, s, image).status, BitmapReadStatus::kImported);
    EXPECT_EQ(image.pixelByteCount, 64u);
    EXPECT_EQ(image.rowPadding, 1);
    // Row 3 starts at byte 48. Its 15 colour bytes are 48 to 62 and byte 63 is padding, so index
    // 62 fails if the last row is read short or shifted.
    EXPECT_EQ(image.pixels[16 * 3 + 14], 255);  // the last row's last colour byte

    // Leaves 32 + 5 = 37 bytes after the 54 of headers, against the 64 computed from the size;
    // both numbers appear in the message below.
    file.resize(54 + 16 * 2 + 5);  // two whole rows and a bit
    ImportedImage cut;
    const auto r = readEnclosureBitmapBytes(file, s, cut);
    EXPECT_EQ(r.status, BitmapReadStatus::kCutShort);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].text,
              "The BMP file is cut short: its header claims 64 bytes of pixel rows, the file "
              "holds 37 after its headers.");
    EXPECT_FALSE(cut.present);
  }
}

TEST(EnclosureBitmapTest, HugeImageSizeFieldIsReadOnlyWhenTheFileHoldsItsRows) {
  // (0xFFFFFFF0 / 10) modulo 30 makes rows of 48 bytes: 480 in all, where the rows of a
  // 10 x 10 image take 320. The file must hold what the field makes of them.
  auto file = whiteBmp(10, 10);
  // 4294967280 / 10 is 429496728, which leaves 18 modulo the 30 colour bytes of a row; that 18
  // becomes the padding. The 320 bytes present are fewer than the 480 this asks for.
  put32(file, 34, 0xFFFFFFF0u);
  ModelSettings s = startupSettings();
  ImportedImage image;
  EXPECT_EQ(readEnclosureBitmapBytes(file, s, image).status, BitmapReadStatus::kCutShort);
  EXPECT_FALSE(image.present);

  // Grows the file to exactly the bytes needed, so the same header is now accepted; one byte fewer
  // would be cut short.
  file.resize(54 + 480, 255);
  ASSERT_EQ(readEnclosureBitmapBytes(file, s, image).status, BitmapReadStatus::kImported);
  EXPECT_EQ(image.rowPadding, 18);
  EXPECT_EQ(image.pixels.size(), 10u * (30 + 18));
  // The count kept is the 480 bytes really held, not the header's huge number, so code that walks
  // the pixels by this count stays inside the vector.
  EXPECT_EQ(image.pixelByteCount, image.pixels.size());
}

TEST(EnclosureBitmapTest, TopDownBitmapIsTurnedBottomUp) {
  // Red holds row * 10 + column, from 0 to 32 with no value repeated, so a swapped row or column
  // cannot go unnoticed.
  auto bottomUp = makeBmp(3, 4, [](int c, int r) { return Rgb{std::uint8_t(r * 10 + c), 0, 0}; });
  // The same picture stored top-down: rows in reverse, negative height.
  auto topDown = bottomUp;
  // Three pixels take 9 bytes and 3 of padding. Whole rows are copied, padding included, because
  // the comparison at the end covers every stored byte.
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
  // The minus sign only tells the row order; the settings receive the plain height.
  EXPECT_EQ(s2.imageHeight, 4);
  EXPECT_EQ(a.pixels, b.pixels);
}

// A file that cannot be opened has its own status and no message, unlike the refusals, which each
// bring one "Error" box. A caller has to look at the status to notice it.
TEST(EnclosureBitmapTest, UnopenableFileReportsNothing) {
  ModelSettings s = startupSettings();
  ImportedImage image;
  const auto r = readEnclosureBitmap("/nonexistent/zozava.bmp", s, image);
  EXPECT_EQ(r.status, BitmapReadStatus::kNotOpened);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_FALSE(image.present);
}

// A 58-byte file whose header claims an 8192 x 8192 top-down image with 402,644,992 bytes
// of pixels: four bytes of them are there.
std::vector<unsigned char> hugeHeader() {
  std::vector<unsigned char> f(58, 0);
  f[0] = 'B';
  f[1] = 'M';
  put32(f, 2, 58);
  put32(f, 10, 54);
  put32(f, 14, 40);
  put32(f, 18, 8192);
  put32(f, 22, static_cast<std::uint32_t>(-8192));
  f[26] = 1;
  f[28] = 24;
  // 402644992 / 8192 is 49151 bytes a row. Modulo the 24576 colour bytes of 8192 pixels that
  // leaves 24575, the largest padding this width can get.
  put32(f, 34, 402644992u);
  return f;
}

// Replaces whatever the path held. The stream closes when the function returns, so the bytes have
// left its buffer before a test reads the file.
void writeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Whatever the path names, the reader ends at once, with the previous image in place; a type
// that is not a plain file is judged before the file is opened (a FIFO would block the open).
TEST(EnclosureBitmapTest, HostileFilesAreRefusedBeforeTheyAreRead) {
  const std::filesystem::path folder = testing::scratchPath("hostile-drawings");
  // A run that stopped at a failed assertion skips the cleanup at the end, and mkfifo fails on a
  // name that already exists.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string fifo = (folder / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  writeFile(folder / "empty.bmp", {});
  auto header = whiteBmp(20, 30);
  header.resize(40);
  writeFile(folder / "header.bmp", header);
  writeFile(folder / "huge.bmp", hugeHeader());
  // Larger than any drawing can be, without taking the disk: a file with a hole.
  const std::filesystem::path large = folder / "large.bmp";
  writeFile(large, whiteBmp(4, 4));
  // One byte past the limit. The file still begins with a valid 4 x 4 drawing, so its size alone
  // can be the reason for refusal.
  std::filesystem::resize_file(large, kMaxBitmapFileBytes + 1);

  struct Case {
    std::string path;
    BitmapReadStatus status;
    std::string text;  // the whole refusal, or empty when nothing is reported
  };
  const std::string f = folder.string();
  const std::vector<Case> cases = {
      {f, BitmapReadStatus::kNotAFile, f + ": is a folder, not a file"},
      {fifo, BitmapReadStatus::kNotAFile,
       fifo + ": is not a regular file (a device, a FIFO or a socket)"},
      {"/dev/null", BitmapReadStatus::kNotAFile,
       "/dev/null: is not a regular file (a device, a FIFO or a socket)"},
      {"/dev/zero", BitmapReadStatus::kNotAFile,
       "/dev/zero: is not a regular file (a device, a FIFO or a socket)"},
      {large.string(), BitmapReadStatus::kNotAFile,
       large.string() + ": is " + formatCount(kMaxBitmapFileBytes + 1) +
           " bytes, more than such a file can hold (" + formatCount(kMaxBitmapFileBytes) + ")"},
      {f + "/empty.bmp", BitmapReadStatus::kNotBmp, "This is not valid BMP-file!"},
      {f + "/header.bmp", BitmapReadStatus::kNotBmp, "This is not valid BMP-file!"},
      // Refused by the size check, so the claimed rows are never allocated.
      {f + "/huge.bmp", BitmapReadStatus::kCutShort,
       "The BMP file is cut short: its header claims 402644992 bytes of pixel rows, the file "
       "holds 4 after its headers."},
      {f + "/none.bmp", BitmapReadStatus::kNotOpened, ""},
      {"", BitmapReadStatus::kNotOpened, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ModelSettings s = startupSettings();
    ImportedImage image;
    ASSERT_TRUE(importSmallImage(s, image));
    const auto before = image.pixels;
    const BitmapReadResult r = readEnclosureBitmap(c.path, s, image);
    EXPECT_EQ(r.status, c.status);
    // An empty text stands for the paths that cannot be opened, the missing file and the empty
    // name: no message may appear, yet the earlier image must survive there too.
    if (c.text.empty()) {
      EXPECT_TRUE(r.messages.empty());
    } else {
      ASSERT_EQ(r.messages.size(), 1u);
      EXPECT_EQ(r.messages[0].caption, "Error");
      EXPECT_EQ(r.messages[0].text, c.text);
    }
    EXPECT_EQ(s.imageWidth, 8);
    EXPECT_EQ(s.imageHeight, 4);
    EXPECT_EQ(image.pixels, before);
  }
  std::filesystem::remove_all(folder);
}

// The file is 54 + 250 x 904 = 226054 bytes. Colours follow column and row, so pieces joined in
// the wrong order or dropped would change the pixels. Columns from 256 on wrap round to 0 in the
// red byte.
TEST(EnclosureBitmapTest, FileReadsAsItsBytes) {
  // Larger than one piece of the bounded read, and not a multiple of it.
  const auto bytes = makeBmp(301, 250, [](int c, int r) {
    return Rgb{std::uint8_t(c), std::uint8_t(r), 7};
  });
  const std::filesystem::path path = testing::scratchPath("large.bmp");
  writeFile(path, bytes);
  ModelSettings s1 = startupSettings(), s2 = startupSettings();
  ImportedImage fromFile, fromBytes;
  ASSERT_EQ(readEnclosureBitmap(path.string(), s1, fromFile).status, BitmapReadStatus::kImported);
  ASSERT_EQ(readEnclosureBitmapBytes(bytes, s2, fromBytes).status, BitmapReadStatus::kImported);
  EXPECT_EQ(fromFile.pixels, fromBytes.pixels);
  EXPECT_EQ(s1.imageWidth, 301);
  std::filesystem::remove(path);
}

TEST(EnclosureBitmapTest, UnreadableFileIsNotOpened) {
  // Permission bits do not stop root, so the open would succeed and the expectation below would
  // not hold.
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  const std::filesystem::path path = testing::scratchPath("unreadable.bmp");
  writeFile(path, whiteBmp(4, 4));
  std::filesystem::permissions(path, std::filesystem::perms::none);
  ModelSettings s = startupSettings();
  ImportedImage image;
  EXPECT_EQ(readEnclosureBitmap(path.string(), s, image).status, BitmapReadStatus::kNotOpened);
  EXPECT_FALSE(image.present);
  // Works in spite of the cleared permissions, because deleting needs write access to the folder,
  // not to the file.
  std::filesystem::remove(path);
}

// In these cases the height grows by 200 cells on the floor and by 300 off it, where the drawing
// also starts at 100. The radius is width + 336 on the floor and width + 216 off it, rounded down
// to a multiple of 4: 123 + 336 = 459 gives 456.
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
    // The starting 999 is not a multiple of 4, so this also shows that the old value was replaced.
    EXPECT_EQ(s.radialCells % 4, 0);
  }
}

}  // namespace
}  // namespace zozava
