// A table's parameter file as the blocks see it: read, checked, loaded into a
// KinModel and prepared at the zero pose by the same code a block runs in
// its mdlInitializeSizes. Shared by the commands that work on the table
// itself rather than on a running block (ranges, draw).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kinematics/kinmodel.h"

namespace sfhost {

struct KinModelDeleter {
    void operator()(KinModel* model) const { kinDestroy(model); }
};
using KinModelPtr = std::unique_ptr<KinModel, KinModelDeleter>;

struct TableModel {
    std::string blockName;  // "Jackpos" or "Posjack": the list the file was read as
    KinModelPtr model;
};

// block names the list to read (Jackpos or Posjack); without it the file's
// keys (or length) tell. InputError for a bad file, BlockError with the
// block's own message for parameters the block would refuse.
TableModel loadTableModel(const std::string& path, const std::optional<std::string>& block);

}  // namespace sfhost
