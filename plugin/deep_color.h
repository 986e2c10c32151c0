// Deep-colour bridging: 16-bit and float host frames rendered through 8-bit
// working copies.
//
// The output starts as a full-precision copy of the input (CopyWorldPixels);
// the input is brought down to a packed 8-bit working frame
// (ConvertToWorking8: float clamped to 0..1, times 255, plus 0.5, truncated;
// 16-bit (v + 64) >> 7 limited to 255); the pipeline draws on it; and only
// the pixels that differ from a snapshot taken before the pipeline are
// converted back into the output, as whole pixels (WriteBackChanged: b / 255
// for float, (b * 32768 + 127) / 255 for 16-bit). Deep pixels the graphics
// leave alone therefore keep their exact values, even above 1.0.
//
// Worlds are validated before any access: a world is usable when it has
// data, a positive width and height, and row bytes of at least width times
// the bytes per pixel of its format. Anything else is treated as having no
// pixels, so no read or write ever leaves a world's rows.
//
// Memory: per render, two width * height * 4 byte buffers for the current
// frame (working copy and snapshot) plus one per previous / time-shift
// frame, leased from the plug-in's WorkBufferPool (plugin/work_buffers.h)
// so that a sequence of renders does not fault fresh pages in every frame.
// Cost: the smart render copies the input into the output, converts it and
// fills the snapshot in one pass over the input (StartDeepFrame: each row is
// converted, then copied and snapshotted while in cache); then one
// conversion per extra frame, one compare pass (sixteen pixels per test)
// and a conversion of changed pixels only. docs/performance.md has the
// figures.
#pragma once

#include <cstdint>
#include <vector>

#include "core/frame_types.h"
#include "core/render_settings.h"
#include "detect/background_model.h"
#include "detect/persistent_tracks.h"
#include "hostapi/host_interface.h"
#include "hostapi/pixel_format.h"  // BytesPerPixel, which worlds are addressed by
#include "plugin/work_buffers.h"

namespace vantrel {

// True for the three formats the bridge knows (8-bit, 16-bit, float).
bool IsKnownPixelFormat(PF_PixelFormat format);

// True when world can be read and written at bytesPerPixel: data present,
// width and height above 0, row bytes at least width * bytesPerPixel.
bool IsUsableWorld(const PF_EffectWorld* world, std::int32_t bytesPerPixel);

// True when world has data and a positive size but rows too short (or
// negative) for its width: a world no pixel of which may be touched.
bool IsBrokenWorld(const PF_EffectWorld* world, std::int32_t bytesPerPixel);

// Copies the overlapping area (the smaller of the two widths and heights)
// row by row, byte for byte. Destination pixels outside it are untouched;
// nothing is copied unless both worlds are usable at bytesPerPixel.
void CopyWorldPixels(const PF_EffectWorld* source, PF_EffectWorld* destination,
                     std::int32_t bytesPerPixel);

// Fills storage with a width x height 8-bit copy of source (rows and columns
// beyond the source repeat its last row and column) and points view at it,
// rows packed. When the source is missing or unusable for its format, or
// width or height is not above 0 (or width too large for 32-bit row bytes),
// view is left empty and storage untouched.
// Memory exhaustion propagates as std::bad_alloc.
void ConvertToWorking8(const PF_EffectWorld* source, PF_PixelFormat format, std::int32_t width,
                       std::int32_t height, std::vector<std::uint8_t>& storage, FrameBuffer& view);

// Writes every pixel of working that differs from snapshot into destination,
// converted to format. Runs only when snapshot holds exactly width * height
// * 4 bytes for a packed working view; pixels outside the destination are
// skipped.
void WriteBackChanged(const FrameBuffer& working, const std::vector<std::uint8_t>& snapshot,
                      PF_EffectWorld* destination, PF_PixelFormat format);

// The plain version of WriteBackChanged, kept beside it as its reference:
// every pixel compared and converted on its own, scalar.
void WriteBackChangedPlain(const FrameBuffer& working, const std::vector<std::uint8_t>& snapshot,
                           PF_EffectWorld* destination, PF_PixelFormat format);

// What the deep path holds from the input-to-output copy to the write-back:
// the working frame of the input at the output's size, the snapshot of it
// the write-back compares with, and the view the pipeline draws on (empty:
// there is nothing to render, the output keeps the plain copy).
struct DeepWorkingFrame {
    WorkBuffer working;
    WorkBuffer snapshot;
    FrameBuffer view;

    DeepWorkingFrame();
    DeepWorkingFrame(DeepWorkingFrame&&) noexcept;
    DeepWorkingFrame& operator=(DeepWorkingFrame&&) noexcept;
    ~DeepWorkingFrame();
};

// The input-to-output copy of the deep path and its working frame: leaves
// output as CopyWorldPixels(input, output, BytesPerPixel(format)) does and
// returns the working frame and snapshot ConvertToWorking8 makes of input at
// the output's size (nothing when it makes none). One pass over the input
// when the two worlds share no memory or are the same world (same data and
// row bytes); otherwise the copy, then the conversion. Blocks come from pool
// (null: allocated for this call). On memory exhaustion the output holds
// the copy and std::bad_alloc propagates.
DeepWorkingFrame StartDeepFrame(const PF_EffectWorld& input, PF_EffectWorld& output,
                                PF_PixelFormat format, WorkBufferPool* pool);

// The working frame and snapshot of input at the output's size, with no
// copy into the output (nothing when input cannot be converted).
DeepWorkingFrame WorkingFrameOf(const PF_EffectWorld& input, PF_EffectWorld& output,
                                PF_PixelFormat format);

// A previous or time-shift world converted at its own size into storage
// (leased from pool; null: allocated), or an empty view.
FrameBuffer ConvertExtraFrame(const PF_EffectWorld* world, PF_PixelFormat format,
                              WorkBufferPool* pool, WorkBuffer& storage);

// Converts the working frame's pixels that differ from its snapshot back
// into output, as whole pixels; nothing when the frame and output do not
// match.
void WriteBackDeepFrame(const DeepWorkingFrame& frame, PF_EffectWorld& output,
                        PF_PixelFormat format);

}  // namespace vantrel
