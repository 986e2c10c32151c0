// Blob lists for the drawing and tracking benchmarks: `columns` x `rows`
// blobs on a regular grid over a width x height frame, alternately discs and
// rectangles of varying size, with a label map at `mapScale` that matches the
// blobs exactly (ids, boxes, centroids and areas are those of the painted
// cells), so that the stages reading the map (contours, exact-mask region
// effects, tracking's renaming) do their real work. `shift` moves every blob
// by that many pixels, for a previous frame's list.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/frame_types.h"
#include "core/detection_result.h"

namespace vantrel::bench {

inline DetectionResult GridBlobs(int width, int height, int columns, int rows, int mapScale = 3,
                                 int shift = 0) {
    DetectionResult r;
    r.mapScale = mapScale;
    r.mapWidth = (width + mapScale - 1) / mapScale;
    r.mapHeight = (height + mapScale - 1) / mapScale;
    r.labelMap.assign(static_cast<std::size_t>(r.mapWidth) * static_cast<std::size_t>(r.mapHeight),
                      0);
    const int cellW = r.mapWidth / columns;
    const int cellH = r.mapHeight / rows;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const int id = j * columns + i;
            const int half = std::max(1, std::min(cellW, cellH) * (25 + (id * 7) % 15) / 100);
            const int cx = i * cellW + cellW / 2 + shift / mapScale;
            const int cy = j * cellH + cellH / 2 + shift / mapScale;
            const bool disc = id % 2 == 0;
            std::int64_t count = 0, sumX = 0, sumY = 0;
            int x0 = r.mapWidth, y0 = r.mapHeight, x1 = 0, y1 = 0;
            for (int y = std::max(cy - half, 0); y <= std::min(cy + half, r.mapHeight - 1); ++y) {
                for (int x = std::max(cx - half, 0); x <= std::min(cx + half, r.mapWidth - 1);
                     ++x) {
                    if (disc && (x - cx) * (x - cx) + (y - cy) * (y - cy) > half * half) continue;
                    r.labelMap[static_cast<std::size_t>(y) * static_cast<std::size_t>(r.mapWidth) +
                               static_cast<std::size_t>(x)] = id + 1;
                    ++count;
                    sumX += x;
                    sumY += y;
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x + 1);
                    y1 = std::max(y1, y + 1);
                }
            }
            Blob b;
            b.id = id;
            b.x0 = x0 * mapScale;
            b.y0 = y0 * mapScale;
            b.x1 = std::min(width, x1 * mapScale);
            b.y1 = std::min(height, y1 * mapScale);
            const float s = static_cast<float>(mapScale);
            b.cx = s * (static_cast<float>(sumX) / static_cast<float>(count)) + (s - 1.0f) * 0.5f;
            b.cy = s * (static_cast<float>(sumY) / static_cast<float>(count)) + (s - 1.0f) * 0.5f;
            b.area = static_cast<std::int32_t>(count * mapScale * mapScale);
            r.blobs.push_back(b);
        }
    }
    return r;
}

// 201 centres on 1080p whose consecutive distances run from 50 to 400 pixels
// (the connection-line geometry of the drawing benchmarks).
inline std::vector<PointF> LineChainPoints() {
    std::vector<PointF> points;
    float x = 960.0f, y = 540.0f;
    std::uint32_t state = 2024u;
    points.push_back({x, y});
    for (int i = 0; i < 200; ++i) {
        state = state * 1664525u + 1013904223u;
        const float length = 50.0f + static_cast<float>(state >> 8) / 16777216.0f * 350.0f;
        state = state * 1664525u + 1013904223u;
        const float angle = static_cast<float>(state >> 8) / 16777216.0f * 6.2831853f;
        float nx = x + length * std::cos(angle);
        float ny = y + length * std::sin(angle);
        // Reflect into the frame so that every line stays whole.
        if (nx < 10.0f || nx > 1910.0f) nx = x - length * std::cos(angle);
        if (ny < 10.0f || ny > 1070.0f) ny = y - length * std::sin(angle);
        x = nx;
        y = ny;
        points.push_back({x, y});
    }
    return points;
}

}  // namespace vantrel::bench
