// Set-ups that pass the shape checks of the dialog parameters but cannot
// work: refused when the block initialises, each with a one-line message in
// the style of the parameter checks.
//
// The parameter-level checks take plain values (the dialog's type codes, the
// page count of the link pivots, the iteration count), so they do not depend
// on how a host stores its arrays. The model-level check runs on a prepared
// KinModel, after loading, and is called by each block's mdlInitializeSizes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kinematics/kinmodel.h"

// The largest forward iteration count Jackpos accepts. Each iteration costs one
// geometry evaluation (and, in update mode, a Jacobian and a pseudo-inverse),
// all inside one output step; a thousand is far beyond what converges a
// Newton solve from the previous sample's pose.
constexpr int32_t MAX_FORWARD_ITERATIONS = 1000;

// Actuator types 2 to 5 (dialog codes) take their slider end, plane vector or
// crank points from the link pivots: the first page for types 2 to 4, all
// three pages for the bell crank (type 5). typeCodes are the dialog values
// (truncated toward zero), linkPages the pages given (0 when the array is
// empty). The message, or null when every actuator has what it needs.
const char* linkPivotNeedError(const double* typeCodes, size_t count, int linkPages);

// The dialog's forward iteration count (before truncation) against
// MAX_FORWARD_ITERATIONS; +Inf and counts beyond the int range are too large.
const char* forwardIterationError(double iterations);

// A prepared model whose Jacobian at the zero pose has no pseudo-inverse: the
// matrix preparation inverts (the Jacobian itself with as many actuators as
// DOFs, JᵀJ with more, JJᵀ with fewer) is singular to working precision.
// Columns (DOFs) are compared after scaling each to unit length, so the
// units of translations and angles do not matter. Null when it is regular.
const char* preparedModelError(const KinModel* model);

// The messages, for the tests and the manual.
extern const char* const LINK_PIVOTS_MISSING_MESSAGE;
extern const char* const CRANK_PAGES_MISSING_MESSAGE;
extern const char* const FORWARD_ITERATIONS_MESSAGE;
extern const char* const SINGULAR_JACOBIAN_MESSAGE;
