/*
 * Turns JSON parameter files into platform::Array values. parseJsonText parses with a callback
 * that refuses repeated keys and turns library exceptions into InputError with a line and column;
 * readJsonFile checks readability first. decodeValue maps a number, a nest of up to three lists,
 * or a size/data object to a column-major array, checking every sibling against the first.
 * parametersFromJson decodes a list element by element, or an object by the block's dialog names.
 * Every message carries a JSON path built by jsonMember and jsonIndex, such as "$.size[1]".
 */
#include "io/json_params.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <cerrno>
#include <set>
#include <sstream>

#include "blocks/common/block_params.h"
#include "io/errors.h"

namespace io {

namespace {

using nlohmann::json;

platform::Array makeArray(std::vector<std::size_t> dims, std::vector<double> data)
{
    return platform::Array(std::move(dims), std::move(data));
}

// Anything that is none of the other kinds is called a number, so the order of the tests matters.
std::string typeName(const json& v)
{
    if (v.is_boolean()) return "a boolean";
    if (v.is_null()) return "null";
    if (v.is_string()) return "a string";
    if (v.is_object()) return "an object";
    if (v.is_array()) return "a list";
    return "a number";
}

// Integer and floating JSON numbers are both read as double; integers beyond 2^53 round.
double numberAt(const json& v, const std::string& path, const std::string& where)
{
    if (!v.is_number()) throw InputError(path, where, "expected a number, found " + typeName(v));
    return v.get<double>();
}

// A list of numbers (no nested lists); used for the rows of 2- and 3-level lists.
std::vector<double> numberList(const json& v, const std::string& path, const std::string& where)
{
    // A nested list inside v fails in numberAt as "expected a number, found a list".
    std::vector<double> out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) out.push_back(numberAt(v[i], path, jsonIndex(where, i)));
    return out;
}

void requireList(const json& v, const std::string& path, const std::string& where, const char* what)
{
    if (!v.is_array()) throw InputError(path, where, std::string("expected ") + what + ", found " + typeName(v));
}

void requireLength(const json& v, std::size_t expected, const std::string& path, const std::string& where,
                   const char* what)
{
    // The length is compared with the first sibling's, giving "row has 2 elements, expected 3 like
    // the first".
    if (v.size() != expected)
        throw InputError(path, where,
                         std::string(what) + " has " + std::to_string(v.size()) +
                             (v.size() == 1 ? " element" : " elements") + ", expected " + std::to_string(expected) +
                             " like the first");
}

platform::Array decodeSized(const json& v, const std::string& path, const std::string& where)
{
    // Unknown keys are checked before missing ones, so {"size": [1, 1], "dat": []} reports "dat"
    // rather than a missing "data".
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it.key() != "size" && it.key() != "data")
            throw InputError(path, jsonMember(where, it.key()),
                             "unknown key \"" + it.key() + "\" (a sized value has \"size\" and \"data\")");
    if (!v.contains("size")) throw InputError(path, where, "missing \"size\"");
    if (!v.contains("data")) throw InputError(path, where, "missing \"data\"");
    const json& size = v["size"];
    const std::string sizePath = jsonMember(where, "size");
    requireList(size, path, sizePath, "a list of dimensions");
    if (size.size() < 2) throw InputError(path, sizePath, "needs at least two dimensions");
    std::vector<std::size_t> dims;
    std::size_t count = 1;
    for (std::size_t i = 0; i < size.size(); ++i) {
        const json& d = size[i];
        const std::string dPath = jsonIndex(sizePath, i);
        const double x = numberAt(d, path, dPath);
        // The range comes first: converting a double beyond size_t is undefined.
        if (!(x >= 0) || x > 1e9 || x != static_cast<double>(static_cast<std::size_t>(x)))
            throw InputError(path, dPath, "a dimension must be a whole number from 0 to 1e9");
        dims.push_back(static_cast<std::size_t>(x));
        count *= dims.back();
        // Checked after each factor: with each dimension at most 1e9 and count at most 1e8 before
        // multiplying, the product stays below 1e17. A zero dimension keeps count at 0.
        if (count > 100'000'000) throw InputError(path, sizePath, "too many elements");
    }
    const json& data = v["data"];
    const std::string dataPath = jsonMember(where, "data");
    requireList(data, path, dataPath, "a list of numbers");
    // For example, "size": [2, 3] needs exactly 6 numbers in "data".
    if (data.size() != count)
        throw InputError(path, dataPath,
                         "has " + std::to_string(data.size()) + " numbers, the size asks for " + std::to_string(count));
    return makeArray(std::move(dims), numberList(data, path, dataPath));
}

}  // namespace

std::string jsonMember(const std::string& parent, std::string_view key)
{
    // A key is plain when it starts with a non-digit and holds only letters, digits and '_':
    // "gain" gives "$.gain", while "a b" gives $["a b"], quoted and escaped by json dump.
    const bool plain = !key.empty() && !std::isdigit(static_cast<unsigned char>(key[0])) &&
                       std::all_of(key.begin(), key.end(),
                                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
    if (plain) return parent + "." + std::string(key);
    return parent + "[" + json(std::string(key)).dump() + "]";
}

std::string jsonIndex(const std::string& parent, std::size_t index)
{
    return parent + "[" + std::to_string(index) + "]";
}

// Only Jackpos and Posjack have named lists; any other name gets an empty span, which
// parametersFromJson reads as "no named form".
std::span<const std::string_view> dialogParameterNames(std::string_view blockName)
{
    if (blockName == ::blockName(BlockKind::Jackpos)) return blockParamNames(BlockKind::Jackpos);
    if (blockName == ::blockName(BlockKind::Posjack)) return blockParamNames(BlockKind::Posjack);
    return {};
}

nlohmann::json parseJsonText(std::string_view text, const std::string& path)
{
    // nlohmann keeps the last of two equal keys; the parser's callback sees
    // every key as it comes, so each open object keeps the set of its keys.
    std::vector<std::set<std::string>> openObjects;
    // openObjects is a stack of key sets, one per open object. Depth 1 is the top-level object, so
    // only its keys get a "$.key" place. The InputError thrown here is not a json exception and
    // passes through the catch clauses below unchanged. Returning true keeps every element.
    const json::parser_callback_t refuseRepeatedKeys = [&](int depth, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
                openObjects.emplace_back();
                break;
            case json::parse_event_t::object_end:
                openObjects.pop_back();
                break;
            case json::parse_event_t::key: {
                const std::string key = parsed.get<std::string>();
                if (!openObjects.back().insert(key).second)
                    throw InputError(path, depth == 1 ? jsonMember("$", key) : "",
                                     "the key " + quoteName(key) + " is given twice");
                break;
            }
            default:
                break;
        }
        return true;
    };
    try {
        return json::parse(text.begin(), text.end(), refuseRepeatedKeys);
    } catch (const json::parse_error& e) {
        // Turn the byte offset into a line and column; the library's own text
        // starts with an internal tag we leave out.
        const std::size_t end = std::min<std::size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < end; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string what = e.what();
        // Keeps the text from "syntax error" on, or else everything after the first ": ".
        if (auto p = what.find("syntax error"); p != std::string::npos)
            what = what.substr(p);
        else if (auto q = what.find(": "); q != std::string::npos)
            what = what.substr(q + 2);
        throw InputError(path, "line " + std::to_string(line) + ", column " + std::to_string(column),
                         "not valid JSON: " + what);
    } catch (const json::out_of_range& e) {
        // A number too large for a double (1e999) fails in the parser's number
        // conversion, which knows no position.
        std::string what = e.what();
        if (auto q = what.find("] "); q != std::string::npos) what = what.substr(q + 2);
        throw InputError(path, "", "not valid JSON: " + what);
    }
}

nlohmann::json readJsonFile(const std::string& path)
{
    // A directory or an unopenable path is then reported as the other readers report it, before
    // the stream is tried.
    requireReadable(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw cannotRead(path, errno);
    // Binary mode keeps every byte untranslated, so the parser's byte offsets match the text used
    // to count lines.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw cannotRead(path, errno);
    return parseJsonText(text, path);
}

platform::Array decodeValue(const nlohmann::json& v, const std::string& path, const std::string& where)
{
    if (v.is_number()) return makeArray({1, 1}, {v.get<double>()});
    if (v.is_object()) return decodeSized(v, path, where);
    if (!v.is_array())
        throw InputError(path, where, "expected a number, a list or a sized value, found " + typeName(v));
    // An empty list is 0x0, not 1x0.
    if (v.empty()) return makeArray({0, 0}, {});

    // The first element decides the depth; every sibling must agree.
    const json& first = v[0];
    if (first.is_number()) {  // 1xN
        std::vector<double> data = numberList(v, path, where);
        const std::size_t n = data.size();
        return makeArray({1, n}, std::move(data));
    }
    requireList(first, path, jsonIndex(where, 0), "a number or a list");
    // Depth is judged from first[0] alone: [[]] is 1x0, and [[1, [2]]] fails at [0][1] as a number
    // expected.
    const bool threeLevels = !first.empty() && first[0].is_array();
    const std::size_t m = v.size();

    if (!threeLevels) {  // MxN, outer = rows
        const std::size_t n = first.size();
        std::vector<double> data(m * n);
        for (std::size_t i = 0; i < m; ++i) {
            const std::string rowPath = jsonIndex(where, i);
            requireList(v[i], path, rowPath, "a list (a row)");
            requireLength(v[i], n, path, rowPath, "row");
            // Stored column-major: [[1, 2], [3, 4]] has m = 2, so element (0, 1) goes to index 2
            // and element (1, 0) to index 1, giving data 1, 3, 2, 4.
            for (std::size_t j = 0; j < n; ++j) data[i + m * j] = numberAt(v[i][j], path, jsonIndex(rowPath, j));
        }
        return makeArray({m, n}, std::move(data));
    }

    // MxNxP: v[i][j][k] is element (i, j, k), column-major index i + m(j + n k).
    const std::size_t n = first.size();
    // p comes from first[0]; with m = 2, n = 1, p = 2, element (1, 0, 1) lands at 1 + 2 * (0 + 1 *
    // 1) = 3.
    const std::size_t p = first[0].size();
    std::vector<double> data(m * n * p);
    for (std::size_t i = 0; i < m; ++i) {
        const std::string iPath = jsonIndex(where, i);
        requireList(v[i], path, iPath, "a list of lists");
        requireLength(v[i], n, path, iPath, "list");
        for (std::size_t j = 0; j < n; ++j) {
            const std::string jPath = jsonIndex(iPath, j);
            requireList(v[i][j], path, jPath, "a list of numbers");
            requireLength(v[i][j], p, path, jPath, "list");
            for (std::size_t k = 0; k < p; ++k) {
                const json& x = v[i][j][k];
                // A fourth level of lists gets its own message instead of the generic "expected a
                // number".
                if (x.is_array()) throw InputError(path, jsonIndex(jPath, k), "lists nest at most three deep");
                data[i + m * (j + n * k)] = numberAt(x, path, jsonIndex(jPath, k));
            }
        }
    }
    return makeArray({m, n, p}, std::move(data));
}

std::vector<platform::Array> parametersFromJson(const nlohmann::json& doc, const std::string& path,
                                                std::string_view blockName)
{
    std::vector<platform::Array> out;
    // The list form is decoded without counting; a wrong number of values is left for the block to
    // report.
    if (doc.is_array()) {
        out.reserve(doc.size());
        for (std::size_t i = 0; i < doc.size(); ++i) out.push_back(decodeValue(doc[i], path, jsonIndex("$", i)));
        return out;
    }
    if (!doc.is_object())
        throw InputError(path, "$",
                         "expected an object of named parameters or a list of values, found " + typeName(doc));
    const auto names = dialogParameterNames(blockName);
    if (names.empty())
        throw InputError(path, "$",
                         "named parameters are known only for Jackpos and Posjack, not for \"" +
                             std::string(blockName) + "\"; give a list of values in dialog order");
    // Unknown keys are refused before missing ones are looked for, and the output follows the
    // order of names, not the order in the file.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (std::find(names.begin(), names.end(), it.key()) == names.end())
            throw InputError(path, jsonMember("$", it.key()),
                             "unknown parameter \"" + it.key() + "\" for " + std::string(blockName));
    for (std::string_view name : names) {
        const std::string key(name);
        if (!doc.contains(key))
            throw InputError(path, "$", "missing parameter \"" + key + "\" for " + std::string(blockName));
        out.push_back(decodeValue(doc[key], path, jsonMember("$", key)));
    }
    return out;
}

std::string detectBlockName(const nlohmann::json& doc, const std::string& path)
{
    // Any other object, even an empty one, is taken as Posjack; parametersFromJson then reports
    // its wrong or missing keys.
    if (doc.is_object())
        return doc.contains("forwardIterations") || doc.contains("maxActuatorDispl") ? "Jackpos" : "Posjack";
    if (doc.is_array()) {
        // The Jackpos count is tested first; a list that matches neither count is refused here.
        if (doc.size() == static_cast<std::size_t>(JACKPOS_NUM_PARAMS)) return "Jackpos";
        if (doc.size() == static_cast<std::size_t>(POSJACK_NUM_PARAMS)) return "Posjack";
        throw InputError(
            path, "$",
            "a list of " + std::to_string(doc.size()) + " values is neither Jackpos's 17 nor Posjack's 15 parameters");
    }
    throw InputError(path, "$", "expected an object of named parameters or a list of values, found " + typeName(doc));
}

}  // namespace io
