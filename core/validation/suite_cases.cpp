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

// Datasheet values of the moving mass's other drivers (Hz, -, -, m^3, m^2, Ohm): a 4" full-range
// driver and a 15" woofer, with masses, compliances and motors typical of their sizes (Mms
// 4.1 g and 107 g).
struct Datasheet {
  double fs, qms, qes, vas, sd, re;
};
constexpr Datasheet kFourInch{75.0, 3.5, 0.6, 0.004, 0.0050, 3.2};
constexpr Datasheet kFifteenInch{30.0, 6.0, 0.35, 0.28, 0.0855, 5.6};

// Thiele and Small's relations, with the air of the built-in settings:
// Cms = Vas / (rho c^2 Sd^2), Mms = 1 / (ws^2 Cms), Rms = ws Mms / Qms, BL^2 = ws Mms Re / Qes.
DriverValues fromDatasheet(const char* name, const Datasheet& t) {
  const ModelSettings s = startupSettings();
  const double rho = s.airDensity, c = s.soundSpeed, ws = 2.0 * kPi * t.fs;
  DriverValues d;
  d.name = name;
  d.sd = t.sd;
  d.re = t.re;
  d.cms = t.vas / (rho * c * c * d.sd * d.sd);
  d.mms = 1.0 / (ws * ws * d.cms);
  d.rms = ws * d.mms / t.qms;
  d.bl = std::sqrt(ws * d.mms * d.re / t.qes);
  return d;
}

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

std::vector<unsigned char> freeAirDriverBitmap(double radius, double h) {
  const int disc = radialCells(radius, h);
  return encodeBmp24(disc + 4, 3,
                     [=](int j, int k) { return k == 1 && j < disc ? kDriverRed : kWhite; });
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
  return fromDatasheet("midwoofer", {kSecondDriverFs, kSecondDriverQms, kSecondDriverQes,
                                     kSecondDriverVas, kSecondDriverSd, kSecondDriverRe});
}

DriverValues builtInDriver() {
  const ModelSettings s = startupSettings();
  return {"built-in driver", s.mms, s.cms, s.rms, s.sd, s.re, s.bl};
}

DriverValues fourInchDriver() {
  return fromDatasheet("4-inch", kFourInch);
}

DriverValues fifteenInchDriver() {
  return fromDatasheet("15-inch", kFifteenInch);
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
  // The moving mass: the discs alone, then each driver in a closed box of about half its Vas
  // (fc some 1.7 fs) and alone in free air. Every disc is drawn with Sd's radius.
  ValidationCase discs;
  discs.name = "air load of a disc alone";
  discs.kind = CaseKind::kDiscAirLoad;
  cases.push_back(discs);
  const struct {
    const char* volume;
    DriverValues driver;
    double radius, height;
  } boxes[] = {
      {"2 L", fourInchDriver(), 0.07, 0.13},
      {"25 L", bundledWoofer(), 0.165, 0.29},
      {"25 L", builtInDriver(), 0.165, 0.29},
      {"127 L", fifteenInchDriver(), 0.30, 0.45},
  };
  for (const auto& b : boxes) {
    ValidationCase c;
    c.name = std::string("closed ") + b.volume + ", " + b.driver.name;
    c.kind = CaseKind::kDatasheetBox;
    c.closed.innerRadius = b.radius;
    c.closed.innerHeight = b.height;
    c.closed.wall = 0.02;
    c.closed.diaphragmRadius = std::sqrt(b.driver.sd / kPi);
    c.driver = b.driver;
    cases.push_back(c);
  }
  for (const DriverValues& d :
       {fourInchDriver(), midwoofer(), bundledWoofer(), fifteenInchDriver()}) {
    ValidationCase c;
    c.name = "free air, " + d.name;
    c.kind = CaseKind::kFreeAirDriver;
    c.closed.diaphragmRadius = std::sqrt(d.sd / kPi);
    c.driver = d;
    cases.push_back(c);
  }
  return cases;
}

}  // namespace zozava
