// Contour and hull outlines.
//
// Sections:
//   Boundary trace (Moore neighbours, Jacob's stopping rule)
//   Polyline simplification (Ramer-Douglas-Peucker, explicit stack)
//   Chaikin smoothing
//   Convex hull (monotone chain)
//   Blob outline (trace, simplify, cell centres, smoothing)
#include "blobgfx/outlines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "detect/label_lookup.h"

namespace vantrel {

namespace {

// Neighbour directions, clockwise on screen (y downward): up, up-right,
// right, down-right, down, down-left, left, up-left.
constexpr int kDirColumn[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDirRow[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// Direction index of the step (dc, dr), both in -1..1; -1 for (0, 0).
constexpr int kDirOfStep[3][3] = {
    // dr = -1, 0, +1
    {7, 6, 5},   // dc = -1
    {0, -1, 4},  // dc = 0
    {1, 2, 3},   // dc = +1
};
constexpr int kStartDirection = 6;  // left

std::int64_t ClampI64(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// NaN-safe strict order on floats: NaN sorts after every number.
bool FloatLess(float a, float b) {
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    if (aNaN || bNaN) return !aNaN && bNaN;
    return a < b;
}

}  // namespace

// ---------------------------------------------------------------- Boundary trace

bool TraceRegionBoundary(const DetectionResult& detection, const Blob& blob,
                         std::vector<float>& columns, std::vector<float>& rows) {
    columns.clear();
    rows.clear();
    // Also refuses a map shorter than its stated size (it would be read out of bounds).
    if (!LabelMapUsable(detection)) return false;
    const std::int64_t mapW = detection.mapWidth;
    const std::int64_t mapH = detection.mapHeight;
    const std::int32_t* map = detection.labelMap.data();
    const std::int64_t label = LabelOf(blob);
    const std::int64_t s = LabelMapScale(detection);

    // Search window: the box in cells grown by one cell on every side.
    const std::int64_t col0 = ClampI64(blob.x0 / s - 1, 0, mapW - 1);
    const std::int64_t row0 = ClampI64(blob.y0 / s - 1, 0, mapH - 1);
    const std::int64_t col1 =
        ClampI64((static_cast<std::int64_t>(blob.x1) + s - 1) / s + 1, 0, mapW);
    const std::int64_t row1 =
        ClampI64((static_cast<std::int64_t>(blob.y1) + s - 1) / s + 1, 0, mapH);

    std::int64_t startCol = -1, startRow = -1;
    std::int64_t minCol = 0, maxCol = -1, minRow = 0, maxRow = -1;
    for (std::int64_t r = row0; r < row1; ++r) {
        const std::int32_t* rowCells = map + r * mapW;
        for (std::int64_t c = col0; c < col1; ++c) {
            if (rowCells[c] != label) continue;
            if (startCol < 0) {
                startCol = c;
                startRow = r;
                minCol = maxCol = c;
                minRow = maxRow = r;
            }
            minCol = std::min(minCol, c);
            maxCol = std::max(maxCol, c);
            minRow = std::min(minRow, r);
            maxRow = std::max(maxRow, r);
        }
    }
    if (startCol < 0) return false;
    if (maxCol - minCol + 1 < 3 || maxRow - minRow + 1 < 3) return false;  // thin regions

    const std::int64_t stepLimit = ((maxRow - minRow) + (maxCol - minCol)) * 8 + 80;
    columns.push_back(static_cast<float>(startCol));
    rows.push_back(static_cast<float>(startRow));

    std::int64_t curCol = startCol, curRow = startRow;
    int d = kStartDirection;
    bool haveSecond = false;
    std::int64_t secondCol = 0, secondRow = 0;
    std::int64_t steps = 0;
    for (;;) {
        // First labelled neighbour clockwise, starting one past d, ending at d.
        int found = -1;
        std::int64_t nextCol = 0, nextRow = 0;
        for (int k = 1; k <= 8; ++k) {
            const int dir = (d + k) & 7;
            const std::int64_t nc = curCol + kDirColumn[dir];
            const std::int64_t nr = curRow + kDirRow[dir];
            if (nc < 0 || nr < 0 || nc >= mapW || nr >= mapH) continue;
            if (map[nr * mapW + nc] != label) continue;
            found = dir;
            nextCol = nc;
            nextRow = nr;
            break;
        }
        if (found < 0) break;  // an isolated cell
        d = found;
        // Jacob's rule: back at the start, about to repeat the first step.
        if (haveSecond && curCol == startCol && curRow == startRow && nextCol == secondCol &&
            nextRow == secondRow) {
            break;
        }
        // Continue the search from the last cell looked at before next.
        const int backDir = (d + 7) & 7;
        const std::int64_t dc = curCol + kDirColumn[backDir] - nextCol;
        const std::int64_t dr = curRow + kDirRow[backDir] - nextRow;
        const int toBack =
            (dc >= -1 && dc <= 1 && dr >= -1 && dr <= 1) ? kDirOfStep[dc + 1][dr + 1] : -1;
        d = toBack >= 0 ? toBack : ((d + 4) & 7);

        columns.push_back(static_cast<float>(nextCol));
        rows.push_back(static_cast<float>(nextRow));
        if (!haveSecond) {
            haveSecond = true;
            secondCol = nextCol;
            secondRow = nextRow;
        }
        if (++steps >= stepLimit) break;
        curCol = nextCol;
        curRow = nextRow;
    }
    return columns.size() >= 3;
}

// ---------------------------------------------------------------- Polyline simplification

void SimplifyPolyline(const std::vector<float>& xs, const std::vector<float>& ys, float tolerance,
                      std::vector<float>& outXs, std::vector<float>& outYs,
                      PolylineSimplifyWork& work) {
    const std::size_t n = std::min(xs.size(), ys.size());
    outXs.clear();
    outYs.clear();
    if (n <= 2) {
        outXs.assign(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(n));
        outYs.assign(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(n));
        return;
    }
    const float tolerance2 = tolerance * tolerance;
    std::vector<std::uint8_t>& keep = work.keep;
    keep.assign(n, 0);
    keep[0] = 1;
    keep[n - 1] = 1;
    std::vector<IndexSpan>& stack = work.stack;
    stack.clear();
    if (stack.capacity() < 64) stack.reserve(64);
    stack.push_back(IndexSpan{0, static_cast<std::int32_t>(n - 1)});

    while (!stack.empty()) {
        const IndexSpan span = stack.back();
        stack.pop_back();
        if (span.last <= span.first + 1) continue;
        const float ax = xs[span.first], ay = ys[span.first];
        const float dx = xs[span.last] - ax, dy = ys[span.last] - ay;
        const float length2 = dx * dx + dy * dy;
        float best = -1.0f;
        std::int32_t bestIndex = -1;
        for (std::int32_t i = span.first + 1; i < span.last; ++i) {
            const float px = xs[i] - ax, py = ys[i] - ay;
            float d2;
            if (length2 < 1e-9f) {
                d2 = px * px + py * py;
            } else {
                // Foot of the perpendicular on the infinite line.
                const float t = (px * dx + py * dy) / length2;
                const float ex = px - t * dx, ey = py - t * dy;
                d2 = ex * ex + ey * ey;
            }
            if (d2 > best) {
                best = d2;
                bestIndex = i;
            }
        }
        if (bestIndex >= 0 && best > tolerance2) {
            keep[static_cast<std::size_t>(bestIndex)] = 1;
            stack.push_back(IndexSpan{span.first, bestIndex});
            stack.push_back(IndexSpan{bestIndex, span.last});
        }
    }

    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) kept += keep[i];
    outXs.reserve(kept);
    outYs.reserve(kept);
    for (std::size_t i = 0; i < n; ++i) {
        if (!keep[i]) continue;
        outXs.push_back(xs[i]);
        outYs.push_back(ys[i]);
    }
}

void SimplifyPolyline(const std::vector<float>& xs, const std::vector<float>& ys, float tolerance,
                      std::vector<float>& outXs, std::vector<float>& outYs) {
    PolylineSimplifyWork work;
    SimplifyPolyline(xs, ys, tolerance, outXs, outYs, work);
}

// ---------------------------------------------------------------- Chaikin smoothing

namespace {

// Points of the outline that have both coordinates.
std::size_t PointCount(const Outline& outline) {
    return std::min(outline.xs.size(), outline.ys.size());
}

// Fewer than three points make no polygon: the output becomes a copy of the
// n points (true). Otherwise the output is emptied for the caller (false).
bool CopyIfNoPolygon(const Outline& input, Outline& output, std::size_t n) {
    output.xs.clear();
    output.ys.clear();
    if (n >= 3) return false;
    output.xs.assign(input.xs.begin(), input.xs.begin() + static_cast<std::ptrdiff_t>(n));
    output.ys.assign(input.ys.begin(), input.ys.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
}

}  // namespace

void SmoothClosedPolygon(const Outline& input, Outline& output) {
    const std::size_t n = PointCount(input);
    if (CopyIfNoPolygon(input, output, n)) return;
    output.xs.resize(2 * n);
    output.ys.resize(2 * n);
    float* ox = output.xs.data();
    float* oy = output.ys.data();
    const float* ix = input.xs.data();
    const float* iy = input.ys.data();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = i + 1 < n ? i + 1 : 0;
        const float ex = ix[j] - ix[i], ey = iy[j] - iy[i];
        ox[2 * i] = ix[i] + 0.25f * ex;
        oy[2 * i] = iy[i] + 0.25f * ey;
        ox[2 * i + 1] = ix[i] + 0.75f * ex;
        oy[2 * i + 1] = iy[i] + 0.75f * ey;
    }
}

// ---------------------------------------------------------------- Convex hull

void ConvexHull(const Outline& input, Outline& output, std::vector<std::int32_t>& order) {
    if (&input == &output) {
        const Outline copy = input;
        ConvexHull(copy, output, order);
        return;
    }
    const std::size_t n = PointCount(input);
    if (CopyIfNoPolygon(input, output, n)) return;
    const std::vector<float>& xs = input.xs;
    const std::vector<float>& ys = input.ys;
    order.resize(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::int32_t>(i);
    // By x, then y, then index: a total order, so any sort gives one result.
    std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        if (FloatLess(xs[a], xs[b])) return true;
        if (FloatLess(xs[b], xs[a])) return false;
        if (FloatLess(ys[a], ys[b])) return true;
        if (FloatLess(ys[b], ys[a])) return false;
        return a < b;
    });

    std::vector<float>& hx = output.xs;
    std::vector<float>& hy = output.ys;
    hx.reserve(2 * n);
    hy.reserve(2 * n);
    // Cross product of the chain's last two vertices with (px, py).
    auto turn = [&](float px, float py) {
        const std::size_t k = hx.size();
        return (hx[k - 1] - hx[k - 2]) * (py - hy[k - 2]) -
               (hy[k - 1] - hy[k - 2]) * (px - hx[k - 2]);
    };
    for (std::size_t i = 0; i < n; ++i) {  // lower chain
        const float px = xs[order[i]], py = ys[order[i]];
        while (hx.size() >= 2 && turn(px, py) <= 0.0f) {
            hx.pop_back();
            hy.pop_back();
        }
        hx.push_back(px);
        hy.push_back(py);
    }
    const std::size_t t = hx.size() + 1;
    for (std::size_t i = n - 1; i-- > 0;) {  // upper chain, second-to-last down to first
        const float px = xs[order[i]], py = ys[order[i]];
        while (hx.size() >= t && turn(px, py) <= 0.0f) {
            hx.pop_back();
            hy.pop_back();
        }
        hx.push_back(px);
        hy.push_back(py);
    }
    hx.pop_back();  // the first vertex again
    hy.pop_back();
}

void ConvexHull(const Outline& input, Outline& output) {
    std::vector<std::int32_t> order;
    ConvexHull(input, output, order);
}

// ---------------------------------------------------------------- Blob outline

bool BuildBlobOutline(const DetectionResult& detection, const Blob& blob, float cornerRadius,
                      OutlineScratch& scratch, Outline& outline) {
    outline.xs.clear();
    outline.ys.clear();
    if (!TraceRegionBoundary(detection, blob, scratch.rawXs, scratch.rawYs)) return false;
    SimplifyPolyline(scratch.rawXs, scratch.rawYs, kOutlineTolerance, scratch.simpleXs,
                     scratch.simpleYs, scratch.simplifyWork);
    const std::size_t n = scratch.simpleXs.size();
    if (n < 3) return false;

    // Cell indices to the frame-pixel centres of the cells.
    const float s = static_cast<float>(LabelMapScale(detection));
    const float half = s / 2.0f;
    outline.xs.resize(n);
    outline.ys.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        outline.xs[i] = scratch.simpleXs[i] * s + half;
        outline.ys[i] = scratch.simpleYs[i] * s + half;
    }

    if (cornerRadius > 0.0f) {
        const int passes = cornerRadius < 8.0f ? 1 : 2;
        for (int pass = 0; pass < passes; ++pass) {
            SmoothClosedPolygon(outline, scratch.smooth);
            std::swap(outline.xs, scratch.smooth.xs);
            std::swap(outline.ys, scratch.smooth.ys);
        }
    }
    return outline.xs.size() >= 3;
}

}  // namespace vantrel
