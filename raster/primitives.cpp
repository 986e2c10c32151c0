#include "raster/primitives.h"

namespace vantrel {

void BlendPixel(FrameBuffer& frame, std::int32_t x, std::int32_t y, float red, float green, float blue, float alpha,
                float amount) {
    (void)frame, (void)x, (void)y, (void)red, (void)green, (void)blue, (void)alpha, (void)amount;
}

void FillDisc(FrameBuffer& frame, float centerX, float centerY, float radius, const ColorRGBA& color, float opacity) {
    (void)frame, (void)centerX, (void)centerY, (void)radius, (void)color, (void)opacity;
}

void DrawSegment(FrameBuffer& frame, float x0, float y0, float x1, float y1, float thickness, const ColorRGBA& color,
                 float opacity) {
    (void)frame, (void)x0, (void)y0, (void)x1, (void)y1, (void)thickness, (void)color, (void)opacity;
}

void FillRect(FrameBuffer& frame, float left, float top, float right, float bottom, const ColorRGBA& color,
              float opacity) {
    (void)frame, (void)left, (void)top, (void)right, (void)bottom, (void)color, (void)opacity;
}

void FillTriangle(FrameBuffer& frame, PointF a, PointF b, PointF c, const ColorRGBA& color, float opacity) {
    (void)frame, (void)a, (void)b, (void)c, (void)color, (void)opacity;
}

void StrokeArc(FrameBuffer& frame, float centerX, float centerY, float radiusX, float radiusY, float startDegrees,
               float endDegrees, float thickness, const ColorRGBA& color, float opacity) {
    (void)frame, (void)centerX, (void)centerY, (void)radiusX, (void)radiusY, (void)startDegrees, (void)endDegrees,
        (void)thickness, (void)color, (void)opacity;
}

void AppendArcPoints(std::vector<PointF>& points, float centerX, float centerY, float radiusX, float radiusY,
                     float startDegrees, float endDegrees) {
    (void)points, (void)centerX, (void)centerY, (void)radiusX, (void)radiusY, (void)startDegrees, (void)endDegrees;
}

float StrokePolyline(FrameBuffer& frame, const std::vector<PointF>& points, float thickness, const ColorRGBA& color,
                     float opacity, bool dashed, float dashLength, float gapLength, float phase) {
    (void)frame, (void)points, (void)thickness, (void)color, (void)opacity, (void)dashed, (void)dashLength,
        (void)gapLength;
    return phase;
}

float HatchCoverage(float x, float y, int fillStyle, float spacing, float nx1, float ny1, float nx2, float ny2,
                    float offset) {
    (void)x, (void)y, (void)fillStyle, (void)spacing, (void)nx1, (void)ny1, (void)nx2, (void)ny2, (void)offset;
    return 0.0f;
}

}  // namespace vantrel
