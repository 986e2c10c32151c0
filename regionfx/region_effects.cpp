#include "regionfx/region_effects.h"

namespace vantrel {

void ApplyRegionEffects(FrameBuffer& frame, const FrameBuffer& source, const FrameBuffer* timeShiftFrame, const DetectionResult& result, const RenderSettings& settings) {
    (void)frame;
    (void)source;
    (void)timeShiftFrame;
    (void)result;
    (void)settings;
}

}  // namespace vantrel
