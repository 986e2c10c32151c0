// What the filter notices about the way a host calls one instance, and
// says once on standard error.
//
// Slices: MLT's `threads` property makes it construct the instance at a
// slice's height and call it from several threads at once, each call with
// the pointers of one horizontal band of a taller frame. The calls are
// serialised (plugin.cpp), and a band is recognised by its pointers: a call
// at the same time as the last one, input and output both moved by the
// same whole number of instance frames. Blobs cross the bands, and no call
// says how many there are, so the effect cannot draw a band as part of the
// whole frame: from then on the instance passes its frames through
// unchanged (the band drawn before the second one came is put back to its
// input) and says why once.
//
// Out of sequence: MLT's parallel rendering gives each worker an instance
// of its own, so no instance sees consecutive frames and everything drawn
// from the previous frames (Motion, velocity vectors, Time Shift, tracks)
// silently vanishes. Eight forward jumps in a row, with no consecutive
// frame among them, are taken for it and said once.
//
// Memory: the small record below per instance. Cost: a few comparisons per
// frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "frei0r/frame_clock.h"

namespace vantrel::frei0r {

// Forward jumps in a row that count as frames out of sequence.
inline constexpr int kOutOfSequenceJumps = 8;

struct HostCallWatch {
    bool seen = false;           // a call has been watched
    double lastTime = 0.0;       // its time
    std::uintptr_t lastIn = 0;   // its input pointer
    std::uintptr_t lastOut = 0;  // its output pointer
    bool slices = false;         // the host has been seen calling with bands
    int forwardJumps = 0;        // forward jumps since the last consecutive frame
    bool toldOutOfSequence = false;
};

enum class CallKind : std::uint8_t {
    kWholeFrame,  // render it
    kFirstSlice,  // this call shows that the host hands bands: the last call was one too
    kSlice        // a band, the host known to hand bands
};

// Watches a call's time and pointers (frameBytes: the instance's frame).
// Says so on `log` the first time bands are seen.
CallKind WatchCall(HostCallWatch& watch, double time, const void* in, const void* out,
                   std::size_t frameBytes, std::FILE* log);

// Watches how a rendered frame followed the last (time: its host time);
// says so on `log` once when frames keep arriving out of sequence.
void WatchFrameLink(HostCallWatch& watch, FrameLink link, double time, double lastTime,
                    std::FILE* log);

}  // namespace vantrel::frei0r
