// Blob detection: cell grid, detection values, softening, threshold,
// 4-connected labelling, area filter, Sort By order and Max Blob Count.
#pragma once

#include "core/frame_types.h"
#include "core/render_settings.h"
#include "detect/detection_result.h"

namespace vantrel {

// Clears result.blobs and fills the whole result for frame. previousFrame
// (may be null) is read only by the Motion detection mode. Memory
// exhaustion propagates as std::bad_alloc.
void DetectBlobs(const FrameBuffer& frame, const FrameBuffer* previousFrame,
                 const RenderSettings& settings, DetectionResult& result);

}  // namespace vantrel
