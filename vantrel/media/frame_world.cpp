/*
 * Lends a frame's pixels to the plug-in side without copying them; only the 8-bit working view of
 * a 16-bit or float frame needs a conversion, which starts from that same borrowed record.
 */
#include "vantrel/media/frame_world.h"

#include "plugin/deep_color.h"

namespace vantrel::cli {

PF_PixelFormat PixelFormatOf(Depth depth) {
    switch (depth) {
        case Depth::k8:
            return PF_PixelFormat_ARGB32;
        case Depth::k16:
            return PF_PixelFormat_ARGB64;
        case Depth::k32:
            return PF_PixelFormat_ARGB128;
    }
    return PF_PixelFormat_ARGB32;
}

PF_EffectWorld WorldOver(const Frame& frame) {
    PF_EffectWorld world{};
    // Float sets no flag either, so the flags alone can't tell it from 8-bit; MakeWorking passes
    // the pixel format alongside.
    world.world_flags = frame.depth == Depth::k16 ? PF_WorldFlag_DEEP : 0;
    world.rowbytes = frame.RowBytes();
    world.width = frame.width;
    world.height = frame.height;
    // The cast drops const, so writing through the record changes the caller's frame.
    world.data = const_cast<std::uint8_t*>(frame.pixels.data());
    return world;
}

void MakeWorking(const Frame& frame, WorkingFrame& working) {
    if (frame.depth == Depth::k8) {
        // Empties any copy left from an earlier deep frame, as the view now borrows the frame's
        // own pixels.
        working.storage.clear();
        working.view = FrameBuffer{const_cast<std::uint8_t*>(frame.pixels.data()), frame.width,
                                   frame.height, frame.RowBytes()};
        return;
    }
    const PF_EffectWorld world = WorldOver(frame);
    ConvertToWorking8(&world, PixelFormatOf(frame.depth), frame.width, frame.height,
                      working.storage, working.view);
}

}  // namespace vantrel::cli
