#include "detect/track_blobs.h"

namespace vantrel {

void TrackBlobs(DetectionResult& current, const DetectionResult& previous,
                const RenderSettings& settings) {
    (void)current;
    (void)previous;
    (void)settings;
}

}  // namespace vantrel
