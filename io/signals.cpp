#include "io/signals.h"

#include <algorithm>

#include "io/csv.h"
#include "io/errors.h"
#include "io/mat_files.h"

namespace io {

namespace {

class CsvSource final : public RowSource {
public:
    CsvSource(const std::string& path, const std::vector<SignalSpec>& signals, std::size_t extraFrom)
        : reader_(path) {
        // extraFrom counts signals; the check counts columns.
        std::vector<SignalSpec> first(signals.begin(), signals.begin() + static_cast<std::ptrdiff_t>(
                                                                             std::min(extraFrom, signals.size())));
        hasTime_ = checkSignalColumns(reader_.columns(), csvColumns(signals), path, csvColumns(first).size());
        width_ = reader_.columns().size();
    }
    bool hasTime() const override { return hasTime_; }
    std::size_t width() const override { return width_; }
    bool next(double* row) override { return reader_.next(row); }

private:
    CsvReader reader_;
    bool hasTime_ = false;
    std::size_t width_ = 0;
};

// A table read whole, handed out row by row with its columns in the order of
// the signals (a MAT file's variables come in the file's order).
class TableSource final : public RowSource {
public:
    TableSource(SignalTable table, bool hasTime, const std::vector<SignalSpec>& signals)
        : table_(std::move(table)), hasTime_(hasTime) {
        std::vector<std::string> wanted = csvColumns(signals);
        if (hasTime_) wanted.insert(wanted.begin(), "t");
        for (const std::string& name : wanted)
            order_.push_back(static_cast<std::size_t>(
                std::find(table_.columns.begin(), table_.columns.end(), name) - table_.columns.begin()));
    }
    bool hasTime() const override { return hasTime_; }
    std::size_t width() const override { return order_.size(); }
    bool next(double* row) override {
        if (next_ >= table_.rows()) return false;
        const double* in = table_.row(next_++);
        for (std::size_t c = 0; c < order_.size(); ++c) row[c] = in[order_[c]];
        return true;
    }

private:
    SignalTable table_;
    bool hasTime_;
    std::vector<std::size_t> order_;  // table column of each row value
    std::size_t next_ = 0;
};

class CsvSink final : public RowSink {
public:
    CsvSink(const std::optional<std::string>& path, const std::vector<SignalSpec>& signals)
        : writer_(path, csvColumns(signals)) {}
    void write(const double* row) override { writer_.writeRow(row); }
    void finish() override { writer_.finish(); }

private:
    CsvWriter writer_;
};

class MatSink final : public RowSink {
public:
    MatSink(const std::string& path, const std::vector<SignalSpec>& signals) : writer_(path, signals) {}
    void write(const double* row) override { writer_.writeRow(row); }
    void finish() override { writer_.finish(); }

private:
    MatSignalWriter writer_;
};

}  // namespace

std::unique_ptr<RowSource> openRowSource(const std::string& path, const std::vector<SignalSpec>& signals,
                                         const std::string& blockName, std::size_t extraFrom) {
    if (!isMatFile(path)) return std::make_unique<CsvSource>(path, signals, extraFrom);
    SignalTable table = readMatSignalFile(path);
    const bool hasTime = checkMatSignals(table, signals, extraFrom, blockName, path);
    return std::make_unique<TableSource>(std::move(table), hasTime, signals);
}

std::unique_ptr<RowSink> openRowSink(const std::optional<std::string>& path, const std::vector<SignalSpec>& signals) {
    if (path && isMatFile(*path)) return std::make_unique<MatSink>(*path, signals);
    return std::make_unique<CsvSink>(path, signals);
}

}  // namespace io
