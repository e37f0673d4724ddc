// Left-looking supernodal Cholesky, A = L L^T over the complex numbers with no conjugation
// anywhere: a complex-symmetric matrix has no Hermitian factorisation, and this one keeps half
// the work and half the memory of an LU. CHOLMOD orders the matrix (AMD or METIS, whichever
// fills less) and finds the supernodes: runs of columns of L with one pattern, held as dense
// column-major blocks. Each supernode gathers the updates of the supernodes below it that
// touch its columns (one product each), then factorises its diagonal block and divides its
// rows below by it.
//
// Without pivoting the factorisation needs every leading minor to be non-zero; the solver's
// matrices (a Laplacian with a small complex shift) meet that, and the caller checks the
// solution's residual in the original equations.
#include "accuracy/symmetric_factor.h"

#include <cblas.h>
#include <cholmod.h>

#include <algorithm>
#include <cmath>

namespace zozava {
namespace {

using Complex = std::complex<double>;

constexpr std::int64_t kNone = -1;
// The fraction of CHOLMOD's default zeros that merging supernodes may pad them with.
constexpr double kRelaxedZeros = 0.1;
// Diagonal blocks up to this size are factorised column by column; larger ones split in two.
constexpr int kPlainBlock = 32;

// Blocks with fewer multiply-adds than this are done by the plain loops below: most updates
// of a sparse factor are tiny, and a BLAS call costs more than their arithmetic (OpenBLAS
// takes a lock for its buffers at every call, which the jobs' threads would queue on).
constexpr std::int64_t kBlasWork = 32 * 32 * 32;

int blasInt(std::int64_t v) {
  return static_cast<int>(v);
}

// a b written out: the same numbers as std::complex's product, without its check for
// infinities after every product, which keeps the inner loops from being compiled tight.
// The factor is finite throughout (a pivot that is not ends the factorisation).
inline Complex times(const Complex& a, const Complex& b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// c(i, j) = sum over k of l(i, k) l(j, k) for j < n1 and j <= i < n2: the lower part of the
// update one supernode's rows make (ld the leading dimension of l, n2 that of c).
void updateProduct(const Complex* l, std::int64_t ld, std::int64_t n1, std::int64_t n2,
                   std::int64_t columns, Complex* c) {
  if (n1 * n2 * columns < kBlasWork) {
    for (std::int64_t j = 0; j < n1; ++j) {
      Complex* cj = c + j * n2;
      for (std::int64_t i = j; i < n2; ++i) cj[i] = Complex{};
      for (std::int64_t k = 0; k < columns; ++k) {
        const Complex* lk = l + k * ld;
        const Complex ljk = lk[j];
        for (std::int64_t i = j; i < n2; ++i) cj[i] += times(lk[i], ljk);
      }
    }
    return;
  }
  const Complex one{1.0, 0.0}, zero{};
  cblas_zsyrk(CblasColMajor, CblasLower, CblasNoTrans, blasInt(n1), blasInt(columns), &one, l,
              blasInt(ld), &zero, c, blasInt(n2));
  if (n2 > n1) {
    cblas_zgemm(CblasColMajor, CblasNoTrans, CblasTrans, blasInt(n2 - n1), blasInt(n1),
                blasInt(columns), &one, l + n1, blasInt(ld), l, blasInt(ld), &zero, c + n1,
                blasInt(n2));
  }
}

// b = b L^-T for the m x n block b under the lower-triangular n x n block l (both with
// leading dimension ld): the rows below a supernode's diagonal block.
void divideByDiagonalBlock(const Complex* l, std::int64_t ld, std::int64_t m, std::int64_t n,
                           Complex* b) {
  if (m * n * n < 2 * kBlasWork) {
    for (std::int64_t j = 0; j < n; ++j) {
      Complex* bj = b + j * ld;
      for (std::int64_t k = 0; k < j; ++k) {
        const Complex ljk = l[j + k * ld];
        const Complex* bk = b + k * ld;
        for (std::int64_t i = 0; i < m; ++i) bj[i] -= times(bk[i], ljk);
      }
      const Complex inverse = 1.0 / l[j + j * ld];
      for (std::int64_t i = 0; i < m; ++i) bj[i] = times(bj[i], inverse);
    }
    return;
  }
  const Complex one{1.0, 0.0};
  cblas_ztrsm(CblasColMajor, CblasRight, CblasLower, CblasTrans, CblasNonUnit, blasInt(m),
              blasInt(n), &one, l, blasInt(ld), b, blasInt(ld));
}

// The diagonal block: n x n, column-major with leading dimension ld, its lower triangle.
bool factorDiagonalBlock(Complex* a, std::int64_t n, std::int64_t ld) {
  if (n <= kPlainBlock) {
    for (std::int64_t j = 0; j < n; ++j) {
      const Complex pivot = std::sqrt(a[j + j * ld]);
      if (pivot == Complex{} || !std::isfinite(pivot.real()) || !std::isfinite(pivot.imag())) {
        return false;
      }
      a[j + j * ld] = pivot;
      const Complex inverse = 1.0 / pivot;
      for (std::int64_t i = j + 1; i < n; ++i) a[i + j * ld] = times(a[i + j * ld], inverse);
      for (std::int64_t k = j + 1; k < n; ++k) {
        const Complex ljk = a[k + j * ld];
        for (std::int64_t i = k; i < n; ++i) a[i + k * ld] -= times(a[i + j * ld], ljk);
      }
    }
    return true;
  }
  // [L11 0; L21 L22]: L11 from A11, L21 = A21 L11^-T, L22 from A22 - L21 L21^T.
  const std::int64_t n1 = n / 2;
  const std::int64_t n2 = n - n1;
  if (!factorDiagonalBlock(a, n1, ld)) return false;
  divideByDiagonalBlock(a, ld, n2, n1, a + n1);
  const Complex one{1.0, 0.0}, minusOne{-1.0, 0.0};
  cblas_zsyrk(CblasColMajor, CblasLower, CblasNoTrans, blasInt(n2), blasInt(n1), &minusOne, a + n1,
              blasInt(ld), &one, a + n1 + n1 * ld, blasInt(ld));
  return factorDiagonalBlock(a + n1 + n1 * ld, n2, ld);
}

}  // namespace

bool analyseSymmetric(const SymmetricPattern& pattern, SupernodalAnalysis& out,
                      SymmetricOrdering ordering) {
  cholmod_common common;
  cholmod_l_start(&common);
  common.supernodal = CHOLMOD_SUPERNODAL;
  common.print = 0;
  // Nested dissection (METIS) fills a grid's factor less than minimum degree, and costs some
  // 30 % fewer operations on the bundled box's; only one method is tried.
  common.nmethods = 1;
  common.method[0].ordering =
      ordering == SymmetricOrdering::kNestedDissection ? CHOLMOD_METIS : CHOLMOD_AMD;
  // Supernodes merged only where they pad few zeros: the small updates run in plain loops
  // anyway, so larger blocks would buy little and cost memory.
  for (double& z : common.zrelax) z *= kRelaxedZeros;
  // The rows of the upper triangle are the columns of the lower one: CHOLMOD reads the
  // pattern as a lower triangle by columns.
  cholmod_sparse a{};
  a.nrow = a.ncol = static_cast<std::size_t>(pattern.size);
  a.nzmax = pattern.column.size();
  a.p = const_cast<std::int64_t*>(pattern.rowStart.data());
  a.i = const_cast<std::int64_t*>(pattern.column.data());
  a.stype = -1;
  a.itype = CHOLMOD_LONG;
  a.xtype = CHOLMOD_PATTERN;
  a.dtype = CHOLMOD_DOUBLE;
  a.sorted = 1;
  a.packed = 1;
  cholmod_factor* l = cholmod_l_analyze(&a, &common);
  const bool ok = l != nullptr && l->is_super && common.status == CHOLMOD_OK;
  if (ok) {
    const std::size_t n = static_cast<std::size_t>(pattern.size);
    const std::size_t supernodes = l->nsuper;
    auto copy = [](const void* from, std::size_t count) {
      const std::int64_t* p = static_cast<const std::int64_t*>(from);
      return std::vector<std::int64_t>(p, p + count);
    };
    out.size = pattern.size;
    out.order = copy(l->Perm, n);
    out.firstColumn = copy(l->super, supernodes + 1);
    out.rowsStart = copy(l->pi, supernodes + 1);
    out.valuesStart = copy(l->px, supernodes + 1);
    out.rows = copy(l->s, l->ssize);
    out.factorSize = l->xsize;
    out.largestUpdate = l->maxcsize;
    out.factorNonzeros = common.lnz;
    out.supernodeOf.assign(n, 0);
    out.largestRows = 0;
    for (std::size_t s = 0; s < supernodes; ++s) {
      for (std::int64_t k = out.firstColumn[s]; k < out.firstColumn[s + 1]; ++k) {
        out.supernodeOf[static_cast<std::size_t>(k)] = static_cast<std::int64_t>(s);
      }
      out.largestRows = std::max(out.largestRows,
                                 static_cast<std::size_t>(out.rowsStart[s + 1] - out.rowsStart[s]));
    }
    // Where each entry lands: entry (i, j) of A is (new i, new j) of P A P^T, in the column
    // of the smaller and the row of the larger.
    std::vector<std::int64_t> newIndex(n);
    for (std::size_t k = 0; k < n; ++k) newIndex[static_cast<std::size_t>(out.order[k])] = k;
    std::vector<std::int64_t> entryRow(pattern.column.size()), entryColumn(entryRow.size());
    std::vector<std::vector<std::int64_t>> entriesOfSupernode(supernodes);
    for (std::int64_t i = 0; i < pattern.size; ++i) {
      for (std::int64_t e = pattern.rowStart[i]; e < pattern.rowStart[i + 1]; ++e) {
        const std::int64_t a1 = newIndex[static_cast<std::size_t>(i)];
        const std::int64_t a2 = newIndex[static_cast<std::size_t>(pattern.column[e])];
        entryRow[e] = std::max(a1, a2);
        entryColumn[e] = std::min(a1, a2);
        entriesOfSupernode[static_cast<std::size_t>(out.supernodeOf[entryColumn[e]])].push_back(e);
      }
    }
    std::vector<std::int64_t> rowInSupernode(n, kNone);
    out.entryPosition.assign(pattern.column.size(), 0);
    for (std::size_t s = 0; s < supernodes; ++s) {
      const std::int64_t rows = out.rowsStart[s + 1] - out.rowsStart[s];
      for (std::int64_t r = 0; r < rows; ++r) {
        rowInSupernode[static_cast<std::size_t>(out.rows[out.rowsStart[s] + r])] = r;
      }
      for (const std::int64_t e : entriesOfSupernode[s]) {
        out.entryPosition[e] = out.valuesStart[s] + (entryColumn[e] - out.firstColumn[s]) * rows +
                               rowInSupernode[static_cast<std::size_t>(entryRow[e])];
      }
    }
  }
  if (l) cholmod_l_free_factor(&l, &common);
  cholmod_l_finish(&common);
  return ok;
}

std::size_t symmetricFactorBytes(const SupernodalAnalysis& a) {
  const std::size_t n = static_cast<std::size_t>(a.size);
  const std::size_t supernodes = a.firstColumn.size();
  return (a.factorSize + std::max(a.largestUpdate, a.largestRows) + n) * sizeof(Complex) +
         (n + a.largestRows + 3 * supernodes) * sizeof(std::int64_t);
}

bool factorSymmetric(const SupernodalAnalysis& a, const std::vector<Complex>& values,
                     SymmetricFactor& f) {
  const std::size_t supernodes = a.firstColumn.size() - 1;
  f.values.assign(a.factorSize, Complex{});
  f.update.resize(std::max(a.largestUpdate, a.largestRows));
  f.map.resize(static_cast<std::size_t>(a.size));
  f.relativeMap.resize(a.largestRows);
  f.pending.assign(supernodes, 0);
  f.next.assign(supernodes, kNone);
  f.head.assign(supernodes, kNone);
  for (std::size_t e = 0; e < values.size(); ++e) {
    f.values[static_cast<std::size_t>(a.entryPosition[e])] += values[e];
  }
  Complex* l = f.values.data();
  for (std::size_t s = 0; s < supernodes; ++s) {
    const std::int64_t k1 = a.firstColumn[s], k2 = a.firstColumn[s + 1];
    const std::int64_t columns = k2 - k1;
    const std::int64_t first = a.rowsStart[s];
    const std::int64_t rows = a.rowsStart[s + 1] - first;
    Complex* block = l + a.valuesStart[s];
    for (std::int64_t r = 0; r < rows; ++r) f.map[static_cast<std::size_t>(a.rows[first + r])] = r;

    // Every supernode d below whose next pending rows fall in these columns:
    //   block(rows of d from there, those rows) -= L_d(those rows) L_d(the rows in s)^T.
    for (std::int64_t d = f.head[s]; d != kNone;) {
      const std::int64_t dFirst = a.rowsStart[d];
      const std::int64_t dRows = a.rowsStart[d + 1] - dFirst;
      const std::int64_t dColumns = a.firstColumn[d + 1] - a.firstColumn[d];
      const std::int64_t from = f.pending[d];
      std::int64_t inColumns = from;
      while (inColumns < dRows && a.rows[dFirst + inColumns] < k2) ++inColumns;
      const std::int64_t n1 = inColumns - from;  // rows of d among these columns
      const std::int64_t n2 = dRows - from;      // rows of d from there on
      const Complex* ld = l + a.valuesStart[d] + from;
      const std::int64_t next = f.next[d];
      f.pending[d] = inColumns;
      if (inColumns < dRows) {
        const std::int64_t ancestor = a.supernodeOf[a.rows[dFirst + inColumns]];
        f.next[d] = f.head[ancestor];
        f.head[ancestor] = d;
      }
      if (static_cast<std::size_t>(n1 * n2) > f.update.size()) f.update.resize(n1 * n2);
      Complex* c = f.update.data();
      updateProduct(ld, dRows, n1, n2, dColumns, c);
      for (std::int64_t i = 0; i < n2; ++i) {
        f.relativeMap[i] = f.map[static_cast<std::size_t>(a.rows[dFirst + from + i])];
      }
      for (std::int64_t j = 0; j < n1; ++j) {
        Complex* target = block + f.relativeMap[j] * rows;
        for (std::int64_t i = j; i < n2; ++i) target[f.relativeMap[i]] -= c[i + j * n2];
      }
      d = next;
    }

    if (!factorDiagonalBlock(block, columns, rows)) return false;
    if (rows > columns) {
      divideByDiagonalBlock(block, rows, rows - columns, columns, block + columns);
      f.pending[s] = columns;
      const std::int64_t ancestor = a.supernodeOf[a.rows[first + columns]];
      f.next[s] = f.head[ancestor];
      f.head[ancestor] = static_cast<std::int64_t>(s);
    }
  }
  return true;
}

void solveSymmetric(const SupernodalAnalysis& a, SymmetricFactor& f, std::vector<Complex>& x) {
  const std::size_t n = static_cast<std::size_t>(a.size);
  const std::size_t supernodes = a.firstColumn.size() - 1;
  std::vector<Complex>& y = f.permuted;
  y.resize(n);
  for (std::size_t k = 0; k < n; ++k) y[k] = x[static_cast<std::size_t>(a.order[k])];
  std::vector<Complex>& below = f.update;  // a supernode's rows below its diagonal block
  if (below.size() < a.largestRows) below.resize(a.largestRows);
  // L z = y, supernode by supernode: its own columns (consecutive), then what they take off
  // the rows below, gathered and scattered once.
  for (std::size_t s = 0; s < supernodes; ++s) {
    const std::int64_t k1 = a.firstColumn[s];
    const std::int64_t columns = a.firstColumn[s + 1] - k1;
    const std::int64_t* rows = a.rows.data() + a.rowsStart[s];
    const std::int64_t height = a.rowsStart[s + 1] - a.rowsStart[s];
    const std::int64_t extra = height - columns;
    const Complex* block = f.values.data() + a.valuesStart[s];
    Complex* own = y.data() + k1;
    for (std::int64_t r = 0; r < extra; ++r) below[r] = Complex{};
    for (std::int64_t j = 0; j < columns; ++j) {
      const Complex* lj = block + j * height;
      const Complex zj = own[j] / lj[j];
      own[j] = zj;
      for (std::int64_t i = j + 1; i < columns; ++i) own[i] -= times(lj[i], zj);
      for (std::int64_t r = 0; r < extra; ++r) below[r] += times(lj[columns + r], zj);
    }
    for (std::int64_t r = 0; r < extra; ++r) y[rows[columns + r]] -= below[r];
  }
  // L^T x = z, in reverse: the rows below gathered once.
  for (std::size_t s = supernodes; s-- > 0;) {
    const std::int64_t k1 = a.firstColumn[s];
    const std::int64_t columns = a.firstColumn[s + 1] - k1;
    const std::int64_t* rows = a.rows.data() + a.rowsStart[s];
    const std::int64_t height = a.rowsStart[s + 1] - a.rowsStart[s];
    const std::int64_t extra = height - columns;
    const Complex* block = f.values.data() + a.valuesStart[s];
    Complex* own = y.data() + k1;
    for (std::int64_t r = 0; r < extra; ++r) below[r] = y[rows[columns + r]];
    for (std::int64_t j = columns; j-- > 0;) {
      const Complex* lj = block + j * height;
      Complex sum = own[j];
      for (std::int64_t i = j + 1; i < columns; ++i) sum -= times(lj[i], own[i]);
      for (std::int64_t r = 0; r < extra; ++r) sum -= times(lj[columns + r], below[r]);
      own[j] = sum / lj[j];
    }
  }
  for (std::size_t k = 0; k < n; ++k) x[static_cast<std::size_t>(a.order[k])] = y[k];
}

}  // namespace zozava
