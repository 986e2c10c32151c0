// HUD extras: velocity vectors, the data panel and area meters.
//
// Sections:
//   Stage entry
//   Velocity vectors
//   Data panel
//   Area meters
#include "annotate/hud_extras.h"

#include <cmath>
#include <cstdio>

#include "core/box_rect.h"
#include "core/numeric.h"
#include "raster/font.h"
#include "raster/primitives.h"
#include "raster/track_colors.h"

namespace vantrel {

namespace {

constexpr float kMinSpeed = 0.3f;           // pixels per frame a blob must exceed to get a vector
constexpr float kMinVectorLength = 1e-4f;   // pixels; shorter drawn vectors are skipped
constexpr float kMaxVectorLength = 200.0f;  // pixels
constexpr float kVectorThickness = 2.0f;    // pixels
constexpr float kHeadRatio = 0.3f;          // head length per vector length
constexpr float kMinHead = 3.0f;            // pixels
constexpr float kMaxHead = 10.0f;           // pixels
constexpr float kHeadAngle = 0.4363323f;  // radians: 25 degrees each side of the backward direction

constexpr float kPanelMargin = 8.0f;     // pixels from the frame edges to the panel
constexpr float kPanelPadding = 4.0f;    // pixels from the panel edge to its text
constexpr float kPanelLineStep = 12.0f;  // pixels from one text line to the next
constexpr float kPanelOpacity = 0.7f;    // panel box opacity, times the overlay factor

constexpr float kTrackShade = 0.3f;    // track colour: Border Color times this
constexpr float kTrackOpacity = 0.6f;  // times the overlay factor
constexpr float kBarOpacity = 0.8f;    // times the overlay factor
constexpr float kMeterGap = 1.0f;      // pixels between the box rectangle and the meter
constexpr float kTrackHeight = 1.0f;   // pixels
constexpr float kBarHeight = 3.0f;     // pixels

}  // namespace

// ---------------------------------------------------------------- Stage entry

void DrawHudExtras(FrameBuffer& frame, const DetectionResult& result,
                   const RenderSettings& settings) {
    if (!HasPixels(frame)) return;
    float factor = settings.overlayOpacity / 100.0f;
    if (!(factor >= 0.0f)) return;  // below 0, or NaN
    if (factor > 1.0f) factor = 1.0f;
    if (factor <= 0.0f) return;
    DrawVelocityVectors(frame, result, settings, factor);
    DrawDataPanel(frame, result, settings, factor);
    DrawAreaMeters(frame, result, settings, factor);
}

// ---------------------------------------------------------------- Velocity vectors

VelocityArrow ComputeVelocityArrow(const Blob& blob, float vectorScale) {
    VelocityArrow arrow;
    const float scale = ClampNanToLow(vectorScale, 1.0f, 50.0f);
    const float speed = std::sqrt(blob.vx * blob.vx + blob.vy * blob.vy);
    // Written so that a non-finite velocity is skipped as well.
    if (!(speed > kMinSpeed) || !std::isfinite(speed)) return arrow;
    float dx = blob.vx * scale;
    float dy = blob.vy * scale;
    float len = std::sqrt(dx * dx + dy * dy);
    if (!(len > kMinVectorLength) || !std::isfinite(len)) return arrow;
    if (len > kMaxVectorLength) {
        const float shrink = kMaxVectorLength / len;
        dx *= shrink;
        dy *= shrink;
        len = kMaxVectorLength;
    }
    const float c = std::cos(kHeadAngle);
    const float sn = std::sin(kHeadAngle);
    const float h = ClampNanToLow(len * kHeadRatio, kMinHead, kMaxHead);
    const float ux = dx / len;
    const float uy = dy / len;
    arrow.visible = true;
    arrow.start = PointF{blob.cx, blob.cy};
    arrow.tip = PointF{blob.cx + dx, blob.cy + dy};
    arrow.back1 =
        PointF{arrow.tip.x + h * (-ux * c - uy * sn), arrow.tip.y + h * (ux * sn - uy * c)};
    arrow.back2 =
        PointF{arrow.tip.x + h * (-ux * c + uy * sn), arrow.tip.y + h * (-ux * sn - uy * c)};
    arrow.length = len;
    arrow.head = h;
    return arrow;
}

void DrawVelocityVectors(FrameBuffer& frame, const DetectionResult& result,
                         const RenderSettings& settings, float factor) {
    if (!settings.velocityVectors || !settings.trackIds) return;
    for (const Blob& blob : result.blobs) {
        const VelocityArrow arrow = ComputeVelocityArrow(blob, settings.vectorScale);
        if (!arrow.visible) continue;
        const ColorRGBA color = BlobColor(blob, settings.markerColor, settings);
        const float opacity = factor * Clamp01(blob.opacity);
        DrawSegment(frame, arrow.start.x, arrow.start.y, arrow.tip.x, arrow.tip.y, kVectorThickness,
                    color, opacity);
        FillTriangle(frame, arrow.tip, arrow.back1, arrow.back2, color, opacity);
    }
}

// ---------------------------------------------------------------- Data panel

const char* ModeShortName(std::int32_t detectionMode) {
    const std::int32_t last = static_cast<std::int32_t>(kModeShortNameCount) - 1;
    const std::int32_t i = detectionMode < 0 ? 0 : (detectionMode > last ? last : detectionMode);
    return ModeShortNames[i];
}

DataPanelLayout LayoutDataPanel(const DetectionResult& result, const RenderSettings& settings,
                                std::int32_t frameWidth, std::int32_t frameHeight) {
    DataPanelLayout panel;
    // Blobs seen in this frame: the coasting boxes of lost tracks do not count.
    std::size_t seen = 0;
    for (const Blob& blob : result.blobs) seen += blob.lost == 0 ? 1 : 0;
    std::snprintf(panel.lines[0], kPanelTextCapacity, "BLOBS %zu", seen);
    std::snprintf(panel.lines[1], kPanelTextCapacity, "FRAME %d",
                  static_cast<int>(settings.frameIndex));
    std::snprintf(panel.lines[2], kPanelTextCapacity, "MODE %s",
                  ModeShortName(settings.detectionMode));

    float widest = 0.0f;
    for (const char* line : panel.lines) {
        const float w = TextWidth(line);
        if (w > widest) widest = w;
    }
    panel.width = widest + 2.0f * kPanelPadding;
    panel.height = kPanelHeight;

    const float fw = static_cast<float>(frameWidth);
    const float fh = static_cast<float>(frameHeight);
    const std::int32_t corner =
        settings.panelCorner > kPanelBottomRight ? kPanelBottomRight : settings.panelCorner;
    const bool right = corner == kPanelTopRight || corner == kPanelBottomRight;
    const bool bottom = corner == kPanelBottomLeft || corner == kPanelBottomRight;
    panel.left = right ? fw - kPanelMargin - panel.width : kPanelMargin;
    panel.top = bottom ? fh - kPanelMargin - kPanelHeight : kPanelMargin;
    return panel;
}

void DrawDataPanel(FrameBuffer& frame, const DetectionResult& result,
                   const RenderSettings& settings, float factor) {
    if (!settings.dataPanel) return;
    const DataPanelLayout panel = LayoutDataPanel(result, settings, frame.width, frame.height);
    const ColorRGBA black{0.0f, 0.0f, 0.0f, 1.0f};
    FillRect(frame, panel.left, panel.top, panel.left + panel.width, panel.top + panel.height,
             black, factor * kPanelOpacity);
    for (int i = 0; i < 3; ++i) {
        DrawText(frame, panel.left + kPanelPadding,
                 panel.top + kPanelPadding + static_cast<float>(i) * kPanelLineStep, panel.lines[i],
                 settings.panelColor, factor);
    }
}

// ---------------------------------------------------------------- Area meters

void DrawAreaMeters(FrameBuffer& frame, const DetectionResult& result,
                    const RenderSettings& settings, float factor) {
    if (!settings.areaMeters) return;
    std::int32_t maxArea = 0;
    for (const Blob& blob : result.blobs) {
        if (blob.area > maxArea) maxArea = blob.area;
    }
    if (maxArea <= 0) return;

    const float maxAreaF = static_cast<float>(maxArea);

    for (const Blob& blob : result.blobs) {
        if (!(blob.x0 < blob.x1 && blob.y0 < blob.y1)) continue;
        const ColorRGBA bar = BlobColor(blob, settings.borderColor, settings);
        const ColorRGBA track{bar.r * kTrackShade, bar.g * kTrackShade, bar.b * kTrackShade, 1.0f};
        const float fade = Clamp01(blob.opacity);
        const float trackOpacity = factor * kTrackOpacity * fade;
        const float barOpacity = factor * kBarOpacity * fade;
        // The blob's box rectangle (padding, scale, squarify), never birth-popped.
        const BoxRect box = ComputeBoxRect(blob, settings, false);
        const float span = box.right - box.left;
        if (!(span > 0.0f)) continue;
        const float fraction = Clamp01(static_cast<float>(blob.area) / maxAreaF);
        const float yb = box.bottom + kMeterGap;
        FillRect(frame, box.left, yb, box.right, yb + kTrackHeight, track, trackOpacity);
        FillRect(frame, box.left, yb, box.left + fraction * span, yb + kBarHeight, bar, barOpacity);
    }
}

}  // namespace vantrel
