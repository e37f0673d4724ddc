// Drawings as the import expects them: half cross-sections with the symmetry axis on the left
// edge, black walls, white air and a one-pixel red driver line that starts at the axis.
#include "example_files.h"

#include <bit>
#include <string_view>

#include "geometry/bitmap_writer.h"

namespace zozava::examples {
namespace {

void putLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The bundled closed box with an annular port beside the driver: a gap of 2 cm in the baffle
// along the side wall, continued inwards by a tube wall 28 cm long.
std::vector<std::uint8_t> portedBox() {
  constexpr int kTubeWall = kInnerRadius - 3;  // the gap is columns 18 and 19
  constexpr int kTubeLength = 28;
  constexpr int kBaffleBottom = kBundledClosedBox.baffleBottom();
  constexpr int kBaffleTop = kBundledClosedBox.baffleTop();
  return encodeBmp24(
      kDrawingWidth, kDrawingHeight,
      [](int col, int row) {
        const bool gap =
            col > kTubeWall && col < kInnerRadius && row >= kBaffleBottom && row <= kBaffleTop;
        const bool tube = col == kTubeWall && row > kBaffleTop - kTubeLength && row <= kBaffleTop;
        if (gap) return kWhite;
        return tube ? kBlack : closedBoxColour(kBundledClosedBox, col, row);
      },
      kBundledClosedBox.pixelsPerMetre);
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

// The same woofer as a text driver file in its datasheet's own terms, with the voice coil's
// inductance: Le, and an L2 || R2 branch for the losses of its eddy currents.
constexpr std::string_view kWooferWithCoil =
    "# An 8-inch woofer, from its datasheet, with its voice coil's inductance.\n"
    "sd  = 320   # cm^2\n"
    "re  = 6     # Ohm\n"
    "fs  = 40    # Hz\n"
    "qms = 5\n"
    "qes = 0.4\n"
    "vas = 100   # litres\n"
    "le  = 0.9   # mH\n"
    "l2  = 0.6   # mH\n"
    "r2  = 4     # Ohm\n";

}  // namespace

std::vector<ExampleFile> exampleFiles() {
  // The program's built-in driver.
  const DriverValues defaults{0.05f, 0.6f, 1.3f, 0.032f, 10.0f, 0.0f, 17.0f};
  // An 8-inch woofer given by its datasheet (Sd 320 cm^2, Re 6 Ohm, Fs 40 Hz, Qms 5,
  // Qes 0.4, Vas 100 l), as the driver dialog shows it after "Calculate".
  const DriverValues woofer{0.0236f, 0.0006705f, 1.1869f, 0.032f, 6.0f, 0.0f, 9.435f};
  return {
      {"closed_box.bmp", closedBoxBmp(kBundledClosedBox)},
      {"ported_box.bmp", portedBox()},
      {"default.driver", driverFile(defaults)},
      {"woofer.driver", driverFile(woofer)},
      {"woofer_coil.driver", {kWooferWithCoil.begin(), kWooferWithCoil.end()}},
  };
}

}  // namespace zozava::examples
