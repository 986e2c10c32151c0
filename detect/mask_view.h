// Mask view: paints what detection kept as a black-and-white picture.
//
// Every pixel of the frame becomes opaque white when the label-map cell that
// holds it (label_lookup.h) belongs to a kept blob, and opaque black
// otherwise, so the map appears enlarged by nearest-cell replication. Cells of
// regions dropped by the area limits or the blob cap show black. An unusable
// map (no cells) paints the whole frame black.
//
// Memory: none. Cost: one 4-byte write per pixel; the label row is looked
// up once per frame row and the cell column stepped along it (3840 x 2160:
// about 8 ms at Standard, 11 ms at Extreme, one core of the build machine).
#pragma once

#include "core/frame_types.h"
#include "core/detection_result.h"

namespace vantrel {

// Overwrites every pixel of frame (alpha included); a frame without pixels
// is left alone.
void RenderMaskView(const DetectionResult& result, FrameBuffer& frame);

}  // namespace vantrel
