#include "annotate/labels.h"

namespace vantrel {

void DrawLabels(FrameBuffer& frame, const DetectionResult& result, const RenderSettings& settings) {
    (void)frame;
    (void)result;
    (void)settings;
}

}  // namespace vantrel
