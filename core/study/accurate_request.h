// What an accurate run is asked for, whichever front end asks: the solver, the frequencies,
// the microphones, the far field and what the levels stand for, in one record, and the one
// reader of its texts. The batch runner's options and the "Accurate sweep" dialog both fill
// an AccurateRequestText and read it here; each words a problem with its own names.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "geometry/microphone_layout.h"
#include "support/refusal.h"
#include "sweep/moving_mass.h"
#include "sweep/solver_kind.h"
#include "sweep/sweep_row.h"

namespace zozava {

inline constexpr double kDefaultFromHz = 10.0;
inline constexpr double kDefaultToHz = 1000.0;

// The solver's name as both programs offer it ("frequency", "time"): the solver table's.
std::string solverText(AccurateSolverKind kind);

struct AccurateRequest {
  AccurateSolverKind solver = AccurateSolverKind::kFrequency;
  // The frequency solver with the time solver's step dispersion put in (to compare the two).
  bool dispersion = false;
  double fromHz = kDefaultFromHz;
  double toHz = kDefaultToHz;
  int pointsPerOctave = 0;  // 0: the built-in sweep's own frequencies between from and to
  std::vector<MicrophonePosition> microphones;  // beyond the eight of the layout
  bool farField = false;                        // Normalize forms it too
  double distance = 0.0;                        // m; 0: the far-field limit scaled to 1 m
  std::vector<int> anglesDeg;                   // empty: every 5 degrees over the (half) space
  bool normalize = false;                       // the levels at 2.83 V, the far field formed
  bool scaleToOneMetre = false;                 // the microphones at 2.83 V and 1 m as 1/r
  // The disc: 0 follows the drawn diaphragm; > 0 that many cells (the settings' radius when
  // the user set it on purpose).
  int driverRadiusCells = 0;
  // What the driver's Mms holds: a datasheet's, measured in free air, by default.
  MovingMassConvention movingMass = MovingMassConvention::kDatasheet;

  bool formsFarField() const { return farField || normalize; }
  // What the microphones' levels stand for.
  MicrophoneScaling levels() const;
};

// The request as the user typed it: texts where the front ends take text, empty for "not
// given" (its default).
struct AccurateRequestText {
  // By the solver table's names (solverText): "frequency" or "time"; empty: frequency.
  std::string solver = solverText(AccurateSolverKind::kFrequency);
  bool dispersion = false;
  std::string fromHz;
  std::string toHz;
  std::string pointsPerOctave;
  std::vector<std::string> microphones;  // "R,Z" each
  bool farField = false;
  std::string distance;
  std::string angles;  // FROM:TO:STEP
  bool normalize = false;
  bool scaleToOneMetre = false;
  // By the conventions' names (movingMassName): "datasheet", "baffled" or "bare"; empty:
  // datasheet.
  std::string movingMass = std::string(movingMassName(MovingMassConvention::kDatasheet));
};

// Why a request cannot be read, by kind, so that each front end says it with its own names:
// a text its field's reader refused (with the reason), the from frequency above the to, a
// field that needs another one set, a choice that belongs to another solver.
enum class RequestProblemKind { kBadValue, kFromAboveTo, kNeedsFarField, kNeedsFrequencySolver };

struct RequestProblem {
  RequestProblemKind kind = RequestProblemKind::kBadValue;
  RequestField field = RequestField::kNone;
  std::string text;                 // the text as given
  std::string reason;               // kBadValue: what the text should be
  double fromHz = 0.0, toHz = 0.0;  // kFromAboveTo
};

// Reads every field; `onFloor`: the drawing stands on the floor, so the angles end at 90.
std::variant<AccurateRequest, RequestProblem> readAccurateRequest(const AccurateRequestText& text,
                                                                  bool onFloor);

// The far field's angles of the request: its own, or every 5 degrees over the (half) space.
std::vector<int> farFieldAngles(const AccurateRequest& request, bool onFloor);

}  // namespace zozava
