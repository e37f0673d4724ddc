// Fuzzes the driver data file: the seven little-endian floats as the loader sets them, the
// file written back from them, the driver dialog showing them, and the run's start checks of
// the driver values so loaded, which must refuse with a message whatever the file holds.
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/driver_model.h"
#include "geometry/closed_box_drawing.h"
#include "geometry/enclosure_bitmap.h"
#include "geometry/material_map.h"
#include "settings/driver_dialogs.h"
#include "settings/driver_file.h"
#include "settings/model_settings.h"
#include "sweep/run_checks.h"

namespace {

using namespace zozava;

void require(bool holds) {
  if (!holds) std::abort();
}

std::uint32_t bitsOf(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

std::uint32_t littleEndianWord(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The settings as the batch runner has them when it loads --driver: the built-in ones with
// the bundled closed box imported and laid out on the floor.
ModelSettings settingsBeforeTheDriver() {
  ModelSettings s = startupSettings();
  ImportedImage image;
  require(readEnclosureBitmapBytes(closedBoxBmp(kBundledClosedBox), s, image).status ==
          BitmapReadStatus::kImported);
  layOutRoom(s, true);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  static const ModelSettings before = settingsBeforeTheDriver();
  ModelSettings s = before;
  const int set = applyDriverFileBytes(bytes, s);
  require(set == static_cast<int>(std::min<std::size_t>(7, size / 4)));

  // Each field set holds its four bytes bit for bit (a NaN keeps its payload), the rest keep
  // what they had.
  const std::array<float, 7> loaded = {s.mms, s.cms, s.rms, s.sd, s.re, s.sourceResistance, s.bl};
  const std::array<float, 7> kept = {
      before.mms, before.cms, before.rms, before.sd, before.re, before.sourceResistance, before.bl};
  for (int f = 0; f < 7; ++f) {
    const std::uint32_t expected = f < set ? littleEndianWord(data + 4 * f) : bitsOf(kept[f]);
    require(bitsOf(loaded[f]) == expected);
  }
  // A whole file writes back as the same 28 bytes.
  if (size >= kDriverFileBytes) {
    const auto written = driverFileBytes(s);
    require(std::memcmp(written.data(), data, kDriverFileBytes) == 0);
  }

  // The desktop shows the values loaded in the driver dialog, which computes Fs, Qms, Qes and
  // Vas from them, and its Save reads the shown texts back.
  {
    ModelSettings shown = s;
    const FieldTexts texts = openDriverDialog(shown);
    require(texts.size() == 10);
    saveDriverDialog(texts, shown);
  }

  // The run's checks read every driver value; one they accept is safe to step with.
  deriveRecordingTimes(s);
  deriveTimeStep(s);
  const RunGeometry g = captureRunGeometry(s);
  for (const bool sweep : {true, false}) {
    if (checkRunSettings(s, g, sweep, 200)) continue;
    DriverState d;
    resetDriver(d);
    DriverForceFunction(d, s.bl, s.sd, 0.0f, 0.0f, s.rms, 0.0f, 0.0f, s.cms, s.sourceRmsVoltage,
                        s.re, s.sourceResistance);
  }
  return 0;
}
