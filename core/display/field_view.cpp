// Drawing the field picture, the microphone markers and the status lines.
#include "display/field_view.h"

#include "display/pixel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geometry/microphone_layout.h"
#include "settings/dialog_fields.h"
#include "support/number_text.h"

namespace zozava {
namespace {
constexpr double kGreyPerPascal = 20.0;
constexpr double kGreyAtZero = 127.0;
constexpr int kMarkerHalf = 2;  // blocks of 5 x 5 cells
constexpr int kTileCells = 16;  // the field picture is redrawn in tiles of 16 x 16 cells

// A block of columns x0..x1 and rows y0..y1, clipped to the image.
void paintBlock(Image24& image, int x0, int x1, int y0, int y1, Rgb c) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, image.width - 1);
  y1 = std::min(y1, image.height - 1);
  for (int x = x0; x <= x1; ++x) {
    for (int y = y0; y <= y1; ++y) paintPixel(image, x, y, c);
  }
}

}  // namespace

std::uint8_t fieldGrey(float pressure) {
  const double g = std::trunc(kGreyPerPascal * pressure + kGreyAtZero);
  if (!(g >= 0.0)) return 0;  // below 0, or not a number
  if (g > 255.0) return 255;
  return static_cast<std::uint8_t>(g);
}

#if defined(ZOZAVA_HAVE_AVX2_KERNEL)
// field_greys_avx2.cpp
int fieldGreysAvx2(const float* pressure, int count, std::uint8_t* greys, double scale,
                   double offset);
void changedGreysTileAvx2(const float* pressure, std::size_t pressureStride, std::uint8_t* shown,
                          const std::uint8_t* field, std::size_t cellStride, int rows,
                          std::uint16_t* changed, double scale, double offset);

namespace {
bool hasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
}  // namespace
#endif

void fieldGreys(const float* pressure, int count, std::uint8_t* greys) {
  int i = 0;
#if defined(ZOZAVA_HAVE_AVX2_KERNEL)
  if (hasAvx2()) i = fieldGreysAvx2(pressure, count, greys, kGreyPerPascal, kGreyAtZero);
#endif
#if defined(__SSE2__)
  // 20 p + 127 in double, as fieldGrey has it. min(255, g) keeps a not-a-number (minpd
  // returns its second operand then) and the truncation turns it, like anything beyond the
  // 32-bit range below, into INT_MIN; the saturating packs then limit to 0 .. 255. So each
  // lane gets trunc(g) limited to 0 .. 255, and 0 for a not-a-number: fieldGrey's bits.
  const __m128d scale = _mm_set1_pd(kGreyPerPascal);
  const __m128d offset = _mm_set1_pd(kGreyAtZero);
  const __m128d high = _mm_set1_pd(255.0);
  auto grey2 = [&](__m128d p) {
    return _mm_cvttpd_epi32(_mm_min_pd(high, _mm_add_pd(_mm_mul_pd(scale, p), offset)));
  };
  for (; i + 8 <= count; i += 8) {
    const __m128 a = _mm_loadu_ps(pressure + i);
    const __m128 b = _mm_loadu_ps(pressure + i + 4);
    const __m128i g0 =
        _mm_unpacklo_epi64(grey2(_mm_cvtps_pd(a)), grey2(_mm_cvtps_pd(_mm_movehl_ps(a, a))));
    const __m128i g1 =
        _mm_unpacklo_epi64(grey2(_mm_cvtps_pd(b)), grey2(_mm_cvtps_pd(_mm_movehl_ps(b, b))));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(g0, g1), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(greys + i), bytes);
  }
#endif
  for (; i < count; ++i) greys[i] = fieldGrey(pressure[i]);
}

void renderFieldImage(Image24& image, const PressureGrid& level, const MaterialMap& map) {
  const int w = std::min({image.width, level.radialCount(), map.radialCount});
  const int h = std::min({image.height, level.axialCount(), map.axialCount});
  for (int i = 0; i < w; ++i) {
    const float* p = level.row(i);
    const std::uint8_t* m = map.row(i);
    for (int j = 0; j < h; ++j) {
      Rgb c;
      if (m[j] == kWall) {
        c = kWallBlue;
      } else if (m[j] == kDriver) {
        c = kDriverRed;
      } else {
        const std::uint8_t g = fieldGrey(p[j]);
        c = Rgb{g, g, g};
      }
      paintPixel(image, i, j, c);
    }
  }
}

void FieldPicture::drawAll(Image24& image, const PressureGrid& level, const MaterialMap& map,
                           const Layout& layout) {
  renderFieldImage(image, level, map);
  drawMicrophoneMarkers(image, layout.imageWidth, layout.imageHeight, layout.imageAxialOffset);
  image_ = &image;
  map_ = &map;
  layout_ = layout;
  width_ = std::min({image.width, level.radialCount(), map.radialCount});
  height_ = std::min({image.height, level.axialCount(), map.axialCount});

  // The cells under a marker: the markers drawn over a blank of the same size.
  Image24 blank;
  blank.width = image.width;
  blank.height = image.height;
  blank.bytes.assign(image.bytes.size(), 0);
  drawMicrophoneMarkers(blank, layout.imageWidth, layout.imageHeight, layout.imageAxialOffset);
  // Marker colours are never black, so a non-zero pixel is covered.
  static_assert(std::none_of(kChannelColours.begin(), kChannelColours.end(),
                             [](Rgb c) { return c == kBlack; }));
  auto covered = [&](int i, int k) {
    const std::uint8_t* p = blank.pixel(i, k);
    return (p[0] | p[1] | p[2]) != 0;
  };
  shown_.assign(static_cast<std::size_t>(width_) * height_, 0);
  field_.assign(static_cast<std::size_t>(width_) * height_, 0);
  greys_.assign(static_cast<std::size_t>(height_), 0);
  for (int i = 0; i < width_; ++i) {
    const std::uint8_t* m = map.row(i);
    std::uint8_t* field = field_.data() + static_cast<std::size_t>(i) * height_;
    for (int k = 0; k < height_; ++k) {
      field[k] = m[k] != kWall && m[k] != kDriver && !covered(i, k) ? 0xFF : 0;
    }
    fieldGreys(level.row(i), height_, shown_.data() + static_cast<std::size_t>(i) * height_);
  }
  valid_ = true;
}

void FieldPicture::draw(Image24& image, const PressureGrid& level, const MaterialMap& map,
                        const Layout& layout) {
  const int w = std::min({image.width, level.radialCount(), map.radialCount});
  const int h = std::min({image.height, level.axialCount(), map.axialCount});
  if (!valid_ || image_ != &image || map_ != &map || !(layout_ == layout) || w != width_ ||
      h != height_) {
    drawAll(image, level, map, layout);
    return;
  }
  // Tiles of 16 grid rows (image columns) by 16 cells (image rows): the pixels of a tile lie
  // on 16 image rows, close enough to stay in the cache while the tile is written.
  const std::size_t stride = static_cast<std::size_t>(height_);
  auto repaint = [&](int i, int k, std::uint8_t grey) {
    std::uint8_t* p = image.pixel(i, k);
    p[0] = p[1] = p[2] = grey;
  };
  const int fullBlocks = height_ / kTileCells * kTileCells;
  for (int i0 = 0; i0 < width_; i0 += kTileCells) {
    const int rows = std::min(kTileCells, width_ - i0);
    int k0 = 0;
#if defined(ZOZAVA_HAVE_AVX2_KERNEL)
    if (hasAvx2() && level.axialCount() >= height_) {
      std::uint16_t changed[kTileCells];
      for (; k0 < fullBlocks; k0 += kTileCells) {
        const std::size_t at = i0 * stride + k0;
        changedGreysTileAvx2(level.row(i0) + k0, static_cast<std::size_t>(level.axialCount()),
                             shown_.data() + at, field_.data() + at, stride, rows, changed,
                             kGreyPerPascal, kGreyAtZero);
        for (int r = 0; r < rows; ++r) {
          const std::uint8_t* shown = shown_.data() + at + r * stride;
          for (unsigned m = changed[r]; m != 0; m &= m - 1) {
            const int c = std::countr_zero(m);
            repaint(i0 + r, k0 + c, shown[c]);
          }
        }
      }
    }
#endif
    // The rest of the column of tiles (all of it without AVX2), cell by cell.
    for (int r = 0; r < rows; ++r) {
      const int i = i0 + r;
      const int n = height_ - k0;
      if (n <= 0) continue;
      fieldGreys(level.row(i) + k0, n, greys_.data());
      std::uint8_t* shown = shown_.data() + i * stride + k0;
      const std::uint8_t* field = field_.data() + i * stride + k0;
      for (int c = 0; c < n; ++c) {
        if (field[c] == 0 || greys_[c] == shown[c]) continue;
        shown[c] = greys_[c];
        repaint(i, k0 + c, greys_[c]);
      }
    }
  }
  // Walls, the driver and the markers keep their pixels, which are not field cells.
}

void drawMicrophoneMarkers(Image24& image, int imageWidth, int imageHeight, int imageAxialOffset) {
  const MicrophonePositions mics = microphonePositions(imageWidth, imageHeight, imageAxialOffset);
  // The top line's blocks start two columns before their microphone, except channel 0's,
  // which lies beside the axis (columns 0 to 4) rather than centred on it.
  for (int c = 0; c < 3; ++c) {
    const int firstColumn = std::max(mics[c].radial - kMarkerHalf, 0);
    paintBlock(image, firstColumn, firstColumn + 2 * kMarkerHalf, mics[c].axial - kMarkerHalf,
               mics[c].axial + kMarkerHalf, kChannelColours[c]);
  }
  for (int c = 3; c < kMicrophoneCount; ++c) {
    paintBlock(image, mics[c].radial - kMarkerHalf, mics[c].radial + kMarkerHalf,
               mics[c].axial - kMarkerHalf, mics[c].axial + kMarkerHalf, kChannelColours[c]);
  }
}

// The desktop process runs in the user's locale; these texts keep the '.' whatever it is.
std::string formatTimeLine(float simTime) {
  return "Time=" + formatField(static_cast<double>(simTime) * 1000.0, FieldFormat{6, 2}) + " ms   ";
}

std::string formatFrequencyLine(float frequency) {
  return "f= " + formatField(frequency, kFormat4_2) + " Hz";
}

void drawStatusLines(RunHost& host, int viewOriginY, int h0, float simTime, bool showDone) {
  const int y = viewOriginY + h0;
  // Formatted on the stack: this runs at every time step, which allocates nothing.
  char line[64] = "Time=";
  constexpr std::size_t kPrefix = 5;
  const std::size_t digits =
      formatFieldInto(std::span<char>(line + kPrefix, 40), static_cast<double>(simTime) * 1000.0,
                      FieldFormat{6, 2});
  std::memcpy(line + kPrefix + digits, " ms   ", 6);
  host.drawStatusText(kStatusX, y + kTimeLineOffset, std::string_view(line, kPrefix + digits + 6));
  host.drawStatusText(kStatusX, y + kSideMicsLineOffset, "White : RMS of 5 side mics");
  host.drawStatusText(kStatusX, y + kImpedanceLineOffset, "Blue: Impedance ");
  if (showDone) host.drawStatusText(kStatusX, y + kDoneLineOffset, "Done");
}

void drawFrequencyLine(RunHost& host, int viewOriginY, int h0, float frequency) {
  host.drawStatusText(kStatusX, viewOriginY + h0 + kDoneLineOffset, formatFrequencyLine(frequency));
}

std::vector<TextItem> fieldLabels(int x0, int y0, int w, int h) {
  return {
      {x0 + w - 10, y0 + h + 15, "Radius", kWhite, kWindowGrey},
      {x0 + 17, y0 + h + 15, "0", kWhite, kWindowGrey},
      {x0, 5, "Axis of Symmetry", kWhite, kWindowGrey},
  };
}

}  // namespace zozava
