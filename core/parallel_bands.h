// Per-cell loops of one frame shared out among threads.
//
// ForEachBand splits the items 0 .. count - 1 into consecutive bands and
// runs work(begin, end) on each, on the calling thread and on a small pool
// of worker threads the effect keeps for its whole life (at most seven, one
// fewer than the machine's cores). Each band is computed exactly as a
// single call over it would be, so loops that write each item from its own
// inputs give the same bytes whatever the number of threads. Several
// callers may share the pool at once: each also works on its own bands, so
// none waits on another's. Without threads to spare (one core, a pool that
// could not be started, Windows, where a library must not join threads as
// it unloads) everything runs on the caller. work must not throw.
#pragma once

#include <cstddef>
#include <functional>

namespace vantrel {

// Bands hold at least minBand items, so small loops stay on the caller.
void ForEachBand(std::size_t count, std::size_t minBand,
                 const std::function<void(std::size_t begin, std::size_t end)>& work);

}  // namespace vantrel
