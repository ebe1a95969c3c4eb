/*
 * Draws a text progress bar on standard error, only when the total is nonzero and standard error
 * is a terminal. The inline update in the header calls redraw once every 1024 steps; redraw stays
 * silent for the first second and skips redraws less than 100 ms apart. The destructor blanks the
 * line, but only if a bar was ever drawn.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace sfhost {

namespace {
constexpr auto kQuietPeriod = std::chrono::seconds(1);
constexpr auto kRedrawPeriod = std::chrono::milliseconds(100);
constexpr int kBarWidth = 40;
}  // namespace

Progress::Progress(std::size_t total)
    : total_(total), enabled_(total > 0 && isatty(STDERR_FILENO) == 1), start_(Clock::now()), lastDraw_(start_)
{
}

Progress::~Progress()
{
    if (drawn_) {
        // Overwrites the bar with 80 spaces, which covers the 40-character bar plus its counters,
        // and returns the cursor to the line start.
        std::fprintf(stderr, "\r%*s\r", kBarWidth + 40, "");
        std::fflush(stderr);
    }
}

void Progress::redraw(std::size_t done)
{
    const auto now = Clock::now();
    if (now - start_ < kQuietPeriod || now - lastDraw_ < kRedrawPeriod) return;
    lastDraw_ = now;
    drawn_ = true;
    // total_ is nonzero whenever this runs, since the constructor leaves the bar disabled for a
    // zero total.
    const double fraction = static_cast<double>(done) / static_cast<double>(total_);
    const int filled = static_cast<int>(fraction * kBarWidth);
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // The remaining time assumes a steady rate: 10 s elapsed at 25% gives 10 × 0.75 / 0.25 = 30 s
    // left, and the bar shows 10 of 40 marks.
    const double remaining = fraction > 0 ? elapsed * (1.0 - fraction) / fraction : 0.0;
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '-';
    bar[kBarWidth] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%%  %zu/%zu steps  %.0f s left ", bar, static_cast<int>(fraction * 100.0), done,
                 total_, remaining);
    std::fflush(stderr);
}

}  // namespace sfhost
