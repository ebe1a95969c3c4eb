#include "table_model.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <vector>

#include "blocks/common/block_params.h"
#include "blocks/common/setup_checks.h"
#include "errors.h"
#include "mat_files.h"
#include "param_file.h"
#include "platform/array.h"

namespace sfhost {

TableModel loadTableModel(const std::string& path, const std::optional<std::string>& block) {
    const bool mat = isMatFile(path);
    const nlohmann::json doc = mat ? nlohmann::json() : readJsonFile(path);
    TableModel table;
    table.blockName = block ? *block : mat ? detectMatBlockName(path) : detectBlockName(doc, path);
    const BlockKind kind = table.blockName == "Jackpos" ? BlockKind::Jackpos : BlockKind::Posjack;

    std::vector<platform::Array> arrays;
    for (ParamValue& v : mat ? readMatParameterFile(path, table.blockName) : parametersFromJson(doc, path, table.blockName))
        arrays.emplace_back(std::move(v.dims), std::move(v.data));
    const int expected = blockParamCount(kind);
    if (static_cast<int>(arrays.size()) != expected)
        throw InputError(path, "$",
                         std::to_string(arrays.size()) + " parameters given, " + table.blockName + " has " +
                             std::to_string(expected));

    const std::vector<BlockParamArray> params = blockParamViews(arrays);
    if (const char* message = blockParameterError(kind, params)) throw BlockError(message);
    table.model.reset(kinCreate());
    if (!table.model) throw std::runtime_error("out of memory");
    loadBlockParameters(kind, params, table.model.get());
    if (const char* message = preparedModelError(table.model.get())) throw BlockError(message);
    return table;
}

}  // namespace sfhost
