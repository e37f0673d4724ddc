// A case's run: its set-up, its sweeps through the accuracy mode, and the narrowing search
// onto each |Z| extreme (kRefineRounds sweeps of kRefinePoints, a parabola in log f at last).
#include "validation/case_sweeps.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "geometry/enclosure_bitmap.h"
#include "settings/run_limits.h"
#include "support/number_text.h"

namespace zozava::suite {
namespace {

// Turns a driver and a drawing into one run's settings, solves frequency lists on it and closes in
// on the extremes of |Z|. setUp fills a CaseSetup, which the Runner takes with each list;
// peakBracket or localExtremes pick brackets from a solved sweep, and refine narrows them through
// the same Runner. The Runner keeps a refusal and solves nothing after it, so a caller tests
// refusal before reading points. The bracket and parabola code takes neighbours in the list as
// neighbours in frequency, so it needs rising points.
constexpr double kLayoutCell = 0.01;  // the cell the room layouts are made for
constexpr int kRefinePoints = 9;      // per bracket and round
constexpr int kRefineRounds = 3;

}  // namespace

// Shifts by whole turns until the value fits: 350 becomes -10, -190 becomes 170. One test is
// strict and the other is not, so 180 stays and -180 becomes 180.
double wrapDegrees(double d) {
  while (d > 180.0) d -= 360.0;
  while (d <= -180.0) d += 360.0;
  return d;
}

ModelSettings driverSettings(const DriverValues& d) {
  ModelSettings s = startupSettings();
  s.mms = static_cast<float>(d.mms);
  s.cms = static_cast<float>(d.cms);
  s.rms = static_cast<float>(d.rms);
  s.sd = static_cast<float>(d.sd);
  s.re = static_cast<float>(d.re);
  s.bl = static_cast<float>(d.bl);
  s.sourceResistance = 0.0f;
  return s;
}

void layOutCaseRoom(ModelSettings& s, double h, bool onFloor) {
  layOutRoom(s, onFloor);
  // The room as large in metres as the 1 cm layout's for finer cells; coarser ones keep the
  // layout's cells, which the microphones' fixed cell offsets need.
  const double scale = std::max(1.0, kLayoutCell / h);
  // Rounded down to a multiple of four; what lies beyond it counts as room and is scaled below.
  const int width = s.imageWidth / 4 * 4;
  const int extraRadial = s.radialCells - width, extraAxial = s.axialCells - s.imageHeight;
  // The scaled part is rounded up to a multiple of four, so the sum stays one: at h = 0.005 an
  // extra 31 cells become 62, then 64.
  s.radialCells = width + (static_cast<int>(std::lround(extraRadial * scale)) + 3) / 4 * 4;
  s.axialCells = s.imageHeight + static_cast<int>(std::lround(extraAxial * scale));
  s.imageAxialOffset = static_cast<int>(std::lround(s.imageAxialOffset * scale));
  s.cellSize = static_cast<float>(h);
}

std::optional<Refusal> finerCellsProblem(const ModelSettings& coarse, double h, bool onFloor) {
  // The finer run's drawing is the coarse one with every pixel made four
  // (halvedCellsFromImage), its room laid out as setUp lays it out; neither is built here.
  ModelSettings fine = coarse;
  // Doubled in 64 bits, so the limit is tested on the true size before it is narrowed to int.
  const long long width = 2LL * coarse.imageWidth, height = 2LL * coarse.imageHeight;
  const std::string at = formatG9(h * 100.0) + " cm";
  if (width > kMaxImageSide || height > kMaxImageSide) {
    return makeRefusal("The drawing's run at " + at +
                       " (every cell halved) would be a drawing of " + std::to_string(width) +
                       " x " + std::to_string(height) + " pixels, more than the " +
                       std::to_string(kMaxImageSide) +
                       " a side that a drawing may have: validate it with --no-finer-cells.");
  }
  fine.imageWidth = static_cast<int>(width);
  fine.imageHeight = static_cast<int>(height);
  layOutCaseRoom(fine, h, onFloor);
  const long long cells = static_cast<long long>(fine.radialCells) * fine.axialCells;
  const std::string room = "The drawing's run at " + at + " (every cell halved) needs a room of " +
                           std::to_string(fine.radialCells) + " x " +
                           std::to_string(fine.axialCells) + " cells";
  const std::string remedy = ": validate it with --no-finer-cells.";
  if (fine.radialCells > kMaxGridSide || fine.axialCells > kMaxGridSide) {
    return makeRefusal(room + ", more than the " + std::to_string(kMaxGridSide) +
                       " cells a side that one run may have" + remedy);
  }
  // A room can pass both side limits and still hold too many cells, hence a second test on the
  // product.
  if (cells > kMaxGridCells) {
    return makeRefusal(room + ", " + std::to_string(cells) + " in all, more than the " +
                       std::to_string(kMaxGridCells) + " that one run may hold" + remedy);
  }
  return std::nullopt;
}

std::optional<Refusal> setUp(const std::vector<unsigned char>& bmp, const DriverValues& d, double h,
                             bool onFloor, CaseSetup& c) {
  ModelSettings& s = c.settings;
  // Replaces all the settings, so it must come before the drawing is read: the reader puts the
  // image size into s, and the room layout needs it.
  s = driverSettings(d);
  const BitmapReadResult r = readEnclosureBitmapBytes(bmp, s, c.image);
  if (r.status != BitmapReadStatus::kImported) {
    return r.messages.empty() ? makeRefusal("The drawing cannot be read.") : r.messages.front();
  }
  layOutCaseRoom(s, h, onFloor);
  deriveRecordingTimes(s);
  deriveTimeStep(s);
  c.cellSize = h;
  // The Runner overwrites this with its own kind argument, so it counts only for runs made from
  // c.run directly.
  c.run.solver = AccurateSolverKind::kFrequency;
  return std::nullopt;
}

std::vector<Solved> Runner::operator()(const CaseSetup& c, std::vector<double> f,
                                       AccurateSolverKind kind, bool matchTimeStep) {
  std::sort(f.begin(), f.end());
  // Drops exact repeats only; two values that differ in the last bit are both solved.
  f.erase(std::unique(f.begin(), f.end()), f.end());
  AccurateRunOptions o = c.run;
  o.solver = kind;
  o.matchTimeStep = matchTimeStep;
  o.frequencies = f;
  o.threads = threads;
  o.memoryBudget = memoryBudget;
  std::vector<Solved> out;
  if (refusal) return out;
  const SweepResult r = runAccurateSweep(c.settings, c.image, o);
  if (r.refusal) {
    refusal = r.refusal;
    return out;
  }
  for (const SweepRow& row : r.rows) {
    out.push_back({row.frequency, row.impedance, row.impedancePhaseDeg, row.settled});
  }
  solved += static_cast<long long>(out.size());
  return out;
}

std::vector<double> logGrid(double lo, double hi, int perOctave) {
  std::vector<double> f;
  for (int n = 0;; ++n) {
    const double x = lo * std::pow(2.0, static_cast<double>(n) / perOctave);
    // The margin keeps hi itself when rounding lifts the last point a hair above it. From 20 to 80
    // at 3 per octave gives 7 points, n = 0 to 6. lo must be positive, or the points would never
    // pass hi.
    if (x > hi * (1 + 1e-12)) break;
    f.push_back(x);
  }
  return f;
}

// Fits through three points by divided differences and falls back to the best point itself when
// the fit cannot be used. For x = 0, 1, 2 and y = 4, 1, 2 the slopes are -3 and 1, a = 2, b = -5,
// and the minimum is 0.875 at x = 1.25.
Extreme parabola(const std::vector<Solved>& p, std::size_t best, bool minimum) {
  Extreme e{p[best].frequency, p[best].magnitude};
  if (best == 0 || best + 1 >= p.size()) return e;
  const double x0 = std::log(p[best - 1].frequency), x1 = std::log(p[best].frequency),
               x2 = std::log(p[best + 1].frequency);
  const double y0 = p[best - 1].magnitude, y1 = p[best].magnitude, y2 = p[best + 1].magnitude;
  const double d01 = (y1 - y0) / (x1 - x0), d12 = (y2 - y1) / (x2 - x1);
  const double a = (d12 - d01) / (x2 - x0);
  // The curve must open the right way; the negated test also turns away a NaN.
  if (minimum ? !(a > 0.0) : !(a < 0.0)) return e;
  const double b = d01 - a * (x0 + x1);
  const double xm = -b / (2.0 * a);
  if (xm < x0 || xm > x2) return e;
  e.frequency = std::exp(xm);
  e.magnitude = a * xm * xm + b * xm + (y1 - a * x1 * x1 - b * x1);
  return e;
}

// The first of equal values wins. An empty list also gives 0, which is then no valid index.
std::size_t bestIndex(const std::vector<Solved>& p, bool minimum) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < p.size(); ++i) {
    if (minimum ? p[i].magnitude < p[best].magnitude : p[i].magnitude > p[best].magnitude) {
      best = i;
    }
  }
  return best;
}

std::vector<Extreme> refine(Runner& solve, const CaseSetup& c,
                            std::vector<std::pair<double, double>> brackets, bool minimum) {
  std::vector<std::vector<Solved>> last(brackets.size());
  for (int round = 0; round < kRefineRounds; ++round) {
    std::vector<double> f;
    for (const auto& [lo, hi] : brackets) {
      for (int i = 0; i < kRefinePoints; ++i) {
        // Even steps in log f, with both ends included. A bracket of two octaves has points a
        // quarter octave apart; an inner best point leaves half an octave for the next round.
        f.push_back(lo * std::pow(hi / lo, static_cast<double>(i) / (kRefinePoints - 1)));
      }
    }
    const std::vector<Solved> all = solve(c, f);
    if (solve.refusal) return {};
    for (std::size_t b = 0; b < brackets.size(); ++b) {
      std::vector<Solved>& in = last[b];
      in.clear();
      for (const Solved& s : all) {
        // The slack keeps the end points, which pow may return slightly off. Points solved for an
        // overlapping bracket are taken in too.
        if (s.frequency >= brackets[b].first * (1 - 1e-12) &&
            s.frequency <= brackets[b].second * (1 + 1e-12)) {
          in.push_back(s);
        }
      }
      const std::size_t best = bestIndex(in, minimum);
      // A best point at the edge has one neighbour, so the new bracket starts or ends on the point
      // itself.
      brackets[b] = {in[best == 0 ? 0 : best - 1].frequency,
                     in[std::min(best + 1, in.size() - 1)].frequency};
    }
  }
  std::vector<Extreme> out;
  for (const std::vector<Solved>& in : last)
    out.push_back(parabola(in, bestIndex(in, minimum), minimum));
  return out;
}

std::pair<double, double> peakBracket(const std::vector<Solved>& p) {
  const std::size_t top = bestIndex(p, false);
  // Raising top to 1 before subtracting keeps the unsigned index from wrapping when the peak is
  // the first point.
  return {p[std::max<std::size_t>(top, 1) - 1].frequency,
          p[std::min(top + 1, p.size() - 1)].frequency};
}

std::vector<std::pair<double, double>> localExtremes(const std::vector<Solved>& p, bool minimum) {
  std::vector<std::pair<double, double>> out;
  for (std::size_t i = 1; i + 1 < p.size(); ++i) {
    const double m = p[i].magnitude, before = p[i - 1].magnitude, after = p[i + 1].magnitude;
    // Strict on the left and loose on the right, so a flat pair counts once: in 5, 3, 3, 4 only
    // the first 3 is a minimum. The end points are never reported.
    if (minimum ? (m < before && m <= after) : (m > before && m >= after)) {
      out.push_back({p[i - 1].frequency, p[i + 1].frequency});
    }
  }
  return out;
}

}  // namespace zozava::suite
