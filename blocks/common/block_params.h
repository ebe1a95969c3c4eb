// Dialog parameters of the two table blocks: their order, their validation
// (mdlCheckParameters) and the loading of a validated set into a KinModel.
//
// Both blocks share the first ten parameters; Jackpos adds the displacement
// limits after them and the forward iteration count at the end:
//
//   Jackpos Posjack  name
//    0       0       actuatorTypes        1..5 per actuator (n = element count)
//    1       1       numVelocitySensors   0 or n
//    2       2       numForceSensors      0 or n
//    3       3       degreesOfFreedom     1..6 per DOF (d = element count)
//    4       4       headPivotLocations   3 x n
//    5       5       basePivotLocations   3 x n
//    6       6       linkPivotLocations   empty, 3 x n or 3 x n x 3
//    7       7       accelLocations       3 x a (a = column count)
//    8       8       accelOrientations    3 x a
//    9       9       coordinateSystem     6 values
//   10       -       maxActuatorDispl     n values, or n x 2 (max, min)
//   11      10       maxActuatorForce     n values, or n x 2 (max, min)
//   12      11       canonicalUnits       8 values, 4 x 2 column-major
//   13      12       verticalAccelOffset  scalar, 0.0 when empty
//   14      13       jacobianUpdateMode   scalar, 1 when empty
//   15      14       rateType             scalar, 1 when empty
//   16       -       forwardIterations    scalar, 1 when empty
//
// Validation and loading work on plain arrays (dimensions and column-major
// data), which a block fills from its mxArray parameters
// (blocks/common/sfunction_params.h), and every other user (sfhost, the
// library, the tests) from its own arrays: all of them get the same checks,
// the same messages and the same model. Nothing here touches a SimStruct.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "kinematics/kinmodel.h"

enum class BlockKind { Jackpos, Posjack };

constexpr int JACKPOS_NUM_PARAMS = 17;
constexpr int POSJACK_NUM_PARAMS = 15;
constexpr int MAX_BLOCK_PARAMS = JACKPOS_NUM_PARAMS;

// One dialog parameter as the validation reads it: rows x cols x pages real
// values in column-major order (element (i, j, k) at i + rows*(j + cols*k)).
// pages is the product of every dimension after the second (1 for a matrix).
// data may be null when the array is empty.
struct BlockParamArray {
    const double* data = nullptr;
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::size_t pages = 1;
};

// The view of any owner of an array that offers dims() (at least two, as
// the platform keeps them) and contiguous column-major data().
template <typename OwnedArray>
BlockParamArray blockParamView(const OwnedArray& array)
{
    const auto& dims = array.dims();
    BlockParamArray view;
    view.data = array.data().data();
    view.rows = dims.size() > 0 ? static_cast<std::size_t>(dims[0]) : 0;
    view.cols = dims.size() > 1 ? static_cast<std::size_t>(dims[1]) : (dims.empty() ? 0 : 1);
    view.pages = 1;
    for (std::size_t k = 2; k < dims.size(); ++k) view.pages *= static_cast<std::size_t>(dims[k]);
    return view;
}

// The views of a whole list of such arrays, in order (for programs that are
// not blocks; a block uses the fixed array of sfunction_params.h instead).
template <typename OwnedArrays>
std::vector<BlockParamArray> blockParamViews(const OwnedArrays& arrays)
{
    std::vector<BlockParamArray> views;
    views.reserve(arrays.size());
    for (const auto& array : arrays) views.push_back(blockParamView(array));
    return views;
}

// Parameter positions that differ between the blocks are looked up through
// blockParamIndex; the first ten are the same for both.
enum class BlockParam {
    actuatorTypes,
    numVelocitySensors,
    numForceSensors,
    degreesOfFreedom,
    headPivotLocations,
    basePivotLocations,
    linkPivotLocations,
    accelLocations,
    accelOrientations,
    coordinateSystem,
    maxActuatorDispl,  // Jackpos only
    maxActuatorForce,
    canonicalUnits,
    verticalAccelOffset,
    jacobianUpdateMode,
    rateType,
    forwardIterations,  // Jackpos only
};

// Number of dialog parameters of the block (17 or 15).
int blockParamCount(BlockKind kind);

// The block's S-function name ("Jackpos" or "Posjack").
std::string_view blockName(BlockKind kind);

// The dialog parameter names in dialog order, as the documentation, the
// parameter files and every message use them (actuatorTypes, ...).
std::span<const std::string_view> blockParamNames(BlockKind kind);

// 0-based dialog index of a parameter, or -1 when the block has no such
// parameter (maxActuatorDispl and forwardIterations on Posjack).
int blockParamIndex(BlockKind kind, BlockParam param);

// Runs the validation and returns the message of the first failing check,
// or null when every check passes. params holds the block's parameters in
// dialog order; a parameter missing from the end reads as empty.
const char* blockParameterError(BlockKind kind, std::span<const BlockParamArray> params);

// Runs the setters on a fresh model (kinCreate) in the blocks' order, from a
// parameter set that passed the validation; does not prepare the model.
void configureBlockModel(BlockKind kind, std::span<const BlockParamArray> params, KinModel* model);

// configureBlockModel, then kinPrepare at the zero pose.
void loadBlockParameters(BlockKind kind, std::span<const BlockParamArray> params, KinModel* model);
