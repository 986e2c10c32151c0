#include "connect/connections.h"

namespace vantrel {

void DrawConnections(FrameBuffer& frame, const DetectionResult& result, const RenderSettings& settings) {
    (void)frame;
    (void)result;
    (void)settings;
}

}  // namespace vantrel
