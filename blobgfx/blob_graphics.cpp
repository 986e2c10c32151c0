#include "blobgfx/blob_graphics.h"

namespace vantrel {

void DrawBlobGraphics(FrameBuffer& frame, const DetectionResult& result, const RenderSettings& settings) {
    (void)frame;
    (void)result;
    (void)settings;
}

}  // namespace vantrel
