// The complex-symmetric L L^T on its own: grids large enough for its supernodes to take the
// BLAS paths (blocked diagonal blocks, large updates), each solution against UMFPACK's LU of
// the same matrix and its residual; the matrices it must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "accuracy/frequency_domain_solver.h"
#include "accuracy/symmetric_factor.h"

namespace zozava {
namespace {

using Complex = std::complex<double>;

// A symmetric matrix both as the factor's pattern and values and as full rows for UMFPACK.
struct TestMatrix {
  SymmetricPattern pattern;
  std::vector<Complex> values;
  HarmonicAirSystem full;
};

// The five-point Laplacian of a width x height grid, each cell's diagonal shifted by `shift`
// and each coupling varied by a fixed pseudo-random complex factor (the same in both of its
// rows, so the matrix stays symmetric); the right-hand side varies likewise.
TestMatrix gridMatrix(int width, int height, Complex shift) {
  const std::int64_t n = static_cast<std::int64_t>(width) * height;
  std::uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
  };
  std::vector<std::vector<std::pair<std::int64_t, Complex>>> rows(static_cast<std::size_t>(n));
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      const std::int64_t i = static_cast<std::int64_t>(x) * height + y;
      rows[i].push_back({i, 4.0 + shift});
      auto couple = [&](std::int64_t j) {
        const Complex w{1.0 + 0.5 * next(), 0.3 * next()};
        rows[i].push_back({j, -w});
        rows[j].push_back({i, -w});
      };
      if (y + 1 < height) couple(i + 1);
      if (x + 1 < width) couple(i + height);
    }
  }
  TestMatrix m;
  m.pattern.size = m.full.unknowns = n;
  m.pattern.rowStart.assign(1, 0);
  m.full.rowStart.assign(1, 0);
  for (std::int64_t i = 0; i < n; ++i) {
    std::sort(rows[i].begin(), rows[i].end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [j, v] : rows[i]) {
      m.full.column.push_back(j);
      m.full.value.push_back(v);
      if (j < i) continue;
      m.pattern.column.push_back(j);
      m.values.push_back(v);
    }
    m.pattern.rowStart.push_back(static_cast<std::int64_t>(m.pattern.column.size()));
    m.full.rowStart.push_back(static_cast<std::int64_t>(m.full.column.size()));
    m.full.rhs.push_back({next() - 0.5, next() - 0.5});
  }
  return m;
}

double maxNorm(const std::vector<Complex>& v) {
  double m = 0.0;
  for (const Complex& z : v) m = std::max(m, std::abs(z));
  return m;
}

TEST(SymmetricFactorTest, SolvesGridsAsUmfpackDoes) {
  struct Case {
    int width, height;
    Complex shift;
  };
  // A Laplacian shifted below zero by more than its lowest eigenvalues (indefinite, as the
  // air's rows are above the room's first modes), with losses and without.
  const Case cases[] = {{1, 1, {0.5, 0.0}},
                        {3, 7, {-0.3, 0.1}},
                        {40, 40, {-0.05, 0.01}},
                        {90, 70, {-0.01, 0.0}},
                        {120, 25, {0.0, 0.2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " shift " << c.shift);
    const TestMatrix m = gridMatrix(c.width, c.height, c.shift);
    SupernodalAnalysis analysis;
    ASSERT_TRUE(analyseSymmetric(m.pattern, analysis));
    EXPECT_GE(analysis.factorNonzeros, static_cast<double>(m.pattern.column.size()));
    SymmetricFactor factor;
    ASSERT_TRUE(factorSymmetric(analysis, m.values, factor));
    std::vector<Complex> x = m.full.rhs;
    solveSymmetric(analysis, factor, x);
    const std::vector<Complex> lu = solveHarmonicAir(m.full);
    ASSERT_EQ(lu.size(), x.size());
    double difference = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
      difference = std::max(difference, std::abs(x[i] - lu[i]));
    EXPECT_LT(difference, 1e-10 * maxNorm(lu));
    std::vector<Complex> residual = m.full.rhs;
    for (std::size_t r = 0; r < residual.size(); ++r) {
      for (std::int64_t e = m.full.rowStart[r]; e < m.full.rowStart[r + 1]; ++e) {
        residual[r] -= m.full.value[e] * x[static_cast<std::size_t>(m.full.column[e])];
      }
    }
    EXPECT_LT(maxNorm(residual), 1e-12 * maxNorm(m.full.rhs) * maxNorm(x) / maxNorm(lu));
    // A second matrix of the same pattern in the same factor's arrays: nothing of the first
    // is left over.
    const TestMatrix other = gridMatrix(c.width, c.height, c.shift + Complex(0.02, 0.0));
    ASSERT_TRUE(factorSymmetric(analysis, other.values, factor));
    std::vector<Complex> y = other.full.rhs;
    solveSymmetric(analysis, factor, y);
    const std::vector<Complex> otherLu = solveHarmonicAir(other.full);
    double otherDifference = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i) {
      otherDifference = std::max(otherDifference, std::abs(y[i] - otherLu[i]));
    }
    EXPECT_LT(otherDifference, 1e-10 * maxNorm(otherLu));
  }
}

TEST(SymmetricFactorTest, RefusesAVanishingLeadingMinor) {
  // [[0, 1], [1, 0]] is regular, but needs a pivot off the diagonal; [[1, 1], [1, 1]] is
  // singular. Neither has an L L^T; [[1, 2], [2, 1]] has one with an imaginary pivot.
  struct Case {
    Complex a00, a01, a11;
    bool factorises;
  };
  const Case cases[] = {{0.0, 1.0, 0.0, false}, {1.0, 1.0, 1.0, false}, {1.0, 2.0, 1.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a00 << " " << c.a01 << " " << c.a11);
    SymmetricPattern p;
    p.size = 2;
    p.rowStart = {0, 2, 3};
    p.column = {0, 1, 1};
    SupernodalAnalysis analysis;
    ASSERT_TRUE(analyseSymmetric(p, analysis));
    SymmetricFactor factor;
    ASSERT_EQ(factorSymmetric(analysis, {c.a00, c.a01, c.a11}, factor), c.factorises);
    if (!c.factorises) continue;
    std::vector<Complex> x = {1.0, 0.0};  // the inverse's first column: (-1, 2) / 3
    solveSymmetric(analysis, factor, x);
    EXPECT_LT(std::abs(x[0] - Complex(-1.0 / 3.0)), 1e-15);
    EXPECT_LT(std::abs(x[1] - Complex(2.0 / 3.0)), 1e-15);
  }
}

}  // namespace
}  // namespace zozava
