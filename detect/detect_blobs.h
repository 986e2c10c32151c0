// Blob detection: cell grid, detection values, softening, threshold,
// 4-connected labelling, Blob Filters, area filter, Sort By order and Max
// Blob Count.
//
// Algorithm: BuildDetectionMaps gives the on/off cell mask and the softened
// values. LabelRegions finds the 4-connected regions of on cells in two
// raster passes with a union-find table (path halving; when two labels meet,
// the larger root is made to point to the smaller), so its cost does not
// depend on region shape and nothing recurses. The first pass works on
// horizontal runs of on cells: each run takes one label and is joined with
// every distinct label above it. The second pass numbers the
// regions in the order their first cell is met and gathers every statistic.
// With Split Merged Blobs, before the filters, a region that the predicted
// centroids of two or more confirmed tracks fall on is split between them
// by nearest prediction (SplitRegionsAtPoints): touching objects keep one
// blob each instead of one track taking both.
// Busy Frames: with Busy Cover below 100, a frame whose mask covers more
// than that percent of the cells is busy (a background that moves
// everywhere, a shot change): its Hysteresis mask is replaced by the main
// cut, and Busy Merge Distance stands in for Merge Distance below.
// Blob Filters, in this order (ROI and Hysteresis already shaped the mask,
// detection_maps.h):
//   1. dropped before merging: with Hysteresis the regions holding no cell
//      past the main cut; with Ignore Edge Blobs those whose box reaches the
//      first or last cell column or row (the blob box touches the frame
//      edge), so the background of real footage cannot swallow a neighbour;
//   2. Merge Distance joins the remaining regions whose boxes come closer
//      than it (region_filters.h), before the area and shape filters, so
//      fragments too small or too ragged on their own are judged as the blob
//      they make together; with Split Merged Blobs never two sets that each
//      hold a confirmed track's prediction;
//   3. the Min/Max Blob Area limits (frame pixels, or with Area Units
//      "Percent of Frame" percent of width * height; compared in double);
//   4. Min Circularity, Max Elongation and Min Fill (region_filters.h; each
//      off at 0).
// The rest are ordered by CompareRegions (a total order that ends in the
// region index) and cut to Max Blob Count. Each kept region becomes a Blob
// in frame pixels, and the label map names each cell's blob by its id + 1
// (a merged blob's cells all carry its label). Centroids are the mean of
// the cells' centres (integer sums, so merging is exact); with Centroid
// "Weighted" each cell centre is weighted by its softened detection value
// 0..255, the value Threshold cuts (255 minus it under Invert Mask, where
// low values are the detected ones), so a centroid leans toward the most
// strongly detected cells instead of sitting on the cell grid's mean; a
// blob whose weights add up to 0 keeps its cell centroid. With Appearance
// Weight above 0 each blob also gets its mean colour: the centre pixels of
// its cells, averaged (every pixel at one pixel a cell).
//
// Memory: the detection maps (see detection_maps.h) plus one int32 per cell
// that is first the provisional label grid and then becomes the result's
// label map, one int32 per provisional label (union-find parents and the
// root-to-region table) and one RegionStats per region (56 bytes per region
// in all), plus with the shape filters or Weighted centroids one
// 56-byte RegionMeasures per region and with Hysteresis a second byte mask.
// At Extreme quality on 3840 x 2160 the peak is about 50 MB (85 MB
// in Motion mode) plus the per-region tables, which a checkerboard-like mask
// can make much larger.
//
// Cost (bench/detect_bench.cpp, the 60-blob benchmark scene, one core of the
// shared 15-core AMD EPYC build machine, median): 1920 x 1080 Standard
// 1.1 ms, Extreme 4.6 ms; 3840 x 2160 Standard 5.4 ms, Extreme 26 ms (under
// half of cv::connectedComponentsWithStats on the same mask). At Standard the
// pixel pass dominates; at Extreme the per-cell passes, which are memory
// bound. The label grid is cleared run by run in the first pass and renamed
// along the mask's on runs, so off cells are written once. The Blob
// Filters' own costs at 1080p are in bench/detect_bench.cpp (at most about
// 1.5 ms at Extreme each; none when off).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/detection_result.h"
#include "core/frame_types.h"
#include "core/render_settings.h"
#include "detect/detection_maps.h"
#include "detect/persistent_tracks.h"
#include "detect/region_stats.h"

namespace vantrel {

// Clears result.blobs and fills the whole result for frame. previousFrame
// (may be null) is read only by the Motion detection mode. A frame without
// pixels gives the empty result (no blobs, empty label map, map 0 x 0, scale
// 1). Memory exhaustion propagates as std::bad_alloc.
// background (may be null) is read only by the Background mode.
// predictions are the confirmed tracks' predicted centroids (frame pixels),
// read only by Split Merged Blobs. sample (may be null): the frame's
// background sample, as BuildDetectionMaps takes it.
void DetectBlobs(const FrameBuffer& frame, const FrameBuffer* previousFrame,
                 const RenderSettings& settings, DetectionResult& result,
                 const BackgroundModel* background = nullptr,
                 std::span<const TrackPoint> predictions = {},
                 BackgroundSample* sample = nullptr);

// Split Merged Blobs on labelled regions (labels and regions as
// LabelRegions leaves them): every region whose cells hold the cells of two
// or more of points (frame pixels; a point's cell is the one it lies in) is
// split, each of its cells going to the nearest of those points (cell
// centres as blob centroids count them, squared distance in single
// precision, ties to the earlier point). The part of the region's first
// point keeps the region's index, the others are appended as new regions;
// every part's statistics are gathered again from its cells (its cells may
// not all touch). On return carries[i] is 1 for a region that holds a
// point's cell. mapScale is frame pixels per cell.
void SplitRegionsAtPoints(std::vector<std::int32_t>& labels,
                          const std::vector<std::uint8_t>& cellValues, std::int32_t mapWidth,
                          std::int32_t mapHeight, std::int32_t mapScale,
                          std::span<const TrackPoint> points, std::vector<RegionStats>& regions,
                          std::vector<std::uint8_t>& carries);

// Labels the 4-connected regions of the on cells of cellMask (mapWidth x
// mapHeight, row-major). On return labels holds, per cell, 0 for an off cell
// or the region index + 1, and regions one RegionStats per region in
// region-index order (regions are numbered by their first cell in raster
// order); sumValue adds up cellValues. Grids with fewer entries than cells
// give no labels and no regions.
void LabelRegions(const std::vector<std::uint8_t>& cellMask,
                  const std::vector<std::uint8_t>& cellValues, std::int32_t mapWidth,
                  std::int32_t mapHeight, std::vector<std::int32_t>& labels,
                  std::vector<RegionStats>& regions);

// True when region a goes before region b under sortMode (0 Area: larger
// cell count first; 1 Position: smaller mean row, then smaller mean column,
// single precision; 2 Brightness: larger mean softened value, double). Ties
// go to the smaller region index. sortMode is clamped to 0..2.
bool CompareRegions(std::int32_t a, std::int32_t b, std::int32_t sortMode,
                    const std::vector<RegionStats>& regions);

}  // namespace vantrel
