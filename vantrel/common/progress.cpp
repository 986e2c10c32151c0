/*
 * Keeps one line on standard error up to date by returning to its start and writing over it. Each
 * finished frame raises a count and asks for a redraw, which is dropped when the last one is too
 * recent, so the frame loop spends little time on the terminal. The rate is the average since
 * construction, and the time left follows from it.
 */
#include "vantrel/common/progress.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace vantrel::cli {

// Rounds to whole seconds before splitting, so carries come out right: 59.6 gives "1:00" and
// 3599.7 gives "1:00:00". Negative values and NaN count as 0.
std::string ClockText(double seconds) {
    const long long s = std::llround(seconds > 0 ? seconds : 0.0);
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    }
    return text;
}

Progress::Progress(std::int64_t total, bool quiet)
    : total_(total),
      enabled_(!quiet && ::isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_) {
    // Forced because lastDraw_ equals start_ here, so the time limit would drop this first draw.
    Draw(true);
}

Progress::~Progress() {
    Clear();
}

double Progress::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::FrameDone() {
    ++done_;
    // The last frame is drawn whatever the time limit says, so the bar ends full.
    Draw(done_ == total_);
}

void Progress::Draw(bool force) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    const double seconds = Seconds();
    const double fps = seconds > 0 ? static_cast<double>(done_) / seconds : 0.0;
    char line[160];
    if (total_ > 0) {
        constexpr int kWidth = 30;
        // Multiplies before dividing to keep the fraction: 50 of 200 frames fills 30 * 50 / 200 =
        // 7 cells.
        const int filled = static_cast<int>(kWidth * done_ / total_);
        char bar[kWidth + 1];
        for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
        bar[kWidth] = 0;
        // Remaining frames over the average rate: 150 left at 25 fps shows "0:06". Before the
        // first frame the rate is 0 and would divide by zero.
        const std::string left =
            fps > 0 ? ClockText(static_cast<double>(total_ - done_) / fps) : std::string("-:--");
        std::snprintf(line, sizeof line, "\r[%s] %lld/%lld frames  %.1f fps  %s left ", bar,
                      static_cast<long long>(done_), static_cast<long long>(total_), fps,
                      left.c_str());
    } else {
        std::snprintf(line, sizeof line, "\r%lld frames  %.1f fps ", static_cast<long long>(done_),
                      fps);
    }
    std::fputs(line, stderr);
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::Clear() {
    // Without this test the escape sequence would end up in a redirected standard error.
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace vantrel::cli
