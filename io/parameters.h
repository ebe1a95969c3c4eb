// Parameter files: a block's dialog parameters, as JSON or MAT, opened into
// arrays in dialog order. The format is chosen once, here, from the file's
// name (".mat" in any case is MAT, anything else JSON); see json_params.h and
// mat_files.h for the two layouts.
//
//   auto values = io::readParameterFile("table.json", BlockKind::Jackpos);
//   auto views = blockParamViews(values);         // blocks/common's checks
//   if (const char* m = blockParameterError(BlockKind::Jackpos, views)) ...
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/common/block_params.h"
#include "platform/array.h"

namespace io {

// The parameters of a file, with where each sits in it: the JSON key or MAT
// variable for the named forms ("basePivotLocations"), the JSON path for the
// list form ("$[5]").
struct ParameterFile {
    std::vector<platform::Array> values;  // dialog order
    std::vector<std::string> keys;        // one per value
};

// The parameters of a Jackpos or Posjack file, in dialog order. FileError
// when the file cannot be read; InputError naming the file and the place for
// anything malformed, missing, unknown or repeated.
std::vector<platform::Array> readParameterFile(const std::string& path, BlockKind kind);

// The same for a block by its S-function name: Jackpos and Posjack by their
// dialog names; any other block only through a JSON list in dialog order,
// handed over as given (a wrong count is the block's to report).
std::vector<platform::Array> readParameterFile(const std::string& path, std::string_view blockName);
ParameterFile openParameterFile(const std::string& path, std::string_view blockName);

// Which block a file is written for when nothing else says it: the named
// forms are Jackpos when they hold maxActuatorDispl or forwardIterations,
// the JSON list form by its length (17 Jackpos, 15 Posjack).
BlockKind parameterFileBlock(const std::string& path);

// The dialog parameter names of Jackpos and Posjack (blocks/common's
// blockParamNames), empty for any other block.
std::span<const std::string_view> dialogParameterNames(std::string_view blockName);

// When a parameter that the block refused has the wrong size, what to fix:
// "basePivotLocations is 6x3, expected 3x6 (3 rows, one column per
// actuator)". Nothing when every size fits. The sizes follow blocks/common's
// checks: n actuators (elements of actuatorTypes), a accelerometers (columns
// of accelLocations).
std::optional<std::string> parameterSizeProblem(BlockKind kind, std::span<const platform::Array> values,
                                                std::span<const std::string> keys);

}  // namespace io
