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
// Memory: per render, three width * height * 4 byte buffers for the current
// frame (working copy and snapshot) plus one per previous / time-shift
// frame, all owned by the call. Cost: one conversion pass per frame used,
// one copy for the snapshot, one compare pass and a conversion of changed
// pixels only. Measured at 1080p on a shared AMD EPYC (bench/deep_color_bench):
// ConvertToWorking8 about 2.5 ms for 16-bit and 10 ms for float frames,
// WriteBackChanged with a tenth of the pixels changed about 2 ms.
#pragma once

#include <cstdint>
#include <vector>

#include "core/frame_types.h"
#include "core/render_settings.h"
#include "detect/background_model.h"
#include "detect/persistent_tracks.h"
#include "hostapi/host_interface.h"

namespace vantrel {

// Bytes per pixel of a host pixel format: 16 for float, 8 for 16-bit and 4
// otherwise.
std::int32_t BytesPerPixel(PF_PixelFormat format);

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

// The deep render path after the input-to-output copy: converts the input at
// the output's size, snapshots it, converts the previous and time-shift
// worlds (either may be null) at their own sizes, runs the frame pipeline and
// writes the changed pixels back into output. All buffers are released on
// return, also when the pipeline raises std::bad_alloc.
void RenderDeepFrame(const PF_EffectWorld& input, PF_EffectWorld& output,
                     const PF_EffectWorld* previous, const PF_EffectWorld* timeShift,
                     PF_PixelFormat format, const RenderSettings& settings,
                     TrackHistory history = {}, TrackFrame* trackStateOut = nullptr,
                     std::uint64_t* frameHash = nullptr,
                     const BackgroundModel* background = nullptr,
                     BackgroundModel* learnedOut = nullptr);

}  // namespace vantrel
