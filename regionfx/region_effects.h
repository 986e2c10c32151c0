// Region effects: one of nine pixel effects inside each blob's region.
//
// The driver runs the chosen Region FX mode over every blob in list order,
// or over a seeded random subset (the subset hash takes the blob's id, so
// it follows a tracked blob from frame to frame). Each blob's region is its
// box as Blob Boxes draws it, without animation, rounded outward to whole
// pixels; with Use Exact Mask only pixels whose label-map cell belongs to the
// blob change. Every operation reads `source`, a snapshot of the composed
// frame, and writes `frame`, so overlapping blobs never feed on each other:
// a later blob rewrites the overlap from the snapshot. Alpha never changes.
//
// Memory: only Blur allocates (one float triplet per region pixel).
// Cost: proportional to the region pixels of the selected blobs; Blur adds
// 2r + 1 taps per pixel and pass, r at most an eighth of the region's
// shorter side. Measured on a shared AMD EPYC (bench/regionfx_bench.cpp),
// 600 x 600 region of a 1080p frame: Invert 1.7 ms, Mosaic 0.5 ms, Block
// Shuffle 1.0 ms, Blur at Amount 100 (r = 75) 22 ms.
#pragma once

#include "core/frame_types.h"
#include "core/render_settings.h"
#include "core/detection_result.h"

namespace vantrel {

// Does nothing when frame has no pixels, source has none or another size,
// the mode is Off (or negative) or there are no blobs. timeShiftFrame may be
// null; Time Shift then changes nothing. Memory exhaustion in Blur
// propagates as std::bad_alloc.
void ApplyRegionEffects(FrameBuffer& frame, const FrameBuffer& source,
                        const FrameBuffer* timeShiftFrame, const DetectionResult& result,
                        const RenderSettings& settings);

}  // namespace vantrel
