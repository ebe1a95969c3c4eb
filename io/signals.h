// Signal files: a run's inputs and outputs, one row per step. A file opens
// into a row source (reading) or a row sink (writing); the format, CSV or
// MAT, is chosen here, once, from the file's name (".mat" in any case is MAT,
// anything else CSV). See csv.h and mat_files.h for the two layouts.
//
// A row holds the signals' values side by side, in the order of the
// SignalSpec list that opened the file, the time first when there is one.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/signal_spec.h"

namespace io {

class RowSource {
public:
    virtual ~RowSource() = default;
    // Whether the file has a time column (CSV t, MAT variable t); it comes
    // first in every row.
    virtual bool hasTime() const = 0;
    // Values per row: the signals' widths, plus one with the time.
    virtual std::size_t width() const = 0;
    // The next row; false after the last. InputError for a malformed row.
    virtual bool next(double* row) = 0;
    // How many rows there are, when known before reading them (a MAT file's
    // are; a CSV file's are not, it is read as it goes).
    virtual std::optional<std::size_t> rows() const { return std::nullopt; }
};

// Opens an input file for the signals a block takes (no "t" in the list: it
// is optional in the file). Signals from `extraFrom` on are those a chain's
// first block (blockName, named in messages) cannot feed. FileError when the
// file cannot be read, InputError when its columns or variables do not fit.
// A CSV file is read as the rows are asked for; a MAT file is read whole when
// it is opened (matio reads a variable at a time).
std::unique_ptr<RowSource> openRowSource(const std::string& path, const std::vector<SignalSpec>& signals,
                                         const std::string& blockName,
                                         std::size_t extraFrom = static_cast<std::size_t>(-1));

class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void write(const double* row) = 0;
    // Completes the file; a sink destroyed without finish() removes the file
    // it was writing. FileError naming the output when writing fails.
    virtual void finish() = 0;
};

// Opens an output for the signals (a "t" in the list is the time column):
// CSV to standard output without a path, else CSV or MAT (level 7.3,
// written in blocks of rows) by the name. Both keep memory bounded whatever
// the number of rows. FileError at once when the path cannot be written.
std::unique_ptr<RowSink> openRowSink(const std::optional<std::string>& path, const std::vector<SignalSpec>& signals);

// Whether a file name is taken for a MAT file.
bool isMatFile(const std::string& path);

}  // namespace io
