/*
 * Reads and writes CSV files of numbers. CsvReader takes its text from a file, read on demand
 * through a growing buffer, or from text held in memory. It reads the header at construction,
 * choosing commas or semicolons as the separator; semicolons also make a decimal comma valid. Each
 * call to next then splits one line into cells with splitCells and converts them with parseNumber;
 * every fault is an InputError naming the line and column. CsvWriter formats rows into a buffer
 * that is written out in blocks of about 1 MiB. Only finish marks the output complete; if finish
 * was never reached, the destructor deletes a regular output file.
 */
#include "io/csv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "io/errors.h"

namespace io {

namespace {

// Size of each read; the buffer doubles whenever less than half of this is free after a partial
// line has been kept.
constexpr std::size_t kReadBlock = 1 << 20;
constexpr std::size_t kWriteBlock = 1 << 20;

// Only spaces and tabs are removed; a trailing carriage return has already been stripped by
// nextLine.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string place(std::size_t line, std::size_t column)
{
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// counted(1, "cell") gives "1 cell", counted(3, "cell") gives "3 cells".
std::string counted(std::size_t n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

bool isBlank(std::string_view line) { return trim(line).empty(); }

// Splits one line at the separator into trimmed cells. A cell that starts
// with a quote runs to the closing quote, a doubled quote inside standing for
// one; its unquoted text is kept in `unquoted` (reserved up front, so the
// views into it stay valid).
void splitCells(std::string_view line, char separator, std::vector<std::string_view>& cells, std::string& unquoted,
                const std::string& path, std::size_t lineNo)
{
    cells.clear();
    // A line with no quote at all is split plainly: "1, 2,,3" gives "1", "2", "" and "3", and a
    // trailing separator adds an empty last cell.
    if (line.find('"') == std::string_view::npos) {
        for (;;) {
            const std::size_t cut = line.find(separator);
            cells.push_back(trim(line.substr(0, cut)));
            if (cut == std::string_view::npos) return;
            line.remove_prefix(cut + 1);
        }
    }
    unquoted.clear();
    // The unquoted text can never be longer than the line, so this reserve prevents any
    // reallocation that would leave earlier views dangling.
    unquoted.reserve(line.size());
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i < line.size() && line[i] == '"') {
            const std::size_t start = unquoted.size();
            ++i;
            for (;;) {
                if (i >= line.size())
                    throw InputError(path, place(lineNo, cells.size() + 1), "a quoted field has no closing quote");
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        unquoted += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                unquoted += line[i++];
            }
            cells.push_back(std::string_view(unquoted).substr(start));
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            // A line that ends right after a closing quote ends the row; after a separator the
            // loop goes on, so a trailing separator still adds an empty cell.
            if (i == line.size()) return;
            if (line[i] != separator)
                throw InputError(path, place(lineNo, cells.size()), "text after the closing quote of a field");
            ++i;
        } else {
            // A cell not starting with a quote runs to the next separator; any quote inside it is
            // kept as a literal character.
            const std::size_t cut = line.find(separator, i);
            cells.push_back(trim(line.substr(i, cut == std::string_view::npos ? cut : cut - i)));
            if (cut == std::string_view::npos) return;
            i = cut + 1;
        }
    }
}

// Commas or semicolons, whichever the header has more of outside quotes.
char detectSeparator(std::string_view header)
{
    std::size_t commas = 0, semicolons = 0;
    bool quoted = false;
    for (char c : header) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == ';')
            ++semicolons;
    }
    // A tie goes to commas, so a one-column header such as "t" reads as comma-separated. A doubled
    // quote toggles twice and leaves the quoted state unchanged.
    return semicolons > commas ? ';' : ',';
}

}  // namespace

bool parseNumber(std::string_view text, double& value, bool decimalComma)
{
    // from_chars refuses a leading '+', which hand-written files often have.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    if (text.empty()) return false;
    char copy[64];
    // With a decimal comma, "1,5" is converted in a local copy as "1.5". Text holding both a comma
    // and a dot, such as "1.000,5", is refused, as is text longer than the copy.
    if (decimalComma && text.find(',') != std::string_view::npos) {
        if (text.size() > sizeof copy || text.find('.') != std::string_view::npos) return false;
        std::replace_copy(text.begin(), text.end(), copy, ',', '.');
        text = std::string_view(copy, text.size());
    }
    // The parse must consume the whole cell, so "1.5x" is refused.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out-of-range magnitudes are refused too: they would not round-trip.
    return ec == std::errc() && end == text.data() + text.size();
}

CsvReader::CsvReader(const std::string& path) : path_(path)
{
    requireReadable(path_);
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw cannotRead(path_, errno);
    buffer_.resize(kReadBlock);
    // A throwing constructor never runs the destructor, so the descriptor is closed here before
    // the error is passed on.
    try {
        readHeader();
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

CsvReader::CsvReader(std::string_view text, std::string path) : path_(std::move(path))
{
    buffer_.assign(text.begin(), text.end());
    end_ = buffer_.size();
    // The whole text is already in the buffer, so nextLine never calls read.
    eof_ = true;
    readHeader();
}

CsvReader::~CsvReader()
{
    if (fd_ >= 0) ::close(fd_);
}

// The next line without its end-of-line characters, read on demand; the
// view stays valid until the next call.
bool CsvReader::nextLine(std::string_view& line)
{
    // After a refill, scanning resumes where the kept partial line ended, since that part is known
    // to hold no newline.
    std::size_t scanned = begin_;
    for (;;) {
        const char* nl = end_ > scanned
                             ? static_cast<const char*>(std::memchr(buffer_.data() + scanned, '\n', end_ - scanned))
                             : nullptr;
        // At end of input, a last line without a newline is still returned once; the begin_ < end_
        // test keeps a final newline from producing an extra empty line.
        if (nl || (eof_ && begin_ < end_)) {
            const std::size_t stop = nl ? static_cast<std::size_t>(nl - buffer_.data()) : end_;
            line = std::string_view(buffer_.data() + begin_, stop - begin_);
            // Lines ending in CRLF yield the same text as those ending in LF.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            begin_ = nl ? stop + 1 : end_;
            ++lineNo_;
            return true;
        }
        if (eof_) return false;
        // Keep the partial line, at the front, and read more after it; a line
        // longer than the buffer grows it.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        scanned = end_;
        // For example, with a 1 MiB buffer, a 700 KiB partial line leaves 324 KiB free, which is
        // below 512 KiB, so the buffer doubles to 2 MiB.
        if (buffer_.size() - end_ < kReadBlock / 2) buffer_.resize(buffer_.size() * 2);
        const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw cannotRead(path_, errno);
        }
        // The loop goes round once more, so a partial line left at end of input is returned by the
        // test above.
        if (got == 0) eof_ = true;
        end_ += static_cast<std::size_t>(got);
    }
}

void CsvReader::readHeader()
{
    std::string_view header;
    // Leading blank lines are not skipped: the header is line 1.
    if (!nextLine(header) || (isBlank(header) && [&] {
            std::string_view more;
            while (nextLine(more))
                if (!isBlank(more)) return false;
            return true;
        }()))
        throw InputError(path_, "line 1", "no header row (the file is empty)");
    // A leading UTF-8 byte order mark is dropped so it does not become part of the first column
    // name.
    if (header.substr(0, 3) == "\xEF\xBB\xBF") header.remove_prefix(3);
    separator_ = detectSeparator(header);
    splitCells(header, separator_, cells_, unquoted_, path_, 1);
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const std::string_view name = cells_[i];
        if (name.empty()) throw InputError(path_, place(1, i + 1), "empty column name");
        // A header such as "a;b,c" has one comma and one semicolon, so commas win; the name "a;b"
        // is then refused rather than read as a mixed separator.
        if (name.find_first_of(";\t") != std::string_view::npos)
            throw InputError(path_, place(1, i + 1),
                             "column name " + quoteName(name) +
                                 " holds a semicolon or a tab: columns are separated by commas, or by "
                                 "semicolons throughout");
        columns_.emplace_back(name);
    }
}

void CsvReader::parseRow(std::string_view line, std::size_t lineNo, double* row)
{
    splitCells(line, separator_, cells_, unquoted_, path_, lineNo);
    const std::size_t width = columns_.size();
    if (cells_.size() != width)
        throw InputError(path_, "line " + std::to_string(lineNo),
                         "has " + counted(cells_.size(), "cell") + ", the header has " + std::to_string(width));
    // Semicolon files may write "1,5;2" for the values 1.5 and 2.
    const bool decimalComma = separator_ == ';';
    for (std::size_t c = 0; c < width; ++c) {
        const std::string_view cell = cells_[c];
        if (cell.empty()) throw InputError(path_, place(lineNo, c + 1), "empty cell");
        if (!parseNumber(cell, row[c], decimalComma))
            throw InputError(path_, place(lineNo, c + 1), "not a number: " + quoteName(cell));
    }
}

bool CsvReader::next(double* row)
{
    std::string_view line;
    while (nextLine(line)) {
        if (isBlank(line)) {
            // Only the line number of the first blank in a run is kept; blank lines at the end of
            // the file return false and are ignored.
            if (blankLines_++ == 0) firstBlank_ = lineNo_;
            continue;
        }
        // A blank line followed by data is an error of its own line.
        if (blankLines_ > 0) parseRow("", firstBlank_, row);
        parseRow(line, lineNo_, row);
        return true;
    }
    return false;
}

SignalTable parseSignals(std::string_view text, const std::string& path)
{
    CsvReader reader(text, path);
    SignalTable table;
    table.columns = reader.columns();
    std::vector<double> row(table.columns.size());
    while (reader.next(row.data())) table.values.insert(table.values.end(), row.begin(), row.end());
    return table;
}

SignalTable readSignalFile(const std::string& path)
{
    CsvReader reader(path);
    SignalTable table;
    table.columns = reader.columns();
    std::vector<double> row(table.columns.size());
    while (reader.next(row.data())) table.values.insert(table.values.end(), row.begin(), row.end());
    return table;
}

std::vector<std::string> csvColumns(const std::vector<SignalSpec>& signals)
{
    std::vector<std::string> names;
    for (const SignalSpec& s : signals) {
        if (s.isTime()) {
            names.push_back("t");
            continue;
        }
        // A signal q of width 3 gives q_0, q_1 and q_2; a width of 0 adds no columns.
        for (std::size_t e = 0; e < s.width; ++e) names.push_back(s.name + "_" + std::to_string(e));
    }
    return names;
}

bool checkSignalColumns(const std::vector<std::string>& columns, const std::vector<std::string>& expected,
                        const std::string& path, std::size_t extraFrom)
{
    // A leading t column is optional and is not compared against expected.
    const bool hasTime = !columns.empty() && columns[0] == "t";
    const std::size_t offset = hasTime ? 1 : 0;
    const std::size_t given = columns.size() - offset;
    extraFrom = std::min(extraFrom, expected.size());
    if (given != expected.size()) {
        // The first block's columns all there and the others missing: name them.
        if (given == extraFrom &&
            std::equal(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(extraFrom),
                       columns.begin() + static_cast<std::ptrdiff_t>(offset)))
            throw InputError(path, "line 1",
                             "missing the columns " + expected[extraFrom] + " .. " + expected.back() +
                                 " (an input the first block cannot feed)");
        std::string want = expected.empty() ? std::string("none") : expected.front() + " .. " + expected.back();
        throw InputError(path, "line 1",
                         "has " + counted(given, "input column") + (hasTime ? " after t" : "") + ", expected " +
                             std::to_string(expected.size()) + " (" + want + ")");
    }
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (columns[offset + i] != expected[i])
            throw InputError(path, place(1, offset + i + 1),
                             "column " + quoteName(columns[offset + i]) + ", expected " + quoteName(expected[i]));
    // The caller learns whether column 0 is time, and so where the inputs start.
    return hasTime;
}

bool checkSignalColumns(const SignalTable& table, const std::vector<std::string>& expected, const std::string& path)
{
    return checkSignalColumns(table.columns, expected, path);
}

void appendNumber(std::string& out, double value)
{
    char buf[64];
    // to_chars without a format writes the shortest form that reads back to the same double.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
    (void)ec;  // 64 characters always suffice for a double
}

std::string formatNumber(double value)
{
    std::string s;
    appendNumber(s, value);
    return s;
}

void writeSignals(std::ostream& out, const SignalTable& table)
{
    // The whole table is built in memory and handed to the stream in a single write.
    std::string text;
    for (std::size_t i = 0; i < table.columns.size(); ++i) text += (i ? "," : "") + table.columns[i];
    text += '\n';
    for (std::size_t r = 0; r < table.rows(); ++r) {
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            if (c) text += ',';
            appendNumber(text, table.at(r, c));
        }
        text += '\n';
    }
    out << text;
}

CsvWriter::CsvWriter(const std::optional<std::string>& path, const std::vector<std::string>& columns)
    : path_(path), width_(columns.size())
{
    if (path_) {
        std::error_code ec;
        // A directory is reported as EISDIR before open is tried. Without a path nothing is opened
        // here, and write errors name standard output.
        if (std::filesystem::is_directory(*path_, ec)) throw cannotWrite(*path_, EISDIR);
        fd_ = ::open(path_->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) throw cannotWrite(*path_, errno);
        // Only an ordinary file is ever removed (never /dev/null or a pipe).
        struct stat st {};
        regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    }
    // The extra slack leaves room for a row appended just under the flush threshold without
    // reallocating.
    buffer_.reserve(kWriteBlock + 4096);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) buffer_ += ',';
        buffer_ += columns[i];
    }
    buffer_ += '\n';
}

CsvWriter::~CsvWriter()
{
    if (path_ && fd_ >= 0) ::close(fd_);
    // An output that was never finished, for example because an exception was thrown mid-run, is
    // deleted so no partial file is left behind.
    if (path_ && regular_ && !finished_) {
        std::error_code ec;
        std::filesystem::remove(*path_, ec);
    }
}

void CsvWriter::writeRow(const double* values)
{
    // Formats straight into the buffer's spare room: a double takes at most
    // 24 characters in its shortest form, 25 with the separator.
    const std::size_t old = buffer_.size();
    // For example, a width of 4 reserves 101 bytes; the resize below trims the buffer back to what
    // was actually written.
    buffer_.resize(old + 25 * width_ + 1);
    char* p = buffer_.data() + old;
    char* const stop = buffer_.data() + buffer_.size();
    for (std::size_t i = 0; i < width_; ++i) {
        if (i) *p++ = ',';
        p = std::to_chars(p, stop, values[i]).ptr;
    }
    *p++ = '\n';
    buffer_.resize(static_cast<std::size_t>(p - buffer_.data()));
    if (buffer_.size() >= kWriteBlock) flush();
}

void CsvWriter::flush()
{
    std::size_t done = 0;
    while (done < buffer_.size()) {
        // Partial writes are continued from where they stopped, and an interrupted write is
        // retried.
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw cannotWrite(path_ ? *path_ : std::string("standard output"), errno);
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void CsvWriter::finish()
{
    flush();
    if (path_) {
        const int fd = fd_;
        // fd_ is cleared before close, so the destructor never closes the descriptor a second
        // time, even when close fails.
        fd_ = -1;
        if (::close(fd) != 0) throw cannotWrite(*path_, errno);
    }
    // The flag is set only after flush and close both succeed; if either throws, the destructor
    // deletes the file.
    finished_ = true;
}

}  // namespace io
