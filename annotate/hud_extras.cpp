#include "annotate/hud_extras.h"

namespace vantrel {

void DrawHudExtras(FrameBuffer& frame, const DetectionResult& result, const RenderSettings& settings) {
    (void)frame;
    (void)result;
    (void)settings;
}

}  // namespace vantrel
