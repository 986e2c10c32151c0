// The reader, the workers and the in-order hand-off around one shared state.
//
// Sections:
//   Shared state
//   Reader thread
//   Worker threads
//   Hand-off

#include "vantrel/render/render_queue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "vantrel/common/cli_error.h"

namespace vantrel::cli {

// ---------------------------------------------------------------- Shared state

namespace {

struct QueueState {
    std::mutex mutex;
    std::condition_variable changed;

    QueueOptions options;
    std::int64_t readFrom = 0;  // first clip index decoded
    std::int64_t last = 0;      // last index to render; lowered when the clip ends early

    std::map<std::int64_t, std::shared_ptr<const Frame>> window;  // decoded frames held
    std::int64_t decodedUpTo = -1;  // every index from readFrom to this one is decoded
    std::int64_t nextToRead = 0;    // next index a reader takes
    int readersLeft = 0;            // reader threads still running
    bool readerDone = false;        // every reader has stopped (clip end or failure)
    // The earliest read failure, raised once every frame before it is read.
    std::int64_t failedRead = std::numeric_limits<std::int64_t>::max();
    std::exception_ptr readError;

    std::int64_t nextToTake = 0;             // next index a worker takes
    // Indices being rendered, each with the earliest frame it may still ask
    // for beyond its lookback (QueueOptions::resumesFromStates).
    std::map<std::int64_t, std::int64_t> inFlight;
    std::map<std::int64_t, Frame> finished;  // rendered, not yet handed on
    std::int64_t nextToHand = 0;             // next index handed to the caller

    int lookback = kMaxLookback;   // frames kept before the earliest frame still to render
    bool lookbackSettled = false;  // lookback has been learned from an unclipped render
    std::int64_t peakWindow = 0;

    bool stop = false;         // stop every thread
    std::exception_ptr error;  // first failure

    std::int64_t Ahead() const { return 2 * static_cast<std::int64_t>(options.jobs); }

    void Fail(std::exception_ptr e) {
        if (!error) error = e;
        stop = true;
        changed.notify_all();
    }

    // Counts frames read out of order once the frames before them are, and
    // raises a read failure once it is the next frame to count.
    void AdvanceDecoded() {
        while (window.count(decodedUpTo + 1)) ++decodedUpTo;
        if (readError && failedRead == decodedUpTo + 1 && failedRead <= last) Fail(readError);
    }

    // The earliest frame not yet rendered.
    std::int64_t EarliestUnfinished() const {
        return inFlight.empty() ? nextToTake : std::min(nextToTake, inFlight.begin()->first);
    }

    // The earliest frame a render taken now may read when it goes on from
    // the latest finished frame's state: it starts at or after the frame
    // before the earliest unfinished one (every frame before that is
    // finished), and may read up to kMaxLookback frames before it (back to a
    // stored checkpoint). Renders still to be taken reach no further back.
    std::int64_t ResumeFloor() const { return EarliestUnfinished() - 1 - kMaxLookback; }

    // Drops decoded frames that no render still to come can ask for.
    void Evict() {
        std::int64_t keepFrom = EarliestUnfinished() - lookback;
        if (options.resumesFromStates) keepFrom = std::min(keepFrom, ResumeFloor());
        for (const auto& [index, floor] : inFlight) keepFrom = std::min(keepFrom, floor);
        while (!window.empty() && window.begin()->first < keepFrom) window.erase(window.begin());
    }
};

// ---------------------------------------------------------------- Reader thread

void ReaderLoop(QueueState& s, const ReadFrameFn& read) {
    for (;;) {
        std::int64_t i = 0;
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            s.changed.wait(lock, [&] {
                return s.stop || s.nextToRead > s.last || s.nextToRead >= s.failedRead ||
                       s.nextToRead < s.nextToHand + s.Ahead();
            });
            if (s.stop || s.nextToRead > s.last || s.nextToRead >= s.failedRead) break;
            i = s.nextToRead++;
        }
        try {
            auto frame = std::make_shared<Frame>();
            const bool ok = read(i, *frame);
            std::lock_guard<std::mutex> lock(s.mutex);
            if (!ok) {
                s.last = std::min(s.last, i - 1);
                s.AdvanceDecoded();
                s.changed.notify_all();
                continue;  // the frames before it may still be read
            }
            s.window[i] = std::move(frame);
            s.AdvanceDecoded();
            s.Evict();
            s.peakWindow =
                std::max<std::int64_t>(s.peakWindow, static_cast<std::int64_t>(s.window.size()));
            s.changed.notify_all();
        } catch (...) {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (i < s.failedRead) {
                s.failedRead = i;
                s.readError = std::current_exception();
            }
            s.AdvanceDecoded();
            s.changed.notify_all();
        }
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    if (--s.readersLeft == 0) {
        // A failure no earlier frame's read could overtake (the render
        // stopped first, or the clip ended before it) is dropped.
        s.readerDone = true;
    }
    s.changed.notify_all();
}

// ---------------------------------------------------------------- Worker threads

void WorkerLoop(QueueState& s, const RenderFrameFn& render) {
    for (;;) {
        std::int64_t n = 0;
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            s.changed.wait(lock, [&] {
                if (s.stop || s.nextToTake > s.last) return true;
                if (s.nextToTake >= s.nextToHand + s.Ahead()) return false;
                return s.decodedUpTo >= s.nextToTake || s.readerDone;
            });
            if (s.stop || s.nextToTake > s.last || s.decodedUpTo < s.nextToTake) return;
            const std::int64_t floor = s.options.resumesFromStates
                                           ? s.ResumeFloor()
                                           : std::numeric_limits<std::int64_t>::max();
            n = s.nextToTake++;
            s.inFlight.emplace(n, floor);
        }

        std::int64_t farthest = 0;  // how many frames back this render asked
        const FrameGetter frames = [&](std::int64_t index) -> std::shared_ptr<const Frame> {
            if (index < 0 || index > n) return nullptr;
            std::lock_guard<std::mutex> lock(s.mutex);
            if (index > s.decodedUpTo) return nullptr;
            const auto it = s.window.find(index);
            if (it == s.window.end()) {
                if (index < s.readFrom) return nullptr;
                throw RenderError("frame " + std::to_string(index) + " asked for by frame " +
                                  std::to_string(n) + " is no longer held");
            }
            farthest = std::max(farthest, n - index);
            return it->second;
        };

        try {
            Frame out = render(n, frames);
            std::lock_guard<std::mutex> lock(s.mutex);
            s.inFlight.erase(n);
            s.finished.emplace(n, std::move(out));
            // From frame 15 on no request is cut short at time 0, so this
            // render shows how far back every later render reaches.
            if (!s.lookbackSettled && n >= kMaxLookback) {
                s.lookback = static_cast<int>(std::min<std::int64_t>(farthest, kMaxLookback));
                s.lookbackSettled = true;
            }
            s.Evict();
            s.changed.notify_all();
        } catch (...) {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.inFlight.erase(n);
            s.Fail(std::current_exception());
            return;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- Hand-off

QueueResult RunRenderQueue(const QueueOptions& options, const ReadFrameFn& read,
                           const RenderFrameFn& render, const TakeFrameFn& take,
                           const std::atomic<bool>* cancel) {
    QueueState s;
    s.options = options;
    s.options.jobs = std::max(1, options.jobs);
    s.lookback = std::clamp(options.lookback, 0, kMaxLookback);
    s.readFrom = std::max<std::int64_t>(0, options.first - s.lookback);
    s.decodedUpTo = s.readFrom - 1;
    s.nextToRead = s.readFrom;
    s.last = options.last;
    s.nextToTake = options.first;
    s.nextToHand = options.first;

    const int readerCount = std::max(1, options.readers);
    s.readersLeft = readerCount;
    std::vector<std::thread> readers;
    for (int i = 0; i < readerCount; ++i) {
        readers.emplace_back(ReaderLoop, std::ref(s), std::cref(read));
    }
    std::vector<std::thread> workers;
    for (int i = 0; i < s.options.jobs; ++i) {
        workers.emplace_back(WorkerLoop, std::ref(s), std::cref(render));
    }

    QueueResult result;
    for (;;) {
        Frame frame;
        std::int64_t n = 0;
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            bool ready = false;
            while (!ready) {
                if (cancel && cancel->load()) {
                    s.Fail(std::make_exception_ptr(RenderError("interrupted; no output written")));
                }
                if (s.stop) break;
                if (s.nextToHand > s.last) break;
                if (s.finished.count(s.nextToHand)) {
                    ready = true;
                    break;
                }
                s.changed.wait_for(lock, std::chrono::milliseconds(100));
            }
            if (!ready) break;
            n = s.nextToHand;
            auto it = s.finished.find(n);
            frame = std::move(it->second);
            s.finished.erase(it);
        }
        try {
            take(n, std::move(frame));
        } catch (...) {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.Fail(std::current_exception());
            break;
        }
        std::lock_guard<std::mutex> lock(s.mutex);
        ++s.nextToHand;
        ++result.rendered;
        s.changed.notify_all();
    }

    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stop = true;
        s.changed.notify_all();
    }
    for (std::thread& r : readers) r.join();
    for (std::thread& w : workers) w.join();
    if (s.error) std::rethrow_exception(s.error);
    result.peakWindow = s.peakWindow;
    result.finalLookback = s.lookback;
    return result;
}

}  // namespace vantrel::cli
