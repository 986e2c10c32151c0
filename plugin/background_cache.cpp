#include "plugin/background_cache.h"

#include <utility>

namespace vantrel {

using background_cache_detail::Entry;
using background_cache_detail::Stored;

namespace {

std::size_t BytesOf(const BackgroundModel& model) {
    return sizeof(BackgroundModel) + model.luma.size() * sizeof(float) + 64;
}

bool IsCheckpoint(std::int32_t frame) {
    return frame % BackgroundCache::kCheckpointEvery == 0;
}

}  // namespace

std::int32_t BackgroundCache::LatestAtOrBefore(const BackgroundCacheKey& key,
                                               std::int32_t frame, BackgroundModel& model,
                                               std::uint64_t& frameHash) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) return -1;
    const auto& frames = found->second.frames;
    auto it = frames.upper_bound(frame);
    if (it == frames.begin()) return -1;
    --it;
    model = it->second.model;
    frameHash = it->second.frameHash;
    Touch(key);
    return it->first;
}

void BackgroundCache::Forget(const BackgroundCacheKey& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    Drop(key);
}

bool BackgroundCache::Find(const BackgroundCacheKey& key, std::int32_t frame,
                           std::uint64_t frameHash, BackgroundModel& model) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) return false;
    const auto it = found->second.frames.find(frame);
    if (it == found->second.frames.end()) return false;
    if (it->second.frameHash != frameHash) {
        Drop(key);  // the clip changed under these settings
        return false;
    }
    model = it->second.model;
    Touch(key);
    return true;
}

void BackgroundCache::Store(const BackgroundCacheKey& key, std::int32_t frame,
                            std::uint64_t frameHash, const BackgroundModel& model) {
    Stored stored{frameHash, model};  // the copy that may throw, before anything changes
    const std::size_t bytes = BytesOf(model);
    if (bytes > kMaxBytes) return;
    std::lock_guard<std::mutex> lock(mutex_);
    Touch(key);
    Entry& entry = entries_[key];
    // The one latest model that is not a checkpoint gives way to this one.
    for (auto it = entry.frames.begin(); it != entry.frames.end();) {
        if (it->first == frame || !IsCheckpoint(it->first)) {
            const std::size_t b = BytesOf(it->second.model);
            entry.bytes -= b;
            bytes_ -= b;
            it = entry.frames.erase(it);
        } else {
            ++it;
        }
    }
    entry.frames.emplace(frame, std::move(stored));
    entry.bytes += bytes;
    bytes_ += bytes;
    while (bytes_ > kMaxBytes && recency_.size() > 1 && recency_.back() != key) {
        Drop(recency_.back());
    }
    while (bytes_ > kMaxBytes && entry.frames.size() > 1) {
        auto lowest = entry.frames.begin();
        if (lowest->first == frame) ++lowest;
        const std::size_t b = BytesOf(lowest->second.model);
        entry.bytes -= b;
        bytes_ -= b;
        entry.frames.erase(lowest);
    }
}

std::size_t BackgroundCache::Bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

}  // namespace vantrel
