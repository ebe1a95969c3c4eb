// The parameter-file reader tablekin uses: the files floor's (io/), the same
// that sfhost uses, so a file means the same thing to both.
#include "tablekin/table_file.h"

#include <exception>
#include <new>
#include <utility>

#include "io/errors.h"
#include "io/parameters.h"

namespace tablekin {

ParameterFile readTableParameterFile(const std::string& path)
{
    BlockKind kind = BlockKind::Posjack;
    std::vector<platform::Array> values;
    try {
        kind = io::parameterFileBlock(path);
        values = io::readParameterFile(path, kind);
    } catch (const io::FileError& error) {
        throw FileError(error.what());
    } catch (const io::OutOfMemory&) {
        throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        // Anything else a reader throws (a library's own exception) is still
        // a file that could not be read.
        throw FileError(path + ": " + error.what());
    }

    ParameterFile file{kind == BlockKind::Jackpos ? Block::Jackpos : Block::Posjack, {}};
    const std::size_t expected = parameterNames(file.block).size();
    if (values.size() != expected)
        throw ParameterError(path + ": " + std::to_string(values.size()) + " parameters given, " +
                             std::string(blockName(kind)) + " has " + std::to_string(expected));
    file.parameters.reserve(values.size());
    for (const platform::Array& value : values) {
        const auto data = value.data();
        file.parameters.push_back(ParameterArray{std::vector<std::size_t>(value.dims().begin(), value.dims().end()),
                                                 std::vector<double>(data.begin(), data.end())});
    }
    return file;
}

}  // namespace tablekin
