// Box shapes.
//
// Sections:
//   Geometry helpers (radii, hexagon, bracket corner table)
//   Inside tests
//   Static strokes (rounded box, brackets)
//   Paths (shape paths, bracket corner paths)
//   Stroke entry points (static and path mode)
#include "blobgfx/box_shapes.h"

#include <cmath>

#include "core/numeric.h"
#include "raster/primitives.h"

namespace vantrel {

namespace {

// ---------------------------------------------------------------- Geometry helpers

constexpr float kBracketJitterRange = 0.15f;  // arms vary by up to 15 %
constexpr float kMinArcRadius = 0.5f;         // smaller radii draw square corners

float Min(float a, float b) {
    return b < a ? b : a;
}

// Rounded radius: the corner radius (0 when negative) limited to half the
// shorter side.
float RoundedRadius(const BoxRect& rect, float cornerRadius) {
    const float w = rect.right - rect.left;
    const float h = rect.bottom - rect.top;
    const float cr = cornerRadius > 0.0f ? cornerRadius : 0.0f;
    return Min(cr, Min(w, h) / 2.0f);
}

// Bracket corners in drawing order: which box edges, and the Brackets arm
// directions (Crop Marks negate them).
struct BracketCorner {
    bool right;   // corner x is the right edge (else the left)
    bool bottom;  // corner y is the bottom edge (else the top)
    float dx;     // horizontal arm direction for Brackets
    float dy;     // vertical arm direction for Brackets
};
constexpr BracketCorner kBracketCorners[4] = {
    {false, false, 1.0f, 1.0f},
    {true, false, -1.0f, 1.0f},
    {true, true, -1.0f, -1.0f},
    {false, true, 1.0f, -1.0f},
};

// Arm length and corner radius of the bracket styles.
struct BracketArms {
    float length;  // pixels, 0..half the shorter side
    float radius;  // pixels, 0..half the shorter side
};

BracketArms ComputeBracketArms(const BoxRect& rect, float bracketLength, float cornerRadius,
                               float jitter) {
    const float half = Min(rect.right - rect.left, rect.bottom - rect.top) / 2.0f;
    BracketArms arms;
    arms.length = ClampNanToLow(bracketLength, 0.0f, half);
    if (jitter != 0.0f)
        arms.length =
            ClampNanToLow((1.0f + kBracketJitterRange * jitter) * arms.length, 0.0f, half);
    arms.radius = ClampNanToLow(cornerRadius, 0.0f, half);
    return arms;
}

// Start angle of the quarter arc that touches both arms of a corner with arm
// directions (dx, dy); the arc runs 90 degrees from there.
float QuarterArcStart(float dx, float dy) {
    if (dy > 0.0f) return dx > 0.0f ? 180.0f : 270.0f;
    return dx < 0.0f ? 0.0f : 90.0f;
}

}  // namespace

bool PointInConvexVertices(const float* xs, const float* ys, std::size_t n, float x, float y) {
    int sign = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = i + 1 < n ? i + 1 : 0;
        const float e = (xs[j] - xs[i]) * (y - ys[i]) - (ys[j] - ys[i]) * (x - xs[i]);
        if (e == 0.0f || std::isnan(e)) continue;
        const int s = e > 0.0f ? 1 : -1;
        if (sign == 0) {
            sign = s;
        } else if (s != sign) {
            return false;
        }
    }
    return true;
}

void HexagonVertices(const BoxRect& rect, float xs[6], float ys[6]) {
    const float w = rect.right - rect.left;
    const float cx = (rect.left + rect.right) / 2.0f;
    const float cy = (rect.top + rect.bottom) / 2.0f;
    const float q = w / 4.0f;
    const float h = w / 2.0f;
    xs[0] = cx - q, ys[0] = rect.top;
    xs[1] = cx + q, ys[1] = rect.top;
    xs[2] = cx + h, ys[2] = cy;
    xs[3] = cx + q, ys[3] = rect.bottom;
    xs[4] = cx - q, ys[4] = rect.bottom;
    xs[5] = cx - h, ys[5] = cy;
}

// ---------------------------------------------------------------- Inside tests

bool PointInShape(std::int32_t style, const BoxRect& rect, float cornerRadius, float x, float y) {
    switch (style) {
        case kShapeRounded: {
            if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) return false;
            const float r = RoundedRadius(rect, cornerRadius);
            if (cornerRadius < 0.0f || r == 0.0f) return true;
            if (rect.left + r <= x && x <= rect.right - r) return true;
            if (rect.top + r <= y && y <= rect.bottom - r) return true;
            const float ccx = x < rect.left + r ? rect.left + r : rect.right - r;
            const float ccy = y < rect.top + r ? rect.top + r : rect.bottom - r;
            const float dx = x - ccx, dy = y - ccy;
            return std::sqrt(dx * dx + dy * dy) <= r;
        }
        case kShapeEllipse: {
            const float rx = (rect.right - rect.left) / 2.0f;
            const float ry = (rect.bottom - rect.top) / 2.0f;
            if (!(rx > 0.0f) || !(ry > 0.0f)) return false;
            const float cx = (rect.left + rect.right) / 2.0f;
            const float cy = (rect.top + rect.bottom) / 2.0f;
            const float u = (x - cx) / rx, v = (y - cy) / ry;
            return u * u + v * v <= 1.0f;
        }
        case kShapeHexagon: {
            float xs[6], ys[6];
            HexagonVertices(rect, xs, ys);
            return PointInConvexVertices(xs, ys, 6, x, y);
        }
        default:
            return rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
    }
}

// ---------------------------------------------------------------- Static strokes

void StrokeRoundedBox(FrameBuffer& frame, const BoxRect& rect, float thickness, float cornerRadius,
                      const ColorRGBA& color, float opacity) {
    const float r = RoundedRadius(rect, cornerRadius);
    const float t = thickness;
    const float l = rect.left, tp = rect.top, rt = rect.right, b = rect.bottom;
    FillRect(frame, l + r, tp, rt - r, tp + t, color, opacity);  // top
    FillRect(frame, l + r, b - t, rt - r, b, color, opacity);    // bottom
    FillRect(frame, l, tp + r, l + t, b - r, color, opacity);    // left
    FillRect(frame, rt - t, tp + r, rt, b - r, color, opacity);  // right
    if (r > kMinArcRadius) {
        StrokeArc(frame, l + r, tp + r, r, r, 180.0f, 270.0f, t, color, opacity);
        StrokeArc(frame, rt - r, tp + r, r, r, 270.0f, 360.0f, t, color, opacity);
        StrokeArc(frame, rt - r, b - r, r, r, 0.0f, 90.0f, t, color, opacity);
        StrokeArc(frame, l + r, b - r, r, r, 90.0f, 180.0f, t, color, opacity);
    }
}

void StrokeBracketCorner(FrameBuffer& frame, float cornerX, float cornerY, float dx, float dy,
                         float armLength, float cornerRadius, float thickness,
                         const ColorRGBA& color, float opacity) {
    const float L = armLength;
    if (!(L > 0.0f) || !(opacity > 0.0f)) return;
    const float r = Min(L, cornerRadius > 0.0f ? cornerRadius : 0.0f);
    const float X = cornerX, Y = cornerY;
    if (r > kMinArcRadius) {
        DrawSegment(frame, X + dx * r, Y, X + dx * L, Y, thickness, color, opacity);
        DrawSegment(frame, X, Y + dy * r, X, Y + dy * L, thickness, color, opacity);
        const float start = QuarterArcStart(dx, dy);
        StrokeArc(frame, X + dx * r, Y + dy * r, r, r, start, start + 90.0f, thickness, color,
                  opacity);
    } else {
        DrawSegment(frame, X, Y, X + dx * L, Y, thickness, color, opacity);
        DrawSegment(frame, X, Y, X, Y + dy * L, thickness, color, opacity);
    }
}

void StrokeBrackets(FrameBuffer& frame, const BoxRect& rect, float thickness, float cornerRadius,
                    float bracketLength, const ColorRGBA& color, float opacity, bool crop,
                    float jitter) {
    const BracketArms arms = ComputeBracketArms(rect, bracketLength, cornerRadius, jitter);
    const float s = crop ? -1.0f : 1.0f;
    for (const BracketCorner& c : kBracketCorners) {
        StrokeBracketCorner(frame, c.right ? rect.right : rect.left,
                            c.bottom ? rect.bottom : rect.top, s * c.dx, s * c.dy, arms.length,
                            arms.radius, thickness, color, opacity);
    }
}

// ---------------------------------------------------------------- Paths

void BuildShapePath(std::int32_t style, const BoxRect& rect, float cornerRadius,
                    std::vector<PointF>& points) {
    points.clear();
    const float l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    const float w = r - l, h = b - t;
    if (style == kShapeRounded && !(cornerRadius < 0.0f)) {
        const float e = Min(cornerRadius, Min(w, h) / 2.0f);
        if (e > kMinArcRadius) {
            points.push_back({l + e, t});
            points.push_back({r - e, t});
            AppendArcPoints(points, r - e, t + e, e, e, 270.0f, 360.0f);
            points.push_back({r, b - e});
            AppendArcPoints(points, r - e, b - e, e, e, 0.0f, 90.0f);
            points.push_back({l + e, b});
            AppendArcPoints(points, l + e, b - e, e, e, 90.0f, 180.0f);
            points.push_back({l, t + e});
            AppendArcPoints(points, l + e, t + e, e, e, 180.0f, 270.0f);
            points.push_back({l + e, t});
            return;
        }
    } else if (style == kShapeEllipse) {
        AppendArcPoints(points, (l + r) / 2.0f, (t + b) / 2.0f, w / 2.0f, h / 2.0f, 0.0f, 360.0f);
        return;
    } else if (style == kShapeHexagon) {
        float xs[6], ys[6];
        HexagonVertices(rect, xs, ys);
        for (int i = 0; i < 6; ++i) points.push_back({xs[i], ys[i]});
        points.push_back({xs[0], ys[0]});
        return;
    }
    points.push_back({l, t});
    points.push_back({r, t});
    points.push_back({r, b});
    points.push_back({l, b});
    points.push_back({l, t});
}

void AppendBracketCornerPath(std::vector<PointF>& points, float cornerX, float cornerY, float dx,
                             float dy, float armLength, float cornerRadius, PointF centre,
                             float rotationDegrees) {
    const std::size_t first = points.size();
    const float X = cornerX, Y = cornerY, L = armLength, R = cornerRadius;
    const float r = Min(L, R);
    if (R >= 0.0f && r > kMinArcRadius) {  // a NaN radius draws a square corner
        points.push_back({X + dx * L, Y});
        const float start = dy > 0.0f ? 270.0f : 90.0f;
        const float end = dx > 0.0f ? 180.0f : (dy > 0.0f ? 360.0f : 0.0f);
        AppendArcPoints(points, X + dx * r, Y + dy * r, r, r, start, end);
        points.push_back({X, Y + dy * L});
    } else {
        points.push_back({X + dx * L, Y});
        points.push_back({X, Y});
        points.push_back({X, Y + dy * L});
    }
    if (rotationDegrees != 0.0f) {
        const float a = rotationDegrees * kPi / 180.0f;
        const float ca = std::cos(a), sa = std::sin(a);
        for (std::size_t i = first; i < points.size(); ++i) {
            const float px = points[i].x - centre.x, py = points[i].y - centre.y;
            points[i].x = px * ca - py * sa + centre.x;
            points[i].y = px * sa + py * ca + centre.y;
        }
    }
}

// ---------------------------------------------------------------- Stroke entry points

void StrokeBoxPath(FrameBuffer& frame, std::int32_t style, const BoxRect& rect, float thickness,
                   float cornerRadius, float bracketLength, const ColorRGBA& color, float opacity,
                   float jitter, float antsSpeed, float timeSeconds, float bracketSpin,
                   std::vector<PointF>& path, float sizeFactor) {
    if (!(thickness > 0.0f) || !(opacity > 0.0f)) return;
    if (!(rect.right - rect.left > 0.0f) || !(rect.bottom - rect.top > 0.0f)) return;
    const bool dashed = antsSpeed != 0.0f;
    const float phase = antsSpeed * timeSeconds;
    const float dash = kAntsDash * sizeFactor;
    const float gap = kAntsGap * sizeFactor;

    if (style == kShapeBrackets || style == kShapeCropMarks) {
        const BracketArms arms = ComputeBracketArms(rect, bracketLength, cornerRadius, jitter);
        const float s = style == kShapeCropMarks ? -1.0f : 1.0f;
        const PointF centre{(rect.left + rect.right) / 2.0f, (rect.top + rect.bottom) / 2.0f};
        const float rotation = timeSeconds * bracketSpin;
        for (const BracketCorner& c : kBracketCorners) {
            path.clear();
            AppendBracketCornerPath(path, c.right ? rect.right : rect.left,
                                    c.bottom ? rect.bottom : rect.top, s * c.dx, s * c.dy,
                                    arms.length, arms.radius, centre, rotation);
            StrokePolyline(frame, path, thickness, color, opacity, dashed, dash, gap, phase);
        }
        return;
    }
    if (style == kShapeUnderline) {
        const float y = rect.bottom - thickness / 2.0f;
        path.clear();
        path.push_back({rect.left, y});
        path.push_back({rect.right, y});
    } else {
        BuildShapePath(style, rect, cornerRadius, path);
    }
    StrokePolyline(frame, path, thickness, color, opacity, dashed, dash, gap, phase);
}

void StrokeBoxShape(FrameBuffer& frame, std::int32_t style, const BoxRect& rect, float thickness,
                    float cornerRadius, float bracketLength, const ColorRGBA& color, float opacity,
                    float jitter, float antsSpeed, float timeSeconds, float bracketSpin,
                    std::vector<PointF>& path, float sizeFactor) {
    if (!(thickness > 0.0f) || !(opacity > 0.0f)) return;
    const float w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (!(w > 0.0f) || !(h > 0.0f)) return;
    const bool bracketStyle = style == kShapeBrackets || style == kShapeCropMarks;
    if (antsSpeed != 0.0f || (bracketStyle && bracketSpin != 0.0f)) {
        StrokeBoxPath(frame, style, rect, thickness, cornerRadius, bracketLength, color, opacity,
                      jitter, antsSpeed, timeSeconds, bracketSpin, path, sizeFactor);
        return;
    }
    const float t = thickness;
    const float l = rect.left, tp = rect.top, r = rect.right, b = rect.bottom;
    switch (style) {
        case kShapeRounded:
            StrokeRoundedBox(frame, rect, t, cornerRadius, color, opacity);
            break;
        case kShapeBrackets:
            StrokeBrackets(frame, rect, t, cornerRadius, bracketLength, color, opacity, false,
                           jitter);
            break;
        case kShapeCropMarks:
            StrokeBrackets(frame, rect, t, cornerRadius, bracketLength, color, opacity, true,
                           jitter);
            break;
        case kShapeEllipse:
            StrokeArc(frame, (l + r) / 2.0f, (tp + b) / 2.0f, w / 2.0f, h / 2.0f, 0.0f, 360.0f, t,
                      color, opacity);
            break;
        case kShapeHexagon: {
            float xs[6], ys[6];
            HexagonVertices(rect, xs, ys);
            for (int i = 0; i < 6; ++i) {
                const int j = i + 1 < 6 ? i + 1 : 0;
                DrawSegment(frame, xs[i], ys[i], xs[j], ys[j], t, color, opacity);
            }
            break;
        }
        case kShapeUnderline:
            FillRect(frame, l, b - t, r, b, color, opacity);
            break;
        case kShapeRectangle:
        default:
            FillRect(frame, l, tp, r, tp + t, color, opacity);  // top
            FillRect(frame, l, b - t, r, b, color, opacity);    // bottom
            FillRect(frame, l, tp, l + t, b, color, opacity);   // left
            FillRect(frame, r - t, tp, r, b, color, opacity);   // right
            break;
    }
}

}  // namespace vantrel
