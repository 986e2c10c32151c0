// Drawing primitives of the 8-bit working frame.
//
// Sections:
//   SIMD lanes of the blend rule
//   Scan boxes and row spans
//   BlendPixel, FillDisc, DrawSegment
//   FillRect, FillTriangle
//   Arcs
//   Polylines and dash walking
//   Hatch coverage
#include "raster/primitives.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/numeric.h"
#include "core/segment_clip.h"
#include "raster/blend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define VANTREL_RASTER_SSE2 1
#else
#define VANTREL_RASTER_SSE2 0
#endif

namespace vantrel {
namespace {

// ---------------------------------------------------------------- SIMD lanes of the blend rule

#if VANTREL_RASTER_SSE2
// The blend rule on one pixel held as four int32 lanes (alpha, red, green,
// blue): in every lane the operations BlendBytes runs for that channel, in
// the same order (the alpha lane takes the alpha rule), then the limit to
// 0..255 (NaN to 0) and truncation, so the bytes are those of BlendBytes.
// colour is (0, r255, g255, b255); kv holds k and keep 1 - k in every lane.
inline __m128i BlendLanes(__m128i bytes32, __m128 colour, __m128 kv, __m128 keep) {
    const __m128 k255 = _mm_set1_ps(255.0f);
    const __m128 alphaLane = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, 0, 0));
    const __m128 old = _mm_cvtepi32_ps(bytes32);
    const __m128 mixed = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(colour, old), kv), old);
    const __m128 alpha = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_div_ps(old, k255), keep), kv), k255);
    const __m128 v = _mm_or_ps(_mm_and_ps(alphaLane, alpha), _mm_andnot_ps(alphaLane, mixed));
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), k255));
}

// Four consecutive pixels at px blended at once, channel by channel (lane i
// is pixel i): factors k (already limited to 1), pixels whose mask lane is
// clear left as they were. The same float operations per channel as
// BlendBytes, so the same bytes.
inline void BlendFourLanes(std::uint8_t* px, __m128 k, __m128i mask, __m128 r255, __m128 g255,
                           __m128 b255) {
    const __m128 k255 = _mm_set1_ps(255.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    const __m128 a = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(words, 8 * kAlpha), byteMask));
    const __m128 r = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(words, 8 * kRed), byteMask));
    const __m128 g = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(words, 8 * kGreen), byteMask));
    const __m128 b = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(words, 8 * kBlue), byteMask));
    auto limit = [&](__m128 v) { return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, zero), k255)); };
    const __m128i nr = limit(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(r255, r), k), r));
    const __m128i ng = limit(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(g255, g), k), g));
    const __m128i nb = limit(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(b255, b), k), b));
    const __m128 keep = _mm_sub_ps(_mm_set1_ps(1.0f), k);
    // A / 255 is exactly 1 for opaque pixels (the usual case): the division
    // is skipped when all four are.
    const __m128i alphaBytes = _mm_and_si128(_mm_srli_epi32(words, 8 * kAlpha), byteMask);
    const bool opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alphaBytes, byteMask)) == 0xFFFF;
    const __m128 aOver255 = opaque ? _mm_set1_ps(1.0f) : _mm_div_ps(a, k255);
    const __m128i na = limit(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(aOver255, keep), k), k255));
    const __m128i blended =
        _mm_or_si128(_mm_or_si128(_mm_slli_epi32(na, 8 * kAlpha), _mm_slli_epi32(nr, 8 * kRed)),
                     _mm_or_si128(_mm_slli_epi32(ng, 8 * kGreen), _mm_slli_epi32(nb, 8 * kBlue)));
    const __m128i out = _mm_or_si128(_mm_and_si128(mask, blended), _mm_andnot_si128(mask, words));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px), out);
}

// BlendBytes on the pixel at px with factor k (same skip and limit of k).
inline void BlendPixelLanes(std::uint8_t* px, __m128 colour, float k) {
    if (!(k > 0.0f)) return;
    if (k > 1.0f) k = 1.0f;
    const __m128i zero = _mm_setzero_si128();
    std::int32_t word;
    std::memcpy(&word, px, 4);
    const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
    const __m128i out = BlendLanes(v, colour, _mm_set1_ps(k), _mm_set1_ps(1.0f - k));
    word = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(out, out), out));
    std::memcpy(px, &word, 4);
}
#endif

// BlendBytes over n consecutive pixels with one factor k (already known to
// be above 0 and at most 1); four pixels at a time with SIMD.
inline void BlendSpanBytes(std::uint8_t* px, int n, const ScaledColor& c, float k) {
    int i = 0;
#if VANTREL_RASTER_SSE2
    const __m128 colour = _mm_setr_ps(0.0f, c.r255, c.g255, c.b255);
    const __m128 kv = _mm_set1_ps(k);
    const __m128 r255 = _mm_set1_ps(c.r255), g255 = _mm_set1_ps(c.g255), b255 = _mm_set1_ps(c.b255);
    const __m128i all = _mm_set1_epi32(-1);
    for (; i + 4 <= n; i += 4) BlendFourLanes(px + 4 * i, kv, all, r255, g255, b255);
    for (; i < n; ++i) BlendPixelLanes(px + 4 * i, colour, k);
#endif
    for (; i < n; ++i) BlendBytesInRange(px + 4 * i, c, k);
}

inline std::uint8_t* RowPointer(const FrameBuffer& frame, int y) {
    return frame.data + static_cast<std::ptrdiff_t>(y) * frame.rowBytes;
}

inline bool Finite(float v) {
    return std::isfinite(v);
}

// ---------------------------------------------------------------- Scan boxes and row spans

// Inclusive pixel range [first, last] of one axis; empty when first > last.
struct PixelRange {
    int first;  // first pixel index, inclusive
    int last;   // last pixel index, inclusive
};

// Pixels whose squares meet [lo, hi] on an axis of `size` pixels:
// floor(lo) .. ceil(hi) - 1, clipped to 0 .. size - 1, empty when ceil(hi)
// is not above floor(lo). The floats are limited to the frame before they
// become integers, so huge or infinite bounds are safe; a NaN bound gives an
// empty range.
inline PixelRange ClipRange(float lo, float hi, int size) {
    const float maxIndex = static_cast<float>(size);
    const float first = std::floor(lo);
    const float end = std::ceil(hi);
    if (!(first < maxIndex) || !(end > 0.0f) || !(end > first)) return PixelRange{1, 0};
    const float firstClamped = first > 0.0f ? first : 0.0f;
    const float endClamped = end < maxIndex ? end : maxIndex;
    return PixelRange{FloatToInt32(firstClamped), FloatToInt32(endClamped) - 1};
}

// Pixels whose centres x + 0.5 lie in [lo, hi], within first .. last (an
// already clipped range): ceil(lo - 0.5) .. floor(hi - 0.5). A row span
// bounds the x of the covered pixel centres of its row, so this holds every
// pixel that can be covered, up to one pixel per side fewer than the pixels
// whose squares meet the span. NaN bounds give an empty range.
inline PixelRange CentreRange(float lo, float hi, PixelRange within) {
    if (!(lo <= hi)) return PixelRange{1, 0};
    const float first = std::ceil(lo - 0.5f);
    const float last = std::floor(hi - 0.5f);
    const float firstClamped =
        first > static_cast<float>(within.first) ? first : static_cast<float>(within.first);
    const float lastClamped =
        last < static_cast<float>(within.last) ? last : static_cast<float>(within.last);
    if (!(firstClamped <= lastClamped)) return PixelRange{1, 0};
    return PixelRange{FloatToInt32(firstClamped), FloatToInt32(lastClamped)};
}

// Safety margin in pixels for row spans of antialiased shapes. Inside a span
// the exact per-pixel coverage formula runs; the span is only a bound on the
// pixels that can have coverage above 0, so it is made wider than the
// rounding error of that formula, which grows with the magnitude of the
// coordinates involved.
inline float SpanMargin(float magnitude) {
    return 0.0625f + magnitude * 1e-5f;
}

// Column interval [lo, hi] (floats) of one row, before clipping.
struct Span {
    float lo;  // leftmost x that may be covered, frame pixels
    float hi;  // rightmost x that may be covered, frame pixels
};

inline void Include(Span& s, float lo, float hi) {
    s.lo = std::min(s.lo, lo);
    s.hi = std::max(s.hi, hi);
}

// Where the row at height py meets the disc of radius r around (cx, cy).
inline void IncludeDiscRow(Span& s, float cx, float cy, float r, float py) {
    const float dy = py - cy;
    if (!(std::fabs(dy) < r)) return;
    const float w = std::sqrt(r * r - dy * dy);
    Include(s, cx - w, cx + w);
}

// Row spans of a capsule (the segment from (x0, y0) along the unit
// direction (ux, uy), inflated to radius `reach`). Every point within reach
// of the segment lies within reach of its line, |n . (p - start)| <= reach
// with n = (-uy, ux), and within -reach .. length + reach along it: the
// rectangle around the capsule in its own axes. The row's part of that
// rectangle (cut to the axis box as well) therefore holds every pixel the
// capsule can cover; the few pixels in its corners beyond the round caps get
// coverage 0. Per row this is two multiply-adds per slab (1 / uy and 1 / ux
// are taken once per segment; their rounding is far inside the margin).
struct SlabBound {
    float x0, y0;     // start point, frame pixels
    float ux;         // x of the unit direction
    float uy;         // y of the unit direction
    float inverseUy;  // 1 / uy (0 when uy is 0)
    float inverseUx;  // 1 / ux (0 when ux is 0)
    float length;     // segment length, pixels
    float reach;      // radius beyond which no pixel is covered, with margin, pixels
    float boxLo;      // leftmost x of the capsule's bounding box, pixels
    float boxHi;      // rightmost x of the box, pixels
    float margin;     // extra widening of each span, pixels
};

inline Span SlabRow(const SlabBound& c, float py) {
    const float ry = py - c.y0;
    Span s{c.boxLo, c.boxHi};
    // Across the line: n . (p - start) = ux * ry - uy * (x - x0), within reach.
    const float across = c.ux * ry;
    if (c.uy == 0.0f) {
        if (!(std::fabs(across) <= c.reach)) return Span{INFINITY, -INFINITY};
    } else {
        float a = c.x0 + (across - c.reach) * c.inverseUy;
        float b = c.x0 + (across + c.reach) * c.inverseUy;
        if (a > b) std::swap(a, b);
        s.lo = std::max(s.lo, a - c.margin);
        s.hi = std::min(s.hi, b + c.margin);
    }
    // Along the line: u . (p - start) = ux * (x - x0) + uy * ry, within
    // -reach .. length + reach (the caps' extent).
    const float along = c.uy * ry;
    if (c.ux == 0.0f) {
        if (!(along >= -c.reach && along <= c.length + c.reach)) return Span{INFINITY, -INFINITY};
    } else {
        float a = c.x0 + (-c.reach - along) * c.inverseUx;
        float b = c.x0 + (c.length + c.reach - along) * c.inverseUx;
        if (a > b) std::swap(a, b);
        s.lo = std::max(s.lo, a - c.margin);
        s.hi = std::min(s.hi, b + c.margin);
    }
    return s;
}

// --------------------------------------------------------------- BlendPixel, FillDisc, DrawSegment

// Disc coverage radius - d + 0.5 around (cx, cy) over the scan box
// [boxX0, boxX1] x [boxY0, boxY1] (floats, before clipping).
void BlendDiscCoverage(FrameBuffer& frame, float cx, float cy, float radius, float boxX0,
                       float boxY0, float boxX1, float boxY1, const ColorRGBA& color,
                       float opacity) {
    const PixelRange cols = ClipRange(boxX0, boxX1, frame.width);
    const PixelRange rows = ClipRange(boxY0, boxY1, frame.height);
    if (cols.first > cols.last || rows.first > rows.last) return;
    const ScaledColor sc = Scale(color.r, color.g, color.b);
    const float magnitude = std::fabs(cx) + std::fabs(cy) + radius +
                            static_cast<float>(std::max(frame.width, frame.height));
    const float margin = SpanMargin(magnitude);
    const float reach = radius + 0.5f + margin;
    for (int y = rows.first; y <= rows.last; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        Span s{INFINITY, -INFINITY};
        IncludeDiscRow(s, cx, cy, reach, py);
        if (!(s.lo <= s.hi)) continue;
        const PixelRange span =
            ClipRange(std::max(s.lo - margin, static_cast<float>(cols.first)),
                      std::min(s.hi + margin, static_cast<float>(cols.last + 1)), frame.width);
        std::uint8_t* row = RowPointer(frame, y);
        for (int x = span.first; x <= span.last; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float dx = px - cx;
            const float dy = py - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float coverage = Clamp01(radius - d + 0.5f);
            if (coverage == 0.0f) continue;
            BlendBytes(row + 4 * x, sc, coverage * opacity * color.a);
        }
    }
}

// What DrawSegment and DrawSegmentPlain share before their pixel loops.
struct SegmentSetup {
    float h;          // half the thickness, pixels
    float dx, dy;     // end minus start, pixels
    float length;     // segment length, pixels
    float ux, uy;     // unit direction
    PixelRange cols;  // columns of the bounding box within the frame
    PixelRange rows;  // rows of the bounding box within the frame
    ScaledColor sc;   // the colour times 255
};

// The checks and set-up of a segment: false when nothing (more) is to be
// drawn. Nothing is drawn without pixels, opacity or thickness, for
// non-finite coordinates or for a length that overflows; endpoints that
// (nearly) coincide draw the round dot here and also give false.
bool SetUpSegment(FrameBuffer& frame, float x0, float y0, float x1, float y1, float thickness,
                  const ColorRGBA& color, float opacity, SegmentSetup& g) {
    if (!HasPixels(frame)) return false;
    if (!(opacity > 0.0f) || !(thickness > 0.0f)) return false;
    if (!Finite(x0) || !Finite(y0) || !Finite(x1) || !Finite(y1) || !Finite(thickness))
        return false;
    g.h = thickness / 2.0f;
    g.dx = x1 - x0;
    g.dy = y1 - y0;
    g.length = std::sqrt(g.dx * g.dx + g.dy * g.dy);
    if (!Finite(g.length)) return false;  // endpoints so far apart that the length overflows

    const float grow = g.h + 1.0f;
    const float boxX0 = std::min(x0, x1) - grow;
    const float boxX1 = std::max(x0, x1) + grow;
    const float boxY0 = std::min(y0, y1) - grow;
    const float boxY1 = std::max(y0, y1) + grow;
    if (g.length < 1e-4f) {
        BlendDiscCoverage(frame, x0, y0, g.h, boxX0, boxY0, boxX1, boxY1, color, opacity);
        return false;
    }

    g.cols = ClipRange(boxX0, boxX1, frame.width);
    g.rows = ClipRange(boxY0, boxY1, frame.height);
    if (g.cols.first > g.cols.last || g.rows.first > g.rows.last) return false;
    g.sc = Scale(color.r, color.g, color.b);
    g.ux = g.dx / g.length;
    g.uy = g.dy / g.length;
    return true;
}

}  // namespace

void BlendPixel(FrameBuffer& frame, std::int32_t x, std::int32_t y, float red, float green,
                float blue, float alpha, float amount) {
    if (!HasPixels(frame)) return;
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return;
    BlendBytes(RowPointer(frame, y) + 4 * static_cast<std::ptrdiff_t>(x), Scale(red, green, blue),
               alpha * amount);
}

void FillDisc(FrameBuffer& frame, float centerX, float centerY, float radius,
              const ColorRGBA& color, float opacity) {
    if (!HasPixels(frame)) return;
    if (!(opacity > 0.0f) || !(radius > 0.0f)) return;
    if (!Finite(centerX) || !Finite(centerY) || !Finite(radius)) return;
    const float grow = radius + 1.0f;
    BlendDiscCoverage(frame, centerX, centerY, radius, centerX - grow, centerY - grow,
                      centerX + grow, centerY + grow, color, opacity);
}

void DrawSegment(FrameBuffer& frame, float x0, float y0, float x1, float y1, float thickness,
                 const ColorRGBA& color, float opacity) {
    SegmentSetup g;
    if (!SetUpSegment(frame, x0, y0, x1, y1, thickness, color, opacity, g)) return;
    const float h = g.h, dx = g.dx, dy = g.dy, length = g.length, ux = g.ux, uy = g.uy;
    const PixelRange cols = g.cols, rows = g.rows;
    const ScaledColor sc = g.sc;

    const float magnitude =
        std::max(std::max(std::fabs(x0), std::fabs(y0)), std::max(std::fabs(x1), std::fabs(y1))) +
        h + static_cast<float>(std::max(frame.width, frame.height));
    SlabBound bound;
    bound.x0 = x0;
    bound.y0 = y0;
    bound.ux = ux;
    bound.uy = uy;
    bound.inverseUy = uy != 0.0f ? 1.0f / uy : 0.0f;
    bound.inverseUx = ux != 0.0f ? 1.0f / ux : 0.0f;
    bound.length = length;
    bound.margin = SpanMargin(magnitude);
    bound.reach = h + 0.5f + bound.margin;
    bound.boxLo = std::min(x0, x1) - bound.reach - bound.margin;
    bound.boxHi = std::max(x0, x1) + bound.reach + bound.margin;
#if VANTREL_RASTER_SSE2
    // A steep segment touches a new cache line in every row, and a frame
    // does not stay in L1 or L2, so the row kPrefetchRows further down is
    // asked for ahead, at the column where the segment's line crosses it
    // (only a hint: no byte depends on it).
    constexpr int kPrefetchRows = 16;
    const bool prefetches =
        rows.last - rows.first > kPrefetchRows && std::fabs(dy) > std::fabs(dx) * 0.25f;
    const float columnPerRow = prefetches ? dx / dy : 0.0f;
    const float lastColumn = static_cast<float>(frame.width - 1);
#endif

#if VANTREL_RASTER_SSE2
    const __m128 vr255 = _mm_set1_ps(sc.r255), vg255 = _mm_set1_ps(sc.g255),
                 vb255 = _mm_set1_ps(sc.b255);
    const __m128 vx0 = _mm_set1_ps(x0), vdx = _mm_set1_ps(dx), vlen = _mm_set1_ps(length);
    const __m128 vux = _mm_set1_ps(ux), vuy = _mm_set1_ps(uy), vy0 = _mm_set1_ps(y0);
    const __m128 vh = _mm_set1_ps(h), half = _mm_set1_ps(0.5f);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 vop = _mm_set1_ps(opacity), va = _mm_set1_ps(color.a);
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    // The blends of four-pixel blocks wait in a batch and are done together
    // after the coverage of many rows: the coverage of one row then runs
    // while earlier rows' divisions and square roots are still in flight.
    // A segment visits each pixel once (rows differ, blocks of a row do not
    // overlap), so deferring its blends leaves every byte as it was.
    struct PendingBlend {
        std::uint8_t* px;  // the block's first pixel
        __m128 k;          // factors, limited to 1
        __m128i mask;      // lanes that blend
    };
    constexpr int kBatch = 32;
    PendingBlend pending[kBatch];
    int pendingCount = 0;
    auto flush = [&]() {
        for (int i = 0; i < pendingCount; ++i) {
            BlendFourLanes(pending[i].px, pending[i].k, pending[i].mask, vr255, vg255, vb255);
        }
        pendingCount = 0;
    };
#endif

    for (int y = rows.first; y <= rows.last; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
#if VANTREL_RASTER_SSE2
        if (prefetches && y + kPrefetchRows <= rows.last) {
            const float ahead = x0 + (py + static_cast<float>(kPrefetchRows) - y0) * columnPerRow;
            const float column = ahead > 0.0f ? (ahead < lastColumn ? ahead : lastColumn) : 0.0f;
            _mm_prefetch(reinterpret_cast<const char*>(RowPointer(frame, y + kPrefetchRows) +
                                                       4 * static_cast<std::ptrdiff_t>(column)),
                         _MM_HINT_T0);
        }
#endif
        const Span s = SlabRow(bound, py);
        if (!(s.lo <= s.hi)) continue;
        const PixelRange span = CentreRange(s.lo, s.hi, cols);
        if (span.first > span.last) continue;
        std::uint8_t* row = RowPointer(frame, y);
        int x = span.first;
#if VANTREL_RASTER_SSE2
        // Four pixels at a time: the same float operations as the scalar
        // loop below, lane by lane (max/min with 0 first give the NaN-safe
        // clamps' results), then the four are blended together, each with
        // its own factor, those of coverage or factor 0 kept as they were.
        {
            const __m128 vrow = _mm_set1_ps((py - y0) * dy);
            const __m128 vpy = _mm_set1_ps(py);
            const __m128i lastPlusOne = _mm_set1_epi32(span.last + 1);
            for (; x <= span.last && x + 3 < frame.width; x += 4) {
                const __m128i index = _mm_add_epi32(_mm_set1_epi32(x), lanes);
                const __m128 px = _mm_add_ps(_mm_cvtepi32_ps(index), half);
                __m128 t = _mm_div_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(px, vx0), vdx), vrow), vlen);
                t = _mm_min_ps(_mm_max_ps(t, zero), vlen);
                const __m128 ex = _mm_sub_ps(px, _mm_add_ps(vx0, _mm_mul_ps(t, vux)));
                const __m128 ey = _mm_sub_ps(vpy, _mm_add_ps(vy0, _mm_mul_ps(t, vuy)));
                const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)));
                const __m128 cover =
                    _mm_min_ps(_mm_max_ps(_mm_add_ps(_mm_sub_ps(vh, d), half), zero), one);
                // The factor of each lane, and which lanes blend at all: a
                // covered pixel of the span whose factor is above 0.
                const __m128 k = _mm_mul_ps(_mm_mul_ps(cover, vop), va);
                const __m128 inSpan = _mm_castsi128_ps(_mm_cmplt_epi32(index, lastPlusOne));
                const __m128 blend = _mm_and_ps(
                    _mm_and_ps(_mm_cmpgt_ps(cover, zero), _mm_cmpgt_ps(k, zero)), inSpan);
                if (_mm_movemask_ps(blend) == 0) continue;
                if (pendingCount == kBatch) flush();
                pending[pendingCount++] =
                    PendingBlend{row + 4 * x, _mm_min_ps(k, one), _mm_castps_si128(blend)};
            }
        }
#endif
        for (; x <= span.last; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            float t = ((px - x0) * dx + (py - y0) * dy) / length;
            t = t > 0.0f ? (t < length ? t : length) : 0.0f;
            const float qx = x0 + t * ux;
            const float qy = y0 + t * uy;
            const float ex = px - qx;
            const float ey = py - qy;
            const float d = std::sqrt(ex * ex + ey * ey);
            const float coverage = Clamp01(h - d + 0.5f);
            if (coverage == 0.0f) continue;
            BlendBytes(row + 4 * x, sc, coverage * opacity * color.a);
        }
    }
#if VANTREL_RASTER_SSE2
    flush();
#endif
}

void DrawSegmentPlain(FrameBuffer& frame, float x0, float y0, float x1, float y1, float thickness,
                      const ColorRGBA& color, float opacity) {
    SegmentSetup g;
    if (!SetUpSegment(frame, x0, y0, x1, y1, thickness, color, opacity, g)) return;
    const float h = g.h, dx = g.dx, dy = g.dy, length = g.length, ux = g.ux, uy = g.uy;
    const PixelRange cols = g.cols, rows = g.rows;
    const ScaledColor sc = g.sc;
    // Every pixel of the bounding box, scalar.
    for (int y = rows.first; y <= rows.last; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        std::uint8_t* row = RowPointer(frame, y);
        for (int x = cols.first; x <= cols.last; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            float t = ((px - x0) * dx + (py - y0) * dy) / length;
            t = t > 0.0f ? (t < length ? t : length) : 0.0f;
            const float qx = x0 + t * ux;
            const float qy = y0 + t * uy;
            const float ex = px - qx;
            const float ey = py - qy;
            const float d = std::sqrt(ex * ex + ey * ey);
            const float coverage = Clamp01(h - d + 0.5f);
            if (coverage == 0.0f) continue;
            BlendBytes(row + 4 * x, sc, coverage * opacity * color.a);
        }
    }
}

// ---------------------------------------------------------------- FillRect, FillTriangle

void FillRect(FrameBuffer& frame, float left, float top, float right, float bottom,
              const ColorRGBA& color, float opacity) {
    if (!HasPixels(frame)) return;
    if (!Finite(left) || !Finite(top) || !Finite(right) || !Finite(bottom)) return;
    const float k = opacity * color.a;
    if (!(k > 0.0f)) return;
    // ClipRange covers floor(lo) .. ceil(hi) - 1 and is empty when
    // ceil(hi) is not above floor(lo): exactly the rectangle's pixel span.
    const PixelRange cols = ClipRange(left, right, frame.width);
    const PixelRange rows = ClipRange(top, bottom, frame.height);
    if (cols.first > cols.last || rows.first > rows.last) return;
    const ScaledColor sc = Scale(color.r, color.g, color.b);
    const float kClamped = k > 1.0f ? 1.0f : k;
    for (int y = rows.first; y <= rows.last; ++y) {
        BlendSpanBytes(RowPointer(frame, y) + 4 * cols.first, cols.last - cols.first + 1, sc,
                       kClamped);
    }
}

void FillTriangle(FrameBuffer& frame, PointF a, PointF b, PointF c, const ColorRGBA& color,
                  float opacity) {
    if (!HasPixels(frame)) return;
    if (!Finite(a.x) || !Finite(a.y) || !Finite(b.x) || !Finite(b.y) || !Finite(c.x) ||
        !Finite(c.y))
        return;
    const float k = opacity * color.a;
    if (!(k > 0.0f)) return;
    const PixelRange cols = ClipRange(std::min(std::min(a.x, b.x), c.x),
                                      std::max(std::max(a.x, b.x), c.x), frame.width);
    const PixelRange rows = ClipRange(std::min(std::min(a.y, b.y), c.y),
                                      std::max(std::max(a.y, b.y), c.y), frame.height);
    if (cols.first > cols.last || rows.first > rows.last) return;
    const ScaledColor sc = Scale(color.r, color.g, color.b);
    const float abX = a.x - b.x, abY = a.y - b.y;
    const float bcX = b.x - c.x, bcY = b.y - c.y;
    const float caX = c.x - a.x, caY = c.y - a.y;
    for (int y = rows.first; y <= rows.last; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        std::uint8_t* row = RowPointer(frame, y);
        for (int x = cols.first; x <= cols.last; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float e1 = (px - b.x) * abY - (py - b.y) * abX;
            const float e2 = (px - c.x) * bcY - (py - c.y) * bcX;
            const float e3 = (px - a.x) * caY - (py - a.y) * caX;
            const bool negative = e1 < 0.0f || e2 < 0.0f || e3 < 0.0f;
            const bool positive = e1 > 0.0f || e2 > 0.0f || e3 > 0.0f;
            if (negative && positive) continue;
            // Edge values that overflowed to NaN decide nothing: outside.
            if (std::isnan(e1) || std::isnan(e2) || std::isnan(e3)) continue;
            BlendBytes(row + 4 * x, sc, k);
        }
    }
}

// ---------------------------------------------------------------- Arcs

namespace {

constexpr float kArcStep = 0.06544985f;  // radians per segment at most: 3.75 degrees
constexpr int kMinArcSegments = 6;
// Sweeps beyond about 170 turns only retrace the ellipse; the cap keeps the
// work bounded for extreme angles.
constexpr int kMaxArcSegments = 16384;

// One arc's subdivision.
struct ArcSplit {
    float a0;     // start angle, radians
    float sweep;  // signed sweep, radians
    int n;        // number of segments
};

// False for non-finite angles.
bool SplitArc(float startDegrees, float endDegrees, ArcSplit& out) {
    if (!Finite(startDegrees) || !Finite(endDegrees)) return false;
    out.a0 = startDegrees * kPi / 180.0f;
    out.sweep = endDegrees * kPi / 180.0f - out.a0;
    if (!Finite(out.sweep)) return false;
    const float count = std::ceil(std::fabs(out.sweep) / kArcStep);
    const float capped =
        count < static_cast<float>(kMaxArcSegments) ? count : static_cast<float>(kMaxArcSegments);
    out.n = std::max(kMinArcSegments, FloatToInt32(capped));
    return true;
}

inline PointF ArcPoint(const ArcSplit& arc, int i, float cx, float cy, float rx, float ry) {
    const float angle = arc.a0 + static_cast<float>(i) * arc.sweep / static_cast<float>(arc.n);
    return PointF{cx + rx * std::cos(angle), cy + ry * std::sin(angle)};
}

}  // namespace

void StrokeArc(FrameBuffer& frame, float centerX, float centerY, float radiusX, float radiusY,
               float startDegrees, float endDegrees, float thickness, const ColorRGBA& color,
               float opacity) {
    if (!HasPixels(frame)) return;
    if (!(opacity > 0.0f) || !(thickness > 0.0f) || !(radiusX > 0.0f) || !(radiusY > 0.0f)) return;
    if (!Finite(centerX) || !Finite(centerY) || !Finite(radiusX) || !Finite(radiusY)) return;
    ArcSplit arc;
    if (!SplitArc(startDegrees, endDegrees, arc)) return;
    PointF previous = ArcPoint(arc, 0, centerX, centerY, radiusX, radiusY);
    for (int i = 1; i <= arc.n; ++i) {
        const PointF p = ArcPoint(arc, i, centerX, centerY, radiusX, radiusY);
        DrawSegment(frame, previous.x, previous.y, p.x, p.y, thickness, color, opacity);
        previous = p;
    }
}

void AppendArcPoints(std::vector<PointF>& points, float centerX, float centerY, float radiusX,
                     float radiusY, float startDegrees, float endDegrees) {
    if (!Finite(centerX) || !Finite(centerY) || !Finite(radiusX) || !Finite(radiusY)) return;
    ArcSplit arc;
    if (!SplitArc(startDegrees, endDegrees, arc)) return;
    points.reserve(points.size() + static_cast<std::size_t>(arc.n) + 1);
    for (int i = 0; i <= arc.n; ++i)
        points.push_back(ArcPoint(arc, i, centerX, centerY, radiusX, radiusY));
}

// ---------------------------------------------------------------- Polylines and dash walking

namespace {

// Segments longer than this (far beyond any frame) walk their dash pattern
// only across the part near the frame; the rest advances the phase in one
// step each, so that extreme geometry costs a bounded amount of work.
constexpr float kLongDashSegment = 65536.0f;

// How far outside the frame a long segment's dashes are still walked. A
// stroke thicker than twice this (far beyond any Border or Line Thickness
// setting) would reach the frame from farther away; such dashes are left
// out, so that absurd thickness cannot make the walk cover an unbounded
// stretch.
constexpr float kMaxDashReach = 4096.0f;

// The dash walk along one segment from distance 0 to `length`, drawing the
// pieces that fall inside dashes; returns the advanced phase.
float WalkDashes(FrameBuffer& frame, float x0, float y0, float dx, float dy, float length,
                 float dash, float period, float phase, float thickness, const ColorRGBA& color,
                 float opacity) {
    float s = 0.0f;
    while (s < length) {
        float u = std::fmod(phase, period);
        if (u < 0.0f) u += period;
        const bool inDash = u < dash;
        const float patternStep = inDash ? dash - u : period - u;
        const float remaining = length - s;
        bool last = remaining <= patternStep;
        float step = last ? remaining : patternStep;
        // A position too large for the step to move it finishes the
        // segment in the current state.
        if (!last && !(s + step > s)) {
            step = remaining;
            last = true;
        }
        if (inDash) {
            const float a = s / length;
            const float b = (s + step) / length;
            DrawSegment(frame, x0 + a * dx, y0 + a * dy, x0 + b * dx, y0 + b * dy, thickness, color,
                        opacity);
        }
        s = last ? length : s + step;
        // A step below the phase's resolution (the phase sits within
        // rounding of a dash boundary) still has to cross that boundary,
        // or the walk would repeat the same step without end.
        const float advanced = phase + step;
        phase = advanced != phase ? advanced : std::nextafter(phase, INFINITY);
    }
    return phase;
}

}  // namespace

float StrokePolyline(FrameBuffer& frame, const std::vector<PointF>& points, float thickness,
                     const ColorRGBA& color, float opacity, bool dashed, float dashLength,
                     float gapLength, float phase) {
    if (points.size() < 2 || !(thickness > 0.0f) || !(opacity > 0.0f)) return phase;
    if (!dashed) {
        for (std::size_t i = 1; i < points.size(); ++i) {
            DrawSegment(frame, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y,
                        thickness, color, opacity);
        }
        return phase;
    }
    if (!Finite(phase)) return phase;
    const DashPattern<float> pattern = NormalizeDash<float>(dashLength, gapLength);
    const float dash = pattern.dash;
    const float period = pattern.period;
    if (!Finite(period)) return phase;
    const float width = static_cast<float>(frame.width);
    const float height = static_cast<float>(frame.height);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const PointF a = points[i - 1];
        const PointF b = points[i];
        if (!Finite(a.x) || !Finite(a.y) || !Finite(b.x) || !Finite(b.y)) continue;
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length < 1e-6f || !Finite(length)) continue;
        if (length <= kLongDashSegment) {
            phase = WalkDashes(frame, a.x, a.y, dx, dy, length, dash, period, phase, thickness,
                               color, opacity);
            continue;
        }
        // A very long segment: walk only the stretch near the frame, as a
        // segment of its own, and move the phase over the rest.
        float fLo = 0.0f;
        float fHi = 0.0f;
        const float grow =
            std::min(thickness / 2.0f, kMaxDashReach) + std::min(period, kMaxDashReach) + 2.0f;
        if (!HasPixels(frame) || !ClipSegmentToBox(a.x, a.y, dx, dy, -grow, -grow, width + grow,
                                                   height + grow, fLo, fHi)) {
            phase += length;
            continue;
        }
        const PointF near{a.x + fLo * dx, a.y + fLo * dy};
        const PointF far{a.x + fHi * dx, a.y + fHi * dy};
        const float vx = far.x - near.x;
        const float vy = far.y - near.y;
        const float visible = std::sqrt(vx * vx + vy * vy);
        phase += fLo * length;
        if (visible >= 1e-6f && Finite(visible)) {
            phase = WalkDashes(frame, near.x, near.y, vx, vy, visible, dash, period, phase,
                               thickness, color, opacity);
        }
        phase += length - fHi * length;
    }
    return phase;
}

// ---------------------------------------------------------------- Hatch coverage

namespace {

// Coverage of one family of hatch lines: 1 on a line, 0 one pixel away.
inline float HatchFamily(float x, float y, float nx, float ny, float spacing, float offset) {
    float v = std::fmod(x * nx + y * ny + offset, spacing);
    if (v < 0.0f) v += spacing;
    return Clamp01(1.0f - std::min(v, spacing - v));
}

}  // namespace

float HatchCoverage(float x, float y, int fillStyle, float spacing, float nx1, float ny1, float nx2,
                    float ny2, float offset) {
    switch (fillStyle) {
        case kFillSolid:
            return 1.0f;
        case kFillHatch:
            return HatchFamily(x, y, nx1, ny1, spacing, offset);
        case kFillCrossHatch:
            return std::max(HatchFamily(x, y, nx1, ny1, spacing, offset),
                            HatchFamily(x, y, nx2, ny2, spacing, offset));
        default:
            return 0.0f;
    }
}

}  // namespace vantrel
