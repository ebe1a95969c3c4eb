// MAT files (MATLAB's and Octave's `save` format), read and written through
// matio, as an alternative to JSON parameter files and CSV signal files.
// Which format a file has is decided by its name (isMatFile), once, by the
// doors of parameters.h and signals.h; the pieces here are theirs and the
// tests'.
//
// Parameter files hold one variable per dialog parameter, named as in the
// block's dialog (actuatorTypes, numVelocitySensors, ...); every one is
// required and no other variable is allowed. Each must be a real, full
// double array; its dimensions (N-D and empty ones included) reach the block
// as they are.
//
// Input signal files hold u0, u1, ... (one per input port, steps x width)
// and optionally t (steps x 1). Output files hold t (when the input had it)
// and y0, y1, ... (steps x width, a matrix port's elements in column-major
// order), each prefixed with its block's name and an underscore in a chain
// (Posjack_y0). An input port of the second block of a chain that the first
// cannot feed comes from a variable named like its CSV columns, the dot
// replaced by an underscore (Jackpos_u1).
//
// Every problem with the contents is an InputError naming the file and the
// variable; a file that cannot be opened is a FileError with the system's
// reason, and a variable larger than memory allows is OutOfMemory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/csv.h"
#include "platform/array.h"

namespace io {

// The MAT levels writeMatVariables writes (parameter files, tests; signal
// outputs are always 7.3, see MatSignalWriter). Level 5 is what MATLAB's
// `save -v6` and Octave's `save -v6` write; level 7 is level 5 with every
// variable zlib-compressed (`save -v7`, the default of both); 7.3 is
// HDF5-based.
enum class MatFormat { Level5, Level7, Level73 };

bool isMatFile(const std::string& path);

// The variable names of a MAT file, in file order.
std::vector<std::string> matVariableNames(const std::string& path);

// One variable of a MAT file as a parameter value, with the same checks as
// the parameter reader (a real, full double array).
platform::Array readMatArray(const std::string& path, const std::string& name);

// The dialog parameters of blockName (Jackpos or Posjack) in dialog order.
std::vector<platform::Array> readMatParameterFile(const std::string& path, std::string_view blockName);

// Jackpos when the file has maxActuatorDispl or forwardIterations, else
// Posjack, as for the named JSON form.
std::string detectMatBlockName(const std::string& path);

// Writes the named parameters of blockName (values in dialog order).
void writeMatParameterFile(const std::string& path, std::string_view blockName,
                           const std::vector<platform::Array>& values, MatFormat format = MatFormat::Level7);

// An input signal file, every variable read once and kept as matio read it
// (column-major), with the columns the CSV reader would give it: t (when
// present), then u<port>_<element> for each u<port> variable and
// <Block>.u<port>_<element> for each <Block>_u<port> one.
class MatSignalReader {
public:
    explicit MatSignalReader(const std::string& path);

    const std::vector<std::string>& columns() const { return columns_; }
    std::size_t rows() const { return rows_; }
    // Column c's rows() values, contiguous.
    const double* column(std::size_t c) const { return data_[c]; }

private:
    std::vector<std::shared_ptr<void>> variables_;  // matvar_t, freed through matio
    std::vector<std::string> columns_;
    std::vector<const double*> data_;
    std::size_t rows_ = 0;
};

// Reads an input signal file into the table the CSV reader gives: columns
// t (when present), then u<port>_<element> for each u<port> variable and
// <Block>.u<port>_<element> for each <Block>_u<port> one, one row per step.
SignalTable readMatSignalFile(const std::string& path);

// Checks the ports of a table read from a MAT file against the block's input
// widths (one entry per input port); returns whether it has "t". The
// messages name the variables, not CSV columns.
bool checkMatSignalPorts(const SignalTable& table, const std::vector<int>& inputWidths, const std::string& blockName,
                         const std::string& path);

// The same, on the columns of a MatSignalReader, for the signals a run asks for: those before extraFrom are the
// ports of blockName ("u0", ...), those after it are read for a chain's
// second block ("Jackpos.u1", variable Jackpos_u1). Returns whether it has "t".
bool checkMatSignals(const std::vector<std::string>& columns, const std::vector<SignalSpec>& signals,
                     std::size_t extraFrom, const std::string& blockName, const std::string& path);

// Writes a run's output rows as they come, one variable per signal, as a
// level 7.3 (HDF5) file: every few thousand rows each variable grows by
// appending a block of rows (matio's Mat_VarWriteAppend), so memory stays
// bounded whatever the number of rows. The file is created at once, so that
// an unwritable output fails before a long run, and removed again when the
// writer goes without finish().
class MatSignalWriter {
public:
    MatSignalWriter(std::string path, std::vector<SignalSpec> signals, std::size_t blockRows = 4096);
    ~MatSignalWriter();
    MatSignalWriter(const MatSignalWriter&) = delete;
    MatSignalWriter& operator=(const MatSignalWriter&) = delete;

    void writeRow(const double* values);  // the signals' values side by side
    // Writes what is pending and closes the file; FileError when it fails.
    void finish();

private:
    void flushBlock();

    struct Variable {
        std::string name;
        std::size_t width;
        std::size_t firstColumn;
        std::vector<double> block;  // column-major, blockRows_ x width
    };
    std::string path_;
    std::vector<Variable> variables_;
    std::size_t width_ = 0;
    std::size_t blockRows_;
    std::size_t pendingRows_ = 0;
    std::size_t writtenRows_ = 0;
    void* mat_ = nullptr;  // mat_t*, closed by finish() or the destructor
    bool finished_ = false;
};

// One variable of `steps` rows, written as given: for the runs that produce
// all their rows at once and for tests.
struct MatMatrix {
    std::string name;
    std::vector<std::size_t> dims;
    std::vector<double> data;  // column-major
};
void writeMatVariables(const std::string& path, const std::vector<MatMatrix>& variables,
                       MatFormat format = MatFormat::Level7);

}  // namespace io
