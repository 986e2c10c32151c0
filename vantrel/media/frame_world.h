// A decoded frame as the plug-in boundary and the effect library see it:
// its pixel format, a world record over its pixels, and the effect's 8-bit
// working frame that detection reads (the frame itself at 8 bits, a
// converted copy at 16 bits and in float).
#pragma once

#include <cstdint>
#include <vector>

#include "core/frame_types.h"
#include "hostapi/host_interface.h"
#include "vantrel/media/frame.h"

namespace vantrel::cli {

// The host pixel format of a depth.
PF_PixelFormat PixelFormatOf(Depth depth);

// A world record over the frame's pixels (not owned; the frame must outlive it).
PF_EffectWorld WorldOver(const Frame& frame);

// A frame as the effect's 8-bit working frame.
struct WorkingFrame {
    std::vector<std::uint8_t> storage;  // deep frames: the converted copy
    FrameBuffer view;                   // what detection reads
};

// Points working at frame (8 bits) or fills it with the converted copy.
void MakeWorking(const Frame& frame, WorkingFrame& working);

}  // namespace vantrel::cli
