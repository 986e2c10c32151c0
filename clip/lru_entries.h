// The least-recently-used bookkeeping the clip-state caches share: entries
// by key, the keys from most to least recently used, and the bytes held.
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
        recency_.remove(key);
        recency_.push_front(key);
    }

    // Forgets key's entry and its bytes (nothing when there is none).
    void Drop(const Key& key) {
        const auto found = entries_.find(key);
        if (found == entries_.end()) return;
        bytes_ -= found->second.bytes;
        entries_.erase(found);
        recency_.remove(key);
    }

    std::map<Key, Entry> entries_;
    std::list<Key> recency_;  // most recently used first
    std::size_t bytes_ = 0;
};

}  // namespace vantrel
