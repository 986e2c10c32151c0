// Blob extraction.
//
// Sections:
//   Union-find labelling and region statistics
//   Splitting at predictions
//   Region order
//   Detection: filter, sort, cap, blobs and label map
#include "detect/detect_blobs.h"

#include <algorithm>
#include <cmath>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "core/numeric.h"
#include "detect/region_filters.h"
#include "detect/union_find.h"

namespace vantrel {

// ------------------------------------------------------ Union-find labelling and region statistics

namespace {

// First on cell at or after column c of a mask row of w cells (w when none);
// runs of off cells are skipped eight at a time.
std::size_t SkipOffCells(const std::uint8_t* mask, std::size_t c, std::size_t w) {
    while (c + 8 <= w) {
        std::uint64_t word;
        std::memcpy(&word, mask + c, 8);
        if (word != 0) break;
        c += 8;
    }
    while (c < w && mask[c] == 0) ++c;
    return c;
}

// First off cell at or after column c of a mask row of w cells (w when
// none); runs of on cells (bytes of 1) are skipped eight at a time.
std::size_t SkipOnCells(const std::uint8_t* mask, std::size_t c, std::size_t w) {
    while (c + 8 <= w) {
        std::uint64_t word;
        std::memcpy(&word, mask + c, 8);
        if (word != 0x0101010101010101ull) break;
        c += 8;
    }
    while (c < w && mask[c] != 0) ++c;
    return c;
}

}  // namespace

void LabelRegions(const std::vector<std::uint8_t>& cellMask,
                  const std::vector<std::uint8_t>& cellValues, std::int32_t mapWidth,
                  std::int32_t mapHeight, std::vector<std::int32_t>& labels,
                  std::vector<RegionStats>& regions) {
    regions.clear();
    if (mapWidth < 1 || mapHeight < 1) {
        labels.clear();
        return;
    }
    const std::size_t w = static_cast<std::size_t>(mapWidth);
    const std::size_t cells = w * static_cast<std::size_t>(mapHeight);
    if (cellMask.size() < cells || cellValues.size() < cells) {  // grids of another map
        labels.clear();
        return;
    }
    // Every entry is written by the first pass (runs of off cells with 0), so
    // a grid that already has the size is not cleared beforehand.
    labels.resize(cells);

    // First pass, run by run: a horizontal run of on cells is 4-connected,
    // so it takes one label. It joins every labelled cell above it: the
    // first one's root becomes the run's label, each further distinct root
    // is joined to it (the larger root pointing to the smaller, with path
    // halving in the finds). A run touching nothing above starts a new label
    // (label 0 is the background). Which provisional numbers the regions
    // get does not matter: the second pass numbers the regions by their
    // first cell.
    std::vector<std::int32_t> parent(1, 0);
    for (std::size_t r = 0; r < static_cast<std::size_t>(mapHeight); ++r) {
        const std::uint8_t* mask = cellMask.data() + r * w;
        std::int32_t* row = labels.data() + r * w;
        const std::int32_t* above = r > 0 ? row - w : nullptr;
        std::size_t c = 0;
        while (c < w) {
            const std::size_t runStart = SkipOffCells(mask, c, w);
            std::fill(row + c, row + runStart, 0);
            if (runStart >= w) break;
            const std::size_t runEnd = SkipOnCells(mask, runStart, w);
            std::int32_t label = 0;
            if (above != nullptr) {
                std::int32_t previousUp = 0;
                for (std::size_t x = runStart; x < runEnd; ++x) {
                    const std::int32_t up = above[x];
                    if (up == 0 || up == previousUp) continue;
                    previousUp = up;
                    const std::int32_t root = UnionFindRoot(parent, up);
                    if (label == 0) {
                        label = root;
                    } else if (root != label) {
                        const std::int32_t smaller = std::min(root, label);
                        parent[static_cast<std::size_t>(std::max(root, label))] = smaller;
                        label = smaller;
                    }
                }
            }
            if (label == 0) {
                label = static_cast<std::int32_t>(parent.size());
                parent.push_back(label);
            }
            std::fill(row + runStart, row + runEnd, label);
            c = runEnd;
        }
    }

    // Second pass: regions numbered by first meeting; statistics gathered;
    // each cell's label becomes its region index + 1. A horizontal run of on
    // cells is 4-connected, so it lies in one region: its root is found once
    // and its sums are added in one step. The values are whole numbers far
    // below 2^53, so adding a run's integer sum to sumValue gives exactly
    // the double that adding them one by one would.
    std::vector<std::int32_t> regionOfRoot(parent.size(), -1);
    for (std::size_t r = 0; r < static_cast<std::size_t>(mapHeight); ++r) {
        std::int32_t* row = labels.data() + r * w;
        const std::uint8_t* values = cellValues.data() + r * w;
        const std::int32_t y = static_cast<std::int32_t>(r);
        const std::uint8_t* mask = cellMask.data() + r * w;  // on exactly where labelled
        for (std::size_t c = 0; c < w;) {
            if (mask[c] == 0) {
                c = SkipOffCells(mask, c, w);
                continue;
            }
            const std::size_t runStart = c;
            const std::int32_t root = UnionFindRoot(parent, row[c]);
            std::int32_t index = regionOfRoot[static_cast<std::size_t>(root)];
            if (index < 0) {
                index = static_cast<std::int32_t>(regions.size());
                regionOfRoot[static_cast<std::size_t>(root)] = index;
                RegionStats fresh;
                fresh.cellX0 = static_cast<std::int32_t>(c);
                fresh.cellY0 = y;
                fresh.cellX1 = static_cast<std::int32_t>(c) + 1;
                fresh.cellY1 = y + 1;
                regions.push_back(fresh);
            }
            std::uint64_t valueSum = 0;
            for (; c < w && row[c] != 0; ++c) {
                valueSum += values[c];
                row[c] = index + 1;
            }
            const std::int64_t x0 = static_cast<std::int64_t>(runStart);
            const std::int64_t n = static_cast<std::int64_t>(c - runStart);
            RegionStats& region = regions[static_cast<std::size_t>(index)];
            region.cellX0 = std::min(region.cellX0, static_cast<std::int32_t>(x0));
            region.cellY0 = std::min(region.cellY0, y);
            region.cellX1 = std::max(region.cellX1, static_cast<std::int32_t>(c));
            region.cellY1 = std::max(region.cellY1, y + 1);
            region.sumX += n * x0 + n * (n - 1) / 2;  // x0 + (x0 + 1) + ... + (x0 + n - 1)
            region.sumY += n * y;
            region.cellCount += static_cast<std::int32_t>(n);
            region.sumValue += static_cast<double>(valueSum);
        }
    }
}

// ---------------------------------------------------------------- Splitting at predictions

void SplitRegionsAtPoints(std::vector<std::int32_t>& labels,
                          const std::vector<std::uint8_t>& cellValues, std::int32_t mapWidth,
                          std::int32_t mapHeight, std::int32_t mapScale,
                          std::span<const TrackPoint> points, std::vector<RegionStats>& regions,
                          std::vector<std::uint8_t>& carries) {
    carries.assign(regions.size(), 0);
    if (mapWidth < 1 || mapHeight < 1 || mapScale < 1) return;
    const std::size_t w = static_cast<std::size_t>(mapWidth);
    const std::size_t cells = w * static_cast<std::size_t>(mapHeight);
    if (labels.size() < cells || cellValues.size() < cells) return;
    const float scale = static_cast<float>(mapScale);
    // The points each region holds, in point order.
    std::vector<std::vector<std::int32_t>> held(regions.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        const float cx = std::floor(points[k].x / scale);
        const float cy = std::floor(points[k].y / scale);
        if (!(cx >= 0.0f && cy >= 0.0f && cx < static_cast<float>(mapWidth) &&
              cy < static_cast<float>(mapHeight))) {
            continue;
        }
        const std::size_t cell = static_cast<std::size_t>(FloatToInt32(cy)) * w +
                                 static_cast<std::size_t>(FloatToInt32(cx));
        const std::int32_t label = labels[cell];
        if (label <= 0) continue;
        carries[static_cast<std::size_t>(label - 1)] = 1;
        held[static_cast<std::size_t>(label - 1)].push_back(static_cast<std::int32_t>(k));
    }
    // Per split region, the label each of its points' parts takes (+1).
    std::vector<std::vector<std::int32_t>> partLabel(regions.size());
    std::vector<std::uint8_t> regather;
    const std::size_t original = regions.size();
    for (std::size_t r = 0; r < original; ++r) {
        if (held[r].size() < 2) continue;
        partLabel[r].push_back(static_cast<std::int32_t>(r) + 1);
        for (std::size_t p = 1; p < held[r].size(); ++p) {
            regions.push_back(RegionStats{});
            carries.push_back(1);
            partLabel[r].push_back(static_cast<std::int32_t>(regions.size()));
        }
    }
    if (regions.size() == original) return;
    regather.assign(regions.size(), 0);
    for (std::size_t r = 0; r < original; ++r) {
        if (partLabel[r].empty()) continue;
        for (const std::int32_t label : partLabel[r]) {
            regather[static_cast<std::size_t>(label - 1)] = 1;
            RegionStats& fresh = regions[static_cast<std::size_t>(label - 1)];
            fresh = RegionStats{};
            fresh.cellX0 = mapWidth;
            fresh.cellY0 = mapHeight;
        }
    }
    const float halfCell = static_cast<float>(mapScale - 1) * 0.5f;
    for (std::size_t r = 0; r < static_cast<std::size_t>(mapHeight); ++r) {
        std::int32_t* row = labels.data() + r * w;
        const std::uint8_t* values = cellValues.data() + r * w;
        const std::int32_t y = static_cast<std::int32_t>(r);
        const float py = scale * static_cast<float>(y) + halfCell;
        for (std::size_t c = 0; c < w; ++c) {
            const std::int32_t label = row[c];
            if (label <= 0 || static_cast<std::size_t>(label) > original) continue;
            const std::vector<std::int32_t>& parts = partLabel[static_cast<std::size_t>(label - 1)];
            if (parts.empty()) continue;
            const std::vector<std::int32_t>& own = held[static_cast<std::size_t>(label - 1)];
            const float px = scale * static_cast<float>(c) + halfCell;
            std::size_t nearest = 0;
            float best = 0.0f;
            for (std::size_t p = 0; p < own.size(); ++p) {
                const TrackPoint& point = points[static_cast<std::size_t>(own[p])];
                const float dx = px - point.x;
                const float dy = py - point.y;
                const float d = dx * dx + dy * dy;
                if (p == 0 || d < best) {
                    best = d;
                    nearest = p;
                }
            }
            const std::int32_t part = parts[nearest];
            row[c] = part;
            RegionStats& region = regions[static_cast<std::size_t>(part - 1)];
            const std::int32_t x = static_cast<std::int32_t>(c);
            region.cellX0 = std::min(region.cellX0, x);
            region.cellY0 = std::min(region.cellY0, y);
            region.cellX1 = std::max(region.cellX1, x + 1);
            region.cellY1 = std::max(region.cellY1, y + 1);
            region.sumX += x;
            region.sumY += y;
            region.cellCount += 1;
            region.sumValue += static_cast<double>(values[c]);
        }
    }
    // A point whose cell went to a nearer neighbour leaves an empty part:
    // it is kept as a region of no cells that every filter and the Blob
    // list skip.
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (regather[i] != 0 && regions[i].cellCount == 0) {
            regions[i].cellX0 = 0;
            regions[i].cellY0 = 0;
        }
    }
}

// ---------------------------------------------------------------- Region order

bool CompareRegions(std::int32_t a, std::int32_t b, std::int32_t sortMode,
                    const std::vector<RegionStats>& regions) {
    assert(a >= 0 && b >= 0 && static_cast<std::size_t>(a) < regions.size() &&
           static_cast<std::size_t>(b) < regions.size());
    const RegionStats& ra = regions[static_cast<std::size_t>(a)];
    const RegionStats& rb = regions[static_cast<std::size_t>(b)];
    switch (std::clamp<std::int32_t>(sortMode, kSortArea, kSortBrightness)) {
        case kSortPosition: {
            const float countA = static_cast<float>(ra.cellCount);
            const float countB = static_cast<float>(rb.cellCount);
            const float rowA = static_cast<float>(ra.sumY) / countA;
            const float rowB = static_cast<float>(rb.sumY) / countB;
            if (rowA != rowB) return rowA < rowB;
            const float columnA = static_cast<float>(ra.sumX) / countA;
            const float columnB = static_cast<float>(rb.sumX) / countB;
            if (columnA != columnB) return columnA < columnB;
            break;
        }
        case kSortBrightness: {
            const double meanA = ra.sumValue / ra.cellCount;
            const double meanB = rb.sumValue / rb.cellCount;
            if (meanA != meanB) return meanA > meanB;
            break;
        }
        case kSortArea:
        default:
            if (ra.cellCount != rb.cellCount) return ra.cellCount > rb.cellCount;
            break;
    }
    return a < b;
}

// ---------------------------------------------------------------- Detection

namespace {

// Frame pixels per unit of Min and Max Blob Area: 1, or with Area Units
// "Percent of Frame" one hundredth of the frame's area.
double AreaUnitInPixels(const RenderSettings& settings, const FrameBuffer& frame) {
    if (settings.areaUnits != kAreaUnitsPercent) return 1.0;
    return static_cast<double>(frame.width) * static_cast<double>(frame.height) / 100.0;
}

// Merge Distance in frame pixels: as set, or with Area Units "Percent of
// Frame" that percentage of the frame's diagonal; 0 or less is off.
double MergeDistanceInPixels(const RenderSettings& settings, const FrameBuffer& frame,
                             float distance) {
    if (!(distance > 0.0f)) return 0.0;
    if (settings.areaUnits != kAreaUnitsPercent) return distance;
    const double diagonal = std::hypot(static_cast<double>(frame.width),
                                       static_cast<double>(frame.height));
    return distance * diagonal / 100.0;
}

// Busy Frames: true when the mask covers more than Busy Cover percent of
// the cells (compared in double, so 100 is never exceeded). A busy frame is
// then cut at Threshold alone: the Hysteresis mask is replaced by its main
// cut, since growing regions over a background that moves everywhere
// (leaves, water) or a shot change joins the whole frame.
bool TakeBusyFrame(const RenderSettings& settings, DetectionMaps& maps) {
    if (!(settings.busyCover < 100.0f) || maps.cellMask.empty()) return false;
    std::size_t on = 0;
    for (const std::uint8_t v : maps.cellMask) on += v != 0 ? 1 : 0;
    const double limit = static_cast<double>(std::max(settings.busyCover, 0.0f)) / 100.0 *
                         static_cast<double>(maps.cellMask.size());
    if (!(static_cast<double>(on) > limit)) return false;
    if (!maps.strongMask.empty()) {
        maps.cellMask.swap(maps.strongMask);
        std::vector<std::uint8_t>().swap(maps.strongMask);
    }
    return true;
}

// True when the region's box reaches the first or last cell column or row:
// its blob box then touches the frame edge.
bool TouchesMapEdge(const RegionStats& region, std::int32_t mapWidth, std::int32_t mapHeight) {
    return region.cellX0 == 0 || region.cellY0 == 0 || region.cellX1 >= mapWidth ||
           region.cellY1 >= mapHeight;
}

// The shape filters' limits; any is false when all three are off.
struct ShapeLimits {
    double minCircularity = 0.0;
    double maxElongation = 0.0;
    double minFill = 0.0;
    bool any = false;
    bool outline = false;  // a limit reads the perimeter and moments (Min Fill reads neither)
};

ShapeLimits ShapeLimitsOf(const RenderSettings& settings) {
    ShapeLimits l;
    l.minCircularity = settings.minCircularity > 0.0f ? settings.minCircularity : 0.0;
    l.maxElongation = settings.maxElongation > 0.0f ? settings.maxElongation : 0.0;
    l.minFill = settings.minFill > 0.0f ? settings.minFill : 0.0;
    l.outline = l.minCircularity > 0.0 || l.maxElongation > 0.0;
    l.any = l.outline || l.minFill > 0.0;
    return l;
}

// A limit that is 0 is off; the others are inclusive.
bool PassesShapeLimits(const RegionStats& region, const RegionMeasures& measures,
                       const ShapeLimits& l) {
    if (l.minCircularity > 0.0 && Circularity(region, measures) < l.minCircularity) return false;
    if (l.maxElongation > 0.0 && Elongation(region, measures) > l.maxElongation) return false;
    if (l.minFill > 0.0 && FillPercent(region) < l.minFill) return false;
    return true;
}

Blob MakeBlob(const RegionStats& region, std::int32_t id, std::int32_t mapScale,
              std::int32_t frameWidth, std::int32_t frameHeight) {
    const std::int64_t s = mapScale;
    Blob blob;
    blob.id = id;
    blob.x0 = static_cast<std::int32_t>(region.cellX0 * s);
    blob.y0 = static_cast<std::int32_t>(region.cellY0 * s);
    blob.x1 = static_cast<std::int32_t>(std::min<std::int64_t>(frameWidth, region.cellX1 * s));
    blob.y1 = static_cast<std::int32_t>(std::min<std::int64_t>(frameHeight, region.cellY1 * s));
    const float scale = static_cast<float>(mapScale);
    const float count = static_cast<float>(region.cellCount);
    const float halfCell = static_cast<float>(mapScale - 1) * 0.5f;
    blob.cx = scale * (static_cast<float>(region.sumX) / count) + halfCell;
    blob.cy = scale * (static_cast<float>(region.sumY) / count) + halfCell;
    blob.area = ClampToInt32(region.cellCount * s * s);  // never negative
    blob.newborn = 0;
    blob.vx = 0.0f;
    blob.vy = 0.0f;
    return blob;
}

// Centroid "Weighted": the weighted mean of the cell centres (cell centres
// as in MakeBlob), the quotient in double; a blob whose weights add up to 0
// keeps its cell centroid.
void WeightCentroid(const RegionMeasures& m, std::int32_t mapScale, Blob& blob) {
    if (m.weight <= 0) return;
    const double w = static_cast<double>(m.weight);
    const float scale = static_cast<float>(mapScale);
    const float halfCell = static_cast<float>(mapScale - 1) * 0.5f;
    blob.cx = scale * static_cast<float>(static_cast<double>(m.weightX) / w) + halfCell;
    blob.cy = scale * static_cast<float>(static_cast<double>(m.weightY) / w) + halfCell;
}

// Marks in dropped (grown to one entry per region) the regions Ignore Edge
// Blobs drops and the split parts that got no cells (their point's cell was
// nearer another point).
void DropEdgeAndEmptyRegions(const RenderSettings& settings, const FrameBuffer& frame,
                             const DetectionResult& result, const std::vector<RegionStats>& regions,
                             std::vector<std::uint8_t>& dropped) {
    const std::int64_t s = result.mapScale;
    if (settings.ignoreEdgeBlobs) {
        // Edge Blob Max Area below 100 keeps the edge regions of at least
        // that share of the frame: a person walking out of the picture is
        // an object, not background reaching in.
        const bool everySize = !(settings.edgeBlobMaxArea < 100.0f);
        const double keptFrom = static_cast<double>(frame.width) *
                                static_cast<double>(frame.height) *
                                static_cast<double>(settings.edgeBlobMaxArea) / 100.0;
        dropped.resize(regions.size(), 0);
        for (std::size_t i = 0; i < regions.size(); ++i) {
            if (!TouchesMapEdge(regions[i], result.mapWidth, result.mapHeight)) continue;
            const double area = static_cast<double>(regions[i].cellCount * s * s);
            if (everySize || area < keptFrom) dropped[i] = 1;
        }
    }
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (regions[i].cellCount > 0) continue;
        dropped.resize(regions.size(), 0);
        dropped[i] = 1;
    }
}

// Appearance Weight: every blob's mean colour, sampled at the centre pixel
// of each of its cells (the label map names them by id + 1, as detection
// leaves it): exact at one pixel a cell, and at coarser grids a cost of one
// pixel a cell instead of every pixel.
void MeanColours(const FrameBuffer& frame, DetectionResult& result) {
    const std::size_t count = result.blobs.size();
    if (count == 0) return;
    std::vector<std::uint64_t> sums(count * 4, 0);  // red, green, blue, cells
    const std::int32_t s = result.mapScale;
    const std::size_t w = static_cast<std::size_t>(result.mapWidth);
    for (std::int32_t r = 0; r < result.mapHeight; ++r) {
        const std::int32_t y = std::min(frame.height - 1, r * s + s / 2);
        const std::uint8_t* row = frame.data + static_cast<std::ptrdiff_t>(y) * frame.rowBytes;
        const std::int32_t* labels = result.labelMap.data() + static_cast<std::size_t>(r) * w;
        for (std::int32_t c = 0; c < result.mapWidth; ++c) {
            const std::int32_t label = labels[c];
            if (label <= 0 || static_cast<std::size_t>(label) > count) continue;
            const std::int32_t x = std::min(frame.width - 1, c * s + s / 2);
            const std::uint8_t* px = row + static_cast<std::ptrdiff_t>(x) * 4;
            std::uint64_t* sum = sums.data() + static_cast<std::size_t>(label - 1) * 4;
            sum[0] += px[kRed];
            sum[1] += px[kGreen];
            sum[2] += px[kBlue];
            sum[3] += 1;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t* sum = sums.data() + i * 4;
        if (sum[3] == 0) continue;
        const double n = static_cast<double>(sum[3]);
        result.blobs[i].red = static_cast<float>(static_cast<double>(sum[0]) / n);
        result.blobs[i].green = static_cast<float>(static_cast<double>(sum[1]) / n);
        result.blobs[i].blue = static_cast<float>(static_cast<double>(sum[2]) / n);
    }
}

// Keeps the first Max Blob Count regions of the sorted list; how many it
// left out is the result's blobsCut.
void CutToMaxBlobCount(const RenderSettings& settings, std::vector<std::int32_t>& kept,
                       DetectionResult& result) {
    const std::size_t cap =
        settings.maxBlobCount < 1 ? 0 : static_cast<std::size_t>(settings.maxBlobCount);
    result.blobsCut = kept.size() > cap ? static_cast<std::int32_t>(kept.size() - cap) : 0;
    if (kept.size() > cap) kept.resize(cap);
}

}  // namespace

void DetectBlobs(const FrameBuffer& frame, const FrameBuffer* previousFrame,
                 const RenderSettings& settings, DetectionResult& result,
                 const BackgroundModel* background, std::span<const TrackPoint> predictions,
                 BackgroundSample* sample) {
    result.blobs.clear();
    result.blobsCut = 0;
    if (!HasPixels(frame)) {
        result.labelMap.clear();
        result.mapWidth = 0;
        result.mapHeight = 0;
        result.mapScale = 1;
        return;
    }

    std::vector<RegionStats> regions;
    DetectionMaps maps = BuildDetectionMaps(frame, previousFrame, settings, background, sample);
    const bool busy = TakeBusyFrame(settings, maps);
    result.mapWidth = maps.mapWidth;
    result.mapHeight = maps.mapHeight;
    result.mapScale = maps.mapScale;
    // The label grid is built in the result's own label map and renamed in
    // place below, so no second cell-sized array is needed.
    LabelRegions(maps.cellMask, maps.cellValues, maps.mapWidth, maps.mapHeight, result.labelMap,
                 regions);
    const std::int32_t s = result.mapScale;

    // Split Merged Blobs: the regions two or more predictions fall on are
    // split first, and every region holding one stays apart when merging.
    std::vector<std::uint8_t> carries;
    if (settings.splitMergedBlobs && !predictions.empty()) {
        SplitRegionsAtPoints(result.labelMap, maps.cellValues, maps.mapWidth, maps.mapHeight, s,
                             predictions, regions, carries);
    }

    // Regions dropped before merging: with Hysteresis those without a cell
    // that passes the main cut, and those touching the frame edge (so the
    // background of real footage cannot swallow the blobs near it).
    std::vector<std::uint8_t> dropped;
    if (!maps.strongMask.empty()) {
        dropped.assign(regions.size(), 1);
        const std::size_t cells = std::min(maps.strongMask.size(), result.labelMap.size());
        for (std::size_t i = 0; i < cells; ++i) {
            if (maps.strongMask[i] != 0 && result.labelMap[i] != 0) {
                dropped[static_cast<std::size_t>(result.labelMap[i] - 1)] = 0;
            }
        }
        std::vector<std::uint8_t>().swap(maps.strongMask);
    }
    DropEdgeAndEmptyRegions(settings, frame, result, regions, dropped);

    const ShapeLimits shape = ShapeLimitsOf(settings);
    MeasureNeeds needs;
    needs.shape = shape.outline;
    needs.weights = settings.centroid == kCentroidWeighted;
    needs.invertWeights = settings.invertMask;
    std::vector<RegionMeasures> measures;
    if (needs.shape || needs.weights) {
        MeasureRegions(result.labelMap, maps.cellValues, result.mapWidth, result.mapHeight,
                       regions, dropped, needs, measures);
    }
    std::vector<std::uint8_t>().swap(maps.cellValues);  // only the mask is needed from here on

    // Merging before the area and shape filters: fragments too small to pass
    // on their own are judged as the blob they make together.
    std::vector<std::int32_t> mergedInto;
    const double mergeDistance = MergeDistanceInPixels(
        settings, frame, busy ? settings.busyMergeDistance : settings.mergeDistance);
    if (mergeDistance > 0.0) {
        MergeNearbyRegions(regions, measures, dropped, s, frame.width, frame.height, mergeDistance,
                           mergedInto, carries);
    }

    // Area filter, in frame pixels and double precision; a limit is inclusive.
    const double areaUnit = AreaUnitInPixels(settings, frame);
    const double minArea = settings.minBlobArea * areaUnit;
    const double maxArea = settings.maxBlobArea * areaUnit;
    std::vector<std::int32_t> kept;
    kept.reserve(regions.size());
    for (std::size_t i = 0; i < regions.size(); ++i) {
        if (!dropped.empty() && dropped[i] != 0) continue;
        if (!mergedInto.empty() && mergedInto[i] != static_cast<std::int32_t>(i)) continue;
        const double area = static_cast<double>(regions[i].cellCount) * s * s;
        if (minArea > area) continue;
        if (maxArea > 0.0 && area > maxArea) continue;
        if (shape.any &&
            !PassesShapeLimits(regions[i], measures.empty() ? RegionMeasures{} : measures[i], shape)) {
            continue;
        }
        kept.push_back(static_cast<std::int32_t>(i));
    }

    const std::int32_t sortMode =
        std::clamp<std::int32_t>(settings.sortBy, kSortArea, kSortBrightness);
    std::sort(kept.begin(), kept.end(), [&](std::int32_t a, std::int32_t b) {
        return CompareRegions(a, b, sortMode, regions);
    });

    CutToMaxBlobCount(settings, kept, result);

    // Blobs in list order; newLabel maps a region's label (index + 1) to its
    // blob's id + 1, or 0 for a dropped region.
    std::vector<std::int32_t> newLabel(regions.size() + 1, 0);
    result.blobs.reserve(kept.size());
    for (std::size_t position = 0; position < kept.size(); ++position) {
        const std::int32_t id = static_cast<std::int32_t>(position);
        const std::size_t region = static_cast<std::size_t>(kept[position]);
        result.blobs.push_back(MakeBlob(regions[region], id, s, frame.width, frame.height));
        if (needs.weights) WeightCentroid(measures[region], s, result.blobs.back());
        newLabel[region + 1] = id + 1;
    }
    // A set's first region carries the set; any other member marks it merged.
    if (!mergedInto.empty()) {
        std::vector<std::uint8_t> joined(regions.size(), 0);
        for (std::size_t i = 0; i < mergedInto.size(); ++i) {
            const std::size_t root = static_cast<std::size_t>(mergedInto[i]);
            if (root != i) joined[root] = 1;
        }
        for (std::size_t position = 0; position < kept.size(); ++position) {
            result.blobs[position].merged = joined[static_cast<std::size_t>(kept[position])];
        }
    }
    // A merged region's cells take the label of the set it joined.
    for (std::size_t i = 0; i < mergedInto.size(); ++i) {
        newLabel[i + 1] = newLabel[static_cast<std::size_t>(mergedInto[i]) + 1];
    }
    // Renaming walks the runs of on cells (labelled exactly where the mask is
    // on); without a split every cell of a run carries the same region, so
    // one look-up serves the run and the off cells are never touched.
    const std::size_t w = static_cast<std::size_t>(result.mapWidth);
    if (result.labelMap.empty() || maps.cellMask.size() < result.labelMap.size()) return;
    const bool split = !carries.empty();
    for (std::size_t r = 0; r < static_cast<std::size_t>(result.mapHeight); ++r) {
        const std::uint8_t* mask = maps.cellMask.data() + r * w;
        std::int32_t* row = result.labelMap.data() + r * w;
        for (std::size_t c = SkipOffCells(mask, 0, w); c < w; c = SkipOffCells(mask, c, w)) {
            if (split) {
                for (; c < w && mask[c] != 0; ++c) {
                    row[c] = newLabel[static_cast<std::size_t>(row[c])];
                }
                continue;
            }
            const std::int32_t renamed = newLabel[static_cast<std::size_t>(row[c])];
            for (; c < w && mask[c] != 0; ++c) row[c] = renamed;
        }
    }
    if (settings.appearanceWeight > 0.0f) MeanColours(frame, result);
}

}  // namespace vantrel
