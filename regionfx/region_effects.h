// Region effects: pixel effects inside each blob's region, read from a snapshot.
#pragma once

#include "core/frame_types.h"
#include "core/render_settings.h"
#include "detect/detection_result.h"

namespace vantrel {

void ApplyRegionEffects(FrameBuffer& frame, const FrameBuffer& source, const FrameBuffer* timeShiftFrame, const DetectionResult& result, const RenderSettings& settings);

}  // namespace vantrel
