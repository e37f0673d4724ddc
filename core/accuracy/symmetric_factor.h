// A sparse complex-symmetric (A = A^T, not Hermitian) Cholesky factorisation A = L L^T without
// pivoting: the ordering and the supernodes analysed once per pattern (CHOLMOD), the numbers
// factorised per matrix by dense blocks (BLAS). Used by the frequency-domain solver, which
// shares one analysis read-only between its jobs, each with its own SymmetricFactor.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zozava {

// The upper triangle of a symmetric matrix by rows (the lower triangle by columns): row i holds
// columns i and above, rising; entries are numbered in that order.
struct SymmetricPattern {
  std::int64_t size = 0;
  std::vector<std::int64_t> rowStart;
  std::vector<std::int64_t> column;
};

// The ordering and the supernodal structure of L for one pattern; only read once built.
struct SupernodalAnalysis {
  std::int64_t size = 0;
  std::vector<std::int64_t> order;          // row k of P A P^T is row order[k] of A
  std::vector<std::int64_t> firstColumn;    // per supernode, and one past the last
  std::vector<std::int64_t> rowsStart;      // per supernode: where its rows begin in `rows`
  std::vector<std::int64_t> valuesStart;    // per supernode: where its block begins in L
  std::vector<std::int64_t> rows;           // the rows of each supernode, its own columns first
  std::vector<std::int64_t> supernodeOf;    // per column
  std::vector<std::int64_t> entryPosition;  // per pattern entry: where it lands in L
  std::size_t factorSize = 0;               // complex numbers of L, zeros of the blocks included
  std::size_t largestUpdate = 0;            // complex numbers of the largest update block
  std::size_t largestRows = 0;              // rows of the tallest supernode
  double factorNonzeros = 0.0;              // of L alone
};

// How the rows are ordered: nested dissection (METIS) fills a grid's factor least, but keeps
// its random state between calls, so two analyses on two threads at once can order alike
// patterns differently (and so round differently); minimum degree (AMD) keeps none.
enum class SymmetricOrdering { kNestedDissection, kMinimumDegree };

// False when CHOLMOD cannot analyse it (out of memory).
bool analyseSymmetric(const SymmetricPattern& pattern, SupernodalAnalysis& out,
                      SymmetricOrdering ordering = SymmetricOrdering::kNestedDissection);

// One matrix's factor and the workspace that makes it; a job's own.
struct SymmetricFactor {
  std::vector<std::complex<double>> values;  // the supernodes' blocks, column-major
  std::vector<std::complex<double>> update;
  std::vector<std::int64_t> map, relativeMap, pending, next, head;
  std::vector<std::complex<double>> permuted;  // the solve's right-hand side in L's order
};

// What a factor holds while it exists, in bytes.
std::size_t symmetricFactorBytes(const SupernodalAnalysis& a);

// Factorises the matrix of `values` (one per pattern entry). False when a pivot is zero or not
// finite: without pivoting the factorisation exists only while no leading minor vanishes.
bool factorSymmetric(const SupernodalAnalysis& a, const std::vector<std::complex<double>>& values,
                     SymmetricFactor& f);

// Solves A x = b in place.
void solveSymmetric(const SupernodalAnalysis& a, SymmetricFactor& f,
                    std::vector<std::complex<double>>& x);

}  // namespace zozava
