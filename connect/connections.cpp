// Connection lines.
//
// Sections:
//   Small helpers: constants
//   Edge paths: Straight, Bezier, Steps into a reused buffer
//   Stroking with far geometry clipped away
//   Arrow heads and distance labels
//   Public path operations: BuildEdgePath, PolylineLength, PointAlongPath, ArrowHeadWings
//   DrawConnections
#include "connect/connections.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "connect/topology.h"
#include "core/numeric.h"
#include "core/segment_clip.h"
#include "raster/font.h"
#include "raster/primitives.h"
#include "raster/track_colors.h"

namespace vantrel {

namespace {

// ---------------------------------------------------------------- Small helpers

constexpr float kPathEpsilon = 1e-4f;       // shorter edges build no Bezier bend
constexpr float kWalkEpsilon = 1e-6f;       // shorter segments have no direction
constexpr float kLabelNormalOffset = 4.0f;  // pixels from the line's middle along the normal
constexpr float kLabelLift = 6.0f;          // pixels up: half the small face's cell height

// ---------------------------------------------------------------- Edge paths

void AppendBezier(std::vector<PointF>& path, PointF p0, PointF p1, float curvature,
                  std::int32_t edgeIndex) {
    const float dx = p1.x - p0.x;
    const float dy = p1.y - p0.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    const PointF mid{(p0.x + p1.x) / 2.0f, (p0.y + p1.y) / 2.0f};
    PointF control = mid;
    if (distance > kPathEpsilon) {
        const float sign = (edgeIndex % 2 != 0) ? -1.0f : 1.0f;
        const float k = curvature / 100.0f * distance * sign;
        control = PointF{mid.x + k * (-dy / distance), mid.y + k * (dx / distance)};
    }
    const float ox = control.x - mid.x;
    const float oy = control.y - mid.y;
    const float offset = std::sqrt(ox * ox + oy * oy);
    // Written so that NaN and huge values cannot reach the conversion.
    float segments = std::ceil((2.0f * offset + distance) * 0.25f);
    if (!(segments >= 2.0f)) segments = 2.0f;
    if (segments > static_cast<float>(kMaxBezierSegments))
        segments = static_cast<float>(kMaxBezierSegments);
    const std::int32_t count = FloatToInt32(segments);

    path.reserve(static_cast<std::size_t>(count) + 1);
    for (std::int32_t i = 0; i <= count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(count);
        const float u = 1.0f - t;
        const float w0 = u * u;
        const float w1 = 2.0f * u * t;
        const float w2 = t * t;
        path.push_back(
            PointF{w0 * p0.x + w1 * control.x + w2 * p1.x, w0 * p0.y + w1 * control.y + w2 * p1.y});
    }
}

void AppendSteps(std::vector<PointF>& path, PointF p0, PointF p1, std::int32_t edgeIndex) {
    const std::int32_t steps = ((edgeIndex % 3) + 3) % 3 + 2;
    const float g = static_cast<float>(steps);
    const float dx = p1.x - p0.x;
    const float dy = p1.y - p0.y;
    path.reserve(2 * static_cast<std::size_t>(steps) + 1);
    path.push_back(p0);
    float y = p0.y;
    for (std::int32_t i = 1; i <= steps; ++i) {
        const float fi = static_cast<float>(i);
        const float x = p0.x + fi * dx / g;
        path.push_back(PointF{x, y});
        y = p0.y + fi * dy / g;
        path.push_back(PointF{x, y});
    }
}

// BuildEdgePath into a caller-owned buffer (cleared first).
void BuildEdgePathInto(std::vector<PointF>& path, PointF from, PointF to, std::int32_t style,
                       float curvature, std::int32_t edgeIndex) {
    path.clear();
    if (style == kLineBezier) {
        AppendBezier(path, from, to, curvature, edgeIndex);
    } else if (style == kLineSteps) {
        AppendSteps(path, from, to, edgeIndex);
    } else {
        path.push_back(from);
        path.push_back(to);
    }
}

// --------------------------------------------------------- Stroking with far geometry clipped away

// Stroke parameters prepared once per frame.
struct StrokeStyle {
    float thickness = 0.0f;   // full stroke width, pixels
    ColorRGBA color;          // line colour
    float opacity = 0.0f;     // line opacity x overlay factor, 0..1
    bool dashed = false;      // dash pattern on
    float dashLength = 0.0f;  // pixels, as set
    float gapLength = 0.0f;   // pixels, as set
};

// Rectangle in frame pixels.
struct Box {
    double left = 0.0;    // pixels
    double top = 0.0;     // pixels
    double right = 0.0;   // pixels
    double bottom = 0.0;  // pixels
};

Box GrownFrame(const FrameBuffer& frame, double margin) {
    return Box{-margin, -margin, static_cast<double>(frame.width) + margin,
               static_cast<double>(frame.height) + margin};
}

bool Inside(const Box& box, PointF p) {
    return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
}

// The parameter range [t0, t1] (t0 < t1) of a + t (b - a), 0 <= t <= 1,
// inside the box; false when no part of positive length is inside.
bool ClipSegment(const Box& box, PointF a, PointF b, double& t0, double& t1) {
    const double ax = a.x;
    const double ay = a.y;
    return ClipSegmentToBox(ax, ay, static_cast<double>(b.x) - ax, static_cast<double>(b.y) - ay,
                            box.left, box.top, box.right, box.bottom, t0, t1) &&
           t1 > t0;
}

// Strokes the path with the dash pattern starting afresh at its first point.
//
// A path that stays within the frame grown by its larger side (plus 4096
// pixels) is stroked as it is. A path reaching beyond that is stroked piece
// by piece: each segment is clipped to the frame grown by the stroke's half
// width plus 2 pixels (no pixel centre of the frame lies within reach of
// anything outside), and each piece starts its dashes at the phase the whole
// path would have there. Far-away geometry (a Voronoi side between distant
// circumcentres, a curve between blobs placed far outside) so costs nothing
// for its invisible length, and dashes are walked only at coordinates near
// the frame, where float steps are fine.
void StrokePath(FrameBuffer& frame, const std::vector<PointF>& path, const StrokeStyle& style,
                std::vector<PointF>& piece) {
    const double reach =
        static_cast<double>(std::max(frame.width, frame.height)) + 4096.0 + style.thickness;
    const Box literal = GrownFrame(frame, reach);
    bool near = true;
    for (const PointF& p : path) {
        if (!Inside(literal, p)) {
            near = false;
            break;
        }
    }
    if (near) {
        StrokePolyline(frame, path, style.thickness, style.color, style.opacity, style.dashed,
                       style.dashLength, style.gapLength, 0.0f);
        return;
    }

    const Box visible = GrownFrame(frame, static_cast<double>(style.thickness) * 0.5 + 2.0);
    // The pattern as StrokePolyline forms it, in double precision.
    const double period = NormalizeDash<double>(style.dashLength, style.gapLength).period;
    double phase =
        0.0;  // dash phase at the start of the current segment, reduced modulo the period
    for (std::size_t i = 1; i < path.size(); ++i) {
        const PointF a = path[i - 1];
        const PointF b = path[i];
        if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)))
            continue;
        const double dx = static_cast<double>(b.x) - a.x;
        const double dy = static_cast<double>(b.y) - a.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length < kWalkEpsilon) continue;
        double t0 = 0.0, t1 = 1.0;
        if (ClipSegment(visible, a, b, t0, t1)) {
            piece.clear();
            piece.push_back(
                PointF{static_cast<float>(a.x + t0 * dx), static_cast<float>(a.y + t0 * dy)});
            piece.push_back(
                PointF{static_cast<float>(a.x + t1 * dx), static_cast<float>(a.y + t1 * dy)});
            const float piecePhase = static_cast<float>(std::fmod(phase + t0 * length, period));
            StrokePolyline(frame, piece, style.thickness, style.color, style.opacity, style.dashed,
                           style.dashLength, style.gapLength, piecePhase);
        }
        phase = std::fmod(phase + length, period);
    }
}

// ---------------------------------------------------------------- Arrow heads and distance labels

// Arrow head parameters prepared once per frame.
struct ArrowStyle {
    bool enabled = false;   // draw heads
    float size = 0.0f;      // wing length, pixels
    float cosine = 1.0f;    // cos of the half opening angle
    float sine = 0.0f;      // sin of the half opening angle
    float position = 1.0f;  // 0..1 along the path
    bool filled = true;     // filled triangle, else two strokes
};

ArrowWings Wings(PointF tip, PointF d, float size, float c, float s) {
    return ArrowWings{
        PointF{tip.x - size * (c * d.x + s * d.y), tip.y - size * (c * d.y - s * d.x)},
        PointF{tip.x - size * (c * d.x - s * d.y), tip.y - size * (c * d.y + s * d.x)}};
}

void DrawArrowHead(FrameBuffer& frame, const std::vector<PointF>& path, float length,
                   const ArrowStyle& arrow, const StrokeStyle& style) {
    const PathPoint at = PointAlongPath(path, arrow.position * length);
    const PointF tip = at.point;
    const ArrowWings w = Wings(tip, at.direction, arrow.size, arrow.cosine, arrow.sine);
    if (arrow.filled) {
        FillTriangle(frame, tip, w.wing1, w.wing2, style.color, style.opacity);
    } else {
        DrawSegment(frame, tip.x, tip.y, w.wing1.x, w.wing1.y, style.thickness, style.color,
                    style.opacity);
        DrawSegment(frame, tip.x, tip.y, w.wing2.x, w.wing2.y, style.thickness, style.color,
                    style.opacity);
    }
}

// "%d" of the distance rounded half away from zero; the value is limited
// to the int range first (centres far apart can overflow to infinity).
void FormatDistance(char (&text)[16], float distance) {
    float rounded = std::round(distance);
    if (!(rounded >= 0.0f)) rounded = 0.0f;
    if (rounded > 2147483520.0f) rounded = 2147483520.0f;  // the largest float below 2^31
    std::snprintf(text, sizeof(text), "%d", FloatToInt32(rounded));
}

// The text and its offsets are design pixels times sizeFactor: the face and
// factor nearest a 12 x sizeFactor pixel line (the small face at sizeFactor 1).
void DrawDistanceLabel(FrameBuffer& frame, const std::vector<PointF>& path, float length,
                       float centreDistance, const StrokeStyle& style, float sizeFactor) {
    const PathPoint mid = PointAlongPath(path, length * 0.5f);
    char text[16];
    FormatDistance(text, centreDistance);
    const FontMetrics font = ChooseFontMetrics(100.0f * sizeFactor);
    const float width =
        TextWidth(text) / static_cast<float>(kSmallCellWidth) * static_cast<float>(font.advance);
    const float lift =
        kLabelLift / static_cast<float>(kSmallCellHeight) * static_cast<float>(font.lineHeight);
    const float offset = kLabelNormalOffset * sizeFactor;
    const float x = mid.point.x - offset * mid.direction.y - width * 0.5f;
    const float y = mid.point.y + offset * mid.direction.x - lift;
    DrawTextScaled(frame, x, y, text, font, style.color, style.opacity);
}

}  // namespace

// ---------------------------------------------------------------- Public path operations

std::vector<PointF> BuildEdgePath(PointF from, PointF to, std::int32_t style, float curvature,
                                  std::int32_t edgeIndex) {
    std::vector<PointF> path;
    BuildEdgePathInto(path, from, to, style, curvature, edgeIndex);
    return path;
}

float PolylineLength(const std::vector<PointF>& path) {
    float total = 0.0f;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const float dx = path[i].x - path[i - 1].x;
        const float dy = path[i].y - path[i - 1].y;
        total += std::sqrt(dx * dx + dy * dy);
    }
    return total;
}

PathPoint PointAlongPath(const std::vector<PointF>& path, float distance) {
    if (path.size() < 2) return PathPoint{path.empty() ? PointF{} : path[0], PointF{1.0f, 0.0f}};
    float s = distance > 0.0f ? distance : 0.0f;  // NaN walks from the start
    for (std::size_t i = 1; i < path.size(); ++i) {
        const PointF a = path[i - 1];
        const PointF b = path[i];
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float l = std::sqrt(dx * dx + dy * dy);
        if (s <= l || i + 1 == path.size()) {
            if (l > kWalkEpsilon) {
                float f = s / l;
                if (!(f > 0.0f)) f = 0.0f;
                if (f > 1.0f) f = 1.0f;
                return PathPoint{PointF{a.x + f * dx, a.y + f * dy}, PointF{dx / l, dy / l}};
            }
            return PathPoint{a, PointF{1.0f, 0.0f}};
        }
        s -= l;
    }
    return PathPoint{path.back(),
                     PointF{1.0f, 0.0f}};  // not reached: the last segment always answers
}

ArrowWings ArrowHeadWings(PointF tip, PointF direction, float size, float angleDegrees) {
    const float angle = angleDegrees * kPi / 180.0f;
    return Wings(tip, direction, size, std::cos(angle), std::sin(angle));
}

// ---------------------------------------------------------------- DrawConnections

void DrawConnections(FrameBuffer& frame, const DetectionResult& result,
                     const RenderSettings& settings) {
    if (!HasPixels(frame) || !settings.enableLines) return;

    StrokeStyle style;
    style.opacity =
        Clamp01(settings.lineOpacity / 100.0f) * Clamp01(settings.overlayOpacity / 100.0f);
    style.thickness = settings.lineThickness;
    if (!(style.opacity > 0.0f) || !(style.thickness > 0.0f)) return;
    style.color = settings.lineColor;
    style.dashed = settings.dashed;
    style.dashLength = settings.dashLength;
    style.gapLength = settings.gapLength;

    const std::vector<Blob>& blobs = result.blobs;
    std::vector<PointF> path;
    std::vector<PointF> piece;
    path.reserve(64);
    piece.reserve(2);

    if (settings.topology >= kTopologyVoronoi) {
        for (const VoronoiSegment& segment : VoronoiSegments(blobs, frame.width, frame.height)) {
            path.clear();
            path.push_back(PointF{segment.startX, segment.startY});
            path.push_back(PointF{segment.endX, segment.endY});
            StrokePath(frame, path, style, piece);
        }
        return;
    }
    if (blobs.size() < 2) return;

    const std::vector<BlobEdge> edges = BuildTopology(blobs, settings);
    const std::int32_t lineStyle =
        std::clamp<std::int32_t>(settings.lineStyle, kLineStraight, kLineSteps);

    ArrowStyle arrow;
    arrow.enabled = settings.enableArrows && settings.arrowSize > 0.0f;
    if (arrow.enabled) {
        const float angle = settings.arrowAngle * kPi / 180.0f;
        arrow.size = settings.arrowSize;
        arrow.cosine = std::cos(angle);
        arrow.sine = std::sin(angle);
        arrow.position = Clamp01(settings.arrowPosition);
        arrow.filled = settings.arrowFilled;
    }

    for (std::size_t index = 0; index < edges.size(); ++index) {
        const Blob& from = blobs[static_cast<std::size_t>(edges[index].from)];
        const Blob& to = blobs[static_cast<std::size_t>(edges[index].to)];
        BuildEdgePathInto(path, PointF{from.cx, from.cy}, PointF{to.cx, to.cy}, lineStyle,
                          settings.curvature, static_cast<std::int32_t>(index));
        // A line wears the colour of the blob it starts from and fades with
        // the fainter of its two ends.
        StrokeStyle edgeStyle = style;
        edgeStyle.color = BlobColor(from, settings.lineColor, settings);
        edgeStyle.opacity = style.opacity * std::min(Clamp01(from.opacity), Clamp01(to.opacity));
        if (!(edgeStyle.opacity > 0.0f)) continue;
        StrokePath(frame, path, edgeStyle, piece);

        if (!arrow.enabled && !settings.distanceLabels) continue;
        const float length = PolylineLength(path);
        if (!(length > 0.0f)) continue;
        if (arrow.enabled && path.size() >= 2) DrawArrowHead(frame, path, length, arrow, edgeStyle);
        if (settings.distanceLabels)
            DrawDistanceLabel(frame, path, length, CentreDistance(from, to), edgeStyle,
                              settings.sizeFactor);
    }
}

}  // namespace vantrel
