// Progress on standard error while frames are written, and the summary.
//
// The bar is drawn only when standard error is a terminal: frames done and
// total, frames per second and the time left, redrawn at most ten times a
// second on one line. The summary is one line at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace vantrel::cli {

class Progress {
public:
    // total < 0: unknown length (shown without a bar). quiet: draw nothing.
    Progress(std::int64_t total, bool quiet);
    ~Progress();

    void FrameDone();        // one more frame written
    void Clear();            // removes the bar from the terminal
    double Seconds() const;  // since construction
    std::int64_t Done() const { return done_; }

private:
    void Draw(bool force);

    std::int64_t total_;
    std::int64_t done_ = 0;
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

// "1:05" or "1:02:03".
std::string ClockText(double seconds);

}  // namespace vantrel::cli
