#include "table_model.h"

#include <stdexcept>
#include <vector>

#include "blocks/common/block_params.h"
#include "blocks/common/setup_checks.h"
#include "errors.h"
#include "io/parameters.h"
#include "platform/array.h"

namespace sfhost {

TableModel loadTableModel(const std::string& path, const std::optional<std::string>& block)
{
    const BlockKind kind =
        block ? (*block == "Jackpos" ? BlockKind::Jackpos : BlockKind::Posjack) : io::parameterFileBlock(path);
    TableModel table;
    table.blockName = std::string(blockName(kind));
    const io::ParameterFile file = io::openParameterFile(path, table.blockName);
    // A list in dialog order is handed over as given; short of the block's
    // count it is the file that is wrong, not a parameter.
    const int expected = blockParamCount(kind);
    if (static_cast<int>(file.values.size()) != expected)
        throw InputError(path, "$",
                         std::to_string(file.values.size()) + " parameters given, " + table.blockName + " has " +
                             std::to_string(expected));

    // The same check, load and preparation as the block's mdlInitializeSizes;
    // a refused size also says which parameter of the file and what it needs.
    const std::vector<BlockParamArray> params = blockParamViews(file.values);
    if (const char* message = blockParameterError(kind, params)) {
        std::string text = message;
        if (auto problem = io::parameterSizeProblem(kind, file.values, file.keys))
            text += "\n" + path + ": " + *problem;
        throw BlockError(text);
    }
    table.model.reset(kinCreate());
    if (!table.model) throw std::runtime_error("out of memory");
    loadBlockParameters(kind, params, table.model.get());
    if (const char* message = preparedModelError(table.model.get())) throw BlockError(message);
    return table;
}

}  // namespace sfhost
