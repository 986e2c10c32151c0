// Blob records and detection results built by hand, for the stages that read
// blobs without running detection (boxes, markers, labels, lines, region
// effects, tracking) and for their benchmarks. Each builder sets only the
// fields it names; every other field keeps its default.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/detection_result.h"

namespace vantrel::test {

// Only the id and the box [x0, x1) x [y0, y1).
inline Blob BoxOnlyBlob(std::int32_t id, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                        std::int32_t y1) {
    Blob b;
    b.id = id;
    b.x0 = x0;
    b.y0 = y0;
    b.x1 = x1;
    b.y1 = y1;
    return b;
}

// The box, its centre as the centroid and its area as the pixel count.
inline Blob BoxBlob(std::int32_t id, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                    std::int32_t y1) {
    Blob b = BoxOnlyBlob(id, x0, y0, x1, y1);
    b.cx = static_cast<float>(x0 + x1) / 2.0f;
    b.cy = static_cast<float>(y0 + y1) / 2.0f;
    b.area = (x1 - x0) * (y1 - y0);
    return b;
}

// A size x size square at (cx, cy): the box starts size / 2 left of and above
// the truncated centre, the centroid is (cx, cy) exactly.
inline Blob SquareBlob(std::int32_t id, float cx, float cy, std::int32_t size) {
    const std::int32_t x0 = static_cast<std::int32_t>(cx) - size / 2;
    const std::int32_t y0 = static_cast<std::int32_t>(cy) - size / 2;
    Blob b = BoxBlob(id, x0, y0, x0 + size, y0 + size);
    b.cx = cx;
    b.cy = cy;
    return b;
}

// Only the id and the centroid (the connection stage reads nothing else).
inline Blob CentreOnlyBlob(std::int32_t id, float cx, float cy) {
    Blob b;
    b.id = id;
    b.cx = cx;
    b.cy = cy;
    return b;
}

// A detection result holding `blobs` and no label map.
inline DetectionResult ResultWith(std::vector<Blob> blobs) {
    DetectionResult r;
    r.blobs = std::move(blobs);
    return r;
}

}  // namespace vantrel::test
