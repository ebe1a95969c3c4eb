// Reading a parameter file into dialog-ordered arrays for tablekin. Not
// installed: the one place that knows which reader does the work.
#pragma once

#include <string>
#include <vector>

#include "tablekin/table.h"

namespace tablekin {

struct ParameterFile {
    Block block;
    std::vector<ParameterArray> parameters;  // dialog order
};

// JSON (named or array form) or MAT (by a .mat name), the block told by the
// file's parameters. FileError when the file cannot be read or decoded,
// ParameterError when it holds the wrong number of parameters.
ParameterFile readTableParameterFile(const std::string& path);

}  // namespace tablekin
