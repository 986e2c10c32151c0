// The learned background models of Detection Mode Background that the
// plug-in has computed, shared by every render of the plug-in in this
// process (it lives in the plug-in's global data), so that a render resumes
// its forward pass from a nearby frame instead of learning the clip from
// frame 0 again.
//
// Entries are keyed by BackgroundModelKey (Detection Quality and Background
// Learn) and the frame size. The model stored at frame n is the one learned
// from frames 0..n (what frame n + 1 is detected against), with a hash of
// frame n's 8-bit working pixels; a render resumes from it only when the
// frame it checked out there hashes the same (as the track cache does), so
// the model of a frame stays a pure function of the clip and the settings.
//
// Checkpoints: a model is one float per cell (0.9 MB for 1080p at Standard
// quality, 8 MB at Extreme), so an entry keeps the models of every
// kCheckpointEvery-th frame plus the latest one stored: a seek resumes at
// most kCheckpointEvery frames back, a sequential render from the frame
// before. Memory: at most kMaxBytes in all; past it the least recently used
// entry goes first, then the lowest checkpoints of the entry being stored.
// All members take a mutex.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <mutex>

#include "detect/background_model.h"
#include "plugin/lru_entries.h"

namespace vantrel {

struct BackgroundCacheKey {
    std::uint64_t settings = 0;  // BackgroundModelKey
    std::int32_t width = 0;      // frame pixels
    std::int32_t height = 0;

    auto operator<=>(const BackgroundCacheKey&) const = default;
};

namespace background_cache_detail {

// One stored model with the hash of its frame's pixels.
struct Stored {
    std::uint64_t frameHash = 0;
    BackgroundModel model;
};

// One key's models by frame, and the bytes they hold.
struct Entry {
    std::map<std::int32_t, Stored> frames;
    std::size_t bytes = 0;
};

}  // namespace background_cache_detail

class BackgroundCache : private LruEntries<BackgroundCacheKey, background_cache_detail::Entry> {
public:
    static constexpr std::int32_t kCheckpointEvery = 16;
    static constexpr std::size_t kMaxBytes = 128u << 20;

    // The latest frame at or before `frame` whose model is stored, or -1;
    // its model and frame hash are copied out (a render keeps its own copy,
    // as the cache may let that model go meanwhile).
    std::int32_t LatestAtOrBefore(const BackgroundCacheKey& key, std::int32_t frame,
                                  BackgroundModel& model, std::uint64_t& frameHash);

    // Drops the key's entry (its clip changed).
    void Forget(const BackgroundCacheKey& key);

    // Copies the model of `frame` when it is stored with this frame hash. A
    // stored model with another hash drops the whole entry.
    bool Find(const BackgroundCacheKey& key, std::int32_t frame, std::uint64_t frameHash,
              BackgroundModel& model);

    // Stores the model learned through `frame`; the entry's previous latest
    // model goes unless it is a checkpoint. Never throws but for
    // std::bad_alloc, which leaves the cache as it was.
    void Store(const BackgroundCacheKey& key, std::int32_t frame, std::uint64_t frameHash,
               const BackgroundModel& model);

    std::size_t Bytes();

private:
    std::mutex mutex_;
};

}  // namespace vantrel
