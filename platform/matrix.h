/* Real double arrays as a block reads its dialog parameters: mxArray and the
   queries on it.

   An mxArray here is a view: its dimensions (at least two) and its data in
   column-major order (element (i, j) of an M x N matrix is at i + j*M;
   further dimensions continue the same way). Whoever hands the array to a
   block owns the memory behind the view.

   Every query is inline and reads the view directly, so a plug-in imports
   nothing from the program that loads it. A null array reads as empty.

   Generated code (a source compiled without MATLAB_MEX_FILE) sees its
   parameters as two-dimensional arrays and has no N-dimensional queries:
   mxGetNumberOfDimensions and mxGetDimensions exist only in MEX builds and in
   helper modules that are not S-function sources. */
#ifndef MATRIX_H
#define MATRIX_H

#include "tmwtypes.h"

typedef struct mxArray_tag {
    mwSize numberOfDimensions; /* at least 2 */
    const mwSize* dimensions;  /* numberOfDimensions entries */
    real_T* realData;          /* product of the dimensions values; may be NULL when empty */
} mxArray;

/* Rows: the first dimension. */
static inline mwSize mxGetM(const mxArray* a)
{
    return (a != NULL && a->numberOfDimensions > 0) ? a->dimensions[0] : 0;
}

/* Columns: the product of every dimension after the first, so a 2 x 3 x 4
   array has 12 columns. */
static inline mwSize mxGetN(const mxArray* a)
{
    mwSize n = 1;
    mwSize k;
    if (a == NULL || a->numberOfDimensions < 2) return 0;
    for (k = 1; k < a->numberOfDimensions; ++k) n *= a->dimensions[k];
    return n;
}

static inline size_t mxGetNumberOfElements(const mxArray* a)
{
    size_t n = 1;
    mwSize k;
    if (a == NULL || a->numberOfDimensions == 0) return 0;
    for (k = 0; k < a->numberOfDimensions; ++k) n *= a->dimensions[k];
    return n;
}

static inline boolean_T mxIsEmpty(const mxArray* a) { return mxGetNumberOfElements(a) == 0; }

/* Every array of this platform is real double. */
static inline boolean_T mxIsDouble(const mxArray* a) { return a != NULL; }
static inline boolean_T mxIsComplex(const mxArray* a)
{
    (void)a;
    return 0;
}

/* The real data, column-major; NULL for an empty array. */
static inline real_T* mxGetPr(const mxArray* a)
{
    return (a != NULL && mxGetNumberOfElements(a) > 0) ? a->realData : NULL;
}

/* The first element; 0.0 for an empty array. */
static inline real_T mxGetScalar(const mxArray* a)
{
    const real_T* pr = mxGetPr(a);
    return pr != NULL ? pr[0] : 0.0;
}

static inline boolean_T mxIsFinite(real_T x) { return x - x == 0.0; }

#if defined(MATLAB_MEX_FILE) || !defined(S_FUNCTION_NAME)
static inline mwSize mxGetNumberOfDimensions(const mxArray* a) { return a != NULL ? a->numberOfDimensions : 0; }

static inline const mwSize* mxGetDimensions(const mxArray* a) { return a != NULL ? a->dimensions : NULL; }
#endif

#endif /* MATRIX_H */
