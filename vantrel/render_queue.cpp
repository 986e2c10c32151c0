// The reader, the workers and the in-order hand-off around one shared state.
//
// Sections:
//   Shared state and window eviction
//   Reader thread
//   Worker threads
//   Hand-off on the calling thread

#include "vantrel/render_queue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "vantrel/cli_error.h"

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
    std::int64_t decodedUpTo = -1;                                // highest index decoded so far
    bool readerDone = false;  // the reader has stopped (clip end or failure)

    std::int64_t nextToTake = 0;             // next index a worker takes
    std::set<std::int64_t> inFlight;         // indices being rendered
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

    // Drops decoded frames that no render still to come can ask for.
    void Evict() {
        std::int64_t earliest = nextToTake;
        if (!inFlight.empty()) earliest = std::min(earliest, *inFlight.begin());
        const std::int64_t keepFrom = earliest - lookback;
        while (!window.empty() && window.begin()->first < keepFrom) window.erase(window.begin());
    }
};

// ---------------------------------------------------------------- Reader thread

void ReaderLoop(QueueState& s, const ReadFrameFn& read) {
    try {
        for (std::int64_t i = s.readFrom;; ++i) {
            {
                std::unique_lock<std::mutex> lock(s.mutex);
                s.changed.wait(
                    lock, [&] { return s.stop || i > s.last || i < s.nextToHand + s.Ahead(); });
                if (s.stop || i > s.last) break;
            }
            auto frame = std::make_shared<Frame>();
            const bool ok = read(i, *frame);
            std::lock_guard<std::mutex> lock(s.mutex);
            if (!ok) {
                s.last = std::min(s.last, i - 1);
                break;
            }
            s.window[i] = std::move(frame);
            s.decodedUpTo = i;
            s.Evict();
            s.peakWindow =
                std::max<std::int64_t>(s.peakWindow, static_cast<std::int64_t>(s.window.size()));
            s.changed.notify_all();
        }
    } catch (...) {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.Fail(std::current_exception());
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    s.readerDone = true;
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
            n = s.nextToTake++;
            s.inFlight.insert(n);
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
    s.last = options.last;
    s.nextToTake = options.first;
    s.nextToHand = options.first;

    std::thread reader(ReaderLoop, std::ref(s), std::cref(read));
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
    reader.join();
    for (std::thread& w : workers) w.join();
    if (s.error) std::rethrow_exception(s.error);
    result.peakWindow = s.peakWindow;
    result.finalLookback = s.lookback;
    return result;
}

}  // namespace vantrel::cli
