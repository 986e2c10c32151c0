// Renders a run of frames concurrently and hands them on in order, with a
// bounded window of decoded frames.
//
// A reader thread decodes the clip in order, from a few frames before the
// first frame to render (so that previous and time-shifted frames exist),
// into the window; for clips whose frames read independently (image
// sequences) several reader threads read frames at once, each taking the
// next index in turn, and a frame counts as read once every frame before it
// is. `jobs` worker threads take frames in order and render each one; a
// render asks the window for any frame at or before its own (the frame
// itself, the previous frame, a time-shifted frame). The calling thread
// receives finished frames strictly in order.
//
// Bounds: at most 2 * jobs frames are taken but not yet handed on, the
// reader never runs further ahead than that, and a decoded frame is dropped
// as soon as it lies more than `lookback` frames before every frame still
// to render. Renders that go on from the latest finished frame's state
// (resumesFromStates: persistent tracking, a learned background) may read
// the frames from that state's frame, or from a checkpoint up to
// kMaxLookback frames before it; for them every frame from kMaxLookback
// before the one preceding the earliest frame unfinished when a render
// began is kept until that render ends.
// `lookback` starts at the most a render may ask (15) and shrinks to the
// farthest frame a render actually asked for, once a frame far enough from
// the clip's start (where requests are not cut short by time 0) has
// finished. Memory therefore stays at about lookback + 4 * jobs frames,
// whatever the clip's length.
//
// Failures: the first exception from the reader, a worker or the consumer
// stops everything and is rethrown by Run (with several readers, a read
// failure counts once every frame before it is read, so the failure of
// the earliest frame is the one reported, as with one reader); the cancel
// flag (set from a signal handler) stops it with a RenderError.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "vantrel/effect/frame_getter.h"
#include "vantrel/media/frame.h"

namespace vantrel::cli {

struct QueueOptions {
    std::int64_t first = 0;       // first clip index to render
    std::int64_t last = 0;        // last clip index to render (inclusive)
    bool lastIsExact = true;      // false: the clip may end earlier (estimated length)
    int jobs = 1;                 // frames rendered at once
    int readers = 1;              // frames read at once; above 1 only when reads are independent
    bool resumesFromStates = false;  // renders may go on from earlier frames' states
    int lookback = kMaxLookback;  // frames before the first one to decode
};

// Reads clip frame `index` (called with increasing indices, each once;
// with several readers, from their threads at once, indices taken in
// increasing order); false when the clip has ended before it.
using ReadFrameFn = std::function<bool(std::int64_t index, Frame& frame)>;
// Renders clip frame `index`.
using RenderFrameFn = std::function<Frame(std::int64_t index, const FrameGetter& frames)>;
// Receives rendered frames in order.
using TakeFrameFn = std::function<void(std::int64_t index, Frame&& frame)>;

struct QueueResult {
    std::int64_t rendered = 0;    // frames handed on
    std::int64_t peakWindow = 0;  // most decoded frames held at once
    int finalLookback = 0;        // lookback the window settled on
};

QueueResult RunRenderQueue(const QueueOptions& options, const ReadFrameFn& read,
                           const RenderFrameFn& render, const TakeFrameFn& take,
                           const std::atomic<bool>* cancel);

}  // namespace vantrel::cli
