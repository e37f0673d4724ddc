// The false-colour field picture (air in grey levels linear in pressure, walls blue, driver
// red), the microphone markers, the worker's status lines and the field labels. Drawn by the
// simulation worker every step; the labels by the window's paint handling.
#pragma once

#include <string>
#include <vector>

#include "display/text_item.h"
#include "geometry/microphone_layout.h"
#include "geometry/simulation_grids.h"
#include "sweep/run_host.h"

namespace zozava {

inline constexpr int kStatusX = 50;  // x of every status line in the client area
// Status line offsets below the field picture (y = viewOriginY + H0 + d).
inline constexpr int kTimeLineOffset = 90;
inline constexpr int kDoneLineOffset = 110;  // "Done" or the frequency line
inline constexpr int kSideMicsLineOffset = 150;
inline constexpr int kImpedanceLineOffset = 170;

// g = trunc(20 p + 127) limited to 0..255.
std::uint8_t fieldGrey(float pressure);
// fieldGrey of `count` values at once (the same bits, four at a time).
void fieldGreys(const float* pressure, int count, std::uint8_t* greys);

// Recolours every pixel from `level` (the time level just computed) and the map.
void renderFieldImage(Image24& image, const PressureGrid& level, const MaterialMap& map);

// The eight blocks; parts that would fall outside the image are clipped.
void drawMicrophoneMarkers(Image24& image, int imageWidth, int imageHeight, int imageAxialOffset);

// The field picture of the worker's step, drawn incrementally: after draw() the image holds
// exactly what renderFieldImage and drawMicrophoneMarkers would leave in it, but only the
// pixels whose grey level has changed since the last draw are written. The first draw after
// reset() (or after a change of size or layout) draws everything. Nothing but draw() may
// write the image between two draws; nothing is allocated after the first draw.
class FieldPicture {
 public:
  // Where the drawing stands, for the markers.
  using Layout = DrawingPlacement;
  void reset() { valid_ = false; }
  void draw(Image24& image, const PressureGrid& level, const MaterialMap& map,
            const Layout& layout);

 private:
  void drawAll(Image24& image, const PressureGrid& level, const MaterialMap& map,
               const Layout& layout);

  bool valid_ = false;
  const Image24* image_ = nullptr;
  const MaterialMap* map_ = nullptr;
  int width_ = 0, height_ = 0;
  Layout layout_;
  // Per cell, [row][axial]: 0xFF where the cell shows the field (not wall or driver, not
  // under a marker), and the grey it shows.
  std::vector<std::uint8_t> field_;
  std::vector<std::uint8_t> shown_;
  std::vector<std::uint8_t> greys_;  // new greys of one row
};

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
