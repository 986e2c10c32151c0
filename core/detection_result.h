// Blob and DetectionResult: the records every stage after detection reads.
//
// Detection fills them (blob extraction), tracking may rewrite ids, boxes,
// centroids and motion fields, and the drawing stages only read them. The
// label map holds one entry per detection cell: 0 for no kept blob, k > 0 for
// the blob whose label is k (LabelOf: its own label field, or id + 1 where
// that field is 0, as detection leaves it). Tracking renumbers ids and keeps
// each blob's label, so the map never has to be rewritten. The drawing stages
// multiply every alpha of a blob's own graphics by its opacity.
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
    std::int32_t label = 0;    // the label map's value for this blob's cells; 0: id + 1
    float opacity = 1.0f;      // 0..1: how far its graphics have faded in (or not yet out)
    std::uint8_t lost = 0;     // 1: a lost track's coasting box, shown while it fades out;
                               // it has no cells (label -1)
    std::uint8_t merged = 0;   // 1: joined from several regions (Merge Distance), so its
                               // cells may lie in several separate pieces
    // Mean colour of its cells' centre pixels, 0..255; filled only when the
    // tracker's Appearance Weight reads it (0 otherwise).
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

// The label map's value for blob's cells.
inline std::int64_t LabelOf(const Blob& blob) {
    return blob.label != 0 ? static_cast<std::int64_t>(blob.label)
                           : static_cast<std::int64_t>(blob.id) + 1;
}

struct DetectionResult {
    std::vector<Blob> blobs;  // kept blobs in list order
    std::vector<std::int32_t>
        labelMap;                // mapWidth * mapHeight cells, row-major; 0 or a blob's label
    std::int32_t mapWidth = 0;   // map columns (cells)
    std::int32_t mapHeight = 0;  // map rows (cells)
    std::int32_t mapScale = 1;   // frame pixels per cell edge (1, 2, 3, 4, 6 or 8)
    // Regions that passed every filter but were left out because Max Blob
    // Count was reached: the tools that export blobs say so.
    std::int32_t blobsCut = 0;
};

}  // namespace vantrel
