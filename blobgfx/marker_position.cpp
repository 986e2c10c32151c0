#include "blobgfx/marker_position.h"

#include <algorithm>
#include <cstddef>

#include "core/choices.h"

namespace vantrel {

namespace {

// The nearest own cell's centre, or false when the box holds none.
bool NearestOwnCell(const DetectionResult& d, const Blob& blob, MarkerPoint& point) {
    const std::int64_t s = d.mapScale;
    if (s < 1 || d.mapWidth < 1 || d.mapHeight < 1 || blob.lost != 0 ||
        d.labelMap.size() < static_cast<std::size_t>(d.mapWidth) * d.mapHeight) {
        return false;
    }
    const std::int64_t c0 = std::max<std::int64_t>(0, blob.x0 / s);
    const std::int64_t r0 = std::max<std::int64_t>(0, blob.y0 / s);
    const std::int64_t c1 = std::min<std::int64_t>(d.mapWidth, (blob.x1 + s - 1) / s);
    const std::int64_t r1 = std::min<std::int64_t>(d.mapHeight, (blob.y1 + s - 1) / s);
    const std::int64_t label = LabelOf(blob);
    const double half = static_cast<double>(s - 1) * 0.5;
    bool found = false;
    double best = 0.0;
    for (std::int64_t r = r0; r < r1; ++r) {
        const std::int32_t* row = d.labelMap.data() + r * d.mapWidth;
        const double y = static_cast<double>(r * s) + half;
        const double dy = y - static_cast<double>(blob.cy);
        for (std::int64_t c = c0; c < c1; ++c) {
            if (row[c] != label) continue;
            const double x = static_cast<double>(c * s) + half;
            const double dx = x - static_cast<double>(blob.cx);
            const double distance = dx * dx + dy * dy;
            if (!found || distance < best) {
                found = true;
                best = distance;
                point.x = static_cast<float>(x);
                point.y = static_cast<float>(y);
            }
        }
    }
    return found;
}

}  // namespace

MarkerPoint MarkerPosition(const DetectionResult& detection, const Blob& blob,
                           std::int32_t markerAt) {
    MarkerPoint centroid{blob.cx, blob.cy};
    switch (markerAt) {
        case kMarkerAtBoxCenter:
            return {static_cast<float>(blob.x0 + blob.x1) * 0.5f,
                    static_cast<float>(blob.y0 + blob.y1) * 0.5f};
        case kMarkerAtInsideMask: {
            MarkerPoint cell;
            return NearestOwnCell(detection, blob, cell) ? cell : centroid;
        }
        default:
            return centroid;
    }
}

}  // namespace vantrel
