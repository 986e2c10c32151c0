// Blob Filters on labelled regions: the extra measures the shape filters and
// weighted centroids need, the shape measures themselves, and merging of
// regions whose boxes come close.
//
// Measures (MeasureRegions), gathered in one pass over the label map's runs
// and only when a control needs them:
//   perimeter   the number of cell edges between a region cell and a cell
//               outside the region's traced outline: not the region's and
//               joined to the outside of its box (8-connected, through
//               cells that are not the region's) or beyond the map; the
//               edges around holes do not count, so a disc with holes
//               (a coin's highlights) is as round as the same disc whole;
//   moments     sums of column^2, row^2 and column * row over the cells;
//   weights     the sums of each cell's weight and of weight * column and
//               weight * row (Centroid "Weighted"; the weight is in
//               detect_blobs.h).
// All sums are 64-bit integers, so merged regions combine them exactly.
//
// Shape measures, all in cells (the cell grid is square, so they do not
// depend on the Detection Quality scale beyond the grid's own coarseness):
//   Circularity  4 pi area / P^2 with P = boundary edges * pi / 4. A
//                staircase boundary's edge count over-counts a smooth
//                outline by 4 / pi on average over all directions; an
//                orthogonally convex region has 2 (width + height) edges,
//                so a digital disc of radius r has about 8 r + 4 and comes
//                out about 1 (0.93 at r = 14, nearer 1 as r grows), an
//                axis-aligned square 4 / pi (1.27), a line of width w
//                and length L about 16 w / (pi L).
//   Elongation   sqrt(l1 / l2) of the eigenvalues l1 >= l2 of the cells'
//                covariance, each cell counted as a unit square (1 / 12
//                added to both variances): a w x L bar gives L / w, a disc 1.
//   Fill         100 * cells / (box width * box height), box in cells.
//
// Merging (MergeNearbyRegions): two live regions join when the gap between
// their frame-pixel boxes (Euclidean distance between the rectangles, 0 when
// they touch or overlap) is below the distance; joins are transitive
// (union-find over the regions' own boxes, so a chain of near fragments
// becomes one blob). Every set keeps its smallest region index, whose stats
// and measures become the exact sums of the set's (cell counts, index sums,
// value sums, moments, edge counts: regions are separate 4-connected
// components, so no boundary edge is shared), with the union of the boxes.
// The sweep orders the boxes by left edge and stops at the first box whose
// horizontal gap alone reaches the distance.
//
// Cost (bench/detect_bench.cpp): see detect_blobs.h.
#pragma once

#include <cstdint>
#include <vector>

#include "detect/region_stats.h"

namespace vantrel {

struct RegionMeasures {
    std::int64_t perimeter = 0;  // boundary cell edges
    std::int64_t sumXX = 0;      // sum of column^2
    std::int64_t sumYY = 0;      // sum of row^2
    std::int64_t sumXY = 0;      // sum of column * row
    std::int64_t weight = 0;     // sum of the cells' centroid weights
    std::int64_t weightX = 0;    // sum of weight * column
    std::int64_t weightY = 0;    // sum of weight * row
};

// What MeasureRegions gathers.
struct MeasureNeeds {
    bool shape = false;    // perimeter and moments
    bool weights = false;  // centroid weights
    bool invertWeights = false;  // weight 255 - value instead of value
};

// One RegionMeasures per region for labels (0 or region index + 1 per cell,
// as LabelRegions leaves them); cellValues is read for the weights only.
// Regions whose dropped entry is not 0 get no perimeter (dropped may be
// empty: none dropped); the perimeter costs a flood of each region's box.
void MeasureRegions(const std::vector<std::int32_t>& labels,
                    const std::vector<std::uint8_t>& cellValues, std::int32_t mapWidth,
                    std::int32_t mapHeight, const std::vector<RegionStats>& regions,
                    const std::vector<std::uint8_t>& dropped, const MeasureNeeds& needs,
                    std::vector<RegionMeasures>& measures);

double Circularity(const RegionStats& region, const RegionMeasures& measures);
double Elongation(const RegionStats& region, const RegionMeasures& measures);
double FillPercent(const RegionStats& region);

// Joins the regions whose dropped entry is 0 (dropped may be empty: none
// dropped) as described above; distance in frame pixels, boxes are the
// cells' boxes times mapScale limited to the frame. On return mergedInto[i]
// is the index of the region i now belongs to (i itself for a set's first
// region and for dropped ones); measures may be empty (then left alone).
// apart (may be empty) marks regions that must stay apart: two sets that
// each hold a marked region are never joined (pairs are tried in the sweep's
// order, so of three near regions where only the outer two are marked, the
// middle one joins the first that reaches it).
void MergeNearbyRegions(std::vector<RegionStats>& regions, std::vector<RegionMeasures>& measures,
                        const std::vector<std::uint8_t>& dropped, std::int32_t mapScale,
                        std::int32_t frameWidth, std::int32_t frameHeight, double distance,
                        std::vector<std::int32_t>& mergedInto,
                        const std::vector<std::uint8_t>& apart = {});

}  // namespace vantrel
