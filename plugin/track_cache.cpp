#include "plugin/track_cache.h"

#include <algorithm>
#include <cstring>

namespace vantrel {

using track_cache_detail::Entry;
using track_cache_detail::Stored;

namespace {

std::size_t BytesOf(const TrackFrame& state) {
    return sizeof(TrackFrame) + state.tracks.size() * sizeof(Track) + 64;
}

}  // namespace

std::int32_t TrackCache::LatestBefore(const TrackCacheKey& key, std::int32_t frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) return -1;
    const std::map<std::int32_t, Stored>& frames = found->second.frames;
    auto it = frames.lower_bound(frame);
    if (it == frames.begin()) return -1;
    --it;
    return it->first;
}

bool TrackCache::Find(const TrackCacheKey& key, std::int32_t frame, std::uint64_t frameHash,
                      TrackFrame& state) {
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

bool TrackCache::CopyRange(const TrackCacheKey& key, std::int32_t first, std::int32_t last,
                           std::vector<TrackFrame>& out) {
    std::vector<TrackFrame> copies;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) return first > last;
    const std::map<std::int32_t, Stored>& frames = found->second.frames;
    for (std::int32_t frame = first; frame <= last; ++frame) {
        const auto it = frames.find(frame);
        if (it == frames.end()) return false;
        copies.push_back(it->second.state);
    }
    Touch(key);
    for (TrackFrame& state : copies) out.push_back(std::move(state));
    return true;
}

void TrackCache::Store(const TrackCacheKey& key, std::int32_t frame, std::uint64_t frameHash,
                       const TrackFrame& state) {
    const std::size_t bytes = BytesOf(state);
    Stored stored{frameHash, state};  // copied outside the lock
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& entry = entries_[key];
    auto [it, inserted] = entry.frames.try_emplace(frame);
    if (!inserted) {
        const std::size_t old = BytesOf(it->second.state);
        entry.bytes -= old;
        bytes_ -= old;
    }
    it->second = std::move(stored);
    entry.bytes += bytes;
    bytes_ += bytes;
    Touch(key);
    // The least recently used entries go first; the one just stored stays.
    while (bytes_ > kMaxBytes && recency_.size() > 1) Drop(recency_.back());
}

std::size_t TrackCache::Bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

std::uint64_t HashFramePixels(const FrameBuffer& frame, std::int32_t step) {
    std::uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    mix(static_cast<std::uint64_t>(frame.width));
    mix(static_cast<std::uint64_t>(frame.height));
    if (!HasPixels(frame)) return h;
    // A sample, not every byte: the default, every fourth pixel of every
    // fourth row (and of the last row), tells a changed clip from the one a
    // state was made from at a sixteenth of the cost of reading the frame.
    const std::int32_t sampleStep = step < 1 ? 1 : step;
    const auto mixRow = [&](std::int32_t y) {
        const std::uint8_t* row =
            frame.data + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.rowBytes);
        for (std::int32_t x = 0; x < frame.width; x += sampleStep) {
            std::uint32_t pixel;
            std::memcpy(&pixel, row + 4 * static_cast<std::size_t>(x), 4);
            mix(pixel);
        }
    };
    for (std::int32_t y = 0; y < frame.height; y += sampleStep) mixRow(y);
    if ((frame.height - 1) % sampleStep != 0) mixRow(frame.height - 1);
    return h;
}

}  // namespace vantrel
