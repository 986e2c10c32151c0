// The clip states the effect has computed (persistent track states, learnt
// background models), shared by every render in the process (they live in
// the plug-in's global data), so that a sequential render steps one frame
// at a time instead of running the whole clip again, and a seek resumes
// from a nearby frame.
//
// Entries are keyed by a settings key (what the state depends on besides
// the frames: params/settings_key.h, detect/background_model.h) and the
// frame size. The state stored at frame n is the one made through frame n,
// with a hash of frame n's 8-bit working pixels (HashFramePixels); a render
// resumes from a stored state only when the frame it has at that index
// hashes the same. A render therefore never mixes two clips or two
// settings: the state of frame n stays a pure function of the settings and
// of frames 0..n, whatever was rendered before, in what order and on how
// many threads. A stored state whose frame hashes otherwise (footage
// replaced under the same settings) drops its whole entry.
//
// Checkpoints: an entry keeps the states of every checkpointEvery-th frame
// plus the latest one stored (checkpointEvery 1 keeps every frame). Memory:
// at most maxBytes in all; past it the least recently used entries go
// first, then the lowest frames of the entry being stored. All members take
// a mutex; copies in and out are made outside it where they can throw.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "clip/frame_hash.h"
#include "clip/lru_entries.h"
#include "core/frame_types.h"
#include "detect/background_model.h"
#include "detect/persistent_tracks.h"

namespace vantrel {

struct StateCacheKey {
    std::uint64_t settings = 0;  // what the state depends on besides the frames
    std::int32_t width = 0;      // frame pixels
    std::int32_t height = 0;
    auto operator<=>(const StateCacheKey&) const = default;
};

// The bytes a stored state holds, for the budget.
inline std::size_t StateBytes(const TrackFrame& state) {
    return sizeof(TrackFrame) + state.tracks.size() * sizeof(Track) + 64;
}
inline std::size_t StateBytes(const BackgroundModel& model) {
    return sizeof(BackgroundModel) + model.luma.size() * sizeof(float) +
           model.mean.size() * sizeof(float) + model.variance.size() * sizeof(float) +
           model.lastColour.size() + model.still.size() * sizeof(std::uint16_t) + 64;
}

namespace state_cache_detail {

template <typename State>
struct Stored {
    std::uint64_t frameHash = 0;
    State state;
};

template <typename State>
struct Entry {
    std::map<std::int32_t, Stored<State>> frames;
    std::size_t bytes = 0;
};

}  // namespace state_cache_detail

template <typename State>
class StateCache : private LruEntries<StateCacheKey, state_cache_detail::Entry<State>> {
    using Base = LruEntries<StateCacheKey, state_cache_detail::Entry<State>>;
    using Base::bytes_;
    using Base::Drop;
    using Base::entries_;
    using Base::recency_;
    using Base::Touch;

public:
    StateCache(std::size_t maxBytes, std::int32_t checkpointEvery)
        : maxBytes_(maxBytes), checkpointEvery_(checkpointEvery < 1 ? 1 : checkpointEvery) {}

    std::size_t MaxBytes() const { return maxBytes_; }
    std::int32_t CheckpointEvery() const { return checkpointEvery_; }

    // The latest frame at or before `frame` whose state is stored, or -1;
    // its state and frame hash are copied out when asked for (a render
    // keeps its own copy, as the cache may let that state go meanwhile).
    std::int32_t LatestAtOrBefore(const StateCacheKey& key, std::int32_t frame,
                                  State* state = nullptr, std::uint64_t* frameHash = nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = entries_.find(key);
        if (found == entries_.end()) return -1;
        const auto& frames = found->second.frames;
        auto it = frames.upper_bound(frame);
        if (it == frames.begin()) return -1;
        --it;
        if (state != nullptr) *state = it->second.state;
        if (frameHash != nullptr) *frameHash = it->second.frameHash;
        Touch(key);
        return it->first;
    }

    // Copies the state of `frame` when it is stored with this frame hash. A
    // stored state with another hash drops the whole entry.
    bool Find(const StateCacheKey& key, std::int32_t frame, std::uint64_t frameHash, State& state) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = entries_.find(key);
        if (found == entries_.end()) return false;
        const auto it = found->second.frames.find(frame);
        if (it == found->second.frames.end()) return false;
        if (it->second.frameHash != frameHash) {
            Drop(key);  // the clip changed under these settings
            return false;
        }
        state = it->second.state;
        Touch(key);
        return true;
    }

    // Appends the states of frames first..last to `out` when every one of
    // them is stored (their frame hashes are not checked: the resumed frame
    // after them is); false, appending nothing, when one is missing.
    bool CopyRange(const StateCacheKey& key, std::int32_t first, std::int32_t last,
                   std::vector<State>& out) {
        std::vector<State> copies;
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = entries_.find(key);
        if (found == entries_.end()) return first > last;
        const auto& frames = found->second.frames;
        for (std::int32_t frame = first; frame <= last; ++frame) {
            const auto it = frames.find(frame);
            if (it == frames.end()) return false;
            copies.push_back(it->second.state);
        }
        Touch(key);
        for (State& state : copies) out.push_back(std::move(state));
        return true;
    }

    // Stores (or replaces) the state made through `frame`; the entry's
    // previous latest state goes unless it is a checkpoint. Never throws but
    // for std::bad_alloc, which leaves the cache as it was.
    // (By value: a caller that is done with its state moves it in.)
    void Store(const StateCacheKey& key, std::int32_t frame, std::uint64_t frameHash,
               State state) {
        const std::size_t bytes = StateBytes(state);
        state_cache_detail::Stored<State> stored{frameHash, std::move(state)};
        if (bytes > maxBytes_) return;
        std::lock_guard<std::mutex> lock(mutex_);
        auto& entry = entries_[key];
        Touch(key);
        for (auto it = entry.frames.begin(); it != entry.frames.end();) {
            if (it->first == frame || !IsCheckpoint(it->first)) {
                Uncount(entry, it->second);
                it = entry.frames.erase(it);
            } else {
                ++it;
            }
        }
        entry.frames.emplace(frame, std::move(stored));
        entry.bytes += bytes;
        bytes_ += bytes;
        // The least recently used entries go first; the one just stored stays.
        while (bytes_ > maxBytes_ && recency_.size() > 1 && recency_.back() != key) {
            Drop(recency_.back());
        }
        while (bytes_ > maxBytes_ && entry.frames.size() > 1) {
            auto lowest = entry.frames.begin();
            if (lowest->first == frame) ++lowest;
            Uncount(entry, lowest->second);
            entry.frames.erase(lowest);
        }
    }

    // Drops the key's entry (its clip changed).
    void Forget(const StateCacheKey& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        Drop(key);
    }

    std::size_t Bytes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bytes_;
    }

private:
    bool IsCheckpoint(std::int32_t frame) const { return frame % checkpointEvery_ == 0; }

    void Uncount(state_cache_detail::Entry<State>& entry,
                 const state_cache_detail::Stored<State>& stored) {
        const std::size_t b = StateBytes(stored.state);
        entry.bytes -= b;
        bytes_ -= b;
    }

    const std::size_t maxBytes_;
    const std::int32_t checkpointEvery_;
    std::mutex mutex_;
};

// The caches of the effect's clip states.
struct ClipStateCaches {
    // Persistent track states: every frame (about 72 bytes per track per frame).
    StateCache<TrackFrame> tracks{256u << 20, 1};
    // Learnt background models: one float per cell (0.9 MB for 1080p at
    // Standard quality, 8 MB at Extreme), so every 16th frame and the latest.
    StateCache<BackgroundModel> backgrounds{128u << 20, 16};
};

}  // namespace vantrel
