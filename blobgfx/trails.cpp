#include "blobgfx/trails.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/numeric.h"
#include "detect/detect_and_track.h"
#include "raster/primitives.h"
#include "raster/track_colors.h"

namespace vantrel {

namespace {

constexpr float kPieceLength = 3.0f;          // pixels per curve piece, about
constexpr std::int32_t kMaxPiecesPerSpan = 16;

// The track of a state with this id, or null.
const Track* FindTrack(const TrackFrame& state, std::int32_t id) {
    for (const Track& t : state.tracks) {
        if (t.id == id && t.status != TrackStatus::kTentative) return &t;
    }
    return nullptr;
}

// Uniform Catmull-Rom between p1 and p2 at u in [0, 1].
float CatmullRom(float p0, float p1, float p2, float p3, float u) {
    const float u2 = u * u;
    const float u3 = u2 * u;
    return 0.5f * (2.0f * p1 + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * u3);
}

// Max-combined coverage of one trail over its bounding box.
struct CoverageBox {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<float> cover;  // width * height, row-major

    float& At(std::int32_t x, std::int32_t y) {
        return cover[static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x - x0)];
    }
};

// Adds the capsule from a to b (full width `thickness`) at `opacity`.
void AddPiece(CoverageBox& box, PointF a, PointF b, float thickness, float opacity) {
    const float half = thickness * 0.5f;
    const float reach = half + 0.5f;
    const std::int32_t left =
        std::max(box.x0, FloatToInt32(std::floor(std::min(a.x, b.x) - reach)));
    const std::int32_t right =
        std::min(box.x0 + box.width - 1, FloatToInt32(std::ceil(std::max(a.x, b.x) + reach)));
    const std::int32_t top = std::max(box.y0, FloatToInt32(std::floor(std::min(a.y, b.y) - reach)));
    const std::int32_t bottom =
        std::min(box.y0 + box.height - 1, FloatToInt32(std::ceil(std::max(a.y, b.y) + reach)));
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    for (std::int32_t y = top; y <= bottom; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        for (std::int32_t x = left; x <= right; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            float t = lengthSquared > 0.0f ? ((px - a.x) * dx + (py - a.y) * dy) / lengthSquared : 0.0f;
            t = Clamp01(t);
            const float ex = px - (a.x + t * dx);
            const float ey = py - (a.y + t * dy);
            const float coverage = Clamp01(half - std::sqrt(ex * ex + ey * ey) + 0.5f) * opacity;
            float& c = box.At(x, y);
            if (coverage > c) c = coverage;
        }
    }
}

}  // namespace

float TrailPointOpacity(float age, const RenderSettings& settings) {
    const float reach = static_cast<float>(TrailReach(settings));
    const float fade = Clamp01(settings.trailFade / 100.0f);
    const float curve = ClampNanToLow(settings.trailFadeCurve, 0.1f, 10.0f);
    const float u = Clamp01(age / reach);
    return Clamp01(1.0f - fade * std::pow(u, curve));
}

std::vector<TrailPoint> CollectTrailPoints(const TrackHistory& history, const Blob& blob,
                                           std::int32_t frameIndex,
                                           const RenderSettings& settings) {
    std::vector<TrailPoint> points;
    const std::int32_t reach = TrailReach(settings);
    const std::int32_t every = std::max<std::int32_t>(settings.trailEvery, 1);
    const std::size_t n = history.frames.size();
    const std::size_t first = n > static_cast<std::size_t>(reach) ? n - reach : 0;
    for (std::size_t i = first; i < n; ++i) {
        const std::int32_t age = static_cast<std::int32_t>(n - i);
        const std::int64_t frame = static_cast<std::int64_t>(frameIndex) - age;
        if (frame % every != 0) continue;
        const TrackFrame* state = history.frames[i];
        const Track* t = state != nullptr ? FindTrack(*state, blob.id) : nullptr;
        if (t == nullptr || !std::isfinite(t->cx) || !std::isfinite(t->cy)) continue;
        points.push_back(TrailPoint{t->cx, t->cy, static_cast<float>(age)});
    }
    if (!points.empty() && std::isfinite(blob.cx) && std::isfinite(blob.cy)) {
        points.push_back(TrailPoint{blob.cx, blob.cy, 0.0f});
    } else {
        points.clear();
    }
    return points;
}

std::vector<TrailPoint> SmoothTrail(const std::vector<TrailPoint>& points,
                                    std::int32_t smoothing) {
    if (smoothing != kTrailSmoothingCatmullRom || points.size() < 3) return points;
    std::vector<TrailPoint> curve;
    const std::size_t last = points.size() - 1;
    for (std::size_t i = 0; i < last; ++i) {
        const TrailPoint& p0 = points[i == 0 ? 0 : i - 1];
        const TrailPoint& p1 = points[i];
        const TrailPoint& p2 = points[i + 1];
        const TrailPoint& p3 = points[i + 2 > last ? last : i + 2];
        const float dx = p2.x - p1.x;
        const float dy = p2.y - p1.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        const std::int32_t pieces = std::clamp<std::int32_t>(
            FloatToInt32(std::ceil(length / kPieceLength)), 1, kMaxPiecesPerSpan);
        for (std::int32_t k = 0; k < pieces; ++k) {
            const float u = static_cast<float>(k) / static_cast<float>(pieces);
            curve.push_back(TrailPoint{CatmullRom(p0.x, p1.x, p2.x, p3.x, u),
                                       CatmullRom(p0.y, p1.y, p2.y, p3.y, u),
                                       p1.age + (p2.age - p1.age) * u});
        }
    }
    curve.push_back(points[last]);
    return curve;
}

void DrawTrails(FrameBuffer& frame, const TrackHistory& history, const DetectionResult& shown,
                const RenderSettings& settings) {
    if (!HasPixels(frame) || !TrailsWanted(settings)) return;
    const float overlay = Clamp01(settings.overlayOpacity / 100.0f);
    const float thickness = ClampNanToLow(settings.trailThickness, 0.0f, 50.0f);
    if (!(overlay > 0.0f) || !(thickness > 0.0f)) return;
    const float reach = thickness * 0.5f + 1.0f;
    CoverageBox box;
    for (const Blob& blob : shown.blobs) {
        const float opacity = overlay * Clamp01(blob.opacity);
        if (!(opacity > 0.0f)) continue;
        const std::vector<TrailPoint> points =
            SmoothTrail(CollectTrailPoints(history, blob, settings.frameIndex, settings),
                        settings.trailSmoothing);
        if (points.size() < 2) continue;
        float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
        for (const TrailPoint& p : points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // The box is cut to the frame: nothing outside it is drawn.
        const float fw = static_cast<float>(frame.width);
        const float fh = static_cast<float>(frame.height);
        const float l = std::clamp(std::floor(minX - reach), 0.0f, fw);
        const float r = std::clamp(std::ceil(maxX + reach), 0.0f, fw);
        const float t = std::clamp(std::floor(minY - reach), 0.0f, fh);
        const float b = std::clamp(std::ceil(maxY + reach), 0.0f, fh);
        if (!(r > l) || !(b > t)) continue;
        box.x0 = FloatToInt32(l);
        box.y0 = FloatToInt32(t);
        box.width = FloatToInt32(r) - box.x0;
        box.height = FloatToInt32(b) - box.y0;
        box.cover.assign(static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height),
                         0.0f);
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const float age = (points[i].age + points[i + 1].age) * 0.5f;
            const float pieceOpacity = TrailPointOpacity(age, settings);
            if (!(pieceOpacity > 0.0f)) continue;
            AddPiece(box, PointF{points[i].x, points[i].y}, PointF{points[i + 1].x, points[i + 1].y},
                     thickness, pieceOpacity);
        }
        const ColorRGBA color = BlobColor(blob, settings.trailColor, settings);
        for (std::int32_t y = box.y0; y < box.y0 + box.height; ++y) {
            for (std::int32_t x = box.x0; x < box.x0 + box.width; ++x) {
                const float c = box.At(x, y);
                if (c > 0.0f) BlendPixel(frame, x, y, color.r, color.g, color.b, color.a, c * opacity);
            }
        }
    }
}

}  // namespace vantrel
