// libpng's error handling is setjmp/longjmp; everything that owns memory lives outside the
// function that can be jumped out of. The picture is encoded into memory and then written as
// any output is, so that a failed write never leaves half a PNG.
#include "io/png_file.h"

#include <png.h>

#include <csetjmp>

#include "io/output_file.h"

namespace zozava {
namespace {

constexpr const char* kPngCommentKey = "Comment";

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  bytes->insert(bytes->end(), data, data + length);
}

void flushNothing(png_structp) {}

// Only plain data here: a longjmp out of libpng skips no destructor of this frame. The vector
// is the caller's, reached through a pointer.
bool encode(std::vector<std::uint8_t>* bytes, int width, int height, png_bytep* rows,
            png_textp text) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, bytes, appendBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (text != nullptr) png_set_text(png, info, text, 1);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodePng(const Image24& image,
                                                   const std::string& comment) {
  if (!image.allocated() || image.width <= 0 || image.height <= 0) return std::nullopt;
  // Top row first, red-green-blue.
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
  std::vector<png_byte> pixels(rowBytes * image.height);
  std::vector<png_bytep> rows(image.height);
  for (int y = 0; y < image.height; ++y) {
    png_byte* out = pixels.data() + static_cast<std::size_t>(y) * rowBytes;
    rows[y] = out;
    const int sourceRow = image.height - 1 - y;
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.pixel(x, sourceRow);
      out[3 * x] = p[2];
      out[3 * x + 1] = p[1];
      out[3 * x + 2] = p[0];
    }
  }
  // libpng reads the text through non-const pointers, and copies it.
  std::string key = kPngCommentKey, value = comment;
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = key.data();
  text.text = value.data();
  text.text_length = value.size();
  std::vector<std::uint8_t> bytes;
  if (!encode(&bytes, image.width, image.height, rows.data(), comment.empty() ? nullptr : &text)) {
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::string> writePng(const std::string& path, const Image24& image,
                                    std::ostream* standardOutput) {
  if (!image.allocated() || image.width <= 0 || image.height <= 0) {
    return path + ": there is no picture";
  }
  const std::optional<std::vector<std::uint8_t>> bytes = encodePng(image);
  if (!bytes) return path + ": the PNG encoder failed";
  return writeOutputFile(
      path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
      standardOutput);
}

}  // namespace zozava
