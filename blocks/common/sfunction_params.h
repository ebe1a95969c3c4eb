// A block's dialog parameters as plain arrays, read from its SimStruct
// through the platform's array queries. Included by the block sources only
// (each compiles it with its own build flags), after simstruc.h.
//
// A MEX build sees MATLAB's arrays with all their dimensions. Generated code
// sees two-dimensional arrays only, so there a 3 x n x 3 array arrives as
// 3 x 3n, the same memory, which the validation accepts as well.
#ifndef BLOCKS_COMMON_SFUNCTION_PARAMS_H
#define BLOCKS_COMMON_SFUNCTION_PARAMS_H

#include "simstruc.h"
#include "blocks/common/block_params.h"

// One parameter's shape and data; an absent parameter reads as empty.
static inline BlockParamArray blockParamFromMx(const mxArray* array)
{
    BlockParamArray view;
    if (array == nullptr || mxIsEmpty(array)) return view;
    view.data = mxGetPr(array);
    view.rows = static_cast<std::size_t>(mxGetM(array));
#if defined(MATLAB_MEX_FILE)
    const mwSize numDims = mxGetNumberOfDimensions(array);
    const mwSize* dims = mxGetDimensions(array);
    view.cols = numDims >= 2 ? static_cast<std::size_t>(dims[1]) : 1;
    for (mwSize k = 2; k < numDims; ++k) view.pages *= static_cast<std::size_t>(dims[k]);
#else
    view.cols = static_cast<std::size_t>(mxGetN(array));
#endif
    return view;
}

// The block's parameters in dialog order into params (at most
// MAX_BLOCK_PARAMS); returns how many the SimStruct holds.
static inline int gatherBlockParams(SimStruct* S, BlockParamArray (&params)[MAX_BLOCK_PARAMS])
{
    int count = ssGetSFcnParamsCount(S);
    if (count > MAX_BLOCK_PARAMS) count = MAX_BLOCK_PARAMS;
    for (int i = 0; i < MAX_BLOCK_PARAMS; ++i)
        params[i] = i < count ? blockParamFromMx(ssGetSFcnParam(S, i)) : BlockParamArray{};
    return count;
}

// The checks of the block's dialog parameters: on failure the message of the
// first failing check becomes the block's error status; on success the status
// is left untouched.
static inline void reportBlockParameterError(SimStruct* S, BlockKind kind)
{
    BlockParamArray params[MAX_BLOCK_PARAMS];
    const int count = gatherBlockParams(S, params);
    if (const char* message = blockParameterError(kind, std::span<const BlockParamArray>(params, count)))
        ssSetErrorStatus(S, message);
}

// Loads the validated parameters into the block's model without preparing it.
static inline void configureDialogModel(SimStruct* S, BlockKind kind, KinModel* model)
{
    BlockParamArray params[MAX_BLOCK_PARAMS];
    const int count = gatherBlockParams(S, params);
    configureBlockModel(kind, std::span<const BlockParamArray>(params, count), model);
}

// Loads the validated parameters into the block's model and prepares it at
// the zero pose.
static inline void loadBlockModel(SimStruct* S, BlockKind kind, KinModel* model)
{
    BlockParamArray params[MAX_BLOCK_PARAMS];
    const int count = gatherBlockParams(S, params);
    loadBlockParameters(kind, std::span<const BlockParamArray>(params, count), model);
}

#endif
