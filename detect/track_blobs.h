// Frame-to-frame tracking: links the current blobs to the previous frame's.
#pragma once

#include "core/render_settings.h"
#include "detect/detection_result.h"

namespace vantrel {

// Updates ids, boxes, centroids and motion fields of current in place and
// keeps its label map consistent with the new ids.
void TrackBlobs(DetectionResult& current, const DetectionResult& previous,
                const RenderSettings& settings);

}  // namespace vantrel
