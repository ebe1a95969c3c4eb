// The parameter-file readers tablekin uses: today sfhost's JSON and MAT
// readers, the same that `sfhost ranges` and `sfhost run` use, so a file means
// the same thing to all of them. Moving to another reader changes this file
// alone.
#include "tablekin/table_file.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <utility>

#include "errors.h"
#include "mat_files.h"
#include "param_file.h"

namespace tablekin {

ParameterFile readTableParameterFile(const std::string& path)
{
    std::vector<sfhost::ParamValue> values;
    std::string blockName;
    try {
        if (sfhost::isMatFile(path)) {
            blockName = sfhost::detectMatBlockName(path);
            values = sfhost::readMatParameterFile(path, blockName);
        } else {
            const nlohmann::json doc = sfhost::readJsonFile(path);
            blockName = sfhost::detectBlockName(doc, path);
            values = sfhost::parametersFromJson(doc, path, blockName);
        }
    } catch (const sfhost::FileError& error) {
        throw FileError(error.what());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        // Anything else a reader throws (a library's own exception) is still
        // a file that could not be read.
        throw FileError(path + ": " + error.what());
    }

    ParameterFile file{blockName == "Jackpos" ? Block::Jackpos : Block::Posjack, {}};
    const std::size_t expected = parameterNames(file.block).size();
    if (values.size() != expected)
        throw ParameterError(path + ": " + std::to_string(values.size()) + " parameters given, " + blockName +
                             " has " + std::to_string(expected));
    file.parameters.reserve(values.size());
    for (sfhost::ParamValue& value : values)
        file.parameters.push_back(ParameterArray{std::move(value.dims), std::move(value.data)});
    return file;
}

}  // namespace tablekin
