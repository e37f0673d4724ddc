// Drawings as the import expects them: half cross-sections with the symmetry axis on the left
// edge, black walls, white air and a one-pixel red driver line that starts at the axis.
#include "example_files.h"

#include <bit>

#include "geometry/bitmap_writer.h"

namespace zozava::examples {
namespace {

constexpr Rgb kAirWhite = kWhite;
constexpr Rgb kWallBlack = kBlack;
// The bundled drawings say 72 dpi, as paint programs write it.
constexpr int kPaintProgramPixelsPerMetre = 2835;

// A drawing addressed as (column, row counted from the bottom), like the grid.
class Drawing {
 public:
  Drawing(int width, int height)
      : width_(width),
        height_(height),
        pixels_(static_cast<std::size_t>(width) * height, kAirWhite) {}
  void fill(int firstColumn, int lastColumn, int firstRow, int lastRow, Rgb c) {
    for (int row = firstRow; row <= lastRow; ++row) {
      for (int col = firstColumn; col <= lastColumn; ++col) {
        pixels_[static_cast<std::size_t>(row) * width_ + col] = c;
      }
    }
  }
  std::vector<std::uint8_t> toBmp() const {
    return encodeBmp24(
        width_, height_,
        [this](int col, int row) { return pixels_[static_cast<std::size_t>(row) * width_ + col]; },
        kPaintProgramPixelsPerMetre);
  }

 private:
  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

void putLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A cylinder standing on its bottom, the driver in the middle of the top baffle. Inside
// 20 cm radius and 37 cm high: pi x 0.2^2 x 0.37 m^3, about 46.5 litres. The baffle is cut
// away above and below the red line so that both faces of the diaphragm see air.
Drawing closedBox() {
  Drawing d(kDrawingWidth, kDrawingHeight);
  const int outer = kInnerRadius + kWallThickness - 1;  // last wall column
  const int baffleBottom = kWallThickness + kInnerHeight;
  const int baffleTop = baffleBottom + kWallThickness - 1;
  d.fill(0, outer, 0, kWallThickness - 1, kWallBlack);               // bottom
  d.fill(kInnerRadius, outer, 0, baffleTop, kWallBlack);             // side wall
  d.fill(0, outer, baffleBottom, baffleTop, kWallBlack);             // front baffle
  d.fill(0, kDriverLastColumn, baffleBottom, baffleTop, kAirWhite);  // cut-out
  d.fill(0, kDriverLastColumn, kDriverRow, kDriverRow, kDriverRed);
  return d;
}

// The same box with an annular port beside the driver: a gap of 2 cm in the baffle along the
// side wall, continued inwards by a tube wall 28 cm long.
Drawing portedBox() {
  Drawing d = closedBox();
  constexpr int kTubeWall = kInnerRadius - 3;  // the gap is columns 18 and 19
  constexpr int kTubeLength = 28;
  const int baffleTop = kDriverRow + 1;
  d.fill(kTubeWall + 1, kInnerRadius - 1, kDriverRow - 1, baffleTop, kAirWhite);
  d.fill(kTubeWall, kTubeWall, baffleTop - kTubeLength + 1, baffleTop, kWallBlack);
  return d;
}

// Seven little-endian floats in the driver file's order: mms, cms, rms, sd, re,
// sourceResistance, bl.
struct DriverValues {
  float mms, cms, rms, sd, re, sourceResistance, bl;
};

std::vector<std::uint8_t> driverFile(const DriverValues& v) {
  std::vector<std::uint8_t> out;
  for (float f : {v.mms, v.cms, v.rms, v.sd, v.re, v.sourceResistance, v.bl}) {
    putLe(out, std::bit_cast<std::uint32_t>(f), 4);
  }
  return out;
}

}  // namespace

std::vector<ExampleFile> exampleFiles() {
  // The program's built-in driver.
  const DriverValues defaults{0.05f, 0.6f, 1.3f, 0.032f, 10.0f, 0.0f, 17.0f};
  // An 8-inch woofer given by its datasheet (Sd 320 cm^2, Re 6 Ohm, Fs 40 Hz, Qms 5,
  // Qes 0.4, Vas 100 l), as the driver dialog shows it after "Calculate".
  const DriverValues woofer{0.0236f, 0.0006705f, 1.1869f, 0.032f, 6.0f, 0.0f, 9.435f};
  return {
      {"closed_box.bmp", closedBox().toBmp()},
      {"ported_box.bmp", portedBox().toBmp()},
      {"default.driver", driverFile(defaults)},
      {"woofer.driver", driverFile(woofer)},
  };
}

}  // namespace zozava::examples
