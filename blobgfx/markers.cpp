#include "blobgfx/markers.h"

#include "raster/primitives.h"

namespace vantrel {

void DrawMarker(FrameBuffer& frame, float x, float y, std::int32_t type, const ColorRGBA& color,
                float size, float thickness, float opacity) {
    if (!(opacity > 0.0f) || !(size > 0.0f)) return;
    const float s = size;
    const std::int32_t kind =
        type < kMarkerDot ? kMarkerDot : (type > kMarkerCrosshair ? kMarkerCrosshair : type);
    switch (kind) {
        case kMarkerDot:
            FillDisc(frame, x, y, s, color, opacity);
            break;
        case kMarkerPlus:
            DrawSegment(frame, x - s, y, x + s, y, thickness, color, opacity);
            DrawSegment(frame, x, y - s, x, y + s, thickness, color, opacity);
            break;
        case kMarkerCross:
            DrawSegment(frame, x - s, y - s, x + s, y + s, thickness, color, opacity);
            DrawSegment(frame, x - s, y + s, x + s, y - s, thickness, color, opacity);
            break;
        case kMarkerRing:
            StrokeArc(frame, x, y, s, s, 0.0f, 360.0f, thickness, color, opacity);
            break;
        case kMarkerCrosshair:
        default:
            DrawSegment(frame, x - s, y, x + s, y, thickness, color, opacity);
            DrawSegment(frame, x, y - s, x, y + s, thickness, color, opacity);
            StrokeArc(frame, x, y, s, s, 0.0f, 360.0f, thickness, color, opacity);
            break;
    }
}

}  // namespace vantrel
