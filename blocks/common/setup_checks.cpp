// Set-ups refused at initialisation; see setup_checks.h.
#include "blocks/common/setup_checks.h"

#include <cmath>

const char* const LINK_PIVOTS_MISSING_MESSAGE = "(mdlCheckParameters) Actuator types 2 to 5 need link pivot locations.";
const char* const CRANK_PAGES_MISSING_MESSAGE =
    "(mdlCheckParameters) Bell crank actuators (type 5) need three pages of link pivot locations.";
const char* const FORWARD_ITERATIONS_MESSAGE = "(mdlCheckParameters) Forward iterations exceed the maximum of 1000.";
const char* const SINGULAR_JACOBIAN_MESSAGE =
    "(mdlInitializeSizes) Jacobian at the zero pose is singular: the actuators do not determine the DOFs.";

namespace {

// A DOF column shorter than this fraction of the longest column is one the
// actuators do not see at all (its entries are the rounding noise of the
// central differences); units put real columns within a few decades.
constexpr double kUnseenColumn = 1e-9;
// Smallest admissible pivot of the unit-diagonal Gram matrix: below it the
// scaled Jacobian's condition number is worse than about 1e7 and the Gram
// matrix, whose condition is its square, is singular in double precision.
constexpr double kSmallestPivot = 1e-14;

// Gaussian elimination with partial pivoting on the order x order Gram matrix
// (order at most 24); false when a pivot falls below kSmallestPivot or is not
// finite.
bool regularUnitGram(double (&g)[MAX_ACTUATORS][MAX_ACTUATORS], int order)
{
    for (int i = 0; i < order; ++i) {
        int best = i;
        for (int r = i + 1; r < order; ++r)
            if (std::fabs(g[r][i]) > std::fabs(g[best][i])) best = r;
        if (best != i)
            for (int c = 0; c < order; ++c) {
                const double t = g[i][c];
                g[i][c] = g[best][c];
                g[best][c] = t;
            }
        const double pivot = g[i][i];
        if (!std::isfinite(pivot) || std::fabs(pivot) < kSmallestPivot) return false;
        for (int r = i + 1; r < order; ++r) {
            const double f = g[r][i] / pivot;
            for (int c = i; c < order; ++c) g[r][c] -= f * g[i][c];
        }
    }
    return true;
}

}  // namespace

const char* linkPivotNeedError(const double* typeCodes, size_t count, int linkPages)
{
    for (size_t i = 0; i < count; ++i) {
        const int code = static_cast<int>(std::trunc(typeCodes[i]));
        if (code >= 2 && code <= 5 && linkPages < 1) return LINK_PIVOTS_MISSING_MESSAGE;
    }
    for (size_t i = 0; i < count; ++i) {
        const int code = static_cast<int>(std::trunc(typeCodes[i]));
        if (code == 5 && linkPages < 3) return CRANK_PAGES_MISSING_MESSAGE;
    }
    return nullptr;
}

const char* forwardIterationError(double iterations)
{
    // Truncation toward zero keeps 1000.9 at 1000.
    return iterations >= MAX_FORWARD_ITERATIONS + 1.0 ? FORWARD_ITERATIONS_MESSAGE : nullptr;
}

const char* preparedModelError(const KinModel* model)
{
    const int n = model->numActuators;
    const int d = model->numDofs;
    if (n == 0 || d == 0) return nullptr;

    // Column lengths of the Jacobian (actuator rows, DOF columns).
    double columnLength[MAX_DOFS] = {};
    double longest = 0.0;
    for (int k = 0; k < d; ++k) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i) sum += model->jacobian[i][k] * model->jacobian[i][k];
        columnLength[k] = std::sqrt(sum);
        if (!std::isfinite(columnLength[k])) return SINGULAR_JACOBIAN_MESSAGE;
        if (columnLength[k] > longest) longest = columnLength[k];
    }
    if (!(longest > 0.0)) return SINGULAR_JACOBIAN_MESSAGE;

    // The column-scaled Jacobian; an unseen DOF becomes a zero column.
    double scaled[MAX_ACTUATORS][MAX_DOFS] = {};
    for (int k = 0; k < d; ++k) {
        const bool seen = columnLength[k] > kUnseenColumn * longest;
        // With at least as many actuators as DOFs every DOF must be seen.
        if (!seen && n >= d) return SINGULAR_JACOBIAN_MESSAGE;
        for (int i = 0; i < n; ++i) scaled[i][k] = seen ? model->jacobian[i][k] / columnLength[k] : 0.0;
    }

    double gram[MAX_ACTUATORS][MAX_ACTUATORS] = {};
    if (n >= d) {
        // JᵀJ: unit diagonal after the column scaling.
        for (int r = 0; r < d; ++r)
            for (int c = 0; c < d; ++c) {
                double sum = 0.0;
                for (int i = 0; i < n; ++i) sum += scaled[i][r] * scaled[i][c];
                gram[r][c] = sum;
            }
        return regularUnitGram(gram, d) ? nullptr : SINGULAR_JACOBIAN_MESSAGE;
    }

    // Fewer actuators than DOFs: JJᵀ, each actuator row scaled to unit length;
    // an actuator that no DOF moves makes it singular.
    double rowLength[MAX_ACTUATORS] = {};
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int k = 0; k < d; ++k) sum += scaled[i][k] * scaled[i][k];
        rowLength[i] = std::sqrt(sum);
        if (!(rowLength[i] > 0.0)) return SINGULAR_JACOBIAN_MESSAGE;
    }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            double sum = 0.0;
            for (int k = 0; k < d; ++k) sum += scaled[r][k] * scaled[c][k];
            gram[r][c] = sum / (rowLength[r] * rowLength[c]);
        }
    return regularUnitGram(gram, n) ? nullptr : SINGULAR_JACOBIAN_MESSAGE;
}
