// Marker At: where a blob's centre marker sits.
//
//   Centroid     the blob's centroid (cx, cy).
//   Box Center   the middle of the drawn box, ((x0 + x1) / 2, (y0 + y1) / 2).
//   Inside Mask  the centre of the blob's own label-map cell nearest the
//                centroid (cell centres as detection computes centroids:
//                column * mapScale + (mapScale - 1) / 2), so the marker of
//                a C-shaped or merged blob lands on the blob, not in its
//                gap. Distances are squared, in double; ties go to the
//                first cell in raster order. Only the cells under the
//                blob's box are searched; a lost track's coasting box (no
//                cells) or a box with none of its cells falls back to the
//                centroid.
//
// Memory: none. Cost: Inside Mask reads the label map under the box once
// per blob; the other two are constant.
#pragma once

#include <cstdint>

#include "core/detection_result.h"

namespace vantrel {

struct MarkerPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// markerAt is a MarkerAt value; others count as Centroid.
MarkerPoint MarkerPosition(const DetectionResult& detection, const Blob& blob,
                           std::int32_t markerAt);

}  // namespace vantrel
