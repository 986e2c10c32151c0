// HUD extras: velocity vectors, data panel and area meters.
#pragma once

#include "core/frame_types.h"
#include "core/render_settings.h"
#include "detect/detection_result.h"

namespace vantrel {

void DrawHudExtras(FrameBuffer& frame, const DetectionResult& result, const RenderSettings& settings);

}  // namespace vantrel
