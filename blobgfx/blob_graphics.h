// Blob boxes, outlines, fills, animation and centre markers.
#pragma once

#include "core/frame_types.h"
#include "core/render_settings.h"
#include "detect/detection_result.h"

namespace vantrel {

void DrawBlobGraphics(FrameBuffer& frame, const DetectionResult& result, const RenderSettings& settings);

}  // namespace vantrel
