// BMP reading with every size taken from the file checked against what was actually read,
// so that no header value can make the reader or the material map build leave its buffers.
#include "geometry/enclosure_bitmap.h"

#include "support/input_file.h"
#include "support/number_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <string>

namespace zozava {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::uint16_t kBmpSignature = 19778;  // "BM"

// The room around a drawing: air beside it and above it, and below it when it floats.
struct RoomLayout {
  int axialOffset;
  int extraRadialCells;  // beyond the drawing's width rounded down to a multiple of 4
  int extraAxialCells;
};
constexpr RoomLayout kOnFloorLayout{0, 336, 200};
constexpr RoomLayout kFloatingLayout{100, 216, 300};

const Refusal kNotBmpMessage = makeRefusal("This is not valid BMP-file!");
const Refusal kNotRgb24Message = makeRefusal("Image is not RGB24");

std::uint32_t u32(const std::vector<unsigned char>& f, std::size_t at) {
  return static_cast<std::uint32_t>(f[at]) | static_cast<std::uint32_t>(f[at + 1]) << 8 |
         static_cast<std::uint32_t>(f[at + 2]) << 16 | static_cast<std::uint32_t>(f[at + 3]) << 24;
}
std::uint16_t u16(const std::vector<unsigned char>& f, std::size_t at) {
  return static_cast<std::uint16_t>(f[at] | f[at + 1] << 8);
}

BitmapReadResult refuse(BitmapReadStatus status, Refusal message) {
  return BitmapReadResult{status, {std::move(message)}};
}

}  // namespace

BitmapReadResult readEnclosureBitmapBytes(const std::vector<unsigned char>& file,
                                          ModelSettings& settings, ImportedImage& image) {
  // Too short for its two headers: not judged by bytes that are not there.
  if (file.size() < kFileHeaderBytes + kInfoHeaderBytes || u16(file, 0) != kBmpSignature) {
    return refuse(BitmapReadStatus::kNotBmp, kNotBmpMessage);
  }
  const std::uint32_t pixelOffset = u32(file, 10);
  const auto width = static_cast<std::int32_t>(u32(file, 18));
  const auto height = static_cast<std::int32_t>(u32(file, 22));
  const std::uint16_t bitsPerPixel = u16(file, 28);
  const std::uint32_t compression = u32(file, 30);
  std::uint32_t imageSize = u32(file, 34);
  if (compression != 0 || bitsPerPixel != 24) {
    return refuse(BitmapReadStatus::kNotRgb24, kNotRgb24Message);
  }
  // A negative height marks rows stored top-down; they are turned bottom-up below.
  const bool topDown = height < 0;
  const std::int64_t rows = topDown ? -static_cast<std::int64_t>(height) : height;
  if (width <= 0 || rows == 0 || width > kMaxImageSide || rows > kMaxImageSide) {
    return refuse(BitmapReadStatus::kBadSize,
                  makeRefusal("The BMP image must be between 1 and " +
                              std::to_string(kMaxImageSide) + " pixels wide and high."));
  }
  const std::int64_t rowBytes = (static_cast<std::int64_t>(width) * 3 + 3) / 4 * 4;
  const std::int64_t neededBytes = rowBytes * rows;
  // An image size of 0 (allowed for uncompressed bitmaps) or one smaller than the rows need
  // is replaced by the size the rows take; a larger one is read as the file gives it.
  if (static_cast<std::int64_t>(imageSize) < neededBytes) {
    imageSize = static_cast<std::uint32_t>(neededBytes);
  }
  if (pixelOffset >= file.size()) {
    return refuse(BitmapReadStatus::kNoPixelData,
                  makeRefusal("The BMP file holds no pixel data: it is cut short."));
  }

  const std::uint32_t uwidth = static_cast<std::uint32_t>(width);
  const std::uint32_t urows = static_cast<std::uint32_t>(rows);
  const std::uint32_t rowPadding = (imageSize / urows) % (uwidth * 3);
  // Only the rows as the file lays them out are kept: an image-size field larger than that
  // (up to 4 GB in a file of a few hundred bytes) cannot make the reader allocate more.
  const std::size_t stride = static_cast<std::size_t>(uwidth) * 3 + rowPadding;
  const std::size_t keptBytes = stride * urows;  // never more than imageSize

  // The rows must all be in the file before anything is allocated for them: a header of a
  // few dozen bytes can claim hundreds of megabytes.
  const std::size_t available = file.size() - pixelOffset;
  if (keptBytes > available) {
    return refuse(BitmapReadStatus::kCutShort,
                  makeRefusal("The BMP file is cut short: its header claims " +
                              formatCount(keptBytes) + " bytes of pixel rows, the file holds " +
                              formatCount(available) + " after its headers."));
  }

  std::vector<std::uint8_t> pixels;
  try {
    pixels.resize(keptBytes);
  } catch (const std::bad_alloc&) {
    return refuse(BitmapReadStatus::kNoMemory,
                  makeRefusal("Not enough memory to read this BMP image."));
  }
  // Top-down rows go straight to their bottom-up places: no second buffer.
  const auto rowsStart = file.begin() + pixelOffset;
  for (std::size_t r = 0; r < urows; ++r) {
    const std::size_t to = topDown ? urows - 1 - r : r;
    std::copy_n(rowsStart + static_cast<std::ptrdiff_t>(r * stride), stride,
                pixels.begin() + static_cast<std::ptrdiff_t>(to * stride));
  }

  settings.imageWidth = width;
  settings.imageHeight = static_cast<std::int32_t>(rows);
  image.present = true;
  image.pixels = std::move(pixels);
  image.pixelByteCount = static_cast<std::uint32_t>(keptBytes);
  image.rowPadding = static_cast<int>(rowPadding);

  BitmapReadResult result{BitmapReadStatus::kImported, {}};
  char text[32];
  std::snprintf(text, sizeof text, "%i", static_cast<int>(settings.imageWidth));
  result.messages.push_back({"Image width", text});
  std::snprintf(text, sizeof text, "%i", static_cast<int>(settings.imageHeight));
  result.messages.push_back({"Image height", text});
  result.messages.push_back({"", "BMP image imported successfully"});
  return result;
}

BitmapReadResult readEnclosureBitmap(const std::string& path, ModelSettings& settings,
                                     ImportedImage& image) {
  InputFileBytes read;
  try {
    read = readInputFile(path, kMaxBitmapFileBytes);
  } catch (const std::bad_alloc&) {
    return refuse(BitmapReadStatus::kNoMemory,
                  makeRefusal("Not enough memory to read this BMP image."));
  }
  if (read.problem) {
    if (read.problem->unopened) return BitmapReadResult{BitmapReadStatus::kNotOpened, {}};
    return refuse(BitmapReadStatus::kNotAFile, makeRefusal(path + ": " + read.problem->text));
  }
  return readEnclosureBitmapBytes(read.bytes, settings, image);
}

void layOutRoom(ModelSettings& settings, bool onFloor) {
  const RoomLayout& layout = onFloor ? kOnFloorLayout : kFloatingLayout;
  const int widthRoundedDown = settings.imageWidth / 4 * 4;
  settings.speakerOnFloor = onFloor ? 1 : 0;
  settings.imageAxialOffset = layout.axialOffset;
  settings.radialCells = widthRoundedDown + layout.extraRadialCells;
  settings.axialCells = settings.imageHeight + layout.extraAxialCells;
}

}  // namespace zozava
