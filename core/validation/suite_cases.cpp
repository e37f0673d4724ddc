// The bundled table of cases, its two drivers, the drawings of the vented box and the pipe, and
// a drawing at half its cells.
#include "validation/suite_cases.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>

#include "geometry/bitmap_writer.h"
#include "geometry/enclosure_bitmap.h"
#include "validation/validation_suite.h"

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSecondDriverFs = 45.0, kSecondDriverQms = 4.0, kSecondDriverQes = 0.45;
constexpr double kSecondDriverVas = 0.025, kSecondDriverSd = 0.0132, kSecondDriverRe = 5.6;

}  // namespace

namespace suite {

int radialCells(double radius, double h) {
  return std::max(1, static_cast<int>(std::lround(radius / h + 0.5)));  // (N - 1/2) h = radius
}
int axialCells(double length, double h) {
  return std::max(1, static_cast<int>(std::lround(length / h)));
}

std::vector<unsigned char> halvedCellsFromImage(const ModelSettings& s, const ImportedImage& im,
                                                bool outward, bool liftDisc) {
  const int w = s.imageWidth, height = s.imageHeight;
  const std::size_t stride = 3 * static_cast<std::size_t>(w) + im.rowPadding;
  auto at = [&](int j, int k) {
    if (j >= w || k >= height || k < 0) return kWhite;
    const std::uint8_t* p = &im.pixels[k * stride + 3 * static_cast<std::size_t>(j)];
    return Rgb{p[2], p[1], p[0]};
  };
  int discRow = -1;
  for (int k = 0; k < height && discRow < 0; ++k) {
    for (int j = 0; j < w; ++j) {
      if (at(j, k) == kDriverRed) discRow = k;
    }
  }
  return encodeBmp24(2 * w, 2 * height, [&](int c, int r) {
    const int j = outward ? c / 2 : (c + 1) / 2, k = r / 2;
    const Rgb here = at(j, k);
    if (liftDisc && k == discRow && r % 2 == 0) return at(j, k - 1);
    if (!liftDisc && here == kDriverRed && r % 2 == 1) {
      const Rgb above = at(j, k + 1);
      return above == kDriverRed ? kWhite : above;
    }
    return here;
  });
}

}  // namespace suite

using suite::axialCells;
using suite::halvedCellsFromImage;
using suite::radialCells;

DriverValues bundledWoofer() {
  // The values of examples/woofer.driver as its floats hold them.
  return {"woofer", 0.0236f, 0.0006705f, 1.1869f, 0.032f, 6.0f, 9.435f};
}

DriverValues midwoofer() {
  // Thiele and Small's relations, with the air of the built-in settings:
  // Cms = Vas / (rho c^2 Sd^2), Mms = 1 / (ws^2 Cms), Rms = ws Mms / Qms, BL^2 = ws Mms Re / Qes.
  const ModelSettings s = startupSettings();
  const double rho = s.airDensity, c = s.soundSpeed, ws = 2.0 * kPi * kSecondDriverFs;
  DriverValues d;
  d.name = "midwoofer";
  d.sd = kSecondDriverSd;
  d.re = kSecondDriverRe;
  d.cms = kSecondDriverVas / (rho * c * c * d.sd * d.sd);
  d.mms = 1.0 / (ws * ws * d.cms);
  d.rms = ws * d.mms / kSecondDriverQms;
  d.bl = std::sqrt(ws * d.mms * d.re / kSecondDriverQes);
  return d;
}

std::vector<unsigned char> ventedBoxBitmap(const VentedBoxMeasures& m, double h) {
  const int n = radialCells(m.innerRadius, h), wall = axialCells(m.wall, h);
  const int np = radialCells(m.portRadius, h), pw = axialCells(m.portWall, h);
  const int height = axialCells(m.innerHeight, h), port = axialCells(m.portLength, h);
  const int disc = radialCells(m.diaphragmRadius, h);
  const int driverRow = wall + height;
  return encodeBmp24(n + wall, driverRow + 1, [=](int j, int k) {
    if (k == driverRow) return j < disc ? kDriverRed : kBlack;
    if (j >= n) return kBlack;                   // side wall
    if (k < port && j < np) return kWhite;       // the port's bore
    if (k < port && j < np + pw) return kBlack;  // its tube
    if (k < wall) return kBlack;                 // the bottom
    return kWhite;
  });
}

std::vector<unsigned char> pipeBitmap(const PipeMeasures& m, double h) {
  const int n = radialCells(m.innerRadius, h), wall = axialCells(m.wall, h);
  const int length = axialCells(m.length, h);
  return encodeBmp24(n + wall, length + 1, [=](int j, int k) {
    if (k == length && j < n) return kDriverRed;
    return j >= n ? kBlack : kWhite;
  });
}

std::optional<std::vector<unsigned char>> drawingAtHalfCells(const std::vector<unsigned char>& bmp,
                                                             bool outward, bool liftDisc) {
  ModelSettings s = startupSettings();
  ImportedImage image;
  if (readEnclosureBitmapBytes(bmp, s, image).status != BitmapReadStatus::kImported) {
    return std::nullopt;
  }
  return halvedCellsFromImage(s, image, outward, liftDisc);
}

std::vector<ValidationCase> bundledValidationCases() {
  std::vector<ValidationCase> cases;
  struct Volume {
    const char* name;
    double radius, height;
  };
  const Volume volumes[] = {{"10 L", 0.125, 0.20}, {"25 L", 0.165, 0.29}, {"80 L", 0.245, 0.42}};
  const DriverValues drivers[] = {bundledWoofer(), midwoofer()};
  for (const DriverValues& d : drivers) {
    for (const Volume& v : volumes) {
      ValidationCase c;
      c.name = std::string("closed ") + v.name + ", " + d.name;
      c.kind = CaseKind::kClosedBox;
      c.closed.innerRadius = v.radius;
      c.closed.innerHeight = v.height;
      c.closed.wall = 0.02;
      c.closed.diaphragmRadius = std::sqrt(d.sd / kPi);
      c.driver = d;
      cases.push_back(c);
    }
  }
  // The other cases take their measures from the defaults of their records.
  const struct {
    const char* name;
    CaseKind kind;
    DriverValues driver;
  } others[] = {
      {"vented 20 L, midwoofer", CaseKind::kVentedBox, midwoofer()},
      {"pipe 1 m, midwoofer", CaseKind::kPipe, midwoofer()},
      {"far field, piston 21 cells flush in a floor", CaseKind::kFlushPistonFarField,
       bundledWoofer()},
      {"far field, rigid sphere 1 m, cap 5.5 cm", CaseKind::kSphereFarField, bundledWoofer()},
      {"far field, closed box built into the floor", CaseKind::kFlushBoxFarField, bundledWoofer()},
      {"far field, closed box on the floor", CaseKind::kStandingBoxFarField, bundledWoofer()},
  };
  for (const auto& other : others) {
    ValidationCase c;
    c.name = other.name;
    c.kind = other.kind;
    c.driver = other.driver;
    cases.push_back(c);
  }
  return cases;
}

}  // namespace zozava
