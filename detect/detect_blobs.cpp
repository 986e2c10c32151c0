#include "detect/detect_blobs.h"

namespace vantrel {

void DetectBlobs(const FrameBuffer& frame, const FrameBuffer* previousFrame,
                 const RenderSettings& settings, DetectionResult& result) {
    (void)frame;
    (void)previousFrame;
    (void)settings;
    result.blobs.clear();
}

}  // namespace vantrel
