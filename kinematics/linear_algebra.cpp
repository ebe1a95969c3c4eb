// Dense inverse, pseudo-inverse and pseudo-inverse solve on the core's matrix
// storage: doubles row by row with a row stride of 24, a p x q matrix in the
// top-left corner. Nothing is checked: a singular matrix gives infinities or
// NaN.
//
// The loops are written so that their innermost index runs across
// independent elements of a row (an update of a whole row by a multiple of
// another, a sum kept per output element): the compiler vectorises them and
// the chains of dependent operations stay short. Results agree with any
// other order of the same sums to rounding; they are reproducible from run
// to run of one build.
#include "kinematics/kinmodel.h"

#include <cmath>

// Loops over a DOF count, unrolled completely where the count is the
// constant MAX_DOFS (clang may refuse the request, and says so: it gets the
// plain loops).
#if defined(__GNUC__) && !defined(__clang__)
#define UNROLL_DOFS _Pragma("GCC unroll 6")
#else
#define UNROLL_DOFS
#endif

namespace {

constexpr unsigned kStride = MAX_ACTUATORS;

inline double* row(double* m, unsigned r) { return m + kStride * r; }
inline const double* row(const double* m, unsigned r) { return m + kStride * r; }

// dst[c] += f·src[c] for c < count.
inline void addScaled(double* __restrict dst, double f, const double* __restrict src, unsigned count)
{
    for (unsigned c = 0; c < count; ++c) {
        dst[c] += f * src[c];
    }
}

inline void swapRows(double* m, unsigned a, unsigned b, unsigned count)
{
    double* __restrict x = row(m, a);
    double* __restrict y = row(m, b);
    for (unsigned c = 0; c < count; ++c) {
        const double t = x[c];
        x[c] = y[c];
        y[c] = t;
    }
}

// out = left · right (rows x len times len x cols). Each output element is
// one sum over t; with a constant len (MAX_DOFS) the sum is unrolled and the
// loop over k runs across independent elements, two to a vector register.
[[gnu::always_inline]] inline void multiply(double* __restrict out, unsigned rows, unsigned cols, unsigned len,
                                            const double* left, const double* right)
{
    for (unsigned j = 0; j < rows; ++j) {
        double* __restrict o = row(out, j);
        const double* l = row(left, j);
        for (unsigned k = 0; k < cols; ++k) {
            double sum = 0.0;
            UNROLL_DOFS
            for (unsigned t = 0; t < len; ++t) {
                sum += l[t] * row(right, t)[k];
            }
            o[k] = sum;
        }
    }
}

// gram = left · right (size x size, summed over len), when the product is
// known to be symmetric: the upper triangle is summed and mirrored, so the
// result is exactly symmetric. The sums run over t in tiles of at most
// MAX_DOFS x MAX_DOFS held in a local array, all of a tile's sums side by
// side (in registers when the size is the constant MAX_DOFS: one tile).
// With leftByColumns, left is given transposed (len x size): Aᵀ·A from A.
[[gnu::always_inline]] inline void symmetricProduct(double* __restrict gram, unsigned size, unsigned len,
                                                    const double* left, const double* right, bool leftByColumns = false)
{
    constexpr unsigned kTile = MAX_DOFS;
    for (unsigned i0 = 0; i0 < size; i0 += kTile) {
        const unsigned ni = size - i0 < kTile ? size - i0 : kTile;
        for (unsigned k0 = i0; k0 < size; k0 += kTile) {
            const unsigned nk = size - k0 < kTile ? size - k0 : kTile;
            const bool diagonal = k0 == i0;
            double acc[kTile][kTile] = {};
            for (unsigned t = 0; t < len; ++t) {
                const double* r = row(right, t) + k0;
                UNROLL_DOFS
                for (unsigned i = 0; i < ni; ++i) {
                    const double l = leftByColumns ? row(left, t)[i0 + i] : row(left, i0 + i)[t];
                    UNROLL_DOFS
                    for (unsigned k = diagonal ? i : 0; k < nk; ++k) {
                        acc[i][k] += l * r[k];
                    }
                }
            }
            for (unsigned i = 0; i < ni; ++i) {
                for (unsigned k = diagonal ? i : 0; k < nk; ++k) {
                    row(gram, i0 + i)[k0 + k] = acc[i][k];
                    row(gram, k0 + k)[i0 + i] = acc[i][k];
                }
            }
        }
    }
}

// t = transpose of a (rows x cols of a into cols x rows of t), so that
// products can read what was a column as a contiguous row.
void transpose(const double* __restrict a, unsigned rows, unsigned cols, double* __restrict t)
{
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned c = 0; c < cols; ++c) {
            row(t, c)[r] = row(a, r)[c];
        }
    }
}

// The pivot of column i of m (rows of `stride` doubles): the first row from
// i down of largest magnitude (ties keep the earlier row), its value in
// pivot. The search carries the best value itself, not its row index: an
// index would make every comparison wait for a load through it.
[[gnu::always_inline]] inline unsigned findPivot(const double* m, unsigned stride, unsigned n, unsigned i,
                                                 double& pivot)
{
    unsigned best = i;
    pivot = m[stride * i + i];
    double largest = std::fabs(pivot);
    for (unsigned r = i + 1; r < n; ++r) {
        const double candidate = m[stride * r + i];
        if (std::fabs(candidate) > largest) {
            largest = std::fabs(candidate);
            pivot = candidate;
            best = r;
        }
    }
    return best;
}

// Gauss-Jordan elimination in place, with partial pivoting (column i's pivot
// is the first row from i down of largest magnitude; ties keep the earlier
// row). Step i exchanges rows i and swaps[i], scales the pivot row by the
// pivot's reciprocal and clears column i from every other row, storing in
// column i what the identity's column i becomes: after the last step m holds
// the inverse of the row-exchanged matrix, i.e. the inverse with its columns
// in pivoting order. Every step updates whole rows, so its operations are
// independent of each other and the chain of dependent ones is one
// reciprocal, one product and one update per step; there is no back
// substitution.
[[gnu::always_inline]] inline void gaussJordan(double* m, unsigned n, unsigned* swaps)
{
    UNROLL_DOFS
    for (unsigned i = 0; i < n; ++i) {
        // The pivot's reciprocal is taken from the value the search carries,
        // so it need not wait for the row exchange.
        double pivot = 0.0;
        const unsigned best = findPivot(m, kStride, n, i, pivot);
        swaps[i] = best;
        const double p = 1.0 / pivot;
        if (best != i) {
            swapRows(m, i, best, n);
        }
        // Whole rows only, no single-element stores into a row about to be
        // read as a vector: keep[c] is 0 in column i, 1 elsewhere.
        double keep[MAX_ACTUATORS];
        for (unsigned c = 0; c < n; ++c) {
            keep[c] = c == i ? 0.0 : 1.0;
        }
        double* pivotRow = row(m, i);
        for (unsigned c = 0; c < n; ++c) {
            pivotRow[c] = (pivotRow[c] * keep[c] + (1.0 - keep[c])) * p;
        }
        UNROLL_DOFS
        for (unsigned r = 0; r < n; ++r) {
            if (r != i) {
                double* target = row(m, r);
                const double f = target[i];
                for (unsigned c = 0; c < n; ++c) {
                    target[c] = target[c] * keep[c] - f * pivotRow[c];
                }
            }
        }
    }
}

// Solves A·x = b (A n x n, row stride 24; x may be b) by Gauss-Jordan
// elimination of [A | b] with the pivoting of gaussJordan(). The pivot rows
// are not scaled, so the system ends diagonal: x_r is the right-hand side
// over the diagonal element. Step i updates, in the other rows, only the
// columns from i + 1 on (the ones left of it are done) and the right-hand
// side: about half the work of forming the inverse. The updates run over
// whole pairs of columns from an even column on, so that every row is read
// in the pairs it was last written in.
[[gnu::always_inline]] inline void solveAugmented(const double* a, unsigned n, const double* b, double* x)
{
    constexpr unsigned kWidth = MAX_ACTUATORS + 2;
    const unsigned rhs = n;
    const unsigned end = (n + 2) & ~1u;  // A, b and a zero column to an even count
    double aug[MAX_ACTUATORS][kWidth];
    for (unsigned r = 0; r < n; ++r) {
        for (unsigned c = 0; c < n; ++c) {
            aug[r][c] = row(a, r)[c];
        }
        aug[r][rhs] = b[r];
        for (unsigned c = rhs + 1; c < end; ++c) {
            aug[r][c] = 0.0;
        }
    }
    UNROLL_DOFS
    for (unsigned i = 0; i < n; ++i) {
        double pivot = 0.0;
        const unsigned best = findPivot(&aug[0][0], kWidth, n, i, pivot);
        const double p = 1.0 / pivot;
        const unsigned from = i & ~1u;
        if (best != i) {
            for (unsigned c = from; c < end; ++c) {
                const double t = aug[i][c];
                aug[i][c] = aug[best][c];
                aug[best][c] = t;
            }
        }
        const unsigned next = (i + 1) & ~1u;
        UNROLL_DOFS
        for (unsigned r = 0; r < n; ++r) {
            if (r != i) {
                const double f = aug[r][i] * p;
                for (unsigned c = next; c < end; ++c) {
                    aug[r][c] -= f * aug[i][c];
                }
            }
        }
    }
    // + 0.0 turns −0 (a zero right-hand side over a negative diagonal
    // element) into 0: zero forces print as 0, not -0.
    for (unsigned r = 0; r < n; ++r) {
        x[r] = aug[r][rhs] / aug[r][r] + 0.0;
    }
}

// The inverse by gaussJordan() in scratch, its columns put back in order on
// the way out (the row exchanges of A are column exchanges of A⁻¹, undone in
// reverse order). Always inlined so that a call with a constant order (the
// DOF count, MAX_DOFS) gets fixed loop bounds: the compiler then unrolls and
// vectorises the row operations completely.
[[gnu::always_inline]] inline void invert(const double* a, unsigned n, double* out, double* scratch)
{
    // The input is copied before the output is touched, so out may be a.
    for (unsigned r = 0; r < n; ++r) {
        for (unsigned c = 0; c < n; ++c) {
            row(scratch, r)[c] = row(a, r)[c];
        }
    }
    unsigned swaps[MAX_ACTUATORS];
    gaussJordan(scratch, n, swaps);
    unsigned column[MAX_ACTUATORS];
    for (unsigned c = 0; c < n; ++c) {
        column[c] = c;
    }
    for (unsigned q = 0; q < n; ++q) {
        const unsigned i = n - 1 - q;
        const unsigned t = column[i];
        column[i] = column[swaps[i]];
        column[swaps[i]] = t;
    }
    for (unsigned r = 0; r < n; ++r) {
        const double* source = row(scratch, r);
        double* target = row(out, r);
        for (unsigned c = 0; c < n; ++c) {
            target[c] = source[column[c]];
        }
    }
}

// The two rectangular forms of kinPseudoInverse (m != n), inlined like
// invert() so that a constant dimension fixes the loop bounds.
[[gnu::always_inline]] inline void rectangularInverse(const double* a, unsigned m, unsigned n, double* out,
                                                      const double* weights, double* gram, double* weighted,
                                                      double* work)
{
    // wt: W·Aᵀ (minimum-norm form, one weight per column of A) or Aᵀ·W
    // (least-squares form, one weight per row), n x m, in weighted; without
    // weights Aᵀ in local storage (weighted is left alone then).
    double transposed[MAX_ACTUATORS * MAX_ACTUATORS];
    const double* wt = transposed;
    if (weights == nullptr) {
        transpose(a, m, n, transposed);
    } else {
        for (unsigned j = 0; j < n; ++j) {
            for (unsigned k = 0; k < m; ++k) {
                row(weighted, j)[k] = row(a, k)[j] * weights[m < n ? j : k];
            }
        }
        wt = weighted;
    }
    if (m < n) {
        // Minimum-norm right inverse W·Aᵀ·(A·W·Aᵀ)⁻¹.
        symmetricProduct(gram, m, n, a, wt);
        invert(gram, m, gram, work);
        multiply(out, n, m, m, wt, gram);
    } else {
        // Least-squares left inverse (Aᵀ·W·A)⁻¹·Aᵀ·W.
        symmetricProduct(gram, n, m, wt, a);
        invert(gram, n, gram, work);
        multiply(out, n, m, n, gram, wt);
    }
}

// kinPseudoInverseSolve, inlined like invert().
[[gnu::always_inline]] inline void pseudoInverseSolve(const double* a, unsigned m, unsigned n, const double* b,
                                                      double* x, double* gram, const double* weights)
{
    if (m == n) {
        solveAugmented(a, n, b, x);
        return;
    }
    double scaled[MAX_ACTUATORS * MAX_ACTUATORS];
    if (m > n) {
        // Normal equations: (Aᵀ·W·A)·x = Aᵀ·W·b, with W·A (a weight per
        // row) in scaled; A itself without weights.
        const double* wa = a;
        if (weights != nullptr) {
            for (unsigned k = 0; k < m; ++k) {
                for (unsigned j = 0; j < n; ++j) {
                    row(scaled, k)[j] = row(a, k)[j] * weights[k];
                }
            }
            wa = scaled;
        }
        symmetricProduct(gram, n, m, a, wa, true);
        double projected[MAX_ACTUATORS] = {};
        for (unsigned t = 0; t < m; ++t) {
            addScaled(projected, b[t], row(wa, t), n);
        }
        solveAugmented(gram, n, projected, x);
        return;
    }
    // Minimum norm: x = W·Aᵀ·y with (A·W·Aᵀ)·y = b. W·Aᵀ (n x m, a weight
    // per column of A) in scaled makes A·W·Aᵀ a sum over the long dimension
    // like the Gram matrix of the normal equations.
    for (unsigned j = 0; j < n; ++j) {
        const double w = weights != nullptr ? weights[j] : 1.0;
        for (unsigned k = 0; k < m; ++k) {
            row(scaled, j)[k] = row(a, k)[j] * w;
        }
    }
    symmetricProduct(gram, m, n, a, scaled);
    double y[MAX_ACTUATORS];
    solveAugmented(gram, m, b, y);
    for (unsigned j = 0; j < n; ++j) {
        const double* wt = row(scaled, j);
        double sum = 0.0;
        for (unsigned k = 0; k < m; ++k) {
            sum += wt[k] * y[k];
        }
        x[j] = sum;
    }
}

}  // namespace

void kinInvertMatrix(const double* a, unsigned n, double* out, double* scratch)
{
    if (n == MAX_DOFS) {
        invert(a, MAX_DOFS, out, scratch);
    } else {
        invert(a, n, out, scratch);
    }
}

namespace {

// The rectangular forms (a Jacobian of more actuators than DOFs, a force
// matrix of fewer DOFs than actuators) are long sums over the larger
// dimension, which four-wide vectors shorten; the 6 x 6 elimination is a
// chain of dependent steps that they do not. So only these entries are
// compiled twice, for the baseline instruction set and for x86-64-v3 (AVX2),
// and the loader picks the one the processor runs: the plug-ins still run on
// any x86-64 machine. This source is compiled without fused multiply-adds
// (kinematics/CMakeLists.txt), so both clones round every sum alike and give
// the same results as the baseline.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define WIDE_VECTOR_CLONES [[gnu::target_clones("default", "arch=x86-64-v3")]]
#else
#define WIDE_VECTOR_CLONES
#endif

// The smaller dimension is the DOF count wherever the core calls these, most
// often MAX_DOFS.
WIDE_VECTOR_CLONES
void rectangularPseudoInverse(const double* a, unsigned m, unsigned n, double* out, const double* weights, double* gram,
                              double* weighted, double* work)
{
    if (n == MAX_DOFS) {
        rectangularInverse(a, m, MAX_DOFS, out, weights, gram, weighted, work);
    } else if (m == MAX_DOFS) {
        rectangularInverse(a, MAX_DOFS, n, out, weights, gram, weighted, work);
    } else {
        rectangularInverse(a, m, n, out, weights, gram, weighted, work);
    }
}

WIDE_VECTOR_CLONES
void rectangularSolve(const double* a, unsigned m, unsigned n, const double* b, double* x, double* gram,
                      const double* weights)
{
    if (n == MAX_DOFS) {
        pseudoInverseSolve(a, m, MAX_DOFS, b, x, gram, weights);
    } else if (m == MAX_DOFS) {
        pseudoInverseSolve(a, MAX_DOFS, n, b, x, gram, weights);
    } else {
        pseudoInverseSolve(a, m, n, b, x, gram, weights);
    }
}

}  // namespace

void kinPseudoInverse(const double* a, unsigned m, unsigned n, double* out, const double* weights, double* gram,
                      double* weighted, double* work)
{
    if (m == n) {
        kinInvertMatrix(a, n, out, work);
    } else {
        rectangularPseudoInverse(a, m, n, out, weights, gram, weighted, work);
    }
}

void kinPseudoInverseSolve(const double* a, unsigned m, unsigned n, const double* b, double* x, double* gram,
                           const double* weights)
{
    if (m == n && n == MAX_DOFS) {
        pseudoInverseSolve(a, MAX_DOFS, MAX_DOFS, b, x, gram, nullptr);
    } else if (m == n) {
        pseudoInverseSolve(a, m, n, b, x, gram, nullptr);
    } else {
        rectangularSolve(a, m, n, b, x, gram, weights);
    }
}
