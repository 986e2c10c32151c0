// Label-map lookup: which detection cell holds frame pixel (x, y), and
// whether that pixel belongs to a given blob.
//
// This header is the one place that rule lives; the mask view, outlines,
// outline fills and exact-mask region effects all call it so that they can
// never disagree. With s = max(1, mapScale), pixel (x, y) lies in the cell at
// column clamp(x / s, 0, mapWidth - 1) and row clamp(y / s, 0, mapHeight - 1)
// (integer division). Pixel (x, y) belongs to blob b when that cell's entry
// equals LabelOf(b). A map with no columns or rows, or one whose labelMap holds
// fewer than mapWidth * mapHeight entries, is unusable and owns no pixel.
//
// Memory: none. Cost: one division per coordinate; loops over a whole row
// look up the row once (LabelRowEntries) and walk columns in runs
// (LabelColumnEndX) instead of dividing per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/detection_result.h"

namespace vantrel {

// True when the label map can be looked up: at least one column and one row,
// and an entry for every cell.
inline bool LabelMapUsable(const DetectionResult& result) {
    if (result.mapWidth < 1 || result.mapHeight < 1) return false;
    const std::size_t cells =
        static_cast<std::size_t>(result.mapWidth) * static_cast<std::size_t>(result.mapHeight);
    return result.labelMap.size() >= cells;
}

// Frame pixels per cell edge, raised to 1 when the stored scale is below 1.
inline std::int32_t LabelMapScale(const DetectionResult& result) {
    return result.mapScale > 1 ? result.mapScale : 1;
}

// Map column holding frame pixel column x (the map must be usable).
inline std::int32_t LabelCellColumn(const DetectionResult& result, std::int32_t x) {
    const std::int32_t c = x / LabelMapScale(result);
    if (c < 0) return 0;
    return c < result.mapWidth ? c : result.mapWidth - 1;
}

// Map row holding frame pixel row y (the map must be usable).
inline std::int32_t LabelCellRow(const DetectionResult& result, std::int32_t y) {
    const std::int32_t r = y / LabelMapScale(result);
    if (r < 0) return 0;
    return r < result.mapHeight ? r : result.mapHeight - 1;
}

// First frame pixel column after x whose cell column differs from that of x;
// INT32_MAX when every column from x on lies in the same (last) map column.
// Columns left of the frame clamp to cell 0, so their run ends with it.
// Lets a row loop handle whole runs of pixels that share one cell.
inline std::int32_t LabelColumnEndX(const DetectionResult& result, std::int32_t x) {
    const std::int32_t c = LabelCellColumn(result, x);
    if (c >= result.mapWidth - 1) return INT32_MAX;
    const std::int64_t end = static_cast<std::int64_t>(c + 1) * LabelMapScale(result);
    return end < INT32_MAX ? static_cast<std::int32_t>(end) : INT32_MAX;
}

// The label-map entries of the map row holding frame pixel row y, or null
// when the map is unusable.
inline const std::int32_t* LabelRowEntries(const DetectionResult& result, std::int32_t y) {
    if (!LabelMapUsable(result)) return nullptr;
    return result.labelMap.data() + static_cast<std::size_t>(LabelCellRow(result, y)) *
                                        static_cast<std::size_t>(result.mapWidth);
}

// The label-map entry of the cell holding frame pixel (x, y): 0 when the cell
// belongs to no kept blob or the map is unusable, else the owning blob's label.
inline std::int32_t LabelAtPixel(const DetectionResult& result, std::int32_t x, std::int32_t y) {
    const std::int32_t* row = LabelRowEntries(result, y);
    return row != nullptr ? row[LabelCellColumn(result, x)] : 0;
}

// True when frame pixel (x, y) lies in a cell that belongs to blob.
inline bool LabelMapOwnsPixel(const DetectionResult& result, const Blob& blob, std::int32_t x,
                              std::int32_t y) {
    const std::int32_t* row = LabelRowEntries(result, y);
    if (row == nullptr) return false;
    return static_cast<std::int64_t>(row[LabelCellColumn(result, x)]) == LabelOf(blob);
}

}  // namespace vantrel
