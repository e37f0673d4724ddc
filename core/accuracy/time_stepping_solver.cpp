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
// the diaphragm gives the air is the power the air receives. Mms is the diaphragm's own mass
// (a datasheet's with its measurement's air load taken off, AccurateRunPlan::movingMass) with
// the half cells of air between the faces and those cells' centres (DiscCoupling::faceAirMass).
// A coil with inductance adds its two currents as electrical states, stepped together with
// the diaphragm (CoilCompanion).
#include "accuracy/time_stepping_solver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <deque>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>
#include <variant>

#include "accuracy/accurate_field.h"
#include "accuracy/steady_state_solver.h"
#include "geometry/microphone_layout.h"

namespace zozava {
namespace {

constexpr double kPi = std::numbers::pi;
// A window is cut into this many pieces: the settling tests run every quarter window.
constexpr long long kPieces = 4;
// The extrapolation compares its estimate with the one a whole window earlier, each made from
// three windows a whole window apart: 3 windows back plus the newest mark.
constexpr std::size_t kHistory = 3 * kPieces + 1;
constexpr int kAgreeingMarks = 3;  // and they must agree at this many marks in a row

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

// cos and sin of the fundamental's phase at each step of one period.
struct DftTable {
  explicit DftTable(long long perPeriod) : cosine(perPeriod), sine(perPeriod) {
    for (long long n = 0; n < perPeriod; ++n) {
      const double phase = 2.0 * kPi * static_cast<double>(n) / static_cast<double>(perPeriod);
      cosine[n] = std::cos(phase);
      sine[n] = std::sin(phase);
    }
  }
  std::vector<double> cosine, sine;
};

// The monitors' cells, appended to `measured` after the microphones: they are measured over
// the microphones' windows (extrapolated with them) but take no part in the settling.
std::vector<std::vector<std::size_t>> measureMonitorCells(const SteadyStateMonitors& monitors,
                                                          const AccurateField& f,
                                                          std::vector<std::size_t>& measured) {
  std::vector<std::vector<std::size_t>> cells;
  for (const SteadyStateMonitor* m : monitors) {
    cells.push_back(m->cells(f));
    measured.insert(measured.end(), cells.back().begin(), cells.back().end());
  }
  return cells;
}

// Each monitor's fundamentals leave the row's pressures (from index `microphones` on, in the
// monitors' order) for the monitor, and the row keeps its microphones' columns (channel 8
// stands after the eighth). The pressures are relative to the source already; the velocity a
// monitor derives follows from the gradient at whole steps, so the leapfrog's half-step
// offset of the face velocities does not enter (`rate`: the leapfrog's (2/dt) sin(w dt/2)).
void finishMonitors(const SteadyStateMonitors& monitors,
                    const std::vector<std::vector<std::size_t>>& cells, const AccurateField& f,
                    std::size_t microphones, double rate, SweepRow& row) {
  if (monitors.empty()) return;
  std::size_t first = microphones;
  for (std::size_t k = 0; k < monitors.size(); ++k) {
    std::vector<std::int64_t> index(f.solid.size(), -1);
    std::vector<std::complex<double>> pressure;
    for (std::size_t i = 0; i < cells[k].size() && first + i < row.pressure.size(); ++i) {
      index[cells[k][i]] = static_cast<std::int64_t>(i);
      pressure.push_back(row.pressure[first + i]);
    }
    monitors[k]->finish(row, SteadyPressures{f, index, pressure, 1.0, rate});
    first += cells[k].size();
  }
  const std::size_t channels = microphones + (microphones >= kMicrophoneCount ? 1 : 0);
  row.pressure.resize(microphones);
  row.levelDb.resize(std::min(row.levelDb.size(), channels));
  row.phaseDeg.resize(std::min(row.phaseDeg.size(), channels));
}

// One frequency to its steady state; nullopt when `stop` was set before it got there.
std::optional<SweepRow> runOneFrequency(const AccurateRunPlan& p, const AccurateRunOptions& o,
                                        const SteadyStateMonitors& monitors, double frequency,
                                        const std::atomic<bool>& stop) {
  const ModelSettings& s = p.settings;
  const FrequencyTiming timing = frequencyTiming(s, o, frequency);
  // Blocks count once the drive has faded in and the sound has crossed to every microphone.
  const double eligibleFrom = settleEligibleSeconds(p, o);
  const long long perPeriod = timing.perPeriod;
  const double dt = timing.dt;
  const long long blockSteps = timing.blockSteps;
  std::vector<std::size_t> micCells;
  AccurateField field = frequencyField(p, o, dt, micCells);
  const DiscCoupling disc = buildDiscCoupling(p, field);
  const std::size_t microphones = micCells.size();
  const std::vector<std::vector<std::size_t>> monitorCells =
      measureMonitorCells(monitors, field, micCells);
  const DftTable dft(perPeriod);

  // The diaphragm's own mass (its convention's air load taken off in the plan) with the half
  // cells of air in front of its faces (DiscCoupling).
  const double mms = p.movingMass + disc.faceAirMass;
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
    const double cs = dft.cosine[m], sn = dft.sine[m];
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
  finishMonitors(monitors, monitorCells, field, microphones, harmonicRates(frequency, dt).rate,
                 result);
  result.settled = watch.settled();
  result.extrapolated = watch.extrapolated();
  result.steps = n;
  return result;
}

// The time-stepping solver: every job builds the field of its frequency anew (the time step
// is a whole fraction of each frequency's period), so a job is only the plan it reads.
class TimeSteppingSolver final : public SteadyStateSolver {
 public:
  using SteadyStateSolver::SteadyStateSolver;

  std::variant<Refusal, SolverReady> prepare(const std::vector<double>& /*plan*/) override {
    // The staggered grid's arrays of one frequency: pressure, two velocities and their
    // coefficients, in doubles, over the room and its matched layer.
    const std::size_t radial = static_cast<std::size_t>(plan_.map.radialCount) +
                               static_cast<std::size_t>(options_.absorbingCells);
    const std::size_t axial = static_cast<std::size_t>(plan_.map.axialCount) +
                              2 * static_cast<std::size_t>(options_.absorbingCells);
    return SolverReady{radial * axial * kBytesPerCell};
  }

 private:
  static constexpr std::size_t kBytesPerCell = 12 * sizeof(double);

  class Job final : public SteadyStateJob {
   public:
    explicit Job(const TimeSteppingSolver& solver) : solver_(solver) {}

   private:
    SolvedFrequency solveFrequency(double frequency, const std::atomic<bool>& stop) override {
      std::optional<SweepRow> row =
          runOneFrequency(solver_.plan_, solver_.options_, solver_.monitors_, frequency, stop);
      if (!row) return SolvedFrequency{};  // stopped
      return finishedFrequency(std::move(*row));
    }

    const TimeSteppingSolver& solver_;
  };

  std::unique_ptr<SteadyStateJob> newJob() override { return std::make_unique<Job>(*this); }
};

}  // namespace

std::unique_ptr<FrequencySolver> makeTimeSteppingSolver(const AccurateRunPlan& plan,
                                                        const AccurateRunOptions& options,
                                                        SteadyStateMonitors monitors) {
  return std::make_unique<TimeSteppingSolver>(plan, options, std::move(monitors));
}

}  // namespace zozava
