// The accurate sweep. One time step of a frequency reads as its stages:
// sample (pressures, current, displacement at t_n) -> step the diaphragm (velocity to the half
// step, from the face pressures at t_n) -> update the air velocities and set the driven faces
// -> update the pressure to t_(n+1).
//
// The diaphragm: a mass on a spring, damped by Rms and by the coil (BL^2 / (Re + Rg)), the
// damping taken as the mean of the two half-step velocities (Crank-Nicolson), leapfrog with
// the air:  Mms (v+ - v-)/dt = BL u/(Re+Rg) - x/Cms - Rt (v+ + v-)/2 - Sd (p_above - p_below),
// x(n+1) = x(n) + dt v+. The disc drives each face's air with Sd v / A_face, A_face the ring
// areas of the disc cells that have air on that face, so both faces move exactly the volume
// Sd v; each face pressure is the area-weighted mean over those same air cells, so the power
// the diaphragm gives the air is the power the air receives. Mms includes the half cells of
// air between the faces and those cells' centres (DiscCoupling::faceAirMass). A coil with
// inductance adds its two currents as electrical states, stepped together with the diaphragm
// (CoilCompanion).
#include "accuracy/accurate_run.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <memory>
#include <new>
#include <numbers>

#include "accuracy/accurate_field.h"
#include "accuracy/accurate_plan.h"
#include "accuracy/frequency_domain_solver.h"
#include "accuracy/radiation_surface.h"
#include "geometry/material_map.h"
#include "support/checked_math.h"
#include "sweep/frequency_plan.h"
#include "sweep/frequency_solver.h"
#include "sweep/run_checks.h"

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSideMean = 0.2;          // channel 8: mean power of the five side channels
constexpr double kArrivalMargin = 1.5;     // blocks count once sound has crossed 1.5 x the way
constexpr double kFinestCellsPerWave = 6;  // refuse frequencies the grid cannot carry
constexpr int kSideFirst = 3, kSideLast = 7;
// A window is cut into this many pieces: the settling tests run every quarter window.
constexpr long long kPieces = 4;
// The extrapolation compares its estimate with the one a whole window earlier, each made from
// three windows a whole window apart: 3 windows back plus the newest mark.
constexpr std::size_t kHistory = 3 * kPieces + 1;
constexpr int kAgreeingMarks = 3;  // and they must agree at this many marks in a row

// Axial face area of cell j, in units of h^2 (2 pi j, the axis cell pi / 4).
double faceArea(int j) {
  return j == 0 ? kPi / 4.0 : 2.0 * kPi * j;
}

struct Channel {
  std::complex<double> sum;
  void add(double s, double c, double sn) { sum += std::complex<double>(s * c, -s * sn); }
};

// Single-bin DFT of every tracked quantity over one block.
struct Block {
  std::vector<Channel> mics;
  Channel current, terminal, source, displacement;
  void reset(std::size_t n) {
    mics.assign(n, Channel{});
    current = terminal = source = displacement = Channel{};
  }
  void add(const Block& b) {
    for (std::size_t i = 0; i < mics.size(); ++i) mics[i].sum += b.mics[i].sum;
    current.sum += b.current.sum;
    terminal.sum += b.terminal.sum;
    source.sum += b.source.sum;
    displacement.sum += b.displacement.sum;
  }
};

// The sum of `count` consecutive pieces starting at `first`.
Block windowSum(const std::deque<Block>& pieces, std::size_t first, std::size_t count,
                std::size_t mics) {
  Block w;
  w.reset(mics);
  for (std::size_t i = first; i < first + count; ++i) w.add(pieces[i]);
  return w;
}

double defaultModeStepsPerFrequency(const ModelSettings& s) {
  ModelSettings copy = s;
  deriveTimeStep(copy);
  const double dtMs = copy.timeStepMs;
  const float off = s.switchOffTime;
  if (!(dtMs > 0.0)) return 0.0;
  // A window the built-in sweep would refuse has no step count to compare with.
  const double window = off / (dtMs * 0.001);
  if (!(window >= 0.0 && window <= static_cast<double>(kMaxStepsPerFrequency))) return 0.0;
  long long n = clampedIntegerPart(window, 0, kMaxStepsPerFrequency);
  n = std::max(0LL, n - 2);
  while (static_cast<float>(static_cast<double>(n) * dtMs * 0.001) <= off) ++n;
  return static_cast<double>(n + 1);  // steps 0 .. N
}

}  // namespace

std::optional<Refusal> planAccurateRun(const ModelSettings& settings, const ImportedImage& image,
                                       const AccurateRunOptions& o, AccurateRunPlan& p) {
  p.settings = settings;
  ModelSettings& s = p.settings;
  RunGeometry g = captureRunGeometry(s);
  if (std::optional<Refusal> r = checkSpeakerInRoom(g)) return r;
  if (std::optional<Refusal> r = checkRunSettings(s, g, false, kResponseCapacity)) return r;
  p.map.radialCount = g.radialCells;
  p.map.axialCount = g.axialCells;
  try {
    p.map.cells.assign(static_cast<std::size_t>(g.radialCells) * g.axialCells, kAir);
  } catch (const std::bad_alloc&) {
    return noGridMemory();
  }
  if (std::optional<Refusal> notFound = buildMaterialMap(p.map, image, s, g)) return notFound;
  p.driverRow = g.driverAxialIndex - 1;
  if (o.raisedFloorRows >= g.axialCells) return makeRefusal("The raised floor fills the room.");
  // The raised floor reaches up to the drawing's outer surface: in each of its rows, the air
  // beyond the outermost solid cell becomes floor (so no gap is left beside the box).
  for (int k = 0; k < o.raisedFloorRows; ++k) {
    int outermost = -1;
    for (int j = 0; j < g.radialCells; ++j) {
      if (p.map.at(j, k) != kAir) outermost = j;
    }
    for (int j = outermost + 1; j < g.radialCells; ++j) p.map.at(j, k) = kWall;
  }

  // The drawn disc: the driver cells along the driver row from the axis through column 1.
  int radius = o.driverRadiusCells;
  if (radius <= 0) radius = drawnDriverRadius(p.map, p.driverRow);
  if (radius >= g.radialCells - 1) {
    return makeRefusal("The driver radius must be at least one cell and smaller than the room.");
  }
  p.radius = radius;

  const MicrophonePositions standard =
      microphonePositions(g.imageWidth, g.imageHeight, g.imageAxialOffset);
  p.microphones.assign(standard.begin(), standard.end());
  for (const MicrophonePosition& m : o.extraMicrophones) {
    if (m.radial < 0 || m.radial >= g.radialCells || m.axial < 0 || m.axial >= g.axialCells) {
      return makeRefusal("The microphone at " + std::to_string(m.radial) + "," +
                         std::to_string(m.axial) + " lies outside the room of " +
                         std::to_string(g.radialCells) + " x " + std::to_string(g.axialCells) +
                         " cells.");
    }
    p.microphones.push_back(m);
  }
  const double h = s.cellSize;
  for (const MicrophonePosition& m : p.microphones) {
    const double dz = m.axial - (p.driverRow + 0.5);
    p.farthestMicrophone = std::max(p.farthestMicrophone, h * std::hypot(m.radial, dz));
  }

  p.frequencies = accurateFrequencies(s, o);
  if (p.frequencies.empty()) return makeRefusal("The sweep has no frequencies.");
  const double highest = s.soundSpeed / (kFinestCellsPerWave * h);
  const double dt0 = std::sqrt(0.3) * h / s.soundSpeed;
  for (double f : p.frequencies) {
    if (!(f > 0.0) || !std::isfinite(f) || f > highest) {
      return makeRefusal("Frequencies must lie above 0 Hz and at most " +
                         std::to_string(static_cast<int>(highest)) +
                         " Hz, where a wave still spans six cells.");
    }
    if (1.0 / (f * dt0) * 2.0 > static_cast<double>(kMaxStepsPerFrequency) ||
        o.maximumSettleSeconds / dt0 > static_cast<double>(kMaxStepsPerFrequency)) {
      return makeRefusal("A frequency would need more than " +
                         std::to_string(kMaxStepsPerFrequency) + " time steps.");
    }
  }
  return std::nullopt;
}

DiscCoupling buildDiscCoupling(const AccurateRunPlan& p, const AccurateField& f) {
  DiscCoupling d;
  const double h2 = f.cellSize * f.cellSize;
  const int row = p.driverRow;
  for (int j = 0; j <= p.radius; ++j) {
    if (p.map.at(j, row) == kAir) continue;  // no diaphragm where the row is air
    const int gRow = row + f.roomAxialOffset;
    if (row + 1 < p.map.axialCount && p.map.at(j, row + 1) == kAir) {
      d.upperFaces.push_back({j, gRow});
      d.upperCells.push_back(f.at(j, gRow + 1));
      d.upperWeights.push_back(faceArea(j));
      d.upperArea += faceArea(j) * h2;
    }
    if (row - 1 >= 0 && p.map.at(j, row - 1) == kAir) {
      d.lowerFaces.push_back({j, gRow - 1});
      d.lowerCells.push_back(f.at(j, gRow - 1));
      d.lowerWeights.push_back(faceArea(j));
      d.lowerArea += faceArea(j) * h2;
    }
  }
  for (double& w : d.upperWeights) w = w * h2 / d.upperArea;
  for (double& w : d.lowerWeights) w = w * h2 / d.lowerArea;
  const double sd = p.settings.sd;
  const double halfCellAir = p.settings.airDensity * 0.5 * f.cellSize * sd * sd;
  if (d.upperArea > 0.0) d.faceAirMass += halfCellAir / d.upperArea;
  if (d.lowerArea > 0.0) d.faceAirMass += halfCellAir / d.lowerArea;
  return d;
}

namespace {

double facePressure(const AccurateField& f, const std::vector<std::size_t>& cells,
                    const std::vector<double>& weights) {
  double sum = 0.0;
  for (std::size_t i = 0; i < cells.size(); ++i) sum += weights[i] * f.pressure[cells[i]];
  return sum;
}

bool steady(const std::complex<double>& now, const std::complex<double>& before, double floor,
            double tolerance) {
  return std::abs(now - before) <= tolerance * std::max(std::abs(now), floor);
}

// Of the first `tested` microphones: the channels after them (the far field's surface) are
// measured over the same windows but take no part in the settling.
double quietFloor(const Block& b, std::size_t tested) {
  double loudest = 0.0;
  for (std::size_t i = 0; i < tested; ++i) loudest = std::max(loudest, std::abs(b.mics[i].sum));
  return kQuietChannelFraction * loudest;
}

// The settling test on the quantities that are measured: the coil current, the displacement
// and every microphone (the terminal voltage follows from the current and the source).
bool unchanged(const Block& now, const Block& before, double micFloor, double tolerance,
               std::size_t tested) {
  if (!steady(now.current.sum, before.current.sum, 0.0, tolerance) ||
      !steady(now.displacement.sum, before.displacement.sum, 0.0, tolerance)) {
    return false;
  }
  for (std::size_t i = 0; i < tested; ++i) {
    if (!steady(now.mics[i].sum, before.mics[i].sum, micFloor, tolerance)) return false;
  }
  return true;
}

// Aitken's delta-squared limit of s(k - 2q), s(k - q), s(k): exact when what is left of the
// transient is one decaying mode, which multiplies the window's fundamental by the same
// complex factor from window to window.
std::complex<double> aitken(const std::complex<double>& a, const std::complex<double>& b,
                            const std::complex<double>& c) {
  const std::complex<double> d1 = b - a, d2 = c - b, dd = d2 - d1;
  if (std::abs(dd) <= 1e-9 * std::abs(c)) return c;  // nothing left to extrapolate
  return c - d2 * d2 / dd;
}

// The extrapolated window sums at mark k of the history, from the windows one and two
// whole windows before it (the source is exact and is kept).
Block extrapolate(const std::deque<Block>& h, std::size_t k, double sourceResistance) {
  const Block &a = h[k - 2 * kPieces], &b = h[k - kPieces], &c = h[k];
  Block e = c;
  e.current.sum = aitken(a.current.sum, b.current.sum, c.current.sum);
  e.displacement.sum = aitken(a.displacement.sum, b.displacement.sum, c.displacement.sum);
  for (std::size_t i = 0; i < c.mics.size(); ++i) {
    e.mics[i].sum = aitken(a.mics[i].sum, b.mics[i].sum, c.mics[i].sum);
  }
  e.terminal.sum = e.source.sum - e.current.sum * sourceResistance;
  return e;
}

}  // namespace

std::complex<double> relativeTo(const std::complex<double>& x, const std::complex<double>& ref) {
  return x * std::conj(ref) / std::abs(ref);
}

void setChannelReadings(SweepRow& row) {
  row.levelDb = channelLevels(row.pressure);
  row.phaseDeg.clear();
  for (std::size_t i = 0; i < row.pressure.size(); ++i) {
    row.phaseDeg.push_back(degrees(row.pressure[i]));
    if (i + 1 == kMicrophoneCount) row.phaseDeg.push_back(0.0);  // channel 8
  }
  row.hasPhases = true;
}

double degrees(const std::complex<double>& z) {
  return std::arg(z) * 180.0 / kPi;
}

namespace {

// The settling of one frequency: the fundamentals of whole-period windows, compared a window
// apart every quarter window, and the extrapolated estimate when the transient still decays.
// The time loop adds each step's samples to piece() and asks finished() at each step's start.
class SteadyStateWatch {
 public:
  SteadyStateWatch(long long blockSteps, std::size_t channels, std::size_t tested, double dt,
                   double eligibleFrom, long long maxSteps, const AccurateRunOptions& o,
                   double sourceResistance)
      : blockSteps_(blockSteps),
        channels_(channels),
        tested_(tested),
        dt_(dt),
        eligibleFrom_(eligibleFrom),
        maxSteps_(maxSteps),
        options_(o),
        sourceResistance_(sourceResistance),
        pieceEnd_(kPieces + 1) {
    for (long long q = 0; q <= kPieces; ++q) pieceEnd_[q] = blockSteps * q / kPieces;
    piece_.reset(channels);
  }

  Block& piece() { return piece_; }

  // At the start of step n: whether the frequency is done (settled, or out of time).
  bool finished(long long n) {
    if (n != pieceStart(pieceIndex_ + 1)) return false;
    pieces_.push_back(piece_);
    piece_.reset(channels_);
    ++pieceIndex_;
    if (pieces_.size() > 2 * kPieces) pieces_.pop_front();
    const std::size_t have = pieces_.size();
    bool done = false;
    if (have >= kPieces) {
      window_ = windowSum(pieces_, have - kPieces, kPieces, channels_);
      history_.push_back(window_);
      if (history_.size() > kHistory) history_.pop_front();
    }
    if (have == 2 * kPieces &&
        static_cast<double>(pieceStart(pieceIndex_ - 2 * kPieces)) * dt_ >= eligibleFrom_) {
      const Block before = windowSum(pieces_, 0, kPieces, channels_);
      const double floor = quietFloor(window_, tested_);
      const double tol = options_.steadyTolerance;
      done = unchanged(window_, before, floor, tol, tested_);
      settled_ = done;
      // The extrapolated path: its oldest window must count as well.
      const long long oldest = pieceIndex_ - static_cast<long long>(kHistory + kPieces - 1);
      if (!done && options_.extrapolate && history_.size() == kHistory && oldest >= 0 &&
          static_cast<double>(pieceStart(oldest)) * dt_ >= eligibleFrom_) {
        const Block now = extrapolate(history_, kHistory - 1, sourceResistance_);
        const Block earlier = extrapolate(history_, kHistory - 1 - kPieces, sourceResistance_);
        agreeing_ =
            unchanged(now, earlier, quietFloor(now, tested_), tol, tested_) ? agreeing_ + 1 : 0;
        if (agreeing_ >= kAgreeingMarks) {
          window_ = now;
          done = true;
          settled_ = true;
          extrapolated_ = true;
        }
      }
    }
    return done || (n >= maxSteps_ && have >= kPieces);
  }

  // The window the frequency is measured by: the last whole one, or the extrapolated one.
  const Block& window() const { return window_; }
  bool settled() const { return settled_; }
  bool extrapolated() const { return extrapolated_; }

 private:
  long long pieceStart(long long index) const {
    return (index / kPieces) * blockSteps_ + pieceEnd_[index % kPieces];
  }

  long long blockSteps_;
  std::size_t channels_;
  std::size_t tested_;  // the channels the settling test reads: the microphones
  double dt_;
  double eligibleFrom_;
  long long maxSteps_;
  const AccurateRunOptions& options_;
  double sourceResistance_;
  // The window is whole periods; it is cut into kPieces pieces so that the comparison of the
  // last window with the one before it can be made every quarter window.
  std::vector<long long> pieceEnd_;
  std::deque<Block> pieces_;  // the last 2 x kPieces finished pieces
  Block piece_;
  long long pieceIndex_ = 0;  // of the piece being filled
  Block window_;
  // The windows at the last quarter-window marks, newest last: what the extrapolation reads.
  std::deque<Block> history_;
  int agreeing_ = 0;  // consecutive marks at which the extrapolated estimates agreed
  bool settled_ = false;
  bool extrapolated_ = false;
};

// The row of a frequency from the window it is measured by: amplitudes of the fundamentals
// (2 / N times the window's sums), the impedance, the excursion, the levels and phases.
void measure(const Block& block, long long blockSteps, double omega, SweepRow& result) {
  const double scale = 2.0 / static_cast<double>(blockSteps);
  const std::complex<double> source = block.source.sum * scale;
  const std::complex<double> current = block.current.sum * scale;
  const std::complex<double> terminal = block.terminal.sum * scale;
  const std::complex<double> impedance = terminal / current;
  result.impedance = std::abs(impedance);
  result.impedancePhaseDeg = degrees(impedance);
  result.excursionMm = std::abs(block.displacement.sum * scale) * 1000.0;
  result.velocity =
      relativeTo(block.displacement.sum * scale, source) * std::complex<double>(0.0, omega);
  for (const Channel& ch : block.mics)
    result.pressure.push_back(relativeTo(ch.sum * scale, source));
  setChannelReadings(result);
  result.hasExcursion = true;
}

}  // namespace

FrequencyTiming frequencyTiming(const ModelSettings& s, const AccurateRunOptions& o,
                                double frequency) {
  const double period = 1.0 / frequency;
  const double dt0 = std::sqrt(0.3) * s.cellSize / s.soundSpeed;  // the default mode's step
  FrequencyTiming t;
  t.perPeriod = static_cast<long long>(std::ceil(period / dt0 - 1e-9));
  t.dt = period / static_cast<double>(t.perPeriod);
  const long long periodsPerBlock =
      std::max(1LL, static_cast<long long>(std::ceil(o.minimumBlockSeconds / period - 1e-9)));
  t.blockSteps = t.perPeriod * periodsPerBlock;
  t.maxSteps =
      std::max(3 * t.blockSteps, static_cast<long long>(std::ceil(o.maximumSettleSeconds / t.dt)));
  return t;
}

AccurateField frequencyField(const AccurateRunPlan& p, const AccurateRunOptions& o, double dt,
                             std::vector<std::size_t>& micCells) {
  const ModelSettings& s = p.settings;
  AccurateFieldSetup setup;
  setup.cellSize = s.cellSize;
  setup.soundSpeed = s.soundSpeed;
  setup.airDensity = s.airDensity;
  setup.timeStep = dt;
  setup.absorbingCells = o.absorbingCells;
  setup.floor = s.speakerOnFloor == 1;
  AccurateField field = buildAccurateField(p.map, setup);
  micCells.clear();
  for (const MicrophonePosition& m : p.microphones) {
    micCells.push_back(field.at(m.radial, m.axial + field.roomAxialOffset));
  }
  return field;
}

namespace {

// The voice coil's inductances in the trapezoidal rule, which keeps the electrical side as
// passive as the circuit (it cannot add energy) at any time step. Over a step, with the
// currents at the half steps and their means at t_n:
//   u = (Re + Rg) I' + Le (I+ - I-)/dt + R2 (I' - I2') + BL v',  L2 (I2+ - I2-)/dt = R2 (I' - I2')
// Eliminating I2' leaves R2 (I' - I2') = branchResistance (I' - I2-), so the mean current is
// I' = (u + leStep I- + branchResistance I2- - BL v') / resistance: the resistor's step with
// `resistance` for Re + Rg and the bracket for u.
struct CoilCompanion {
  double leStep = 0.0;            // 2 Le / dt
  double l2Step = 0.0;            // 2 L2 / dt
  double r2 = 0.0;                // R2 (0 when the branch is left out)
  double branchResistance = 0.0;  // R2 l2Step / (R2 + l2Step)
  double resistance = 0.0;        // Re + Rg + leStep + branchResistance
};

CoilCompanion coilCompanion(const ModelSettings& s, double dt, double loop) {
  CoilCompanion c;
  c.leStep = 2.0 * static_cast<double>(s.le) / dt;
  if (s.l2 != 0.0f && s.r2 != 0.0f) {
    c.l2Step = 2.0 * static_cast<double>(s.l2) / dt;
    c.r2 = s.r2;
    c.branchResistance = c.r2 * c.l2Step / (c.r2 + c.l2Step);
  }
  c.resistance = loop + c.leStep + c.branchResistance;
  return c;
}

// One frequency to its steady state; nullopt when `stop` was set before it got there.
std::optional<SweepRow> runOneFrequency(const AccurateRunPlan& p, const AccurateRunOptions& o,
                                        double frequency, const std::atomic<bool>& stop) {
  const ModelSettings& s = p.settings;
  const FrequencyTiming timing = frequencyTiming(s, o, frequency);
  // Blocks count once the drive has faded in and the sound has crossed to every microphone.
  const double eligibleFrom =
      std::max(kArrivalMargin * p.farthestMicrophone / s.soundSpeed, o.softStartSeconds);
  const long long perPeriod = timing.perPeriod;
  const double dt = timing.dt;
  const long long blockSteps = timing.blockSteps;
  std::vector<std::size_t> micCells;
  AccurateField field = frequencyField(p, o, dt, micCells);
  const DiscCoupling disc = buildDiscCoupling(p, field);
  // For the far-field stage: the surface's cells, sampled after the microphones.
  const std::size_t microphones = micCells.size();
  const std::vector<std::size_t> surfaceCells =
      o.radiationSurfaceMargin > 0 ? radiationSurfaceCells(p, field, o.radiationSurfaceMargin)
                                   : std::vector<std::size_t>{};
  micCells.insert(micCells.end(), surfaceCells.begin(), surfaceCells.end());

  std::vector<double> cosTable(perPeriod), sinTable(perPeriod);
  for (long long n = 0; n < perPeriod; ++n) {
    const double phase = 2.0 * kPi * static_cast<double>(n) / static_cast<double>(perPeriod);
    cosTable[n] = std::cos(phase);
    sinTable[n] = std::sin(phase);
  }

  // The diaphragm with the half cells of air in front of its faces (DiscCoupling).
  const double mms = s.mms + disc.faceAirMass;
  const double cms = s.cms, rms = s.rms, sd = s.sd, bl = s.bl;
  const double rg = s.sourceResistance;
  const double loop = static_cast<double>(s.re) + rg;
  const double damping = rms + bl * bl / loop;
  const double massStep = mms / dt;
  const double amplitude = std::sqrt(2.0) * s.sourceRmsVoltage;
  const double omega = 2.0 * kPi * frequency;
  const double upperScale = disc.upperArea > 0.0 ? sd / disc.upperArea : 0.0;
  const double lowerScale = disc.lowerArea > 0.0 ? sd / disc.lowerArea : 0.0;

  const bool inductive = coilIsInductive(s);
  const CoilCompanion coil = coilCompanion(s, dt, loop);
  const double coilDamping = rms + bl * bl / coil.resistance;
  double x = 0.0, v = 0.0;  // displacement at t_n, velocity at t_(n - 1/2)
  // The coil's currents at t_(n - 1/2): through Le (all of it) and through L2.
  double coilCurrent = 0.0, branchCurrent = 0.0;
  SweepRow result;
  result.frequency = frequency;
  result.timeStep = dt;
  SteadyStateWatch watch(blockSteps, micCells.size(), microphones, dt, eligibleFrom,
                         timing.maxSteps, o, rg);
  long long n = 0;
  for (;; ++n) {
    if (watch.finished(n)) break;
    if (stop.load(std::memory_order_relaxed)) return std::nullopt;
    Block& piece = watch.piece();
    const long long m = n % perPeriod;
    const double cs = cosTable[m], sn = sinTable[m];
    const double t = static_cast<double>(n) * dt;
    // A raised-cosine fade-in: a sudden start rings the box's lightly damped modes, which
    // then take long to die away; a smooth one hardly excites what lies off the drive.
    const double fade =
        t < o.softStartSeconds ? 0.5 - 0.5 * std::cos(kPi * t / o.softStartSeconds) : 1.0;
    const double u = amplitude * fade * std::sin(omega * t);
    // Diaphragm to the half step.
    const double above =
        disc.upperFaces.empty() ? 0.0 : facePressure(field, disc.upperCells, disc.upperWeights);
    const double below =
        disc.lowerFaces.empty() ? 0.0 : facePressure(field, disc.lowerCells, disc.lowerWeights);
    // The diaphragm to the half step with the coil's mean current, driven by `voltage`
    // through `resistance` (Re + Rg for a plain resistor), damped by `totalDamping`.
    double vNext = 0.0, current = 0.0;
    auto stepDiaphragm = [&](double voltage, double resistance, double totalDamping) {
      const double drive = bl * voltage / resistance - x / cms - sd * (above - below);
      vNext = (v * (massStep - 0.5 * totalDamping) + drive) / (massStep + 0.5 * totalDamping);
      current = (voltage - bl * (0.5 * (v + vNext))) / resistance;
    };
    if (!inductive) {
      stepDiaphragm(u, loop, damping);
    } else {
      // The source minus what the inductances hold from the last half step, through the
      // companion resistance; then the currents to the next half step.
      stepDiaphragm(u + coil.leStep * coilCurrent + coil.branchResistance * branchCurrent,
                    coil.resistance, coilDamping);
      if (coil.leStep != 0.0) coilCurrent = 2.0 * current - coilCurrent;
      if (coil.branchResistance != 0.0) {
        const double branchMean =
            (coil.l2Step * branchCurrent + coil.r2 * current) / (coil.l2Step + coil.r2);
        branchCurrent = 2.0 * branchMean - branchCurrent;
      }
    }
    // Samples at t_n.
    for (std::size_t i = 0; i < micCells.size(); ++i) {
      piece.mics[i].add(field.pressure[micCells[i]], cs, sn);
    }
    piece.current.add(current, cs, sn);
    piece.terminal.add(u - rg * current, cs, sn);
    piece.source.add(u, cs, sn);
    piece.displacement.add(x, cs, sn);
    v = vNext;
    x += dt * vNext;
    // Air.
    if (o.fastPath) {
      updateVelocitiesFast(field);
    } else {
      updateVelocitiesPlain(field);
    }
    setDrivenFaces(field, disc.upperFaces, upperScale * v);
    setDrivenFaces(field, disc.lowerFaces, lowerScale * v);
    if (o.fastPath) {
      updatePressureFast(field);
    } else {
      updatePressurePlain(field);
    }
  }

  measure(watch.window(), blockSteps, omega, result);
  if (o.radiationSurfaceMargin > 0) {
    attachRadiationSurface(p, field, surfaceCells, microphones, o.radiationSurfaceMargin,
                           harmonicRates(frequency, dt).rate, result);
  }
  result.settled = watch.settled();
  result.extrapolated = watch.extrapolated();
  result.steps = n;
  return result;
}

// The accuracy mode as a frequency solver: every job builds the field of its frequency
// anew (the time step is a whole fraction of each frequency's period), so a job is only the
// plan it reads.
class AccurateSolver final : public FrequencySolver {
 public:
  AccurateSolver(const AccurateRunPlan& plan, const AccurateRunOptions& options)
      : plan_(plan), options_(options) {}

  std::variant<Refusal, SolverReady> prepare(const std::vector<double>& /*plan*/) override {
    // The staggered grid's arrays of one frequency: pressure, two velocities and their
    // coefficients, in doubles, over the room and its matched layer.
    const std::size_t radial = static_cast<std::size_t>(plan_.map.radialCount) +
                               static_cast<std::size_t>(options_.absorbingCells);
    const std::size_t axial = static_cast<std::size_t>(plan_.map.axialCount) +
                              2 * static_cast<std::size_t>(options_.absorbingCells);
    return SolverReady{radial * axial * kBytesPerCell};
  }

  SolverJob* makeJob(int /*index*/, int /*jobCount*/, int /*teamSize*/) override {
    jobs_.push_back(std::make_unique<Job>(*this));
    return jobs_.back().get();
  }

  Refusal noMemory() const override { return noGridMemory(); }

 private:
  static constexpr std::size_t kBytesPerCell = 12 * sizeof(double);

  class Job final : public SolverJob {
   public:
    explicit Job(const AccurateSolver& solver) : solver_(solver) {}
    SolvedFrequency solve(std::size_t /*index*/, double frequency, const std::atomic<bool>& stop,
                          RunObserver* /*observer*/) override {
      SolvedFrequency solved;
      try {
        std::optional<SweepRow> row =
            runOneFrequency(solver_.plan_, solver_.options_, frequency, stop);
        if (!row) return solved;  // stopped
        solved.row = std::move(*row);
        solved.outcome = FrequencyOutcome::kFinished;
      } catch (const std::bad_alloc&) {
        // Each job holds a grid of its own: the sweep cannot go on.
        solved.outcome = FrequencyOutcome::kRefused;
        solved.messages.push_back({solver_.noMemory(), true});
      }
      return solved;
    }

   private:
    const AccurateSolver& solver_;
  };

  const AccurateRunPlan& plan_;
  const AccurateRunOptions& options_;
  std::vector<std::unique_ptr<Job>> jobs_;
};

}  // namespace

std::vector<double> accurateFrequencies(const ModelSettings& s, const AccurateRunOptions& o) {
  return planFrequencies(FrequencyRequest{o.frequencies, o.pointsPerOctave, o.fromHz, o.toHz},
                         s.sweepStepRatio);
}

double accurateSweepCellUpdates(const ModelSettings& s, const AccurateRunOptions& o) {
  if (!(s.cellSize > 0.0f) || !(s.soundSpeed > 0.0f)) return 0.0;
  const double cells = (static_cast<double>(s.radialCells) + o.absorbingCells) *
                       (static_cast<double>(s.axialCells) + 2.0 * o.absorbingCells);
  double updates = 0.0;
  for (double f : accurateFrequencies(s, o)) {
    if (!(f > 0.0) || !std::isfinite(f)) continue;
    updates += cells * static_cast<double>(frequencyTiming(s, o, f).maxSteps);
  }
  return updates;
}

std::vector<double> channelLevels(const std::vector<std::complex<double>>& pressure) {
  auto spl = [](double meanSquare) {
    return 10.0 * std::log10(meanSquare / (kSplReference * kSplReference));
  };
  std::vector<double> levels;
  double side = 0.0;
  for (std::size_t i = 0; i < pressure.size(); ++i) {
    const double meanSquare = 0.5 * std::norm(pressure[i]);  // rms^2 of a sine
    levels.push_back(spl(meanSquare));
    if (i >= kSideFirst && i <= kSideLast) side += meanSquare;
    if (i + 1 == kMicrophoneCount) levels.push_back(spl(kSideMean * side));
  }
  return levels;
}

SweepResult runAccurateSweep(const ModelSettings& settings, const ImportedImage& image,
                             const AccurateRunOptions& options) {
  SweepResult out;
  AccurateRunPlan p;
  if (std::optional<Refusal> r = planAccurateRun(settings, image, options, p)) {
    out.refusal = r;
    return out;
  }
  out.microphones = p.microphones;
  out.driverRow = p.driverRow;
  out.driverRadiusCells = p.radius;
  {
    // Only the areas are wanted here: a grid without its arrays does for the indices.
    AccurateField probe;
    probe.cellSize = p.settings.cellSize;
    probe.axialCount = p.map.axialCount;
    const DiscCoupling d = buildDiscCoupling(p, probe);
    out.upperArea = d.upperArea;
    out.lowerArea = d.lowerArea;
    if (d.upperFaces.empty() && d.lowerFaces.empty()) {
      out.refusal = makeRefusal("The diaphragm has no air on either face.");
      return out;
    }
  }

  const std::size_t count = p.frequencies.size();
  std::unique_ptr<FrequencySolver> solver;
  if (options.solver == AccurateSolverKind::kFrequency) {
    solver = makeFrequencyDomainSolver(p, options);
  } else {
    solver = std::make_unique<AccurateSolver>(p, options);
  }
  SweepEvents events;
  std::optional<Refusal> failed;
  events.message = [&](const MessageToShow& m) { failed = m.message; };
  events.rowReady = [&](std::size_t, SweepRow& row) {
    out.rows.push_back(std::move(row));
    return true;
  };
  events.progress = options.progress;
  events.stopRequested = options.stopRequested;
  const SweepRunner runner(SweepLimits{std::max(options.threads, 0), options.memoryBudget});
  const SweepOutcome outcome = runner.run(*solver, p.frequencies, events);
  if (outcome.refusal) failed = outcome.refusal;
  if (!failed && !outcome.completed && options.stopRequested && options.stopRequested()) {
    failed = makeRefusal(kAccurateStoppedText);
  }
  if (failed || out.rows.size() != count) {
    out.rows.clear();
    out.refusal = failed ? *failed : noGridMemory();
    return out;
  }

  const double perFrequency = defaultModeStepsPerFrequency(p.settings);
  for (const SweepRow& row : out.rows) out.totalSteps += row.steps;
  out.defaultModeSteps = static_cast<long long>(perFrequency * static_cast<double>(count));
  return out;
}

}  // namespace zozava
