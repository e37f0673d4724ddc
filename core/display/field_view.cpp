// Drawing the field picture, the microphone markers and the status lines.
#include "display/field_view.h"

#include "display/pixel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "engine/microphones.h"
#include "settings/dialog_fields.h"

namespace zozava {
namespace {
constexpr double kGreyPerPascal = 20.0;
constexpr double kGreyAtZero = 127.0;
constexpr int kMarkerHalf = 2;  // blocks of 5 x 5 cells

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
