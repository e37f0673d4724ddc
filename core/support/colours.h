// The colours of the window, the field view and the chart, in one place. Here in support
// because the grids and the drawings of geometry fill their images with them too.
#pragma once

#include <array>
#include <cstdint>

namespace zozava {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kWindowGrey{150, 150, 150};  // background and text background
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kWallBlue{0, 0, 255};
inline constexpr Rgb kDriverRed{255, 0, 0};
inline constexpr Rgb kLevelMinorGrey{50, 50, 50};
inline constexpr Rgb kImpedanceBlue{0, 0, 255};
inline constexpr Rgb kLabelDbRed{255, 0, 0};
inline constexpr std::uint8_t kUnsetImageGrey = 127;

// How a drawing's pixel is read, by every reader of drawings (the material map, the material
// cells, the material colours' rule): red + green + blue below kDarkSumLimit is wall, at or
// above it air; red above kDiaphragmRedAbove with green and blue below kDiaphragmGreenBlueBelow
// is the diaphragm.
inline constexpr int kDarkSumLimit = 382;
inline constexpr int kDiaphragmRedAbove = 250;
inline constexpr int kDiaphragmGreenBlueBelow = 10;

// Channels 0 to 7: marker in the field view and curve on the chart.
inline constexpr std::array<Rgb, 8> kChannelColours{{
    {128, 255, 255},
    {0, 128, 255},
    {255, 255, 255},
    {255, 0, 0},
    {255, 255, 0},
    {255, 0, 255},
    {128, 64, 0},
    {0, 255, 0},
}};

}  // namespace zozava
