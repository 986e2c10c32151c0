/*
 * Runs one reader thread that fills a bounded queue while the taker empties it. The queue, the
 * flags and the kept failure share one mutex, and one condition variable wakes whichever side is
 * waiting. Decoding and depth conversion happen outside the lock, so taking a frame need not wait
 * for them. A failure is handed over only after the frames read before it.
 */
#include "vantrel/media/read_ahead.h"

#include <utility>

namespace vantrel::cli {

ReadAhead::ReadAhead(ClipSource& source, std::int64_t first, std::int64_t last, Depth depth)
    : source_(source) {
    reader_ = std::thread([this, first, last, depth] { Read(first, last, depth); });
}

ReadAhead::~ReadAhead() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    // The join comes before the members are destroyed, because the thread uses the queue and the
    // mutex up to its last line.
    reader_.join();
}

void ReadAhead::Read(std::int64_t first, std::int64_t last, Depth depth) {
    try {
        for (std::int64_t index = first; index <= last; ++index) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || frames_.size() < kFramesAhead; });
                if (stop_) break;
            }
            Frame frame;
            if (!source_.Read(index, frame)) break;
            if (frame.depth != depth) frame = ConvertDepth(frame, depth);
            const std::lock_guard<std::mutex> lock(mutex_);
            frames_.push_back(std::move(frame));
            changed_.notify_all();
        }
    } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex_);
        failure_ = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    changed_.notify_all();
}

bool ReadAhead::Next(Frame& frame) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !frames_.empty() || ended_; });
    if (!frames_.empty()) {
        frame = std::move(frames_.front());
        frames_.pop_front();
        changed_.notify_all();
        return true;
    }
    if (failure_) std::rethrow_exception(failure_);
    return false;
}

}  // namespace vantrel::cli
