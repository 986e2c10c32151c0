// Hand-drawn label maps for blob-graphics tests: '.' is background, 'a' the
// blob with id 0, 'b' id 1, and so on.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/detection_result.h"

namespace vantrel::test {

inline DetectionResult MapFromRows(const std::vector<std::string>& rows, int scale = 1) {
    DetectionResult d;
    d.mapHeight = static_cast<int>(rows.size());
    d.mapWidth = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    d.mapScale = scale;
    d.labelMap.assign(static_cast<std::size_t>(d.mapWidth) * d.mapHeight, 0);
    for (int r = 0; r < d.mapHeight; ++r) {
        for (int c = 0; c < d.mapWidth; ++c) {
            const char ch = rows[r][c];
            if (ch != '.') d.labelMap[static_cast<std::size_t>(r) * d.mapWidth + c] = ch - 'a' + 1;
        }
    }
    return d;
}

// The blob of the given id with its box from the map's cells, in frame pixels.
inline Blob BlobFromMap(const DetectionResult& d, int id) {
    Blob b;
    b.id = id;
    int c0 = d.mapWidth, r0 = d.mapHeight, c1 = -1, r1 = -1;
    double sx = 0, sy = 0;
    int n = 0;
    for (int r = 0; r < d.mapHeight; ++r) {
        for (int c = 0; c < d.mapWidth; ++c) {
            if (d.labelMap[static_cast<std::size_t>(r) * d.mapWidth + c] != id + 1) continue;
            c0 = std::min(c0, c);
            r0 = std::min(r0, r);
            c1 = std::max(c1, c);
            r1 = std::max(r1, r);
            sx += c;
            sy += r;
            ++n;
        }
    }
    if (n == 0) return b;
    const int s = d.mapScale;
    b.x0 = c0 * s;
    b.y0 = r0 * s;
    b.x1 = (c1 + 1) * s;
    b.y1 = (r1 + 1) * s;
    b.cx = static_cast<float>(s * (sx / n) + (s - 1) * 0.5);
    b.cy = static_cast<float>(s * (sy / n) + (s - 1) * 0.5);
    b.area = n * s * s;
    return b;
}

}  // namespace vantrel::test
