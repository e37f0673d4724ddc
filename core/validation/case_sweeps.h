// A validation case as a run of the accuracy mode (`CaseSetup`), its frequencies solved
// (`Runner`) and the narrowing sweeps onto each |Z| extreme of the run's own sweep. Used by
// the case runs of validation_suite.cpp and by the solver comparison.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "accuracy/accurate_run.h"
#include "geometry/imported_image.h"
#include "references/duct_references.h"
#include "settings/model_settings.h"
#include "support/refusal.h"
#include "validation/validation_suite.h"

namespace zozava::suite {

// The built-in settings with the driver's values, driven from an ideal amplifier.
ModelSettings driverSettings(const DriverValues& d);

// The settings and the drawing of one run.
struct CaseSetup {
  ModelSettings settings;
  ImportedImage image;
  AccurateRunOptions run;
  double cellSize = 0;
};

// Lays out the room of a drawing read into `s` (its image size) at the cell size `h`, as large
// in metres as the 1 cm layout's.
void layOutCaseRoom(ModelSettings& s, double h, bool onFloor);

// Why the run at the finer cell size `h` of a drawing laid out in `coarse` could not be made:
// its drawing with every cell halved wider or taller than a drawing may be (kMaxImageSide),
// or its room beyond what one run may hold (kMaxGridSide, kMaxGridCells, as every run refuses
// it). Worked out from the sizes alone, before anything is built.
std::optional<Refusal> finerCellsProblem(const ModelSettings& coarse, double h, bool onFloor);

// Reads the drawing with the driver's values and lays out its room at the cell size `h`, as
// large in metres as the 1 cm layout's; the frequency-domain solver chosen.
std::optional<Refusal> setUp(const std::vector<unsigned char>& bmp, const DriverValues& d, double h,
                             bool onFloor, CaseSetup& c);

struct Solved {
  double frequency = 0, magnitude = 0, phaseDeg = 0;
  bool settled = true;
};

// Solves the frequencies (any order, repeats allowed) and returns them rising.
struct Runner {
  int threads = 1;
  std::size_t memoryBudget = 0;  // of the frequencies at once; 0: the sweep runner's default
  long long solved = 0;
  std::optional<Refusal> refusal;
  std::vector<Solved> operator()(const CaseSetup& c, std::vector<double> f,
                                 AccurateSolverKind kind = AccurateSolverKind::kFrequency,
                                 bool matchTimeStep = false);
};

// Frequencies from `lo` to `hi` at `perOctave` points per octave.
std::vector<double> logGrid(double lo, double hi, int perOctave);

// The extreme by a parabola through the best point and its neighbours, in log f.
Extreme parabola(const std::vector<Solved>& p, std::size_t best, bool minimum);

// The index of the smallest (`minimum`) or largest magnitude.
std::size_t bestIndex(const std::vector<Solved>& p, bool minimum);

// Narrows each bracket around its one extreme: kRefinePoints (9) across it, then across the best
// point's neighbours, kRefineRounds (3) times, all brackets of a round in one sweep.
std::vector<Extreme> refine(Runner& solve, const CaseSetup& c,
                            std::vector<std::pair<double, double>> brackets, bool minimum);

// The bracket of a sweep's highest magnitude: its neighbours.
std::pair<double, double> peakBracket(const std::vector<Solved>& p);

// Brackets of the local extremes of a sweep: each one's neighbours.
std::vector<std::pair<double, double>> localExtremes(const std::vector<Solved>& p, bool minimum);

// A phase difference in degrees, wrapped into (-180, 180].
double wrapDegrees(double d);

}  // namespace zozava::suite
