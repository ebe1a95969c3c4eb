// CSV signal files: one header row, then one row per step.
//
// Reading streams through a fixed buffer, one row at a time. The separator is
// taken from the header: a semicolon when the header has more semicolons than
// commas (as spreadsheet programs write in locales with a decimal comma; the
// cells may then use decimal commas), else a comma. A field may be quoted as
// RFC 4180 has it ("a ""b"""), within one line. A UTF-8 byte order mark, CR
// before LF, spaces around a cell and trailing empty lines are accepted;
// anything else that is not a number is an InputError naming the line and
// column (both 1-based).
//
// Writing is always comma-separated with decimal points; numbers are written
// in the shortest form that reads back to the same double (std::to_chars), so
// a run written and read again is the same bit for bit.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/signal_spec.h"

namespace io {

class CsvReader {
public:
    // Streams a file; FileError when it cannot be read, InputError for a bad header.
    explicit CsvReader(const std::string& path);
    // Reads text held in memory; path names it in messages.
    CsvReader(std::string_view text, std::string path);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    const std::string& path() const { return path_; }
    const std::vector<std::string>& columns() const { return columns_; }
    char separator() const { return separator_; }

    // The next data row, columns().size() values; false after the last row.
    bool next(double* row);

private:
    bool nextLine(std::string_view& line);
    void readHeader();
    void parseRow(std::string_view line, std::size_t lineNo, double* row);

    std::string path_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
    std::size_t end_ = 0;
    bool eof_ = false;
    std::size_t lineNo_ = 0;
    std::size_t blankLines_ = 0;  // held back: only trailing ones are allowed
    std::size_t firstBlank_ = 0;
    std::vector<std::string> columns_;
    char separator_ = ',';
    std::vector<std::string_view> cells_;
    std::string unquoted_;
};

// A whole file in memory, for tests and small files.
struct SignalTable {
    std::vector<std::string> columns;
    std::vector<double> values;  // row by row, columns.size() per row

    std::size_t rows() const { return columns.empty() ? 0 : values.size() / columns.size(); }
    double at(std::size_t row, std::size_t column) const { return values[row * columns.size() + column]; }
    const double* row(std::size_t r) const { return values.data() + r * columns.size(); }
};
SignalTable parseSignals(std::string_view text, const std::string& path);
SignalTable readSignalFile(const std::string& path);

// The column names of signals in CSV: "t", or <name>_0 .. <name>_<width-1>.
std::vector<std::string> csvColumns(const std::vector<SignalSpec>& signals);

// Checks a header against the columns a block expects: optionally a first
// column "t", then exactly `expected` in order. Returns whether "t" is there.
// Columns of `expected` from `extraFrom` on are the ones a chain's first block
// cannot feed: when only those are absent the message names them.
bool checkSignalColumns(const std::vector<std::string>& columns, const std::vector<std::string>& expected,
                        const std::string& path, std::size_t extraFrom = static_cast<std::size_t>(-1));
bool checkSignalColumns(const SignalTable& table, const std::vector<std::string>& expected, const std::string& path);

// The shortest text that reads back to the same double.
std::string formatNumber(double value);
void appendNumber(std::string& out, double value);
// Reads one number cell as the reader does; false when it is not a number.
// With decimalComma a ',' stands for the decimal point.
bool parseNumber(std::string_view text, double& value, bool decimalComma = false);

// Writes header and rows to a stream (tests, small tables).
void writeSignals(std::ostream& out, const SignalTable& table);

// Writes rows to a file, or standard output without a path, through a large
// buffer. A file left unfinished (the writer goes without finish()) is
// removed, so that no truncated run can pass for a complete one.
class CsvWriter {
public:
    CsvWriter(const std::optional<std::string>& path, const std::vector<std::string>& columns);
    ~CsvWriter();
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    void writeRow(const double* values);  // columns.size() values
    void finish();                        // FileError naming the output when writing fails

private:
    void flush();

    std::optional<std::string> path_;
    int fd_ = 1;
    bool regular_ = false;
    bool finished_ = false;
    std::size_t width_;
    std::string buffer_;
};

}  // namespace io
