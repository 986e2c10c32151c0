#include "detect/mask_view.h"

namespace vantrel {

void RenderMaskView(const DetectionResult& result, FrameBuffer& frame) {
    (void)result;
    (void)frame;
}

}  // namespace vantrel
