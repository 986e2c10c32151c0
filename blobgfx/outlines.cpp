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

namespace {

// The blob's search window in cells: its box grown by one cell on every side.
struct CellWindow {
    std::int64_t col0 = 0, row0 = 0, col1 = 0, row1 = 0;  // [col0, col1) x [row0, row1)
};

CellWindow SearchWindow(const DetectionResult& detection, const Blob& blob) {
    const std::int64_t mapW = detection.mapWidth;
    const std::int64_t mapH = detection.mapHeight;
    const std::int64_t s = LabelMapScale(detection);
    CellWindow w;
    w.col0 = ClampI64(blob.x0 / s - 1, 0, mapW - 1);
    w.row0 = ClampI64(blob.y0 / s - 1, 0, mapH - 1);
    w.col1 = ClampI64((static_cast<std::int64_t>(blob.x1) + s - 1) / s + 1, 0, mapW);
    w.row1 = ClampI64((static_cast<std::int64_t>(blob.y1) + s - 1) / s + 1, 0, mapH);
    return w;
}

// A traced piece of cells: its first cell in raster order and its extent.
struct CellPiece {
    std::int64_t startCol = -1, startRow = -1;
    std::int64_t minCol = 0, maxCol = -1, minRow = 0, maxRow = -1;
};

// Moore-neighbour trace of the outer boundary of the label's 8-connected
// piece whose first cell in raster order is piece.start.
bool TracePiece(const DetectionResult& detection, std::int64_t label, const CellPiece& piece,
                std::vector<float>& columns, std::vector<float>& rows) {
    columns.clear();
    rows.clear();
    const std::int64_t mapW = detection.mapWidth;
    const std::int64_t mapH = detection.mapHeight;
    const std::int32_t* map = detection.labelMap.data();
    const std::int64_t startCol = piece.startCol, startRow = piece.startRow;
    if (startCol < 0) return false;
    if (piece.maxCol - piece.minCol + 1 < 3 || piece.maxRow - piece.minRow + 1 < 3) {
        return false;  // thin regions
    }

    const std::int64_t stepLimit =
        ((piece.maxRow - piece.minRow) + (piece.maxCol - piece.minCol)) * 8 + 80;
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

}  // namespace

bool TraceRegionBoundary(const DetectionResult& detection, const Blob& blob,
                         std::vector<float>& columns, std::vector<float>& rows) {
    columns.clear();
    rows.clear();
    // Also refuses a map shorter than its stated size (it would be read out of bounds).
    if (!LabelMapUsable(detection)) return false;
    const std::int64_t mapW = detection.mapWidth;
    const std::int32_t* map = detection.labelMap.data();
    const std::int64_t label = LabelOf(blob);
    const CellWindow w = SearchWindow(detection, blob);

    // The start is the first cell in raster order; the extent covers every
    // cell of the label in the window.
    CellPiece piece;
    for (std::int64_t r = w.row0; r < w.row1; ++r) {
        const std::int32_t* rowCells = map + r * mapW;
        for (std::int64_t c = w.col0; c < w.col1; ++c) {
            if (rowCells[c] != label) continue;
            if (piece.startCol < 0) {
                piece.startCol = c;
                piece.startRow = r;
                piece.minCol = piece.maxCol = c;
                piece.minRow = piece.maxRow = r;
            }
            piece.minCol = std::min(piece.minCol, c);
            piece.maxCol = std::max(piece.maxCol, c);
            piece.minRow = std::min(piece.minRow, r);
            piece.maxRow = std::max(piece.maxRow, r);
        }
    }
    return TracePiece(detection, label, piece, columns, rows);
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

namespace {

// Steps 2 to 4 of an outline, from the trace in scratch.raw*.
bool OutlineOfTrace(const DetectionResult& detection, float cornerRadius,
                    OutlineScratch& scratch, Outline& outline) {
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

}  // namespace

bool BuildBlobOutline(const DetectionResult& detection, const Blob& blob, float cornerRadius,
                      OutlineScratch& scratch, Outline& outline) {
    outline.xs.clear();
    outline.ys.clear();
    if (!TraceRegionBoundary(detection, blob, scratch.rawXs, scratch.rawYs)) return false;
    return OutlineOfTrace(detection, cornerRadius, scratch, outline);
}

std::size_t BuildBlobOutlines(const DetectionResult& detection, const Blob& blob,
                              float cornerRadius, OutlineScratch& scratch,
                              std::vector<Outline>& outlines) {
    if (!blob.merged) {
        if (outlines.empty()) outlines.resize(1);
        return BuildBlobOutline(detection, blob, cornerRadius, scratch, outlines[0]) ? 1 : 0;
    }
    if (!LabelMapUsable(detection)) return 0;
    const std::int64_t mapW = detection.mapWidth;
    const std::int32_t* map = detection.labelMap.data();
    const std::int64_t label = LabelOf(blob);
    const CellWindow w = SearchWindow(detection, blob);
    const std::int64_t winW = w.col1 - w.col0;
    const std::int64_t winH = w.row1 - w.row0;
    if (winW < 1 || winH < 1) return 0;

    // Pieces in raster order of their first cells: each found by a flood over
    // its 8-connected cells (the neighbourhood the trace follows).
    std::vector<std::uint8_t>& seen = scratch.pieceSeen;
    std::vector<std::int64_t>& stack = scratch.pieceStack;
    seen.assign(static_cast<std::size_t>(winW * winH), 0);
    std::size_t count = 0;
    for (std::int64_t r = w.row0; r < w.row1; ++r) {
        for (std::int64_t c = w.col0; c < w.col1; ++c) {
            const std::size_t at = static_cast<std::size_t>((r - w.row0) * winW + (c - w.col0));
            if (seen[at] != 0 || map[r * mapW + c] != label) continue;
            CellPiece piece;
            piece.startCol = piece.minCol = piece.maxCol = c;
            piece.startRow = piece.minRow = piece.maxRow = r;
            seen[at] = 1;
            stack.assign(1, r * mapW + c);
            while (!stack.empty()) {
                const std::int64_t cell = stack.back();
                stack.pop_back();
                const std::int64_t cr = cell / mapW, cc = cell % mapW;
                piece.minCol = std::min(piece.minCol, cc);
                piece.maxCol = std::max(piece.maxCol, cc);
                piece.minRow = std::min(piece.minRow, cr);
                piece.maxRow = std::max(piece.maxRow, cr);
                for (int d = 0; d < 8; ++d) {
                    const std::int64_t nc = cc + kDirColumn[d], nr = cr + kDirRow[d];
                    if (nc < w.col0 || nr < w.row0 || nc >= w.col1 || nr >= w.row1) continue;
                    const std::size_t n =
                        static_cast<std::size_t>((nr - w.row0) * winW + (nc - w.col0));
                    if (seen[n] != 0 || map[nr * mapW + nc] != label) continue;
                    seen[n] = 1;
                    stack.push_back(nr * mapW + nc);
                }
            }
            if (!TracePiece(detection, label, piece, scratch.rawXs, scratch.rawYs)) continue;
            if (outlines.size() <= count) outlines.resize(count + 1);
            if (OutlineOfTrace(detection, cornerRadius, scratch, outlines[count])) ++count;
        }
    }
    return count;
}

}  // namespace vantrel
