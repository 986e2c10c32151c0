// Per-blob text labels.
#pragma once

#include "core/frame_types.h"
#include "core/render_settings.h"
#include "detect/detection_result.h"

namespace vantrel {

void DrawLabels(FrameBuffer& frame, const DetectionResult& result, const RenderSettings& settings);

}  // namespace vantrel
