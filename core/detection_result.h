// Blob and DetectionResult: the records every stage after detection reads.
//
// Detection fills them (blob extraction), tracking may rewrite ids, boxes,
// centroids and motion fields, and the drawing stages only read them. The
// label map holds one entry per detection cell: 0 for no kept blob, k > 0 for
// the blob whose id is k - 1.
#pragma once

#include <cstdint>
#include <vector>

namespace vantrel {

struct Blob {
    std::int32_t id = 0;    // blob number: list position after detection, tracked id after tracking
    std::int32_t x0 = 0;    // left edge of the bounding box, frame pixels, inclusive
    std::int32_t y0 = 0;    // top edge, frame pixels, inclusive
    std::int32_t x1 = 0;    // right edge, frame pixels, exclusive
    std::int32_t y1 = 0;    // bottom edge, frame pixels, exclusive
    float cx = 0.0f;        // centroid x, frame pixels
    float cy = 0.0f;        // centroid y, frame pixels
    std::int32_t area = 0;  // frame pixels: cell count * mapScale^2
    std::uint8_t newborn = 0;  // 1 when tracking found no match in the previous frame
    float vx = 0.0f;           // centroid motion, pixels per frame (set by tracking)
    float vy = 0.0f;           // centroid motion, pixels per frame (set by tracking)
};

struct DetectionResult {
    std::vector<Blob> blobs;             // kept blobs in list order
    std::vector<std::int32_t> labelMap;  // mapWidth * mapHeight cells, row-major; 0 or blob id + 1
    std::int32_t mapWidth = 0;           // map columns (cells)
    std::int32_t mapHeight = 0;          // map rows (cells)
    std::int32_t mapScale = 1;           // frame pixels per cell edge (1, 2, 3, 4, 6 or 8)
};

}  // namespace vantrel
