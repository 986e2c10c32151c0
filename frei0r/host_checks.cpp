// Sections:
//   Slices ............ WatchCall
//   Sequence .......... WatchFrameLink

#include "frei0r/host_checks.h"

namespace vantrel::frei0r {

// ---------------------------------------------------------------- slices

namespace {

// Bands further apart than this many frames are not taken for one frame.
constexpr std::uintptr_t kMaxBands = 256;

// True when b lies a whole number (1 .. kMaxBands) of frames away from a.
bool WholeFramesApart(std::uintptr_t a, std::uintptr_t b, std::size_t frameBytes,
                      std::uintptr_t& frames) {
    // Subtracting the smaller address from the larger keeps the unsigned result from wrapping, so
    // bands may come in either order.
    const std::uintptr_t distance = a > b ? a - b : b - a;
    // The zero test must precede the remainder, which would divide by zero. Distance 0 is the same
    // buffer again, not another band.
    if (frameBytes == 0 || distance == 0 || distance % frameBytes != 0) return false;
    frames = distance / frameBytes;
    // The count is written even when it is over the limit, so callers may use it only after a true
    // result.
    return frames <= kMaxBands;
}

}  // namespace

CallKind WatchCall(HostCallWatch& watch, double time, const void* in, const void* out,
                   std::size_t frameBytes, std::FILE* log) {
    const auto inAt = reinterpret_cast<std::uintptr_t>(in);
    const auto outAt = reinterpret_cast<std::uintptr_t>(out);
    CallKind kind = watch.slices ? CallKind::kSlice : CallKind::kWholeFrame;
    // Both pointers must move equally and in the same direction: with 1000-byte frames, input
    // +2000 and output +2000 match, but +2000 and -2000 do not.
    if (!watch.slices && watch.seen && time == watch.lastTime) {
        std::uintptr_t inFrames = 0;
        std::uintptr_t outFrames = 0;
        if (WholeFramesApart(watch.lastIn, inAt, frameBytes, inFrames) &&
            WholeFramesApart(watch.lastOut, outAt, frameBytes, outFrames) &&
            inFrames == outFrames && (inAt > watch.lastIn) == (outAt > watch.lastOut)) {
            // Nothing here clears this again, so later calls skip the pointer test and return
            // kSlice.
            watch.slices = true;
            kind = CallKind::kFirstSlice;
            if (log != nullptr) {
                std::fputs(
                    "vantrel: the host hands this filter bands of a frame (MLT's threads "
                    "property); the effect needs whole frames, so it passes them through "
                    "unchanged: leave threads out or set it to 1\n",
                    log);
            }
        }
    }
    // Recorded for bands too. This overwrites lastOut, so UpdateFrei0rInstance copies it before
    // the call to restore the earlier band.
    watch.seen = true;
    watch.lastTime = time;
    watch.lastIn = inAt;
    watch.lastOut = outAt;
    return kind;
}

// ---------------------------------------------------------------- sequence

void WatchFrameLink(HostCallWatch& watch, FrameLink link, double time, double lastTime,
                    std::FILE* log) {
    if (link == FrameLink::kJump && time > lastTime) {
        ++watch.forwardJumps;
    } else if (link != FrameLink::kFirst) {
        // Backward jumps, repeats and consecutive frames end the run; kFirst leaves the count as
        // it was.
        watch.forwardJumps = 0;
    }
    if (watch.forwardJumps < kOutOfSequenceJumps || watch.toldOutOfSequence) return;
    // Set before the log test, so a null log uses up the single notice as well.
    watch.toldOutOfSequence = true;
    if (log != nullptr) {
        std::fputs(
            "vantrel: frames reach this instance out of sequence (parallel processing, or "
            "skipping through the clip), so Motion, velocity vectors, Time Shift and tracking "
            "see no previous frame: turn parallel processing off, or give Track File for "
            "tracking\n",
            log);
    }
}

}  // namespace vantrel::frei0r
