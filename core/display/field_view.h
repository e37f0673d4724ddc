// The false-colour field picture (air in grey levels linear in pressure, walls blue, driver
// red), the microphone markers, the worker's status lines and the field labels. Drawn by the
// simulation worker every step; the labels by the window's paint handling.
#pragma once

#include <string>
#include <vector>

#include "display/text_item.h"
#include "engine/run_host.h"
#include "geometry/simulation_grids.h"

namespace zozava {

inline constexpr int kStatusX = 50;  // x of every status line in the client area
// Status line offsets below the field picture (y = viewOriginY + H0 + d).
inline constexpr int kTimeLineOffset = 90;
inline constexpr int kDoneLineOffset = 110;  // "Done" or the frequency line
inline constexpr int kSideMicsLineOffset = 150;
inline constexpr int kImpedanceLineOffset = 170;

// g = trunc(20 p + 127) limited to 0..255.
std::uint8_t fieldGrey(float pressure);

// Recolours every pixel from `level` (the time level just computed) and the map.
void renderFieldImage(Image24& image, const PressureGrid& level, const MaterialMap& map);

// The eight blocks; parts that would fall outside the image are clipped.
void drawMicrophoneMarkers(Image24& image, int imageWidth, int imageHeight, int imageAxialOffset);

// "Time=%6.2f ms   ", "White : RMS of 5 side mics", "Blue: Impedance ", then "Done" when
// showDone (a single-frequency run past the recording window).
void drawStatusLines(RunHost& host, int viewOriginY, int startFieldImageHeight, float simTime,
                     bool showDone);
// "f= %4.2f Hz" after a sweep frequency.
void drawFrequencyLine(RunHost& host, int viewOriginY, int startFieldImageHeight, float frequency);
std::string formatTimeLine(float simTime);
std::string formatFrequencyLine(float frequency);

// "Radius", "0", "Axis of Symmetry" in white on grey.
std::vector<TextItem> fieldLabels(int viewOriginX, int viewOriginY, int fieldImageWidth,
                                  int fieldImageHeight);

}  // namespace zozava
