/*
 * Builds the whole file in one zero-filled buffer, so header fields that are not written and the
 * padding after each row stay 0, then asks paint for every pixel, bottom row first.
 */
#include "geometry/bitmap_writer.h"

#include <cstdint>

namespace zozava {
namespace {
constexpr int kHeadersBytes = 14 + 40;
}

std::vector<unsigned char> encodeBmp24(int width, int height,
                                       const std::function<Rgb(int, int)>& paint,
                                       int pixelsPerMetre) {
  // Rounds up to a multiple of 4: a width of 5 has 15 pixel bytes, and 18 / 4 * 4 gives 16.
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes * height);
  std::vector<unsigned char> f(kHeadersBytes + imageSize, 0);
  auto put32 = [&](int at, std::uint32_t v) {
    // Lowest byte first, whatever the byte order of the host.
    for (int b = 0; b < 4; ++b) f[at + b] = static_cast<unsigned char>(v >> (8 * b));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, static_cast<std::uint32_t>(f.size()));
  put32(10, kHeadersBytes);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  // Positive, which marks the rows as stored bottom-up.
  put32(22, static_cast<std::uint32_t>(height));
  f[26] = 1;   // planes
  f[28] = 24;  // bits per pixel; compression stays 0
  put32(34, imageSize);
  put32(38, static_cast<std::uint32_t>(pixelsPerMetre));
  put32(42, static_cast<std::uint32_t>(pixelsPerMetre));
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      const Rgb c = paint(col, row);
      unsigned char* p = f.data() + kHeadersBytes + row * rowBytes + col * 3;
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
  }
  return f;
}

}  // namespace zozava
