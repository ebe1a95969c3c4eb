#include "io/mat_files.h"

#include <matio.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "io/errors.h"
#include "io/json_params.h"

namespace io {

namespace {

// matio reports its troubles through a process-wide log function whose
// default prints to standard error; sfhost prints one line per error itself,
// so the library's text is kept here and shown only as a detail. matio says
// nothing while it reads a sound file, but a file cut short or damaged may
// still hand back variables (with data partly unread) and only leave a
// warning here, so any message at all means the file is refused.
thread_local std::string lastMatioMessage;

// Only the first line is kept: HDF5's error stacks (7.3 files) come through
// here too and span several lines, and sfhost's errors are one line each.
void keepMatioMessage(int, char* message)
{
    if (!lastMatioMessage.empty()) return;
    std::string_view text = message && *message ? message : "?";
    text = text.substr(0, text.find('\n'));
    lastMatioMessage = text.empty() ? "?" : std::string(text);
}

// matio reports a failed allocation (a variable larger than memory) only
// through its log; that is not a damaged file.
bool matioRanOutOfMemory()
{
    return lastMatioMessage.find("allocate") != std::string::npos ||
           lastMatioMessage.find("memory") != std::string::npos;
}

void refuseIfMatioComplained(const std::string& path, const std::string& place)
{
    if (matioRanOutOfMemory())
        throw OutOfMemory(path + (place.empty() ? "" : ": " + place) + ": out of memory (" + lastMatioMessage + ")");
    if (!lastMatioMessage.empty())
        throw InputError(path, place, "the file is damaged or cut short (" + lastMatioMessage + ")");
}

void quietMatio()
{
    static std::once_flag once;
    std::call_once(once, [] { Mat_LogInitFunc("sfhost", keepMatioMessage); });
}

struct FileCloser {
    void operator()(mat_t* m) const { Mat_Close(m); }
};
struct VarFreer {
    void operator()(matvar_t* v) const { Mat_VarFree(v); }
};
using MatFile = std::unique_ptr<mat_t, FileCloser>;
using MatVar = std::unique_ptr<matvar_t, VarFreer>;

std::string variablePlace(std::string_view name) { return "variable " + std::string(name); }

MatFile openForReading(const std::string& path)
{
    quietMatio();
    requireReadable(path);
    std::error_code ec;
    // matio takes an empty file for a level 4 file without variables.
    if (std::filesystem::file_size(path, ec) == 0) throw InputError(path, "", "is empty, not a MAT file");
    // Octave's `save` without options writes its own text format, which
    // matio cannot read; the user only needs to save again.
    {
        std::ifstream in(path, std::ios::binary);
        char head[20] = {};
        in.read(head, sizeof head);
        if (std::string_view(head, static_cast<std::size_t>(in.gcount())).starts_with("# Created by Octave"))
            throw InputError(path, "",
                             "is Octave's text format, not a MAT file; save it with -v7 (save -v7 FILE.mat ...)");
    }
    lastMatioMessage.clear();
    MatFile mat(Mat_Open(path.c_str(), MAT_ACC_RDONLY));
    if (!mat) throw InputError(path, "", "not a MAT file (levels 4, 5, 7 and 7.3 are read)");
    return mat;
}

// Every variable's header, in file order, without the data.
std::vector<MatVar> variableInfos(mat_t* mat, const std::string& path)
{
    std::vector<MatVar> out;
    Mat_Rewind(mat);
    while (matvar_t* v = Mat_VarReadNextInfo(mat)) {
        out.emplace_back(v);
        if (!v->name || !*v->name)
            throw InputError(path, "", "the file is damaged or cut short (a variable without a name)");
    }
    Mat_Rewind(mat);
    refuseIfMatioComplained(path, "");
    return out;
}

const char* className(matio_classes c)
{
    switch (c) {
        case MAT_C_EMPTY:
            return "an empty value without class";
        case MAT_C_CELL:
            return "a cell array";
        case MAT_C_STRUCT:
            return "a struct";
        case MAT_C_OBJECT:
            return "an object";
        case MAT_C_CHAR:
            return "a char array";
        case MAT_C_SPARSE:
            return "a sparse array";
        case MAT_C_DOUBLE:
            return "a double array";
        case MAT_C_SINGLE:
            return "a single array";
        case MAT_C_INT8:
            return "an int8 array";
        case MAT_C_UINT8:
            return "a uint8 array";
        case MAT_C_INT16:
            return "an int16 array";
        case MAT_C_UINT16:
            return "a uint16 array";
        case MAT_C_INT32:
            return "an int32 array";
        case MAT_C_UINT32:
            return "a uint32 array";
        case MAT_C_INT64:
            return "an int64 array";
        case MAT_C_UINT64:
            return "a uint64 array";
        case MAT_C_FUNCTION:
            return "a function handle";
        case MAT_C_OPAQUE:
            return "an opaque object";
    }
    return "of an unknown class";
}

// Why a variable is not a real full double array, or nothing when it is.
std::optional<std::string> notRealDouble(const matvar_t& v)
{
    if (v.class_type == MAT_C_SPARSE) return std::string("is a sparse array");
    if (v.isLogical) return std::string("is a logical array");
    if (v.class_type != MAT_C_DOUBLE) return std::string("is ") + className(v.class_type);
    if (v.isComplex) return std::string("is complex");
    return std::nullopt;
}

std::vector<std::size_t> dimsOf(const matvar_t& v)
{
    std::vector<std::size_t> dims(v.dims, v.dims + std::max(v.rank, 0));
    return dims;
}

std::string shapeText(const std::vector<std::size_t>& dims)
{
    std::string s;
    for (std::size_t i = 0; i < dims.size(); ++i) s += (i ? "x" : "") + std::to_string(dims[i]);
    return s;
}

// Reads one variable whose header passed the checks; its data as a platform::Array.
// Reads one variable whose header passed the checks, kept as matio read it:
// a real double array of at least two dimensions whose data are all there.
MatVar readDoubleVariable(mat_t* mat, const std::string& path, const std::string& name, const char* what)
{
    MatVar v(Mat_VarRead(mat, name.c_str()));
    refuseIfMatioComplained(path, variablePlace(name));
    if (!v) throw InputError(path, variablePlace(name), "cannot read the variable");
    if (auto why = notRealDouble(*v)) throw InputError(path, variablePlace(name), *why + "; " + what);
    std::vector<std::size_t> dims = dimsOf(*v);
    std::size_t count = 1;
    for (std::size_t d : dims) {
        if (d != 0 && count > std::numeric_limits<std::size_t>::max() / d)
            throw InputError(path, variablePlace(name), "has too many elements");
        count *= d;
    }
    if (dims.size() < 2) throw InputError(path, variablePlace(name), "has fewer than two dimensions");
    if (count > 0 && (!v->data || v->data_type != MAT_T_DOUBLE || v->nbytes != count * sizeof(double)))
        throw InputError(path, variablePlace(name), "cannot read the data");
    return v;
}

platform::Array readDouble(mat_t* mat, const std::string& path, const std::string& name, const char* what)
{
    MatVar v = readDoubleVariable(mat, path, name, what);
    std::vector<std::size_t> dims = dimsOf(*v);
    std::size_t count = 1;
    for (std::size_t d : dims) count *= d;
    const double* p = static_cast<const double*>(v->data);
    return platform::Array(std::move(dims), count > 0 ? std::vector<double>(p, p + count) : std::vector<double>());
}

mat_ft matioVersion(MatFormat f) { return f == MatFormat::Level73 ? MAT_FT_MAT73 : MAT_FT_MAT5; }

matio_compression matioCompression(MatFormat f)
{
    return f == MatFormat::Level5 ? MAT_COMPRESSION_NONE : MAT_COMPRESSION_ZLIB;
}

// "u3" gives 3; nothing for any other name ("u", "u03", "ux").
std::optional<std::size_t> inputIndex(std::string_view name)
{
    if (name.size() < 2 || name[0] != 'u') return std::nullopt;
    std::string_view digits = name.substr(1);
    if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
    std::size_t k = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), k);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return k;
}

constexpr const char* kParamWhat = "a parameter must be a real double array";
constexpr const char* kSignalWhat = "a signal must be a real double array, steps x width";

}  // namespace

bool isMatFile(const std::string& path)
{
    const std::string ext = std::filesystem::path(path).extension().string();
    return ext.size() == 4 && ext[0] == '.' && std::tolower(static_cast<unsigned char>(ext[1])) == 'm' &&
           std::tolower(static_cast<unsigned char>(ext[2])) == 'a' &&
           std::tolower(static_cast<unsigned char>(ext[3])) == 't';
}

std::vector<std::string> matVariableNames(const std::string& path)
{
    MatFile mat = openForReading(path);
    std::vector<std::string> names;
    for (const MatVar& v : variableInfos(mat.get(), path)) names.emplace_back(v->name ? v->name : "");
    return names;
}

platform::Array readMatArray(const std::string& path, const std::string& name)
{
    MatFile mat = openForReading(path);
    for (const MatVar& v : variableInfos(mat.get(), path))
        if (v->name && name == v->name) return readDouble(mat.get(), path, name, kParamWhat);
    throw InputError(path, variablePlace(name), "missing");
}

std::vector<platform::Array> readMatParameterFile(const std::string& path, std::string_view blockName)
{
    const auto names = dialogParameterNames(blockName);
    if (names.empty())
        throw InputError(
            path, "",
            "MAT parameter files are known only for Jackpos and Posjack, not for \"" + std::string(blockName) + "\"");
    MatFile mat = openForReading(path);
    const std::vector<MatVar> infos = variableInfos(mat.get(), path);
    const std::string block(blockName);

    // Unknown names first: a misspelt name would otherwise show up as the
    // missing one it was meant to be, hiding the actual mistake.
    std::map<std::string, const matvar_t*, std::less<>> byName;
    for (const MatVar& v : infos) {
        const std::string name = v->name ? v->name : "";
        if (std::find(names.begin(), names.end(), name) == names.end())
            throw InputError(path, variablePlace(name), "unknown parameter for " + block);
        byName.emplace(name, v.get());
    }
    for (std::string_view name : names) {
        auto it = byName.find(name);
        if (it == byName.end())
            throw InputError(
                path, variablePlace(name),
                "missing (" + block + " needs all its " + std::to_string(names.size()) + " dialog parameters)");
        if (auto why = notRealDouble(*it->second))
            throw InputError(path, variablePlace(name), *why + "; " + kParamWhat);
    }
    std::vector<platform::Array> out;
    out.reserve(names.size());
    for (std::string_view name : names) out.push_back(readDouble(mat.get(), path, std::string(name), kParamWhat));
    return out;
}

std::string detectMatBlockName(const std::string& path)
{
    const auto names = matVariableNames(path);
    const bool jackpos = std::any_of(names.begin(), names.end(), [](const std::string& n) {
        return n == "forwardIterations" || n == "maxActuatorDispl";
    });
    return jackpos ? "Jackpos" : "Posjack";
}

namespace {

// Writes `count` variables, each made by `make` only when its turn comes, so
// that a long run's output needs one variable's copy at a time.
void writeMatFile(const std::string& path, MatFormat format, std::size_t count,
                  const std::function<MatMatrix(std::size_t)>& make)
{
    quietMatio();
    lastMatioMessage.clear();
    // matio creates the file anew; a stale file of the same name must not
    // survive a failed write. Only an ordinary file is ever removed.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
    MatFile mat(Mat_CreateVer(path.c_str(), nullptr, matioVersion(format)));
    if (!mat) throw cannotWrite(path, errno);
    // A file left half written is removed, so that no truncated run can pass
    // for a complete one.
    auto fail = [&](const std::string& what) {
        mat.reset();
        std::error_code ignored;
        if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
        return FileError(path + ": " + what + (lastMatioMessage.empty() ? "" : " (" + lastMatioMessage + ")"));
    };
    for (std::size_t i = 0; i < count; ++i) {
        const MatMatrix m = make(i);
        std::vector<std::size_t> dims = m.dims;
        if (dims.size() < 2) dims.resize(2, 1);
        // matio only reads the data it is handed (MAT_F_DONT_COPY_DATA keeps
        // it from copying or freeing it).
        MatVar v(Mat_VarCreate(m.name.c_str(), MAT_C_DOUBLE, MAT_T_DOUBLE, static_cast<int>(dims.size()), dims.data(),
                               const_cast<double*>(m.data.data()), MAT_F_DONT_COPY_DATA));
        if (!v || Mat_VarWrite(mat.get(), v.get(), matioCompression(format)) != 0)
            throw fail("writing variable " + m.name + " failed");
    }
    if (Mat_Close(mat.release()) != 0) throw fail("writing the file failed");
}

}  // namespace

void writeMatVariables(const std::string& path, const std::vector<MatMatrix>& variables, MatFormat format)
{
    writeMatFile(path, format, variables.size(), [&](std::size_t i) { return variables[i]; });
}

void writeMatParameterFile(const std::string& path, std::string_view blockName,
                           const std::vector<platform::Array>& values, MatFormat format)
{
    const auto names = dialogParameterNames(blockName);
    if (names.size() != values.size())
        throw std::invalid_argument("writeMatParameterFile: " + std::to_string(values.size()) + " values for " +
                                    std::to_string(names.size()) + " parameters of " + std::string(blockName));
    std::vector<MatMatrix> vars;
    for (std::size_t i = 0; i < names.size(); ++i)
        vars.push_back({std::string(names[i]),
                        {values[i].dims().begin(), values[i].dims().end()},
                        {values[i].data().begin(), values[i].data().end()}});
    writeMatVariables(path, vars, format);
}

namespace {

// "Jackpos_u1" gives ("Jackpos", 1): an input of a chain's second block.
std::optional<std::pair<std::string, std::size_t>> qualifiedInput(std::string_view name)
{
    const std::size_t cut = name.rfind("_u");
    if (cut == std::string_view::npos || cut == 0) return std::nullopt;
    auto k = inputIndex(name.substr(cut + 1));
    if (!k) return std::nullopt;
    return std::pair{std::string(name.substr(0, cut)), *k};
}

}  // namespace

std::string matVariableName(std::string_view signal)
{
    std::string name(signal);
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

namespace {

// The signal variables named first in order, read whole. A level 7 file
// compresses each variable on its own, and inflating them is most of the
// wait before the first step: the second half of the variables is read on
// another thread, with its own handle, while this one reads the first. The
// first error in the variables' order is the one thrown. A 7.3 file is read
// here alone (HDF5's serial library is not thread-safe), as is everything
// when no thread can be started.
std::vector<MatVar> readSignalVariables(mat_t* mat, const std::string& path,
                                        const std::vector<std::pair<std::string, std::string>>& order)
{
    std::vector<MatVar> loaded(order.size());
    const auto readRange = [&](mat_t* from, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            loaded[i] = readDoubleVariable(from, path, order[i].first, kSignalWhat);
    };
    const std::size_t split = (order.size() + 1) / 2;
    std::exception_ptr secondFailed;
    std::thread second;
    if (order.size() > 1 && Mat_GetVersion(mat) != MAT_FT_MAT73) {
        try {
            second = std::thread([&] {
                try {
                    MatFile own = openForReading(path);
                    readRange(own.get(), split, order.size());
                } catch (...) {
                    secondFailed = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
        }
    }
    const std::size_t firstEnd = second.joinable() ? split : order.size();
    try {
        readRange(mat, 0, firstEnd);
    } catch (...) {
        if (second.joinable()) second.join();
        throw;
    }
    if (second.joinable()) second.join();
    if (secondFailed) std::rethrow_exception(secondFailed);
    return loaded;
}

}  // namespace

MatSignalReader::MatSignalReader(const std::string& path)
{
    MatFile mat = openForReading(path);
    const std::vector<MatVar> infos = variableInfos(mat.get(), path);

    bool hasTime = false;
    std::map<std::size_t, std::string> inputs;     // port -> variable name
    std::map<std::string, std::string> qualified;  // variable name -> signal name
    for (const MatVar& v : infos) {
        const std::string name = v->name ? v->name : "";
        if (name == "t") {
            hasTime = true;
        } else if (auto k = inputIndex(name)) {
            inputs.emplace(*k, name);
        } else if (auto q = qualifiedInput(name)) {
            qualified.emplace(name, q->first + ".u" + std::to_string(q->second));
        } else {
            throw InputError(path, variablePlace(name),
                             "unknown variable (an input file holds t and u0, u1, ..., and in a chain "
                             "<Block>_u<port> for the second block)");
        }
        if (auto why = notRealDouble(*v)) throw InputError(path, variablePlace(name), *why + "; " + kSignalWhat);
    }
    if (!inputs.empty()) {
        const std::size_t last = inputs.rbegin()->first;
        for (std::size_t k = 0; k <= last; ++k)
            if (!inputs.count(k))
                throw InputError(path, variablePlace("u" + std::to_string(k)),
                                 "missing (the file has u" + std::to_string(last) + ", so it needs u0 to u" +
                                     std::to_string(last) + ")");
    }

    // The order of the CSV columns: t, the ports in turn, then the second
    // block's ports; each variable with the prefix of its columns.
    std::vector<std::pair<std::string, std::string>> order;  // variable, column prefix
    if (hasTime) order.emplace_back("t", "t");
    for (const auto& [k, name] : inputs) order.emplace_back(name, name);
    for (const auto& [name, signal] : qualified) order.emplace_back(name, signal);

    std::vector<MatVar> loaded = readSignalVariables(mat.get(), path, order);
    std::optional<std::size_t> steps;
    std::string stepsFrom;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& [name, prefix] = order[i];
        MatVar v = std::move(loaded[i]);
        const std::vector<std::size_t> dims = dimsOf(*v);
        if (dims.size() != 2) throw InputError(path, variablePlace(name), "is " + shapeText(dims) + "; " + kSignalWhat);
        if (name == "t" && dims[1] != 1)
            throw InputError(path, variablePlace(name),
                             "is " + shapeText(dims) + "; t is a column of times, steps x 1");
        if (!steps) {
            steps = dims[0];
            stepsFrom = name;
        } else if (dims[0] != *steps) {
            throw InputError(
                path, variablePlace(name),
                "has " + std::to_string(dims[0]) + " rows (steps), " + stepsFrom + " has " + std::to_string(*steps));
        }
        // A column-major steps x width variable: column e starts e * steps in.
        const double* data = static_cast<const double*>(v->data);
        for (std::size_t e = 0; e < dims[1]; ++e) {
            columns_.push_back(name == "t" ? std::string("t") : prefix + "_" + std::to_string(e));
            data_.push_back(data + e * dims[0]);
        }
        variables_.emplace_back(v.release(), [](void* p) { Mat_VarFree(static_cast<matvar_t*>(p)); });
    }
    rows_ = steps.value_or(0);
}

SignalTable readMatSignalFile(const std::string& path)
{
    const MatSignalReader reader(path);
    SignalTable table;
    table.columns = reader.columns();
    const std::size_t width = table.columns.size();
    table.values.resize(reader.rows() * width);
    for (std::size_t c = 0; c < width; ++c)
        for (std::size_t r = 0; r < reader.rows(); ++r) table.values[r * width + c] = reader.column(c)[r];
    return table;
}

bool checkMatSignals(const std::vector<std::string>& columns, const std::vector<SignalSpec>& signals,
                     std::size_t extraFrom, const std::string& blockName, const std::string& path)
{
    const bool hasTime = !columns.empty() && columns[0] == "t";
    // Columns per signal, from the names the reader gave them (<signal>_<element>).
    std::map<std::string, std::size_t, std::less<>> widths;
    for (std::size_t i = hasTime ? 1 : 0; i < columns.size(); ++i) {
        const std::string& c = columns[i];
        ++widths[c.substr(0, c.rfind('_'))];
    }
    extraFrom = std::min(extraFrom, signals.size());
    const std::string ports = std::to_string(extraFrom);
    for (std::size_t k = 0; k < signals.size(); ++k) {
        const SignalSpec& s = signals[k];
        const std::string var = matVariableName(s.name);
        auto it = widths.find(s.name);
        if (k < extraFrom) {
            if (it == widths.end())
                throw InputError(path, variablePlace(var),
                                 "missing (" + blockName + " has " + ports + " input ports, u0 to u" +
                                     std::to_string(extraFrom - 1) + ")");
            if (it->second != s.width)
                throw InputError(path, variablePlace(var),
                                 "has " + std::to_string(it->second) + " columns, input port " + std::to_string(k) +
                                     " of " + blockName + " has width " + std::to_string(s.width));
        } else {
            if (it == widths.end())
                throw InputError(path, variablePlace(var),
                                 "missing (" + blockName + " cannot feed " + s.name + ", which is read from " + var +
                                     ", steps x " + std::to_string(s.width) + ")");
            if (it->second != s.width)
                throw InputError(path, variablePlace(var),
                                 "has " + std::to_string(it->second) + " columns, " + s.name + " has width " +
                                     std::to_string(s.width));
        }
        widths.erase(it);
    }
    if (!widths.empty()) {
        const std::string& name = widths.begin()->first;
        const bool port = inputIndex(name).has_value();
        throw InputError(path, variablePlace(matVariableName(name)),
                         port ? "unexpected: " + blockName + " has " + ports + " input ports"
                              : std::string("unexpected: no input of the run takes it"));
    }
    return hasTime;
}

bool checkMatSignalPorts(const SignalTable& table, const std::vector<int>& inputWidths, const std::string& blockName,
                         const std::string& path)
{
    std::vector<SignalSpec> signals;
    for (std::size_t k = 0; k < inputWidths.size(); ++k)
        signals.push_back({"u" + std::to_string(k), static_cast<std::size_t>(inputWidths[k])});
    return checkMatSignals(table.columns, signals, signals.size(), blockName, path);
}

MatSignalWriter::MatSignalWriter(std::string path, std::vector<SignalSpec> signals, std::size_t blockRows)
    : path_(std::move(path)), blockRows_(std::max<std::size_t>(blockRows, 1))
{
    for (const SignalSpec& s : signals) {
        variables_.push_back({matVariableName(s.name), s.width, width_, std::vector<double>(blockRows_ * s.width)});
        width_ += s.width;
    }
    // The system's reason for an unwritable path comes from open(); matio
    // (through HDF5) would only say that it failed.
    {
        std::error_code ec;
        if (std::filesystem::is_directory(path_, ec)) throw cannotWrite(path_, EISDIR);
        std::ofstream probe(path_, std::ios::binary | std::ios::trunc);
        if (!probe) throw cannotWrite(path_, errno);
    }
    quietMatio();
    lastMatioMessage.clear();
    mat_t* mat = Mat_CreateVer(path_.c_str(), nullptr, MAT_FT_MAT73);
    if (!mat)
        throw FileError(path_ + ": cannot write the file" +
                        (lastMatioMessage.empty() ? "" : " (" + lastMatioMessage + ")"));
    mat_ = mat;
}

MatSignalWriter::~MatSignalWriter()
{
    if (mat_) Mat_Close(static_cast<mat_t*>(mat_));
    if (finished_) return;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path_, ec)) std::filesystem::remove(path_, ec);
}

void MatSignalWriter::writeRow(const double* values)
{
    // Each variable's block is column-major: element e of row r at r + blockRows_ * e.
    for (Variable& v : variables_) {
        const double* in = values + v.firstColumn;
        double* out = v.block.data() + pendingRows_;
        for (std::size_t e = 0; e < v.width; ++e) out[blockRows_ * e] = in[e];
    }
    if (++pendingRows_ == blockRows_) flushBlock();
}

void MatSignalWriter::flushBlock()
{
    mat_t* mat = static_cast<mat_t*>(mat_);
    lastMatioMessage.clear();
    for (Variable& v : variables_) {
        std::size_t dims[2] = {pendingRows_, v.width};
        // A partial block is packed so that its columns follow each other.
        if (pendingRows_ < blockRows_)
            for (std::size_t e = 1; e < v.width; ++e)
                std::copy_n(v.block.data() + blockRows_ * e, pendingRows_, v.block.data() + pendingRows_ * e);
        MatVar var(
            Mat_VarCreate(v.name.c_str(), MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, v.block.data(), MAT_F_DONT_COPY_DATA));
        // The first append creates the variable, growable along its rows
        // (dimension 1, counted from 1); a run of no steps writes it empty.
        const int rc = !var                ? -1
                       : pendingRows_ == 0 ? Mat_VarWrite(mat, var.get(), MAT_COMPRESSION_NONE)
                                           : Mat_VarWriteAppend(mat, var.get(), MAT_COMPRESSION_NONE, 1);
        if (rc != 0)
            throw FileError(path_ + ": writing variable " + v.name + " failed" +
                            (lastMatioMessage.empty() ? "" : " (" + lastMatioMessage + ")"));
    }
    writtenRows_ += pendingRows_;
    pendingRows_ = 0;
}

void MatSignalWriter::finish()
{
    if (pendingRows_ > 0 || writtenRows_ == 0) flushBlock();
    mat_t* mat = static_cast<mat_t*>(mat_);
    mat_ = nullptr;
    if (Mat_Close(mat) != 0) throw FileError(path_ + ": writing the file failed");
    finished_ = true;
}

}  // namespace io
