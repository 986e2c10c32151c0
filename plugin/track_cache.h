// The persistent track states the plug-in has computed, shared by every
// render of the plug-in in this process (it lives in the plug-in's global
// data), so that a sequential render steps one frame at a time instead of
// running the whole clip again.
//
// Entries are keyed by the settings key (params/settings_key.h) and the
// frame size; each stored state carries a hash of its frame's 8-bit working
// pixels (a sixteenth of them, spread over the frame), and a render resumes
// from a stored state only when the frame it checked out there hashes the
// same. A render therefore never mixes two
// clips, or two settings: the state of frame n stays a pure function of the
// settings and of frames 0..n whatever was rendered before, in what order
// and on how many threads. The one exception is a clip whose frames change
// under the same settings after a state was stored (footage replaced): the
// frame where the change is seen tracks afresh, and its entry is dropped so
// that the next render starts from frame 0.
//
// Memory: at most kMaxBytes of states (about 72 bytes per track per frame);
// the least recently used entry goes first. All members take a mutex.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <vector>

#include "core/frame_types.h"
#include "detect/persistent_tracks.h"
#include "plugin/lru_entries.h"

namespace vantrel {

struct TrackCacheKey {
    std::uint64_t settings = 0;  // TrackingSettingsKey
    std::int32_t width = 0;      // frame pixels
    std::int32_t height = 0;

    bool operator<(const TrackCacheKey& o) const {
        if (settings != o.settings) return settings < o.settings;
        if (width != o.width) return width < o.width;
        return height < o.height;
    }
    bool operator==(const TrackCacheKey& o) const {
        return settings == o.settings && width == o.width && height == o.height;
    }
};

namespace track_cache_detail {

// One stored state with the hash of its frame's pixels.
struct Stored {
    std::uint64_t frameHash = 0;
    TrackFrame state;
};

// One key's states by frame, and the bytes they hold.
struct Entry {
    std::map<std::int32_t, Stored> frames;
    std::size_t bytes = 0;
};

}  // namespace track_cache_detail

class TrackCache : private LruEntries<TrackCacheKey, track_cache_detail::Entry> {
public:
    static constexpr std::size_t kMaxBytes = 256u << 20;

    // The latest frame before `frame` whose state is stored, or -1.
    std::int32_t LatestBefore(const TrackCacheKey& key, std::int32_t frame);

    // Copies the state of `frame` when it is stored with this frame hash.
    // A stored state with another hash drops the whole entry.
    bool Find(const TrackCacheKey& key, std::int32_t frame, std::uint64_t frameHash,
              TrackFrame& state);

    // Appends the states of frames first..last to `out` when every one of
    // them is stored (their frame hashes are not checked: the resumed frame
    // after them is); false, appending nothing, when one is missing.
    bool CopyRange(const TrackCacheKey& key, std::int32_t first, std::int32_t last,
                   std::vector<TrackFrame>& out);

    // Stores (or replaces) the state of `frame`. Never throws but for
    // std::bad_alloc, which leaves the cache as it was.
    void Store(const TrackCacheKey& key, std::int32_t frame, std::uint64_t frameHash,
               const TrackFrame& state);

    std::size_t Bytes();

private:
    std::mutex mutex_;
};

// A 64-bit hash of a frame's size and of a sample of its pixels (every
// step-th pixel of every step-th row and of the last row; step 1 reads
// every pixel), FNV-style.
std::uint64_t HashFramePixels(const FrameBuffer& frame, std::int32_t step = 4);

}  // namespace vantrel
