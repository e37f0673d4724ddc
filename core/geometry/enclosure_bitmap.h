// Reading an enclosure drawing (a 24-bit uncompressed BMP) into the ImportedImage and the
// image size fields of the settings, and laying the room out around it. Used by the import
// dialog and the batch runner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/imported_image.h"
#include "settings/model_settings.h"
#include "support/refusal.h"

namespace zozava {

// A drawing is one cell per pixel; nothing wider or taller than this fits a run's grid
// (kMaxGridCells), and it keeps every size below well inside 32 bits.
inline constexpr std::int64_t kMaxImageSide = 8192;
// The largest file a drawing can be: room for the headers and a colour table, and the tallest
// image at the widest row the image-size field can give (under twice the pixels' bytes).
inline constexpr std::uintmax_t kMaxBitmapFileBytes =
    (1u << 20) + static_cast<std::uintmax_t>(kMaxImageSide) * (2 * 3 * kMaxImageSide);

enum class BitmapReadStatus {
  kImported,     // image and size replaced; messages holds the three success boxes
  kNotOpened,    // the file could not be opened: nothing is reported, nothing changes
  kNotAFile,     // a folder, a device, a FIFO or a file larger than any drawing: never read
  kNotBmp,       // "This is not valid BMP-file!"
  kNotRgb24,     // "Image is not RGB24"
  kBadSize,      // width or height zero, or a width the grid can never hold
  kNoPixelData,  // the pixel data offset lies at or beyond the end of the file
  kCutShort,     // the file holds fewer bytes than the rows its header claims
  kNoMemory,     // the pixel buffer cannot be allocated
};

struct BitmapReadResult {
  BitmapReadStatus status = BitmapReadStatus::kNotOpened;
  // The boxes to show, in order (success: width, height, "BMP image imported successfully").
  std::vector<Refusal> messages;
};

// Reads and checks one file. On success replaces `image` and sets imageWidth and
// imageHeight; on any refusal leaves both untouched.
BitmapReadResult readEnclosureBitmap(const std::string& path, ModelSettings& settings,
                                     ImportedImage& image);

// The same from bytes already in memory (tests, fuzzing).
BitmapReadResult readEnclosureBitmapBytes(const std::vector<unsigned char>& file,
                                          ModelSettings& settings, ImportedImage& image);

// The import dialog's Save: speakerOnFloor, imageAxialOffset, radialCells, axialCells.
void layOutRoom(ModelSettings& settings, bool onFloor);

}  // namespace zozava
