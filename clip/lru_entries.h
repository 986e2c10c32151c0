// The least-recently-used bookkeeping every cache of the project shares (the
// clip-state caches, the preview's frame cache): entries by key, the keys
// from most to least recently used, and the bytes held. Touch and Drop are
// constant time in the number of keys (a list position is kept per key).
// The owning cache takes its own lock around every call.
#pragma once

#include <cstddef>
#include <list>
#include <map>

namespace vantrel {

// Entry must have a `bytes` member: what the entry holds, counted in bytes_.
template <typename Key, typename Entry>
class LruEntries {
protected:
    // Makes key the most recently used.
    void Touch(const Key& key) {
        const auto at = positions_.find(key);
        if (at != positions_.end()) {
            recency_.splice(recency_.begin(), recency_, at->second);
        } else {
            positions_.emplace(key, recency_.insert(recency_.begin(), key));
        }
    }

    // Forgets key's entry and its bytes (nothing when there is none).
    void Drop(const Key& key) {
        const auto found = entries_.find(key);
        if (found == entries_.end()) return;
        bytes_ -= found->second.bytes;
        entries_.erase(found);
        const auto at = positions_.find(key);
        if (at != positions_.end()) {
            recency_.erase(at->second);
            positions_.erase(at);
        }
    }

    std::map<Key, Entry> entries_;
    std::list<Key> recency_;  // most recently used first
    std::size_t bytes_ = 0;

private:
    std::map<Key, typename std::list<Key>::iterator> positions_;  // each key's place in recency_
};

}  // namespace vantrel
