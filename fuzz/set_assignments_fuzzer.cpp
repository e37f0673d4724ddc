// Fuzzes the batch runner's --set: one assignment a line, applied as prepareSweep applies
// them to the bundled closed box, the warnings of unlikely driver values, then the checks of
// the values so given and the run's own start checks. What they let through must build the
// material map inside its grid and draw the response chart.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "display/response_chart.h"
#include "engine/microphones.h"
#include "geometry/closed_box_drawing.h"
#include "geometry/enclosure_bitmap.h"
#include "geometry/material_map.h"
#include "set_assignments.h"
#include "settings/settings_registry.h"
#include "sweep/frequency_plan.h"
#include "sweep/run_checks.h"

namespace {

using namespace zozava;

// Rooms larger than this are not built: the checks are the point, not the memory.
constexpr long long kLargestBuiltRoom = 1LL << 22;

void require(bool holds) {
  if (!holds) std::abort();
}

struct Drawing {
  ModelSettings settings;
  ImportedImage image;
};

const Drawing& bundledBox() {
  static const Drawing drawing = [] {
    Drawing d{startupSettings(), {}};
    require(readEnclosureBitmapBytes(closedBoxBmp(kBundledClosedBox), d.settings, d.image).status ==
            BitmapReadStatus::kImported);
    layOutRoom(d.settings, true);
    return d;
  }();
  return drawing;
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    out.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

bool sameValue(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// An assignment taken stores the value its text parses to, and the field's own text of it
// reads back as the same value.
void checkApplied(std::string_view assignment, const ModelSettings& s) {
  const std::size_t eq = assignment.find('=');
  const SettingsField* field = findSettingsField(assignment.substr(0, eq));
  require(field != nullptr && !field->derived);
  const auto parsed = field->parse(assignment.substr(eq + 1));
  require(parsed.has_value());
  const double stored = field->value(s);
  require(sameValue(stored, *parsed));
  const auto again = field->parse(field->format(stored));
  require(again.has_value() && sameValue(*again, stored));
}

// The run's grids as it would allocate them; the map must take the drawing where the
// settings place it, and every microphone must stand on the grid.
void buildRoom(ModelSettings s, const ImportedImage& image) {
  RunGeometry g = captureRunGeometry(s);
  if (checkSpeakerInRoom(g) || checkRunSettings(s, g, true, kResponseCapacity)) return;
  require(sweepFrequencies(s.sweepStepRatio).size() <= kResponseCapacity);
  for (const MicrophonePosition& m :
       microphonePositions(g.imageWidth, g.imageHeight, g.imageAxialOffset)) {
    require(m.radial >= 0 && m.radial < g.radialCells && m.axial >= 0 && m.axial < g.axialCells);
  }
  const long long cells = static_cast<long long>(g.radialCells) * g.axialCells;
  if (cells > kLargestBuiltRoom) return;
  MaterialMap map;
  map.radialCount = g.radialCells;
  map.axialCount = g.axialCells;
  try {
    map.cells.assign(static_cast<std::size_t>(cells), kAir);
  } catch (const std::bad_alloc&) {
    return;
  }
  if (!buildMaterialMap(map, image, s, g)) {
    const int row = g.driverAxialIndex - 1;
    require(row >= 0 && row < map.axialCount && map.at(1, row) == kDriver);
  }
}

// The chart the run draws after each frequency, with these scales, through a table holding
// the levels a sweep can store: silence (minus infinity), a NaN, the extremes of a float.
void drawChart(const ModelSettings& s) {
  const ChartScale scale = chartScale(s);
  if (static_cast<long long>(scale.width) * scale.height > kLargestBuiltRoom) return;
  Image24 chart;
  chart.width = scale.width;
  chart.height = scale.height;
  chart.bytes.assign(static_cast<std::size_t>(scale.width) * scale.height * 3, 0);
  constexpr float kLevels[] = {
      -std::numeric_limits<float>::infinity(), 94.0f, std::numeric_limits<float>::quiet_NaN(),
      std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
  ResponseTable table;
  int stored = 0;
  for (const float level : kLevels) {
    ResponseEntry entry;
    entry.frequency = 10.0f * static_cast<float>(stored + 1);
    entry.levelDb.fill(level);
    entry.impedance = -level;
    storeResponse(table, stored, entry);
    drawResponseChart(chart, table, stored, scale);
  }
  chartLabels(s.viewOriginX, s.viewOriginY, s.radialCells, scale);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Drawing& box = bundledBox();
  ModelSettings s = box.settings;
  std::set<std::string> setNames;
  // As the batch runner does: any refused assignment ends it before anything is read.
  std::vector<std::string> given;
  for (const std::string_view assignment : lines(text)) {
    if (auto error = batch::applyAssignment(assignment, s, setNames)) {
      require(error->rfind("--set ", 0) == 0);
      return 0;
    }
    checkApplied(assignment, s);
    given.emplace_back(assignment);
  }
  // A driver value no real driver has is warned of, never refused, each warning by its
  // assignment.
  for (const std::string& w : batch::setValueWarnings(given)) {
    require(w.rfind("--set ", 0) == 0 && w.find(": ") != std::string::npos);
  }
  deriveRecordingTimes(s);
  deriveTimeStep(s);
  const std::vector<std::string> problems = batch::checkSetValues(s, box.image, setNames);
  for (const std::string& p : problems) require(p.rfind("invalid --set ", 0) == 0);
  if (!problems.empty()) return 0;
  buildRoom(s, box.image);
  drawChart(s);
  return 0;
}
