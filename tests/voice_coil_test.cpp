// The voice coil's inductance in the accuracy mode: at the terminals it adds exactly its own
// impedance to what the resistive coil gives (the mechanical side is the same), the
// time-domain run agrees with the frequency-domain solver on a coil with Le and an L2 || R2
// branch, and a branch with one of its two at 0 is no branch, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "accuracy/accurate_run.h"
#include "accuracy/frequency_domain_solver.h"
#include "geometry/enclosure_bitmap.h"
#include "small_closed_box.h"
#include "validation/validation.h"

namespace zozava {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

using testing::SmallClosedBox;

struct Coil {
  float le, l2, r2;  // H, H, Ohm
};

ModelSettings withCoil(ModelSettings s, const Coil& c) {
  s.le = c.le;
  s.l2 = c.l2;
  s.r2 = c.r2;
  return s;
}

Complex terminalImpedance(const SweepRow& row) {
  return std::polar(row.impedance, row.impedancePhaseDeg * kPi / 180.0);
}

// The coil's inductive part as a circuit book writes it, at the angular rate w.
Complex inductiveBranch(const Coil& c, double w) {
  const Complex jw{0.0, w};
  Complex z = jw * static_cast<double>(c.le);
  if (c.l2 != 0.0f && c.r2 != 0.0f) {
    const double l2 = c.l2, r2 = c.r2;
    z += jw * l2 * r2 / (r2 + jw * l2);
  }
  return z;
}

TEST(VoiceCoilTest, TheInductanceAddsExactlyItsOwnImpedanceAtTheTerminals) {
  // Z = Ze + BL^2 / Zm: with the air solved for unit velocity, Zm does not depend on the
  // coil, so the terminal impedances differ by the inductive branch alone. With the time
  // step's dispersion the coil's rate is the trapezoidal rule's (2/dt) tan(w dt/2).
  const SmallClosedBox box;
  const std::vector<Coil> coils = {
      {1e-3f, 0.5e-3f, 3.0f},  // a woofer's coil
      {1e-3f, 0.0f, 0.0f},     // Le alone
      {0.0f, 2e-3f, 8.0f},     // the branch alone
      {5e-5f, 1e-2f, 0.2f},    // a branch whose R2 shorts most of L2
  };
  for (const bool dispersion : {false, true}) {
    AccurateRunOptions o;
    o.solver = AccurateSolverKind::kFrequency;
    o.matchTimeStep = dispersion;
    o.frequencies = {30.0, 300.0, 1000.0};
    o.threads = 0;
    const SweepResult plain = runAccurateSweep(box.settings, box.image, o);
    ASSERT_FALSE(plain.refusal);
    for (const Coil& c : coils) {
      SCOPED_TRACE(::testing::Message() << "dispersion " << dispersion << " le " << c.le << " l2 "
                                        << c.l2 << " r2 " << c.r2);
      const SweepResult coil = runAccurateSweep(withCoil(box.settings, c), box.image, o);
      ASSERT_FALSE(coil.refusal);
      ASSERT_EQ(coil.rows.size(), plain.rows.size());
      for (std::size_t i = 0; i < coil.rows.size(); ++i) {
        const SweepRow& row = coil.rows[i];
        const HarmonicRates r = harmonicRates(row.frequency, row.timeStep);
        const double w =
            dispersion ? 2.0 / row.timeStep * std::tan(0.5 * r.omega * row.timeStep) : r.omega;
        const Complex expected = inductiveBranch(c, w);
        const Complex added = terminalImpedance(row) - terminalImpedance(plain.rows[i]);
        EXPECT_LT(std::abs(added - expected), 1e-9 * std::abs(expected)) << row.frequency;
      }
    }
  }
}

TEST(VoiceCoilTest, ABranchWithOneOfItsTwoAtZeroIsNoBranchBitForBit) {
  const SmallClosedBox box;
  AccurateRunOptions o;
  o.solver = AccurateSolverKind::kFrequency;
  o.frequencies = {40.0, 400.0};
  const SweepResult plain = runAccurateSweep(box.settings, box.image, o);
  ASSERT_FALSE(plain.refusal);
  auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  for (const Coil& c : {Coil{0.0f, 1e-3f, 0.0f}, Coil{0.0f, 0.0f, 5.0f}}) {
    const SweepResult r = runAccurateSweep(withCoil(box.settings, c), box.image, o);
    ASSERT_FALSE(r.refusal);
    ASSERT_EQ(r.rows.size(), plain.rows.size());
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
      EXPECT_EQ(bits(r.rows[i].impedance), bits(plain.rows[i].impedance));
      EXPECT_EQ(bits(r.rows[i].impedancePhaseDeg), bits(plain.rows[i].impedancePhaseDeg));
      for (std::size_t m = 0; m < r.rows[i].levelDb.size(); ++m) {
        EXPECT_EQ(bits(r.rows[i].levelDb[m]), bits(plain.rows[i].levelDb[m]));
      }
    }
  }
}

TEST(VoiceCoilTest, TimeDomainRunAgreesWithTheFrequencySolverOnAnInductiveCoil) {
  // Le with the branch, Le alone and the branch alone: each of the time-domain run's two
  // electrical states, and both together.
  struct Case {
    Coil coil;
    std::vector<double> frequencies;
  };
  const std::vector<Case> cases = {
      {{1e-3f, 0.5e-3f, 3.0f}, {30.0, 120.0, 300.0}},
      {{2e-3f, 0.0f, 0.0f}, {200.0}},
      {{0.0f, 2e-3f, 8.0f}, {200.0}},
  };
  const SmallClosedBox box;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "le " << c.coil.le << " l2 " << c.coil.l2 << " r2 " << c.coil.r2);
    const ModelSettings s = withCoil(box.settings, c.coil);
    AccurateRunOptions o;
    o.solver = AccurateSolverKind::kTime;
    o.frequencies = c.frequencies;
    o.threads = 0;
    const SweepResult timeDomain = runAccurateSweep(s, box.image, o);
    ASSERT_FALSE(timeDomain.refusal);
    // The resistive coil's rows for comparison: the inductance must show in them.
    const SweepResult resistive = runAccurateSweep(box.settings, box.image, o);
    ASSERT_FALSE(resistive.refusal);
    o.solver = AccurateSolverKind::kFrequency;
    o.matchTimeStep = true;
    const SweepResult matched = runAccurateSweep(s, box.image, o);
    ASSERT_FALSE(matched.refusal);
    ASSERT_EQ(timeDomain.rows.size(), matched.rows.size());
    for (std::size_t i = 0; i < matched.rows.size(); ++i) {
      const SweepRow& t = timeDomain.rows[i];
      const SweepRow& f = matched.rows[i];
      SCOPED_TRACE(f.frequency);
      EXPECT_TRUE(t.settled);
      EXPECT_LT(std::abs(t.impedance / f.impedance - 1.0), 1e-3);
      EXPECT_LT(std::abs(std::remainder(t.impedancePhaseDeg - f.impedancePhaseDeg, 360.0)), 0.1);
      for (std::size_t m = 0; m < f.levelDb.size(); ++m) {
        EXPECT_LT(std::abs(t.levelDb[m] - f.levelDb[m]), 20.0 * std::log10(1.001)) << m;
      }
      EXPECT_GT(std::abs(terminalImpedance(t) - terminalImpedance(resistive.rows[i])), 0.1);
    }
  }
}

}  // namespace
}  // namespace zozava
