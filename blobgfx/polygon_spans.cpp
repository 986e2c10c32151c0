#include "blobgfx/polygon_spans.h"

#include <cmath>

namespace vantrel {

namespace {

constexpr float kMaxCoordinate = 1e15f;

// First column c in [lo, hi) where pred(c) holds, for a predicate that is
// false then true along the row; hi when it never holds.
template <class Pred>
std::int32_t FirstTrue(std::int32_t lo, std::int32_t hi, const Pred& pred) {
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (pred(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

}  // namespace

bool PolygonSpansApplicable(const float* xs, const float* ys, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (!(std::fabs(xs[i]) <= kMaxCoordinate) || !(std::fabs(ys[i]) <= kMaxCoordinate))
            return false;
    }
    return true;
}

void ConvexPolygonRowSpans(const float* xs, const float* ys, std::size_t n, std::int32_t row,
                           std::int32_t begin, std::int32_t end, RowSpans& spans) {
    spans.count = 0;
    if (end <= begin) return;
    const float y = static_cast<float>(row) + 0.5f;
    // [nonNegLo, nonNegHi): all edge values >= 0; [nonPosLo, nonPosHi): all <= 0.
    std::int32_t nonNegLo = begin, nonNegHi = end;
    std::int32_t nonPosLo = begin, nonPosHi = end;
    for (std::size_t i = 0; i < n && (nonNegLo < nonNegHi || nonPosLo < nonPosHi); ++i) {
        const std::size_t j = i + 1 < n ? i + 1 : 0;
        const float dx = xs[j] - xs[i];
        const float dy = ys[j] - ys[i];
        const float a = dx * (y - ys[i]);
        // The same expression as the per-pixel test, evaluated at column c.
        auto edge = [&](std::int32_t c) {
            const float x = static_cast<float>(c) + 0.5f;
            return a - dy * (x - xs[i]);
        };
        if (dy > 0.0f) {  // non-increasing along the row
            nonNegHi =
                FirstTrue(nonNegLo, nonNegHi, [&](std::int32_t c) { return edge(c) < 0.0f; });
            nonPosLo =
                FirstTrue(nonPosLo, nonPosHi, [&](std::int32_t c) { return edge(c) <= 0.0f; });
        } else if (dy < 0.0f) {  // non-decreasing
            nonNegLo =
                FirstTrue(nonNegLo, nonNegHi, [&](std::int32_t c) { return edge(c) >= 0.0f; });
            nonPosHi =
                FirstTrue(nonPosLo, nonPosHi, [&](std::int32_t c) { return edge(c) > 0.0f; });
        } else {  // constant along the row
            const float e = edge(begin);
            if (e < 0.0f) nonNegHi = nonNegLo;
            if (e > 0.0f) nonPosHi = nonPosLo;
        }
    }
    ColumnSpan a{nonNegLo, nonNegHi}, b{nonPosLo, nonPosHi};
    const bool haveA = a.begin < a.end, haveB = b.begin < b.end;
    if (haveA && haveB) {
        if (b.begin < a.begin) {
            const ColumnSpan t = a;
            a = b;
            b = t;
        }
        if (b.begin <= a.end) {  // overlapping or touching: one span
            spans.spans[0] = ColumnSpan{a.begin, b.end > a.end ? b.end : a.end};
            spans.count = 1;
        } else {
            spans.spans[0] = a;
            spans.spans[1] = b;
            spans.count = 2;
        }
    } else if (haveA || haveB) {
        spans.spans[0] = haveA ? a : b;
        spans.count = 1;
    }
}

}  // namespace vantrel
