// Reads a clip's frames in order on a thread of its own, a few frames ahead
// of the one taking them, so that decoding and colour conversion overlap
// with whatever the taker does with each frame. The frames and their order
// are exactly those of calling ClipSource::Read in a loop.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "vantrel/media/clip.h"
#include "vantrel/media/frame.h"

namespace vantrel::cli {

class ReadAhead {
public:
    // Frames held read but not yet taken, at most.
    static constexpr std::size_t kFramesAhead = 3;

    // Starts reading frames first .. last of source (which must outlive
    // this), each converted to depth.
    ReadAhead(ClipSource& source, std::int64_t first, std::int64_t last, Depth depth);
    // Stops the reader (it finishes the frame it is reading) and waits for it.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next frame: false once the clip has no more (it has fewer frames
    // than asked, or last was reached). Rethrows what reading threw, at the
    // frame it threw on.
    bool Next(Frame& frame);

private:
    void Read(std::int64_t first, std::int64_t last, Depth depth);

    ClipSource& source_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Frame> frames_;
    bool ended_ = false;  // the reader read its last frame, or failed
    bool stop_ = false;   // the taker is gone
    std::exception_ptr failure_;
    std::thread reader_;
};

}  // namespace vantrel::cli
