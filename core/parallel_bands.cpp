#include "core/parallel_bands.h"

#include <algorithm>

#if !defined(_WIN32)
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#endif

namespace vantrel {

#if defined(_WIN32)

void ForEachBand(std::size_t count, std::size_t minBand,
                 const std::function<void(std::size_t, std::size_t)>& work) {
    (void)minBand;
    if (count > 0) work(0, count);
}

#else

namespace {

// One call's bands: taken one at a time by whoever is free.
struct Batch {
    const std::function<void(std::size_t, std::size_t)>* work = nullptr;
    std::size_t count = 0;
    std::size_t bands = 0;
    std::atomic<std::size_t> next{0};  // the next band to take
    std::size_t done = 0;              // bands finished (under the pool's mutex)
    std::size_t holders = 0;           // workers that took the batch and may still read it

    // Runs bands until none is left; the number this thread finished.
    std::size_t RunBands() {
        std::size_t finished = 0;
        for (std::size_t b = next.fetch_add(1); b < bands; b = next.fetch_add(1)) {
            const std::size_t begin = count * b / bands;
            const std::size_t end = count * (b + 1) / bands;
            (*work)(begin, end);
            ++finished;
        }
        return finished;
    }
};

class Pool {
public:
    Pool() {
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned workers = std::min(cores > 1 ? cores - 1 : 0u, 7u);
        try {
            for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Serve(); });
        } catch (...) {
            // Fewer workers than wished (or none): the callers do the rest.
        }
    }
    ~Pool() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    std::size_t Threads() const { return threads_.size() + 1; }

    void Run(Batch& batch) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(&batch);
        }
        wake_.notify_all();
        const std::size_t mine = batch.RunBands();
        std::unique_lock<std::mutex> lock(mutex_);
        batch.done += mine;
        // Every band is taken by now; wait for the ones still running, and
        // for every worker to let go of the batch before it ends.
        finished_.wait(lock, [&] { return batch.done == batch.bands && batch.holders == 0; });
        queue_.erase(std::remove(queue_.begin(), queue_.end(), &batch), queue_.end());
    }

private:
    void Serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            Batch* batch = nullptr;
            wake_.wait(lock, [&] {
                if (stop_) return true;
                for (Batch* b : queue_) {
                    if (b->next.load() < b->bands) {
                        batch = b;
                        ++b->holders;
                        return true;
                    }
                }
                return false;
            });
            if (stop_) return;
            lock.unlock();
            const std::size_t finished = batch->RunBands();
            lock.lock();
            batch->done += finished;
            --batch->holders;
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<Batch*> queue_;
    std::vector<std::thread> threads_;
    bool stop_ = false;
};

Pool& SharedPool() {
    static Pool pool;
    return pool;
}

}  // namespace

void ForEachBand(std::size_t count, std::size_t minBand,
                 const std::function<void(std::size_t, std::size_t)>& work) {
    if (count == 0) return;
    const std::size_t most = count / std::max<std::size_t>(minBand, 1);
    if (most < 2) {
        work(0, count);
        return;
    }
    Pool& pool = SharedPool();
    const std::size_t bands = std::min(most, pool.Threads());
    if (bands < 2) {
        work(0, count);
        return;
    }
    Batch batch;
    batch.work = &work;
    batch.count = count;
    batch.bands = bands;
    pool.Run(batch);
}

#endif

}  // namespace vantrel
