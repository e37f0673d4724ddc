// Fuzzes the accurate request's one reader (study/accurate_request) with the texts both
// programs hand it: the input is the request's text fields separated by newlines (solver,
// from, to, points per octave, distance, angles, then microphones), its first byte the flags.
// Whatever it reads must be a request the run can take; whatever it refuses names a field.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "study/accurate_request.h"
#include "sweep/sweep_option_text.h"

namespace {

using namespace zozava;

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at <= rest.size()) {
    const std::size_t end = std::min(rest.find('\n', at), rest.size());
    parts.emplace_back(rest.substr(at, end - at));
    at = end + 1;
  }
  AccurateRequestText t;
  std::string* fields[] = {&t.solver,          &t.fromHz,   &t.toHz,
                           &t.pointsPerOctave, &t.distance, &t.angles};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i < std::size(fields)) {
      *fields[i] = parts[i];
    } else {
      t.microphones.push_back(parts[i]);
    }
  }
  t.dispersion = (flags & 1) != 0;
  t.farField = (flags & 2) != 0;
  t.normalize = (flags & 4) != 0;
  t.scaleToOneMetre = (flags & 8) != 0;
  const bool onFloor = (flags & 16) != 0;
  const auto read = readAccurateRequest(t, onFloor);
  if (const auto* problem = std::get_if<RequestProblem>(&read)) {
    require(problem->field != RequestField::kNone);
    return 0;
  }
  const AccurateRequest& r = std::get<AccurateRequest>(read);
  require(std::isfinite(r.fromHz) && r.fromHz > 0.0 && r.toHz >= r.fromHz);
  require(r.pointsPerOctave >= 0 && r.pointsPerOctave <= kMaxPointsPerOctave);
  require(r.distance == 0.0 || (r.distance > 0.0 && r.distance <= kMaxFarFieldDistance));
  const int widest = onFloor ? kWidestAngleOnFloorDeg : kWidestAngleDeg;
  for (std::size_t i = 0; i < r.anglesDeg.size(); ++i) {
    require(r.anglesDeg[i] >= 0 && r.anglesDeg[i] <= widest);
    require(i == 0 || r.anglesDeg[i] > r.anglesDeg[i - 1]);
  }
  for (const MicrophonePosition& m : r.microphones) require(m.radial >= 0 && m.axial >= 0);
  require(!r.dispersion || r.solver == AccurateSolverKind::kFrequency);
  require(r.anglesDeg.empty() || r.formsFarField());
  return 0;
}
