#include "io/signals.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "io/csv.h"
#include "io/errors.h"
#include "io/mat_files.h"

namespace io {

namespace {

class CsvSource final : public RowSource {
public:
    CsvSource(const std::string& path, const std::vector<SignalSpec>& signals, std::size_t extraFrom) : reader_(path)
    {
        // extraFrom counts signals; the check counts columns.
        std::vector<SignalSpec> first(
            signals.begin(), signals.begin() + static_cast<std::ptrdiff_t>(std::min(extraFrom, signals.size())));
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

// A MAT input read whole, handed out row by row with its columns in the order
// of the signals (a MAT file's variables come in the file's order).
class MatSource final : public RowSource {
public:
    MatSource(const std::string& path, const std::vector<SignalSpec>& signals, std::size_t extraFrom,
              const std::string& blockName)
        : reader_(path)
    {
        hasTime_ = checkMatSignals(reader_.columns(), signals, extraFrom, blockName, path);
        std::vector<std::string> wanted = csvColumns(signals);
        if (hasTime_) wanted.insert(wanted.begin(), "t");
        const auto& columns = reader_.columns();
        for (const std::string& name : wanted)
            columns_.push_back(reader_.column(
                static_cast<std::size_t>(std::find(columns.begin(), columns.end(), name) - columns.begin())));
    }
    bool hasTime() const override { return hasTime_; }
    std::size_t width() const override { return columns_.size(); }
    std::optional<std::size_t> rows() const override { return reader_.rows(); }
    bool next(double* row) override
    {
        if (next_ >= reader_.rows()) return false;
        for (std::size_t c = 0; c < columns_.size(); ++c) row[c] = columns_[c][next_];
        ++next_;
        return true;
    }

private:
    MatSignalReader reader_;
    bool hasTime_ = false;
    std::vector<const double*> columns_;  // of each row value
    std::size_t next_ = 0;
};

class CsvSink final : public RowSink {
public:
    CsvSink(const std::optional<std::string>& path, const std::vector<SignalSpec>& signals)
        : writer_(path, csvColumns(signals))
    {
    }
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

// Hands the rows to another sink on a second thread, a batch at a time, so
// that formatting numbers (CSV) or appending to the file (MAT) overlaps the
// blocks' steps. Two batches take turns: the caller fills one while the
// thread writes the other, so memory stays at two batches. An error of the
// thread comes back to the caller at its next hand-over or at finish().
class BackgroundSink final : public RowSink {
public:
    BackgroundSink(std::unique_ptr<RowSink> inner, std::size_t width, std::size_t batchRows = 2048)
        : inner_(std::move(inner)),
          width_(width),
          batchRows_(batchRows),
          filling_(width * batchRows),
          writing_(width * batchRows),
          thread_([this] { run(); })
    {
    }

    ~BackgroundSink() override { stop(); }

    void write(const double* row) override
    {
        std::copy_n(row, width_, filling_.data() + filled_ * width_);
        if (++filled_ == batchRows_) handOver();
    }

    void finish() override
    {
        handOver();
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return pending_ == 0; });
        }
        stop();
        if (error_) std::rethrow_exception(error_);
        inner_->finish();
    }

private:
    void handOver()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return pending_ == 0; });
        if (error_) std::rethrow_exception(error_);
        if (filled_ == 0) return;
        std::swap(filling_, writing_);
        pending_ = filled_;
        filled_ = 0;
        changed_.notify_all();
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return pending_ > 0 || stopping_; });
            if (pending_ == 0) return;
            lock.unlock();
            try {
                if (!error_)
                    for (std::size_t r = 0; r < pending_; ++r) inner_->write(writing_.data() + r * width_);
            } catch (...) {
                error_ = std::current_exception();
            }
            lock.lock();
            pending_ = 0;
            changed_.notify_all();
        }
    }

    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    std::unique_ptr<RowSink> inner_;
    std::size_t width_;
    std::size_t batchRows_;
    std::vector<double> filling_;  // the caller's
    std::vector<double> writing_;  // the thread's while pending_ > 0
    std::size_t filled_ = 0;
    std::size_t pending_ = 0;
    bool stopping_ = false;
    std::exception_ptr error_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;  // last: started once everything it uses is there
};

std::size_t rowWidth(const std::vector<SignalSpec>& signals)
{
    std::size_t width = 0;
    for (const SignalSpec& s : signals) width += s.width;
    return width;
}

}  // namespace

std::unique_ptr<RowSource> openRowSource(const std::string& path, const std::vector<SignalSpec>& signals,
                                         const std::string& blockName, std::size_t extraFrom)
{
    if (!isMatFile(path)) return std::make_unique<CsvSource>(path, signals, extraFrom);
    return std::make_unique<MatSource>(path, signals, extraFrom, blockName);
}

std::unique_ptr<RowSink> openRowSink(const std::optional<std::string>& path, const std::vector<SignalSpec>& signals)
{
    std::unique_ptr<RowSink> sink;
    if (path && isMatFile(*path))
        sink = std::make_unique<MatSink>(*path, signals);
    else
        sink = std::make_unique<CsvSink>(path, signals);
    return std::make_unique<BackgroundSink>(std::move(sink), rowWidth(signals));
}

}  // namespace io
