// The statistics record of one labelled region, which labelling fills and
// the Blob Filters measure and merge (detect_blobs.h, region_filters.h).
#pragma once

#include <cstdint>

namespace vantrel {

// Statistics of one 4-connected region of on cells, in cells.
struct RegionStats {
    std::int32_t cellX0 = 0;  // smallest column of the region's cells
    std::int32_t cellY0 = 0;  // smallest row
    std::int32_t cellX1 = 0;  // largest column + 1 (exclusive)
    std::int32_t cellY1 = 0;  // largest row + 1 (exclusive)
    std::int64_t sumX =
        0;  // sum of the cells' column indices (64-bit: exceeds 32 bits on 4K frames)
    std::int64_t sumY = 0;       // sum of the cells' row indices
    std::int32_t cellCount = 0;  // number of cells
    double sumValue = 0.0;       // sum of the cells' softened detection values
};

}  // namespace vantrel
