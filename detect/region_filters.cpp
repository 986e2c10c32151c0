// Region measures, shape measures and merging.
//
// Sections:
//   Measures
//   Shape measures
//   Merging
#include "detect/region_filters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

#include "core/numeric.h"
#include "detect/union_find.h"

namespace vantrel {

// ---------------------------------------------------------------- Measures

namespace {

// The region's boundary edges toward the outside (see the header): a flood
// over the cells that are not the region's, 8-connected, from the border of
// its box grown by one cell (cells beyond the map are outside), then each
// region cell's 4 sides that face a flooded cell.
std::int64_t OuterBoundaryEdges(const std::vector<std::int32_t>& labels, std::int64_t mapW,
                                std::int64_t mapH, std::int32_t label, const RegionStats& region,
                                std::vector<std::uint8_t>& outside,
                                std::vector<std::int64_t>& stack) {
    const std::int64_t x0 = region.cellX0 - 1, y0 = region.cellY0 - 1;
    const std::int64_t ww = region.cellX1 - region.cellX0 + 2;
    const std::int64_t wh = region.cellY1 - region.cellY0 + 2;
    if (ww < 3 || wh < 3) return 0;
    auto inRegion = [&](std::int64_t c, std::int64_t r) {
        return c >= 0 && r >= 0 && c < mapW && r < mapH &&
               labels[static_cast<std::size_t>(r * mapW + c)] == label;
    };
    outside.assign(static_cast<std::size_t>(ww * wh), 0);
    stack.clear();
    for (std::int64_t i = 0; i < ww * wh; ++i) {
        const std::int64_t c = i % ww, r = i / ww;
        if (c != 0 && r != 0 && c != ww - 1 && r != wh - 1) continue;
        outside[static_cast<std::size_t>(i)] = 1;  // never a region cell: outside the box
        stack.push_back(i);
    }
    while (!stack.empty()) {
        const std::int64_t i = stack.back();
        stack.pop_back();
        const std::int64_t c = i % ww, r = i / ww;
        for (std::int64_t dr = -1; dr <= 1; ++dr) {
            for (std::int64_t dc = -1; dc <= 1; ++dc) {
                const std::int64_t nc = c + dc, nr = r + dr;
                if (nc < 0 || nr < 0 || nc >= ww || nr >= wh) continue;
                const std::size_t n = static_cast<std::size_t>(nr * ww + nc);
                if (outside[n] != 0 || inRegion(x0 + nc, y0 + nr)) continue;
                outside[n] = 1;
                stack.push_back(static_cast<std::int64_t>(n));
            }
        }
    }
    std::int64_t edges = 0;
    for (std::int64_t r = 1; r < wh - 1; ++r) {
        for (std::int64_t c = 1; c < ww - 1; ++c) {
            if (!inRegion(x0 + c, y0 + r)) continue;
            edges += outside[static_cast<std::size_t>((r - 1) * ww + c)];
            edges += outside[static_cast<std::size_t>((r + 1) * ww + c)];
            edges += outside[static_cast<std::size_t>(r * ww + c - 1)];
            edges += outside[static_cast<std::size_t>(r * ww + c + 1)];
        }
    }
    return edges;
}

}  // namespace

void MeasureRegions(const std::vector<std::int32_t>& labels,
                    const std::vector<std::uint8_t>& cellValues, std::int32_t mapWidth,
                    std::int32_t mapHeight, const std::vector<RegionStats>& regions,
                    const std::vector<std::uint8_t>& dropped, const MeasureNeeds& needs,
                    std::vector<RegionMeasures>& measures) {
    const std::size_t regionCount = regions.size();
    measures.assign(regionCount, RegionMeasures{});
    if (mapWidth < 1 || mapHeight < 1) return;
    const std::size_t w = static_cast<std::size_t>(mapWidth);
    const std::size_t h = static_cast<std::size_t>(mapHeight);
    if (labels.size() < w * h || (needs.weights && cellValues.size() < w * h)) return;
    for (std::size_t r = 0; r < h; ++r) {
        const std::int32_t* row = labels.data() + r * w;
        const std::uint8_t* values = needs.weights ? cellValues.data() + r * w : nullptr;
        const std::int64_t y = static_cast<std::int64_t>(r);
        for (std::size_t c = 0; c < w;) {
            const std::int32_t label = row[c];
            if (label == 0) {
                ++c;
                continue;
            }
            // A run of one label: its moments and weights in closed form.
            RegionMeasures& m = measures[static_cast<std::size_t>(label - 1)];
            const std::size_t start = c;
            std::int64_t weight = 0;
            std::int64_t weightX = 0;
            for (; c < w && row[c] == label; ++c) {
                if (values != nullptr) {
                    const std::int64_t v = needs.invertWeights ? 255 - values[c] : values[c];
                    weight += v;
                    weightX += v * static_cast<std::int64_t>(c);
                }
            }
            const std::int64_t x0 = static_cast<std::int64_t>(start);
            const std::int64_t n = static_cast<std::int64_t>(c - start);
            if (needs.shape) {
                const std::int64_t sumX = n * x0 + n * (n - 1) / 2;
                // x0^2 + ... + (x0 + n - 1)^2
                const std::int64_t sumSquares =
                    n * x0 * x0 + x0 * n * (n - 1) + (n - 1) * n * (2 * n - 1) / 6;
                m.sumXX += sumSquares;
                m.sumYY += n * y * y;
                m.sumXY += sumX * y;
            }
            if (values != nullptr) {
                m.weight += weight;
                m.weightX += weightX;
                m.weightY += weight * y;
            }
        }
    }
    if (needs.shape) {
        std::vector<std::uint8_t> outside;
        std::vector<std::int64_t> stack;
        for (std::size_t i = 0; i < regionCount; ++i) {
            if (!dropped.empty() && dropped[i] != 0) continue;
            measures[i].perimeter =
                OuterBoundaryEdges(labels, mapWidth, mapHeight, static_cast<std::int32_t>(i + 1),
                                   regions[i], outside, stack);
        }
    }
}

// ---------------------------------------------------------------- Shape measures

double Circularity(const RegionStats& region, const RegionMeasures& measures) {
    if (measures.perimeter <= 0) return 0.0;
    const double perimeter = static_cast<double>(measures.perimeter) * (kPiDouble / 4.0);
    return 4.0 * kPiDouble * static_cast<double>(region.cellCount) / (perimeter * perimeter);
}

double Elongation(const RegionStats& region, const RegionMeasures& measures) {
    const double n = static_cast<double>(region.cellCount);
    if (!(n > 0.0)) return 1.0;
    const double mx = static_cast<double>(region.sumX) / n;
    const double my = static_cast<double>(region.sumY) / n;
    const double cxx = static_cast<double>(measures.sumXX) / n - mx * mx + 1.0 / 12.0;
    const double cyy = static_cast<double>(measures.sumYY) / n - my * my + 1.0 / 12.0;
    const double cxy = static_cast<double>(measures.sumXY) / n - mx * my;
    const double mean = 0.5 * (cxx + cyy);
    const double half = 0.5 * (cxx - cyy);
    const double root = std::sqrt(half * half + cxy * cxy);
    const double large = mean + root;
    const double small = mean - root;
    if (!(small > 0.0)) return HUGE_VAL;
    return std::sqrt(large / small);
}

double FillPercent(const RegionStats& region) {
    const double box = static_cast<double>(region.cellX1 - region.cellX0) *
                       static_cast<double>(region.cellY1 - region.cellY0);
    return box > 0.0 ? 100.0 * static_cast<double>(region.cellCount) / box : 0.0;
}

// ---------------------------------------------------------------- Merging

namespace {

struct PixelBox {
    std::int64_t x0, y0, x1, y1;
};

PixelBox BoxOf(const RegionStats& r, std::int64_t s, std::int64_t width, std::int64_t height) {
    return {r.cellX0 * s, r.cellY0 * s, std::min(width, r.cellX1 * s),
            std::min(height, r.cellY1 * s)};
}

void Combine(RegionStats& into, const RegionStats& from) {
    into.cellX0 = std::min(into.cellX0, from.cellX0);
    into.cellY0 = std::min(into.cellY0, from.cellY0);
    into.cellX1 = std::max(into.cellX1, from.cellX1);
    into.cellY1 = std::max(into.cellY1, from.cellY1);
    into.sumX += from.sumX;
    into.sumY += from.sumY;
    into.cellCount += from.cellCount;
    into.sumValue += from.sumValue;  // whole numbers below 2^53: exact
}

void Combine(RegionMeasures& into, const RegionMeasures& from) {
    into.perimeter += from.perimeter;
    into.sumXX += from.sumXX;
    into.sumYY += from.sumYY;
    into.sumXY += from.sumXY;
    into.weight += from.weight;
    into.weightX += from.weightX;
    into.weightY += from.weightY;
}

}  // namespace

void MergeNearbyRegions(std::vector<RegionStats>& regions, std::vector<RegionMeasures>& measures,
                        const std::vector<std::uint8_t>& dropped, std::int32_t mapScale,
                        std::int32_t frameWidth, std::int32_t frameHeight, double distance,
                        std::vector<std::int32_t>& mergedInto,
                        const std::vector<std::uint8_t>& apart) {
    const std::size_t n = regions.size();
    mergedInto.resize(n);
    std::iota(mergedInto.begin(), mergedInto.end(), 0);
    if (!(distance > 0.0) || n < 2) return;
    auto live = [&](std::size_t i) { return dropped.empty() || dropped[i] == 0; };

    std::vector<PixelBox> boxes(n);
    std::vector<std::int32_t> order;
    order.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        boxes[i] = BoxOf(regions[i], mapScale, frameWidth, frameHeight);
        if (live(i)) order.push_back(static_cast<std::int32_t>(i));
    }
    std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        const std::int64_t xa = boxes[static_cast<std::size_t>(a)].x0;
        const std::int64_t xb = boxes[static_cast<std::size_t>(b)].x0;
        return xa != xb ? xa < xb : a < b;
    });

    // Per set root: whether the set holds a region that must stay apart.
    std::vector<std::uint8_t> marked;
    if (!apart.empty()) {
        marked.assign(n, 0);
        for (std::size_t i = 0; i < n && i < apart.size(); ++i) marked[i] = apart[i];
    }
    const double limit = distance * distance;
    for (std::size_t p = 0; p < order.size(); ++p) {
        const std::int32_t i = order[p];
        const PixelBox& a = boxes[static_cast<std::size_t>(i)];
        for (std::size_t q = p + 1; q < order.size(); ++q) {
            const std::int32_t j = order[q];
            const PixelBox& b = boxes[static_cast<std::size_t>(j)];
            // b starts at or right of a's left edge, so this is the horizontal
            // gap, and it only grows along the order.
            const double gx = static_cast<double>(std::max<std::int64_t>(0, b.x0 - a.x1));
            if (gx >= distance) break;
            const double gy = static_cast<double>(
                std::max<std::int64_t>(0, std::max(a.y0, b.y0) - std::min(a.y1, b.y1)));
            if (gx * gx + gy * gy >= limit) continue;
            const std::int32_t ri = UnionFindRoot(mergedInto, i);
            const std::int32_t rj = UnionFindRoot(mergedInto, j);
            if (ri == rj) continue;
            const std::int32_t root = std::min(ri, rj);
            const std::int32_t member = std::max(ri, rj);
            if (!marked.empty()) {
                const std::size_t a = static_cast<std::size_t>(root);
                const std::size_t b = static_cast<std::size_t>(member);
                if (marked[a] != 0 && marked[b] != 0) continue;
                marked[a] = static_cast<std::uint8_t>(marked[a] | marked[b]);
            }
            mergedInto[static_cast<std::size_t>(member)] = root;
        }
    }
    // Flatten, then add every member into its set's first region (members come
    // after their root in index order, so a root is never added away).
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t root = UnionFindRoot(mergedInto, static_cast<std::int32_t>(i));
        mergedInto[i] = root;
        if (root == static_cast<std::int32_t>(i)) continue;
        Combine(regions[static_cast<std::size_t>(root)], regions[i]);
        if (!measures.empty()) Combine(measures[static_cast<std::size_t>(root)], measures[i]);
    }
}

}  // namespace vantrel
