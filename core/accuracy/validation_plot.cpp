// The validation plot: |Z| (top) and its phase (bottom) against log frequency, the lumped
// model as a blue line, the accuracy mode as red points joined by a thin line, with a small
// built-in pixel font for the axis numbers and the legend. Written as PNG through libpng.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

#include "accuracy/lumped_model.h"
#include "accuracy/validation.h"
#include "display/colours.h"
#include "support/number_text.h"

namespace zozava {
namespace {

// The margins around the panels. The vertical ones leave 720 - 30 - 50 - 40 = 600 rows for the two
// panels, which writeValidationPlot splits 3 to 2. The tick labels, the title of the frequency
// axis and the value labels are drawn inside kBottom, kGap and kLeft, so shrinking those clips or
// overlaps text.
constexpr int kWidth = 900, kHeight = 720;
constexpr int kLeft = 70, kRight = 20, kTop = 30, kGap = 50, kBottom = 40;
constexpr Rgb kModelColour{0, 60, 220};
constexpr Rgb kSimColour{220, 30, 30};
constexpr Rgb kGridColour{210, 210, 210};
constexpr Rgb kAxisColour{60, 60, 60};
constexpr int kModelSamples = 600;

// 5 x 7 glyphs, one string of 7 rows per character.
const std::map<char, const char*>& glyphs() {
  // Rows are stored top to bottom without separators, so the pixel at row r, column col is
  // character r * 5 + col. The set covers the labels used here, in capitals; a new label may need
  // new glyphs, because text() leaves a blank for a character it does not find.
  static const std::map<char, const char*> g = {
      {'0', ".###.#...##..###.#.###..##...#.###."},  {'1', "..#...##....#....#....#....#...###."},
      {'2', ".###.#...#....#...#...#...#....#####"}, {'3', "####.....#...#...###.....##...#.###."},
      {'4', "...#...##..#.#.#..#.#####...#....#."},  {'5', "#####.....####.....#....##...#.###."},
      {'6', "..##..#...#....####.#...##...#.###."},  {'7', "#####....#...#...#...#....#....#..."},
      {'8', ".###.#...##...#.###.#...##...#.###."},  {'9', ".###.#...##...#.####....#...#..##.."},
      {'-', "...............###..............."},    {'.', "..............................##..."},
      {'A', ".###.#...##...#######...##...##...#"},  {'D', "####.#...##...##...##...##...#####."},
      {'E', "######....#....####.#....#....#####"},  {'G', ".###.#...##....#.####...##...#.###."},
      {'H', "#...##...##...#######...##...##...#"},  {'I', ".###...#....#....#....#....#...###."},
      {'L', "#....#....#....#....#....#....#####"},  {'M', "#...###.###.#.##...##...##...##...#"},
      {'N', "#...###..##.#.##..###...##...##...#"},  {'O', ".###.#...##...##...##...##...#.###."},
      {'P', "####.#...##...#####.#....#....#...."},  {'S', ".####.....#.....###.....#....#####."},
      {'T', "#####..#....#....#....#....#....#.."},  {'U', "#...##...##...##...##...##...#.###."},
      {'Z', "#####....#...#...#...#...#....#####"},  {' ', "..................................."},
      {'(', "...#...#...#....#....#.....#.....#."},  {')', ".#.....#.....#....#....#...#...#..."},
  };
  return g;
}

// An RGB image, three bytes per pixel with the top row first, which starts out white. This is the
// layout writePng hands to libpng row by row.
struct Canvas {
  std::vector<std::uint8_t> rgb = std::vector<std::uint8_t>(kWidth * kHeight * 3, 255);
  void put(int x, int y, Rgb c) {
    // Clipping here lets line, dot and text run over the edge of the image without checks of their
    // own.
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * kWidth + x) * 3;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  void line(double x0, double y0, double x1, double y1, Rgb c) {
    // One step more than the longer side in pixels, so neighbouring samples are less than a pixel
    // apart and the line has no gaps. The + 1 also keeps n at least 1, so a line of no length does
    // not divide by zero.
    const int n = static_cast<int>(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
    for (int i = 0; i <= n; ++i) {
      const double t = static_cast<double>(i) / n;
      put(static_cast<int>(std::lround(x0 + t * (x1 - x0))),
          static_cast<int>(std::lround(y0 + t * (y1 - y0))), c);
    }
  }
  void dot(double x, double y, Rgb c) {
    for (int dx = -2; dx <= 2; ++dx) {
      for (int dy = -2; dy <= 2; ++dy) {
        put(static_cast<int>(std::lround(x)) + dx, static_cast<int>(std::lround(y)) + dy, c);
      }
    }
  }
  void text(int x, int y, const std::string& s, Rgb c) {
    for (char ch : s) {
      const auto it = glyphs().find(ch);
      if (it != glyphs().end()) {
        const std::string rows = it->second;
        for (int r = 0; r < 7; ++r) {
          for (int col = 0; col < 5; ++col) {
            const std::size_t i = static_cast<std::size_t>(r * 5 + col);
            if (i < rows.size() && rows[i] == '#') put(x + col, y + r, c);
          }
        }
      }
      // Five columns of glyph and one of space. The label positions elsewhere count on these 6
      // pixels per character.
      x += 6;
    }
  }
};

// Maps frequency and value to pixels for one of the two diagrams. Both share the left and right
// margins, so a frequency has the same x in each.
struct Panel {
  int top, bottom;
  double lo, hi;  // value range
  double fLo, fHi;
  // Equal frequency ratios get equal widths, which needs 0 < fLo < fHi. From 20 to 20000 Hz the
  // plot is 810 pixels wide, and 200 Hz, a third of the way in decades, lands at 70 + 270 = 340.
  double x(double f) const {
    return kLeft + (std::log(f) - std::log(fLo)) / (std::log(fHi) - std::log(fLo)) *
                       (kWidth - kLeft - kRight);
  }
  // Pixel rows grow downward, hence the subtraction from bottom: lo falls on bottom and hi on top.
  double y(double v) const { return bottom - (v - lo) / (hi - lo) * (bottom - top); }
};

void drawFrame(Canvas& c, const Panel& p, double step, const std::string& title) {
  for (double decade = 1; decade <= 1e4; decade *= 10) {
    for (int m = 1; m <= 9; ++m) {
      const double f = decade * m;
      // The 0.1 % of slack keeps the line at either end of the range when the end frequency is off
      // by rounding.
      if (f < p.fLo * 0.999 || f > p.fHi * 1.001) continue;
      const double x = p.x(f);
      c.line(x, p.top, x, p.bottom, kGridColour);
      if (m == 1 || m == 2 || m == 5) {
        const std::string label = formatFixed(f, 0);
        // Three pixels per character is half the text width, which centres the label under its
        // grid line: "100" is 18 wide and starts 9 to the left.
        c.text(static_cast<int>(x) - 3 * static_cast<int>(label.size()), p.bottom + 6, label,
               kAxisColour);
      }
    }
  }
  // Starts at the first multiple of step not below lo. The 1e-9 keeps the top line when the
  // repeated additions have drifted slightly above hi.
  for (double v = std::ceil(p.lo / step) * step; v <= p.hi + 1e-9; v += step) {
    const double y = p.y(v);
    c.line(kLeft, y, kWidth - kRight, y, kGridColour);
    const std::string label = formatFixed(v, 0);
    c.text(kLeft - 8 - 6 * static_cast<int>(label.size()), static_cast<int>(y) - 3, label,
           kAxisColour);
  }
  // The frame comes after the grid, so it covers the grid lines that fall on its edges.
  c.line(kLeft, p.top, kLeft, p.bottom, kAxisColour);
  c.line(kLeft, p.bottom, kWidth - kRight, p.bottom, kAxisColour);
  c.line(kWidth - kRight, p.top, kWidth - kRight, p.bottom, kAxisColour);
  c.line(kLeft, p.top, kWidth - kRight, p.top, kAxisColour);
  c.text(kLeft + 8, p.top + 8, title, kAxisColour);
}

bool writePng(const std::string& path, const Canvas& c) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png != nullptr && info != nullptr;
  // libpng reports an error in the calls below by jumping back to this point with a nonzero value.
  // ok then turns false, the writing block is skipped and control still reaches the cleanup.
  if (ok && setjmp(png_jmpbuf(png)) != 0) ok = false;
  if (ok) {
    png_init_io(png, file);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) {
      png_write_row(png, c.rgb.data() + static_cast<std::size_t>(y) * kWidth * 3);
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  // fclose stands first so that it runs even when ok is false. Its result counts because buffered
  // data may not reach the disk until then.
  return std::fclose(file) == 0 && ok;
}

}  // namespace

bool writeValidationPlot(const ValidationReport& r, const std::string& path) {
  if (r.impedance.empty()) return false;
  Canvas c;
  // The ends of the list serve as the axis range, so the checks must be in rising order of
  // frequency.
  const double fLo = r.impedance.front().frequency, fHi = r.impedance.back().frequency;
  double zMax = 0.0;
  for (const ImpedanceCheck& k : r.impedance)
    zMax = std::max({zMax, k.magnitude, std::abs(k.model)});
  // Rounded up to the 50 ohm grid, so the top edge is a labelled line: a maximum of 132 gives 150.
  const double zTop = std::ceil(zMax / 50.0) * 50.0;
  // 600 * 3 / 5 = 360 rows for the magnitude, at 30 to 390; the phase gets the other 240, at 440
  // to 680.
  const int panelHeight = (kHeight - kTop - kGap - kBottom) * 3 / 5;
  const Panel mag{kTop, kTop + panelHeight, 0.0, zTop, fLo, fHi};
  const Panel phase{kTop + panelHeight + kGap, kHeight - kBottom, -90.0, 90.0, fLo, fHi};
  drawFrame(c, mag, 50.0, "Z OHM");
  drawFrame(c, phase, 30.0, "PHASE DEG");

  // The model as a dense line.
  auto modelAt = [&](double f) { return closedBoxImpedance(r.model, f); };
  double px = 0, pm = 0, pp = 0;
  for (int i = 0; i <= kModelSamples; ++i) {
    // Geometric steps are even on the log axis, about 810 / 600 = 1.35 pixels apart; the middle
    // sample is the geometric mean of the two ends.
    const double f = fLo * std::pow(fHi / fLo, static_cast<double>(i) / kModelSamples);
    const std::complex<double> z = modelAt(f);
    const double x = mag.x(f), ym = mag.y(std::abs(z)),
                 yp = phase.y(std::arg(z) * 180.0 / std::numbers::pi);
    if (i > 0) {
      c.line(px, pm, x, ym, kModelColour);
      c.line(px, pp, x, yp, kModelColour);
    }
    px = x;
    pm = ym;
    pp = yp;
  }
  // Drawn after the model, so the simulated points stay visible where the two agree.
  for (std::size_t i = 0; i < r.impedance.size(); ++i) {
    const ImpedanceCheck& k = r.impedance[i];
    const double x = mag.x(k.frequency);
    c.dot(x, mag.y(k.magnitude), kSimColour);
    c.dot(x, phase.y(k.phaseDeg), kSimColour);
    if (i > 0) {
      const ImpedanceCheck& a = r.impedance[i - 1];
      c.line(mag.x(a.frequency), mag.y(a.magnitude), x, mag.y(k.magnitude), kSimColour);
      c.line(phase.x(a.frequency), phase.y(a.phaseDeg), x, phase.y(k.phaseDeg), kSimColour);
    }
  }
  const int legendX = kWidth - kRight - 200;
  c.line(legendX, kTop + 12, legendX + 20, kTop + 12, kModelColour);
  c.text(legendX + 26, kTop + 9, "LUMPED MODEL", kAxisColour);
  c.dot(legendX + 10, kTop + 26, kSimColour);
  c.text(legendX + 26, kTop + 23, "SIMULATION", kAxisColour);
  c.text(kWidth / 2 - 6, kHeight - 16, "HZ", kAxisColour);
  return writePng(path, c);
}

}  // namespace zozava
