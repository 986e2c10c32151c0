// The nine region operations, the region rectangle, the exact-mask test and
// the region hash.
//
// Every operation reads the source snapshot (never the destination), and
// writes only the red, green and blue bytes of destination pixels inside the
// rectangle; with exactMask on, only pixels whose label-map cell belongs to
// the blob. Alpha is never written. Values computed in float are limited to
// 0..255 and truncated toward zero when stored.
//
// Amount A (0..100) per operation: Invert blends toward 255 - v; Hue Rotate
// turns by A * 3.6 degrees (W3C feColorMatrix hueRotate); Posterize uses
// lroundf(16 - A / 100 * 14) levels; Blur is a separable box mean of radius
// lroundf(min(w, h) * A / 100 / 8); Mosaic uses tiles of lroundf(A / 100 * 30
// + 2) pixels; Block Shuffle swaps lroundf(A / 100 * 36) / 2 pairs of a 6 x 6
// cell grid in hashed order; Diagonal Hatch darkens every fourth diagonal by
// A / 100; Time Shift blends toward the earlier frame by A / 100; Glitch
// slides bands of 2..6 rows by up to A / 100 * w / 4 with a 2-pixel colour
// fringe.
//
// Memory: Blur allocates w * h float triplets plus one row of accumulators
// per call (std::bad_alloc propagates); everything else allocates nothing.
// Cost: one pass over the rectangle per operation, Blur 2r + 1 taps per
// pixel and pass.
#pragma once

#include <cstdint>

#include "core/frame_types.h"
#include "core/render_settings.h"
#include "core/detection_result.h"

namespace vantrel {

// A blob's region in frame pixels, always inside the frame.
struct RegionRect {
    std::int32_t x0 = 0;  // left column, inclusive
    std::int32_t y0 = 0;  // top row, inclusive
    std::int32_t x1 = 0;  // right column, exclusive
    std::int32_t y1 = 0;  // bottom row, exclusive
};

// The blob's box (padding, scale, squarify; no animation) rounded outward
// to whole pixels and clamped to the frame of width x height.
RegionRect ComputeRegionRect(const Blob& blob, const RenderSettings& settings, std::int32_t width,
                             std::int32_t height);

// True when frame pixel (x, y) lies in a label-map cell of the blob.
bool PixelInBlob(const DetectionResult& result, const Blob& blob, std::int32_t x, std::int32_t y);

// Hash behind subset selection (index 1, stream 0), Block Shuffle (cell, 81)
// and Glitch (band, 146 shift / 145 height): xxHash32 primes mixed with the
// MurmurHash3 finaliser.
std::uint32_t RegionHash(std::uint32_t seed, std::uint32_t id, std::uint32_t index,
                         std::uint32_t stream);

void RegionInvert(FrameBuffer& destination, const FrameBuffer& source,
                  const DetectionResult& result, const Blob& blob, bool exactMask,
                  const RegionRect& rect, float amount);
void RegionHueRotate(FrameBuffer& destination, const FrameBuffer& source,
                     const DetectionResult& result, const Blob& blob, bool exactMask,
                     const RegionRect& rect, float amount);
void RegionPosterize(FrameBuffer& destination, const FrameBuffer& source,
                     const DetectionResult& result, const Blob& blob, bool exactMask,
                     const RegionRect& rect, float amount);
void RegionBlur(FrameBuffer& destination, const FrameBuffer& source, const DetectionResult& result,
                const Blob& blob, bool exactMask, const RegionRect& rect, float amount);
void RegionMosaic(FrameBuffer& destination, const FrameBuffer& source,
                  const DetectionResult& result, const Blob& blob, bool exactMask,
                  const RegionRect& rect, float amount);
void RegionBlockShuffle(FrameBuffer& destination, const FrameBuffer& source,
                        const DetectionResult& result, const Blob& blob, bool exactMask,
                        const RegionRect& rect, float amount, std::int32_t seed);
void RegionDiagonalHatch(FrameBuffer& destination, const FrameBuffer& source,
                         const DetectionResult& result, const Blob& blob, bool exactMask,
                         const RegionRect& rect, float amount);
void RegionTimeShift(FrameBuffer& destination, const FrameBuffer& source,
                     const DetectionResult& result, const Blob& blob, bool exactMask,
                     const RegionRect& rect, float amount, const FrameBuffer* timeShiftFrame);
void RegionGlitch(FrameBuffer& destination, const FrameBuffer& source,
                  const DetectionResult& result, const Blob& blob, bool exactMask,
                  const RegionRect& rect, float amount, std::int32_t seed);

}  // namespace vantrel
