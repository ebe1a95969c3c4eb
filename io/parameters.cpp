/*
 * Opens a block's parameter file into its values in dialog order, each with the JSON key, MAT
 * variable or JSON list path it came from, and explains size mistakes in them. The format is
 * picked from the path: MAT through the MAT reader, anything else parsed as JSON. Both
 * readParameterFile overloads return the values of openParameterFile, and only the BlockKind one
 * checks the count. parameterSizeProblem works on values and keys already read, measuring each
 * size against n actuators and a accelerometers taken from those values.
 */
#include "io/parameters.h"

#include <nlohmann/json.hpp>

#include "io/errors.h"
#include "io/json_params.h"
#include "io/mat_files.h"

namespace io {

namespace {

// Joins the dimensions with "x": dims {3, 6} give "3x6", and an array without dimensions gives "".
std::string shapeText(const platform::Array& a)
{
    std::string s;
    for (std::size_t i = 0; i < a.dims().size(); ++i) s += (i ? "x" : "") + std::to_string(a.dims()[i]);
    return s;
}

}  // namespace

ParameterFile openParameterFile(const std::string& path, std::string_view blockName)
{
    ParameterFile file;
    if (isMatFile(path)) {
        file.values = readMatParameterFile(path, blockName);
        for (std::string_view name : dialogParameterNames(blockName)) file.keys.emplace_back(name);
        return file;
    }
    const nlohmann::json doc = readJsonFile(path);
    file.values = parametersFromJson(doc, path, blockName);
    // A JSON list is keyed by position ("$[0]", "$[1]", ...). Named JSON forms and MAT files take
    // the dialog names instead.
    if (doc.is_array()) {
        for (std::size_t i = 0; i < file.values.size(); ++i) file.keys.push_back(jsonIndex("$", i));
    } else {
        for (std::string_view name : dialogParameterNames(blockName)) file.keys.emplace_back(name);
    }
    return file;
}

std::vector<platform::Array> readParameterFile(const std::string& path, std::string_view blockName)
{
    return openParameterFile(path, blockName).values;
}

std::vector<platform::Array> readParameterFile(const std::string& path, BlockKind kind)
{
    std::vector<platform::Array> values = openParameterFile(path, blockName(kind)).values;
    const auto expected = static_cast<std::size_t>(blockParamCount(kind));
    // The count is checked only in this overload; the one taking a block name hands over any
    // count.
    if (values.size() != expected)
        throw InputError(path, "$",
                         std::to_string(values.size()) + " parameters given, " + std::string(blockName(kind)) +
                             " has " + std::to_string(expected));
    return values;
}

BlockKind parameterFileBlock(const std::string& path)
{
    const std::string name = isMatFile(path) ? detectMatBlockName(path) : detectBlockName(readJsonFile(path), path);
    // Any detected name other than Jackpos's is taken as Posjack.
    return name == blockName(BlockKind::Jackpos) ? BlockKind::Jackpos : BlockKind::Posjack;
}

std::optional<std::string> parameterSizeProblem(BlockKind kind, std::span<const platform::Array> values,
                                                std::span<const std::string> keys)
{
    // Null when the block lacks the parameter (negative index) or the file gave too few values to
    // reach it.
    auto at = [&](BlockParam p) -> const platform::Array* {
        const int i = blockParamIndex(kind, p);
        return i >= 0 && static_cast<std::size_t>(i) < values.size() ? &values[static_cast<std::size_t>(i)] : nullptr;
    };
    const platform::Array* types = at(BlockParam::actuatorTypes);
    // Without actuatorTypes there is no n to size against, so nothing is reported.
    if (!types || types->isEmpty()) return std::nullopt;
    const std::size_t n = types->numel();
    const platform::Array* accel = at(BlockParam::accelLocations);
    // a is 0 when accelLocations is absent, which turns off both accelerometer checks below.
    const std::size_t a = accel ? accel->cols() : 0;

    auto say = [&](BlockParam p, const std::string& expected) {
        const std::size_t i = static_cast<std::size_t>(blockParamIndex(kind, p));
        const std::string name(blockParamNames(kind)[i]);
        // Shows the key only when it differs from the dialog name: key "$[5]" for
        // basePivotLocations reads "$[5] (basePivotLocations)".
        std::string where = i < keys.size() && keys[i] != name ? keys[i] + " (" + name + ")" : name;
        return where + " is " + shapeText(values[i]) + ", expected " + expected;
    };
    auto matrix = [](std::size_t rows, std::size_t cols) { return std::to_string(rows) + "x" + std::to_string(cols); };

    // The checks run in this order and stop at the first misfit, so only one problem is reported
    // per call.
    for (BlockParam p : {BlockParam::headPivotLocations, BlockParam::basePivotLocations}) {
        const platform::Array* v = at(p);
        if (v && !v->isEmpty() && (v->dims().size() != 2 || v->rows() != 3 || v->cols() != n))
            return say(p, matrix(3, n) + " (3 rows, one column per actuator)");
    }
    if (const platform::Array* v = at(BlockParam::linkPivotLocations); v && !v->isEmpty()) {
        const auto& d = v->dims();
        // With n = 6 this accepts 3x6, 3x18 or 3x6x3.
        const bool fits =
            d[0] == 3 && ((d.size() == 2 && (d[1] == n || d[1] == 3 * n)) || (d.size() == 3 && d[1] == n && d[2] == 3));
        if (!fits) return say(BlockParam::linkPivotLocations, "empty, " + matrix(3, n) + " or " + matrix(3, n) + "x3");
    }
    if (accel && a > 0 && (accel->rows() != 3 || accel->dims().size() != 2))
        return say(BlockParam::accelLocations, "3 rows, one column per accelerometer");
    // Unlike the other checks, an empty accelOrientations counts as a misfit once a > 0.
    if (const platform::Array* v = at(BlockParam::accelOrientations);
        v && a > 0 && (v->dims().size() != 2 || v->rows() != 3 || v->cols() != a))
        return say(BlockParam::accelOrientations,
                   matrix(3, a) + " (3 rows, one column per accelerometer, as accelLocations)");
    if (const platform::Array* v = at(BlockParam::coordinateSystem); v && !v->isEmpty() && v->numel() != 6)
        return say(BlockParam::coordinateSystem, "6 values (x, y, z offset and three rotations)");
    for (BlockParam p : {BlockParam::maxActuatorDispl, BlockParam::maxActuatorForce}) {
        const platform::Array* v = at(p);
        if (!v || v->isEmpty()) continue;
        // For n = 6 this accepts 1x6, 6x1, or 6x2 with a max and a min on each row.
        const bool vector = v->dims().size() == 2 && (v->rows() == 1 || v->cols() == 1) && v->numel() == n;
        const bool maxMin = v->dims().size() == 2 && v->rows() == n && v->cols() == 2;
        if (!vector && !maxMin)
            return say(p, std::to_string(n) + " values, or " + matrix(n, 2) + " (one row per actuator: max, min)");
    }
    if (const platform::Array* v = at(BlockParam::canonicalUnits); v && !v->isEmpty() && v->numel() != 8)
        return say(BlockParam::canonicalUnits, "8 values (4x2)");
    return std::nullopt;
}

}  // namespace io
