// Mask view: paints the kept detection as a black-and-white picture.
#pragma once

#include "core/frame_types.h"
#include "detect/detection_result.h"

namespace vantrel {

void RenderMaskView(const DetectionResult& result, FrameBuffer& frame);

}  // namespace vantrel
