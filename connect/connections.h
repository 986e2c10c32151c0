// Connection lines between blobs in the chosen topology.
#pragma once

#include "core/frame_types.h"
#include "core/render_settings.h"
#include "detect/detection_result.h"

namespace vantrel {

void DrawConnections(FrameBuffer& frame, const DetectionResult& result, const RenderSettings& settings);

}  // namespace vantrel
