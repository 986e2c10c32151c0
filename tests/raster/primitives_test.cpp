// Tests of the drawing primitives.
//
// Sections
//   1. Helpers and slow references
//   2. Blend rule and BlendPixel
//   3. Discs and segments
//   4. Rectangles and triangles
//   5. Arcs
//   6. Polylines and dashes
//   7. Hatch coverage
//   8. Degenerate, non-finite and huge geometry
#include "raster/primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::MakeFrame;
using test::OwnedFrame;

// ---- 1. Helpers and slow references -------------------------------------------

const ColorRGBA kPureRed{1.0f, 0.0f, 0.0f, 1.0f};
const ColorRGBA kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// All four bytes start at zero, alpha included, so any nonzero byte later proves a write. Touched
// relies on this.
OwnedFrame Black(int w = 32, int h = 24) {
    return MakeFrame(w, h, 0, 0, 0, 0);
}

// Only meaningful on a frame that started from Black; on another background each pixel would count
// as touched.
bool Touched(OwnedFrame& f, int x, int y) {
    const std::uint8_t* p = f.Pixel(x, y);
    return p[0] != 0 || p[1] != 0 || p[2] != 0 || p[3] != 0;
}

// Red byte a blend of full red at factor k gives over black.
int RedAt(float k) {
    // The cast truncates like the blend does, so RedAt(0.25) is 63.75 cut to 63. Starting from
    // alpha 0, the alpha byte follows the same formula, which lets tests use this for both
    // channels.
    return static_cast<int>(std::min(255.0f * std::min(k, 1.0f), 255.0f));
}

// Every pixel of the scan box, the coverage formula evaluated as written.
void ReferenceCapsule(OwnedFrame& f, float x0, float y0, float x1, float y1, float thickness,
                      const ColorRGBA& c, float opacity) {
    // Written as a negated comparison so that NaN also returns here; `opacity <= 0` would let NaN
    // through.
    if (!(opacity > 0.0f) || !(thickness > 0.0f)) return;
    const float h = thickness / 2.0f;
    const float dx = x1 - x0, dy = y1 - y0;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Coverage reaches 0 at a distance of h + 0.5 from the segment, so a margin of h + 1 keeps
    // every covered pixel centre inside the box.
    const float g = h + 1.0f;
    // The bounds are limited to the frame while still float. Converting to int first would be
    // undefined for coordinates beyond the int range.
    const float bx0 = std::max(std::floor(std::min(x0, x1) - g), 0.0f);
    const float bx1 = std::min(std::ceil(std::max(x0, x1) + g), static_cast<float>(f.view.width));
    const float by0 = std::max(std::floor(std::min(y0, y1) - g), 0.0f);
    const float by1 = std::min(std::ceil(std::max(y0, y1) + g), static_cast<float>(f.view.height));
    for (int y = static_cast<int>(by0); y < static_cast<int>(by1); ++y) {
        for (int x = static_cast<int>(bx0); x < static_cast<int>(bx1); ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            float d;
            // Below this length the segment counts as a dot around its first endpoint, which also
            // keeps the divisions by len in the other branch away from zero.
            if (len < 1e-4f) {
                d = std::sqrt((px - x0) * (px - x0) + (py - y0) * (py - y0));
            } else {
                // t is the distance along the segment of the point nearest to the pixel centre.
                // Clamping it to 0..len makes pixels past an end measure to that endpoint, which
                // produces the round caps. Keep the order of operations here: the results are
                // compared byte for byte, and an algebraically equal form can round differently.
                const float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / len, 0.0f, len);
                const float qx = x0 + t * (dx / len), qy = y0 + t * (dy / len);
                d = std::sqrt((px - qx) * (px - qx) + (py - qy) * (py - qy));
            }
            // Coverage falls from 1 to 0 over one pixel centred on the edge. With thickness 1, h
            // is 0.5: distance 0 gives 1, distance 0.5 gives 0.5, and distance 1 gives 0.
            const float cov = std::clamp(h - d + 0.5f, 0.0f, 1.0f);
            if (cov == 0.0f) continue;
            BlendPixel(f.view, x, y, c.r, c.g, c.b, c.a, cov * opacity);
        }
    }
}

// Same coverage ramp as the capsule, with r in place of h, but it scans the whole frame without a
// box. That makes it independent of any bounds calculation in FillDisc.
void ReferenceDisc(OwnedFrame& f, float cx, float cy, float r, const ColorRGBA& c, float opacity) {
    if (!(opacity > 0.0f) || !(r > 0.0f)) return;
    for (int y = 0; y < f.view.height; ++y) {
        for (int x = 0; x < f.view.width; ++x) {
            const float px = static_cast<float>(x) + 0.5f - cx,
                        py = static_cast<float>(y) + 0.5f - cy;
            const float cov = std::clamp(r - std::sqrt(px * px + py * py) + 0.5f, 0.0f, 1.0f);
            if (cov == 0.0f) continue;
            BlendPixel(f.view, x, y, c.r, c.g, c.b, c.a, cov * opacity);
        }
    }
}

// ---- 2. Blend rule and BlendPixel -----------------------------------------------

TEST(BlendPixel, FullRedAtFactorOneGivesOpaqueRed) {
    // At factor 1 nothing of the old pixel may remain, so the result has to be the same whether
    // the old alpha was empty, partial or full.
    for (std::uint8_t a : {0, 77, 255}) {
        OwnedFrame f = MakeFrame(2, 2, a, 10, 200, 30);
        BlendPixel(f.view, 1, 1, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        const std::uint8_t* p = f.Pixel(1, 1);
        EXPECT_EQ(p[kAlpha], 255);
        EXPECT_EQ(p[kRed], 255);
        EXPECT_EQ(p[kGreen], 0);
        EXPECT_EQ(p[kBlue], 0);
        EXPECT_EQ(f.Pixel(0, 0)[kGreen], 200);  // neighbours untouched
    }
}

TEST(BlendPixel, TruncatesAndUnitesAlpha) {
    struct Case {
        std::uint8_t oldA, oldR;
        float red, alpha, amount;
        std::uint8_t wantA, wantR;
    };
    // The factor is k = alpha * amount, limited to 1: the row with 2 and 3 gives 6 and behaves as
    // 1. Colour becomes (new - old) * k + old, alpha becomes old * (1 - k) + k on a 0..1 scale,
    // and both are truncated to bytes. Red is the only channel with varying input, as green and
    // blue stay at 0.
    const Case cases[] = {
        {255, 0, 0.5f, 1.0f, 1.0f, 255, 127},  // 127.5 truncates to 127
        {0, 0, 1.0f, 1.0f, 0.5f, 127, 127},    // alpha 0 at k 0.5 -> 127
        {255, 0, 1.0f, 0.5f, 1.0f, 255, 127},  // alpha stays 255
        {100, 200, 0.0f, 1.0f, 0.25f, 138,
         150},                                 // (0 - 200) * .25 + 200; (100/255 * .75 + .25) * 255
        {10, 10, 1.0f, 2.0f, 3.0f, 255, 255},  // k limited to 1
        {10, 10, 1.0f, 1.0f, -0.5f, 10, 10},   // negative k: unchanged
        {10, 10, 1.0f, 0.0f, 1.0f, 10, 10},    // alpha 0: unchanged
        {10, 10, 1.0f, 1.0f, 0.0f, 10, 10},    // amount 0: unchanged
        {10, 10, 1.0f, kNaN, 1.0f, 10, 10},    // NaN factor: unchanged
        {10, 10, 3.0f, 1.0f, 1.0f, 255, 255},  // component above 1 limited to 255
        {10, 10, -1.0f, 1.0f, 1.0f, 255, 0},   // component below 0 limited to 0
    };
    for (const Case& c : cases) {
        OwnedFrame f = MakeFrame(1, 1, c.oldA, c.oldR, 0, 0);
        BlendPixel(f.view, 0, 0, c.red, 0.0f, 0.0f, c.alpha, c.amount);
        EXPECT_EQ(f.Pixel(0, 0)[kAlpha], c.wantA) << c.red << " " << c.alpha << " " << c.amount;
        EXPECT_EQ(f.Pixel(0, 0)[kRed], c.wantR) << c.red << " " << c.alpha << " " << c.amount;
    }
}

TEST(BlendPixel, IgnoresPixelsOutsideAndFramesWithoutData) {
    OwnedFrame f = Black(4, 3);
    const OwnedFrame before = f;
    // One step beyond each of the four edges, then the extreme int values, where an offset
    // computed before the bounds check would overflow. The first pair is spelled out so that the
    // element type of the list can be deduced.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {-2147483647 - 1, 2147483647}}) {
        BlendPixel(f.view, x, y, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    EXPECT_EQ(f.pixels, before.pixels);
    FrameBuffer empty;
    BlendPixel(empty, 0, 0, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    // The data pointer is real here and only the width is 0, so a write that ignored the width
    // would show up in f.pixels.
    FrameBuffer zeroWidth{f.pixels.data(), 0, 3, 16};
    BlendPixel(zeroWidth, 0, 0, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(f.pixels, before.pixels);
}

TEST(BlendPixel, HonoursRowBytesWiderThanTheRow) {
    // Rows are 40 bytes apart although five pixels need only 20. Pixel (4, 2) must therefore start
    // at byte 2 * 40 + 4 * 4 = 96; a stride taken from the width would put it at 56.
    std::vector<std::uint8_t> storage(3 * 40, 0);
    FrameBuffer frame{storage.data(), 5, 3, 40};
    BlendPixel(frame, 4, 2, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(storage[2 * 40 + 16 + kRed], 255);
    EXPECT_EQ(std::count(storage.begin(), storage.end(), 255), 2);  // alpha and red only
}

// ---- 3. Discs and segments ---------------------------------------------------

TEST(FillDisc, RadiusThreeOnAPixelCentre) {
    OwnedFrame f = Black();
    FillDisc(f.view, 10.5f, 10.5f, 3.0f, kPureRed, 1.0f);
    EXPECT_EQ(f.Pixel(10, 10)[kRed], 255);
    EXPECT_EQ(f.Pixel(13, 10)[kRed], 127);  // centre exactly on the circle: coverage 0.5
    for (int y = 0; y < f.view.height; ++y) {
        for (int x = 0; x < f.view.width; ++x) {
            // Both the disc centre and the pixel centres lie at .5, so the distance is a plain
            // integer offset. A pixel is touched while 3 - d + 0.5 is above 0, that is d < 3.5:
            // offset (3, 1) at 3.16 is in, (3, 2) at 3.61 is out.
            const float d = std::hypot(static_cast<float>(x - 10), static_cast<float>(y - 10));
            EXPECT_EQ(Touched(f, x, y), d < 3.5f) << x << "," << y;
        }
    }
}

TEST(FillDisc, ColourAlphaOrOpacityZeroLeavesTheFrame) {
    // The blend factor is the product of coverage, colour alpha and opacity, so a zero in either
    // of the last two must leave the bytes alone. The third pair checks that a negative opacity
    // does not subtract colour.
    for (auto [alpha, opacity] : {std::pair{0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, -1.0f}}) {
        OwnedFrame f = Black();
        FillDisc(f.view, 10.0f, 10.0f, 4.0f, ColorRGBA{1, 1, 1, alpha}, opacity);
        DrawSegment(f.view, 1, 1, 20, 15, 3.0f, ColorRGBA{1, 1, 1, alpha}, opacity);
        FillRect(f.view, 0, 0, 10, 10, ColorRGBA{1, 1, 1, alpha}, opacity);
        FillTriangle(f.view, {0, 0}, {20, 0}, {0, 20}, ColorRGBA{1, 1, 1, alpha}, opacity);
        StrokeArc(f.view, 15, 12, 6, 4, 0, 360, 2, ColorRGBA{1, 1, 1, alpha}, opacity);
        StrokePolyline(f.view, {{1, 1}, {30, 20}}, 2, ColorRGBA{1, 1, 1, alpha}, opacity, true, 3,
                       2, 0);
        EXPECT_EQ(f.pixels, Black().pixels) << alpha << " " << opacity;
    }
}

// Thickness is a full width, so 6 corresponds to a disc of radius 3. With no direction to follow,
// the capsule collapses to its caps and must match FillDisc byte for byte.
TEST(DrawSegment, IdenticalEndpointsDrawARoundDot) {
    OwnedFrame dot = Black();
    DrawSegment(dot.view, 10.5f, 10.5f, 10.5f, 10.5f, 6.0f, kPureRed, 1.0f);
    OwnedFrame disc = Black();
    FillDisc(disc.view, 10.5f, 10.5f, 3.0f, kPureRed, 1.0f);
    EXPECT_EQ(dot.pixels, disc.pixels);
}

TEST(DrawSegment, HorizontalHairline) {
    OwnedFrame f = Black();
    // y = 10.5 runs through the centres of row 10, so distance 0 gives full coverage there. Rows 9
    // and 11 are 1 away, where 0.5 - 1 + 0.5 leaves nothing. A line at y = 10 would spread over
    // two rows instead.
    DrawSegment(f.view, 10.0f, 10.5f, 20.0f, 10.5f, 1.0f, kPureRed, 1.0f);
    for (int x = 10; x <= 19; ++x) EXPECT_EQ(f.Pixel(x, 10)[kRed], 255) << x;
    EXPECT_EQ(f.Pixel(9, 10)[kRed], 127);  // the caps: coverage 0.5
    EXPECT_EQ(f.Pixel(20, 10)[kRed], 127);
    EXPECT_FALSE(Touched(f, 8, 10));
    EXPECT_FALSE(Touched(f, 21, 10));
    for (int x = 0; x < f.view.width; ++x) {
        EXPECT_FALSE(Touched(f, x, 9)) << x;
        EXPECT_FALSE(Touched(f, x, 11)) << x;
    }
}

// The row spans of discs and segments must give exactly the bytes of the
// formula evaluated over the whole scan box.
TEST(DrawSegment, RowSpansMatchTheFullScanOnRandomInput) {
    // The fixed seed repeats the same engine sequence on each run, so the index printed by a
    // failure can be reproduced. Positions reach past the 64 x 48 frame on all sides to exercise
    // clipping.
    std::mt19937 rng(20240611u);
    std::uniform_real_distribution<float> pos(-20.0f, 84.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float thicknesses[] = {0.05f, 0.5f, 1.0f, 1.7f, 3.0f, 8.0f, 25.0f};
    for (int i = 0; i < 1500; ++i) {
        OwnedFrame fast = MakeFrame(64, 48, 40, 10, 20, 30);
        // Copied before anything is drawn, so both versions start from the same translucent,
        // non-black background and the blend with old content is compared too.
        OwnedFrame slow = fast;
        float x0 = pos(rng), y0 = pos(rng), x1 = pos(rng), y1 = pos(rng);
        // Prime divisors make the special shapes also occur in combination. Later lines overwrite
        // x1 from earlier ones: i = 0 meets all four conditions and ends up as a long horizontal
        // line. The dot offset of 3e-5 stays below the 1e-4 limit of the reference.
        if (i % 7 == 0) y1 = y0;                               // horizontal
        if (i % 11 == 0) x1 = x0;                              // vertical
        if (i % 13 == 0) x1 = x0 + 3e-5f, y1 = y0;             // a dot
        if (i % 17 == 0) x1 = x0 + 1e5f * (unit(rng) - 0.5f);  // long, mostly outside
        const float th = thicknesses[i % 7];
        const ColorRGBA c{unit(rng), unit(rng), unit(rng), 0.3f + 0.7f * unit(rng)};
        // Ranges from 0.2 to 1.2, so some cases have an opacity above 1 and depend on the limit on
        // the blend factor.
        const float op = 0.2f + unit(rng);
        DrawSegment(fast.view, x0, y0, x1, y1, th, c, op);
        ReferenceCapsule(slow, x0, y0, x1, y1, th, c, op);
        ASSERT_EQ(fast.pixels, slow.pixels)
            << i << ": " << x0 << "," << y0 << " " << x1 << "," << y1 << " " << th;

        OwnedFrame fastDisc = MakeFrame(64, 48, 40, 10, 20, 30);
        OwnedFrame slowDisc = fastDisc;
        // Gives radii from half to one and a half times the thickness, so the discs run from far
        // below a pixel to larger than 25.
        const float r = th * (0.5f + unit(rng));
        FillDisc(fastDisc.view, x0, y0, r, c, op);
        ReferenceDisc(slowDisc, x0, y0, r, c, op);
        ASSERT_EQ(fastDisc.pixels, slowDisc.pixels) << i << ": " << x0 << "," << y0 << " r " << r;
    }
}

// ---- 4. Rectangles and triangles ---------------------------------------------

TEST(FillRect, FractionalEdgesCoverWholePixels) {
    struct Case {
        float l, t, r, b;
        int cols0, cols1, rows0, rows1;  // covered, inclusive; cols1 < cols0 = nothing
    };
    // The left and top edges round down, the right and bottom ones round up, and there is no
    // partial coverage. 1.2 to 3.1 becomes columns 1 up to but not including 4. Zero width at 1.2
    // rounds to 1 and 2, which leaves one column, while at 2.0 both ends round to 2 and the span
    // is empty.
    const Case cases[] = {
        {1.2f, 1.2f, 3.1f, 3.1f, 1, 3, 1, 3},
        {1.2f, 0.0f, 1.2f, 5.0f, 1, 1, 0, 4},          // zero width at a fractional x: one column
        {2.0f, 0.0f, 2.0f, 5.0f, 0, -1, 0, -1},        // zero width on a pixel edge: nothing
        {3.0f, 2.0f, 1.0f, 4.0f, 0, -1, 0, -1},        // right of left: nothing
        {-5.5f, -3.0f, 2.5f, 1.0f, 0, 2, 0, 0},        // clipped at the top-left
        {28.5f, 20.0f, 99.0f, 99.0f, 28, 31, 20, 23},  // clipped at the bottom-right
    };
    for (const Case& c : cases) {
        OwnedFrame f = Black();
        FillRect(f.view, c.l, c.t, c.r, c.b, kPureRed, 1.0f);
        for (int y = 0; y < f.view.height; ++y) {
            for (int x = 0; x < f.view.width; ++x) {
                const bool inside = x >= c.cols0 && x <= c.cols1 && y >= c.rows0 && y <= c.rows1;
                ASSERT_EQ(f.Pixel(x, y)[kRed], inside ? 255 : 0)
                    << c.l << " " << c.t << " at " << x << "," << y;
            }
        }
    }
}

TEST(FillRect, BlendsWithOpacityTimesColourAlpha) {
    OwnedFrame f = Black(4, 4);
    FillRect(f.view, 0, 0, 4, 4, ColorRGBA{1, 0, 0, 0.5f}, 0.5f);
    // Opacity and colour alpha multiply to 0.25. Alpha matches red because the frame starts at
    // alpha 0, so only the added share counts.
    EXPECT_EQ(f.Pixel(3, 3)[kRed], RedAt(0.25f));
    EXPECT_EQ(f.Pixel(3, 3)[kAlpha], RedAt(0.25f));
}

TEST(FillTriangle, BothWindingsFillTheSamePixels) {
    // Swapping b and c reverses the winding without moving a corner. The fractional corners avoid
    // symmetric edges that could hide a difference between the two orders.
    const PointF a{1.0f, 1.0f}, b{20.3f, 4.7f}, c{6.2f, 19.9f};
    OwnedFrame cw = Black(), ccw = Black();
    FillTriangle(cw.view, a, b, c, kPureRed, 1.0f);
    FillTriangle(ccw.view, a, c, b, kPureRed, 1.0f);
    EXPECT_EQ(cw.pixels, ccw.pixels);

    // Right triangle: centres with x + y <= 4 are inside (edge included).
    for (bool flip : {false, true}) {
        OwnedFrame f = Black();
        if (flip)
            FillTriangle(f.view, {0, 0}, {0, 4}, {4, 0}, kPureRed, 1.0f);
        else
            FillTriangle(f.view, {0, 0}, {4, 0}, {0, 4}, kPureRed, 1.0f);
        // The centre of pixel (x, y) is at (x + 0.5, y + 0.5), so x + y <= 4 for centres becomes x
        // + y <= 3 for indices. Pixel (3, 0) has its centre at (3.5, 0.5), exactly on the slanted
        // edge, and has to be filled.
        for (int y = 0; y < f.view.height; ++y) {
            for (int x = 0; x < f.view.width; ++x)
                EXPECT_EQ(Touched(f, x, y), x + y <= 3) << x << "," << y;
        }
    }
}

TEST(FillTriangle, DegenerateTriangleFillsOnlyCentresOnItsLine) {
    OwnedFrame f = Black();
    // With zero area, any centre on the line y = x passes the edge tests, even beyond the corners.
    // The extent of the corners has to stop the fill, hence the x <= 5 in the expectation.
    FillTriangle(f.view, {0.5f, 0.5f}, {5.5f, 5.5f}, {3.5f, 3.5f}, kPureRed, 1.0f);
    for (int y = 0; y < f.view.height; ++y) {
        for (int x = 0; x < f.view.width; ++x)
            EXPECT_EQ(Touched(f, x, y), x == y && x <= 5) << x << "," << y;
    }
    OwnedFrame point = Black();
    FillTriangle(point.view, {3.5f, 3.5f}, {3.5f, 3.5f}, {3.5f, 3.5f}, kPureRed, 1.0f);
    EXPECT_TRUE(Touched(point, 3, 3));
    // One pixel of opaque red holds exactly two bytes of 255, alpha and red, so a count of 2 rules
    // out a second filled pixel.
    EXPECT_EQ(std::count(point.pixels.begin(), point.pixels.end(), 255), 2);
}

// ---- 5. Arcs -------------------------------------------------------------------

TEST(AppendArcPoints, SegmentCounts) {
    struct Case {
        float start, end;
        std::size_t points;  // segments + 1
    };
    // A full turn takes 96 segments, or one per 3.75 degrees, with at least 6: a sweep of 10
    // degrees or of none still gives 7 points. Direction does not change the count, and two turns
    // double it to 192. The 270..360 row expects one segment more than 0..90 for an equal sweep,
    // so changing the angle arithmetic can break it.
    const Case cases[] = {
        {0, 360, 97}, {0, 10, 7},  {0, 90, 25},   {270, 360, 26},
        {360, 0, 97}, {45, 45, 7}, {0, 720, 193},
    };
    for (const Case& c : cases) {
        std::vector<PointF> pts{{-1, -1}};  // appends after what is there
        AppendArcPoints(pts, 10, 20, 5, 3, c.start, c.end);
        // The extra 1 is the point put in beforehand, which must survive because the function
        // appends and does not clear.
        EXPECT_EQ(pts.size(), c.points + 1) << c.start << ".." << c.end;
        EXPECT_EQ(pts[0].x, -1.0f);
    }
}

TEST(AppendArcPoints, RunsFromStartToEndOnTheEllipse) {
    std::vector<PointF> pts;
    AppendArcPoints(pts, 10, 20, 5, 3, 90,
                    0);  // negative sweep: from below the centre to the right
    // A quarter turn backwards has the same 24 segments as a forward one. Angle 90 lies at y = 20
    // + 3, below the centre, because y grows downwards. The quarter check in the loop would catch
    // a sweep that took the long way round.
    ASSERT_EQ(pts.size(), 25u);
    EXPECT_NEAR(pts.front().x, 10.0f, 1e-5f);
    EXPECT_NEAR(pts.front().y, 23.0f, 1e-5f);
    EXPECT_NEAR(pts.back().x, 15.0f, 1e-5f);
    EXPECT_NEAR(pts.back().y, 20.0f, 1e-5f);
    for (const PointF& p : pts) {
        const float ex = (p.x - 10) / 5, ey = (p.y - 20) / 3;
        EXPECT_NEAR(ex * ex + ey * ey, 1.0f, 1e-5f);
        EXPECT_GE(p.x, 10.0f - 1e-5f);  // stays in the lower-right quarter
        EXPECT_GE(p.y, 20.0f - 1e-5f);
    }
}

TEST(StrokeArc, DrawsOneSegmentPerSubdivision) {
    for (auto [start, end] :
         {std::pair{0.0f, 360.0f}, {0.0f, 10.0f}, {270.0f, 360.0f}, {-30.0f, 200.0f}}) {
        std::vector<PointF> pts;
        // The expected image is built from the same points with separate segments. Opacity 0.6
        // matters: neighbouring segments overlap at their joints and blend twice there, so a
        // stroke drawn as one merged shape would give different bytes.
        AppendArcPoints(pts, 16.0f, 12.0f, 9.0f, 6.5f, start, end);
        OwnedFrame expected = Black();
        for (std::size_t i = 1; i < pts.size(); ++i) {
            DrawSegment(expected.view, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y, 1.5f,
                        kPureRed, 0.6f);
        }
        OwnedFrame f = Black();
        StrokeArc(f.view, 16.0f, 12.0f, 9.0f, 6.5f, start, end, 1.5f, kPureRed, 0.6f);
        EXPECT_EQ(f.pixels, expected.pixels) << start << ".." << end;
    }
}

TEST(StrokeArc, DegenerateRadiiOrThicknessDrawNothing) {
    // A zero radius, a negative radius and a zero thickness, each with the other two values valid,
    // so that each check is reached on its own.
    for (auto [rx, ry, th] :
         {std::tuple{0.0f, 5.0f, 1.0f}, {5.0f, -1.0f, 1.0f}, {5.0f, 5.0f, 0.0f}}) {
        OwnedFrame f = Black();
        StrokeArc(f.view, 10, 10, rx, ry, 0, 360, th, kPureRed, 1.0f);
        EXPECT_EQ(f.pixels, Black().pixels);
    }
}

// ---- 6. Polylines and dashes ---------------------------------------------------

TEST(StrokePolyline, JointsAreBlendedTwice) {
    OwnedFrame f = Black();
    // With half a width of 1, pixel 10 sits on the shared endpoint and gets full coverage from
    // both capsules, while pixels 7 and 13 are 3 away from it and get only one. The dash lengths 6
    // and 4 are passed to show that they have no effect while dashing is off.
    const float phase = StrokePolyline(f.view, {{5.5f, 10.5f}, {10.5f, 10.5f}, {15.5f, 10.5f}},
                                       2.0f, kPureRed, 0.5f, false, 6, 4, 1.25f);
    EXPECT_EQ(phase, 1.25f);                // solid lines leave the phase alone
    EXPECT_EQ(f.Pixel(7, 10)[kRed], 127);   // one capsule at 0.5
    EXPECT_EQ(f.Pixel(10, 10)[kRed], 191);  // both: 127, then (255 - 127) * 0.5 + 127
    EXPECT_EQ(f.Pixel(13, 10)[kRed], 127);
}

TEST(StrokePolyline, FewerThanTwoPointsOrNoStrokeDrawNothing) {
    OwnedFrame f = Black();
    // In these four calls the phase comes back unchanged, without the path length added, even
    // where there are two points: (3, 3) to (9, 9) would otherwise add about 8.49. The frame is
    // shared, so one final comparison covers them together.
    EXPECT_EQ(StrokePolyline(f.view, {}, 2, kPureRed, 1, true, 3, 3, 4.5f), 4.5f);
    EXPECT_EQ(StrokePolyline(f.view, {{3, 3}}, 2, kPureRed, 1, true, 3, 3, 4.5f), 4.5f);
    EXPECT_EQ(StrokePolyline(f.view, {{3, 3}, {9, 9}}, 0, kPureRed, 1, true, 3, 3, 4.5f), 4.5f);
    EXPECT_EQ(StrokePolyline(f.view, {{3, 3}, {9, 9}}, 2, kPureRed, 0, true, 3, 3, 4.5f), 4.5f);
    EXPECT_EQ(f.pixels, Black().pixels);
}

// Draws the pieces [from, to] of the segment (2, 10.5) - (22, 10.5) the way
// the dash walk places them: start + (s / L) * (end - start).
OwnedFrame Pieces(const std::vector<std::pair<float, float>>& pieces) {
    OwnedFrame f = Black();
    for (auto [from, to] : pieces) {
        // The division and multiplication by 20 look redundant but repeat the arithmetic of the
        // dash walk. Simplifying them could change the rounding and with it a byte of the exact
        // comparison.
        DrawSegment(f.view, 2.0f + from / 20.0f * 20.0f, 10.5f, 2.0f + to / 20.0f * 20.0f, 10.5f,
                    1.0f, kPureRed, 1.0f);
    }
    return f;
}

TEST(StrokePolyline, DashWalkWithPhases) {
    struct Case {
        float phase;
        std::vector<std::pair<float, float>> pieces;
        float result;
    };
    // The pattern is 6 on and 4 off, so it repeats every 10. Phase 3 starts inside a dash with 3
    // left, pauses until 7, draws 7..13, pauses until 17 and is cut off at 20. The returned phase
    // is the input plus the length 20, not wrapped to the period, so it can be passed on to a
    // following path.
    const Case cases[] = {
        {0.0f, {{0, 6}, {10, 16}}, 20.0f},
        {3.0f, {{0, 3}, {7, 13}, {17, 20}}, 23.0f},
        {-3.0f, {{3, 9}, {13, 19}}, 17.0f},  // pattern position of -3 is 7: inside the gap
    };
    for (const Case& c : cases) {
        OwnedFrame f = Black();
        const float phase = StrokePolyline(f.view, {{2.0f, 10.5f}, {22.0f, 10.5f}}, 1.0f, kPureRed,
                                           1.0f, true, 6.0f, 4.0f, c.phase);
        EXPECT_EQ(phase, c.result);
        EXPECT_EQ(f.pixels, Pieces(c.pieces).pixels) << c.phase;
    }
}

TEST(StrokePolyline, DashContinuesAroundACorner) {
    OwnedFrame f = Black();
    // The corner lies 5 into a dash of 8, so the remaining 3 carry over to the second side, drawn
    // as a capsule of its own. The gap from 8 to 10 then ends at y = 7.5. The result is the sum of
    // both sides, 5 + 10.
    const float phase = StrokePolyline(f.view, {{2.5f, 2.5f}, {7.5f, 2.5f}, {7.5f, 12.5f}}, 1.0f,
                                       kPureRed, 1.0f, true, 8.0f, 2.0f, 0.0f);
    EXPECT_EQ(phase, 15.0f);
    OwnedFrame expected = Black();
    DrawSegment(expected.view, 2.5f, 2.5f, 7.5f, 2.5f, 1.0f, kPureRed,
                1.0f);  // 0..5 on the first side
    DrawSegment(expected.view, 7.5f, 2.5f, 7.5f, 2.5f + (3.0f / 10.0f) * 10.0f, 1.0f, kPureRed,
                1.0f);                                                          // 5..8 goes on
    DrawSegment(expected.view, 7.5f, 7.5f, 7.5f, 12.5f, 1.0f, kPureRed, 1.0f);  // 10..15: next dash
    EXPECT_EQ(f.pixels, expected.pixels);
}

TEST(StrokePolyline, ZeroLengthSegmentsAreSkipped) {
    OwnedFrame f = Black();
    const float phase =
        StrokePolyline(f.view, {{2.0f, 10.5f}, {2.0f, 10.5f}, {22.0f, 10.5f}, {22.0f, 10.5f}}, 1.0f,
                       kPureRed, 1.0f, true, 6.0f, 4.0f, 0.0f);
    EXPECT_EQ(phase, 20.0f);
    EXPECT_EQ(f.pixels, Pieces({{0, 6}, {10, 16}}).pixels);
}

TEST(StrokePolyline, ZeroDashAndZeroGap) {
    // Gap 0: back-to-back pieces cover the same pixels as the solid line.
    OwnedFrame solid = Black(), dashed = Black();
    StrokePolyline(solid.view, {{2.0f, 10.5f}, {22.0f, 10.5f}}, 1.0f, kPureRed, 1.0f, false, 0, 0,
                   0);
    EXPECT_EQ(StrokePolyline(dashed.view, {{2.0f, 10.5f}, {22.0f, 10.5f}}, 1.0f, kPureRed, 1.0f,
                             true, 3.0f, 0.0f, 0.0f),
              20.0f);
    // Only the set of touched pixels is compared, not the bytes: the pieces overlap at their round
    // caps, and blending twice there may give other values than a single pass.
    for (int y = 0; y < solid.view.height; ++y) {
        for (int x = 0; x < solid.view.width; ++x)
            EXPECT_EQ(Touched(solid, x, y), Touched(dashed, x, y));
    }
    // Dash 0 is 0.01 long: round dots every 4.01 pixels.
    OwnedFrame dots = Black();
    const float phase = StrokePolyline(dots.view, {{2.0f, 10.5f}, {22.0f, 10.5f}}, 1.0f, kPureRed,
                                       1.0f, true, 0.0f, 4.0f, 0.0f);
    EXPECT_NEAR(phase, 20.0f, 1e-4f);
    // The first dot covers x = 1.5 at distance 0.5 and x = 2.5 at 0.49, each with about half
    // coverage. The centre at 3.5 is 1.49 away from it, and the one at 4.5 is 1.51 from the second
    // dot at 6.01, so both stay empty.
    EXPECT_TRUE(Touched(dots, 1, 10));  // the first dot, 2 .. 2.01
    EXPECT_TRUE(Touched(dots, 2, 10));
    EXPECT_FALSE(Touched(dots, 3, 10));  // between the first two dots
    EXPECT_FALSE(Touched(dots, 4, 10));
    EXPECT_TRUE(Touched(dots, 6, 10));  // the second dot at 6.01
}

// ---- 7. Hatch coverage -----------------------------------------------------------

TEST(HatchCoverage, RowsOfAHorizontalHatch) {
    for (int row = 0; row < 30; ++row) {
        // Coverage is 1 minus the distance from the projection plus offset to the nearest multiple
        // of the spacing, never below 0. For row 5, 5.5 + 0.5 = 6 hits a line exactly. Without the
        // offset, 5.5 and 6.5 are both 0.5 away from 6, so the line is shared by rows 5 and 6.
        const float y = static_cast<float>(row) + 0.5f;
        const float sharp = HatchCoverage(3.5f, y, kFillHatch, 6.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f);
        EXPECT_EQ(sharp, row % 6 == 5 ? 1.0f : 0.0f) << row;
        const float split = HatchCoverage(3.5f, y, kFillHatch, 6.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(split, row % 6 == 5 || row % 6 == 0 ? 0.5f : 0.0f) << row;
        EXPECT_EQ(HatchCoverage(3.5f, y, kFillSolid, 6.0f, 0, 1, 0, 0, 0.5f), 1.0f);
        EXPECT_EQ(HatchCoverage(3.5f, y, kFillNone, 6.0f, 0, 1, 0, 0, 0.5f), 0.0f);
    }
}

TEST(HatchCoverage, CrossHatchTakesTheLargerFamilyAndNegativeProjectionsWrap) {
    // Second family vertical: columns 5, 11, ... at offset 0.5.
    EXPECT_EQ(HatchCoverage(5.5f, 2.5f, kFillCrossHatch, 6.0f, 0, 1, 1, 0, 0.5f), 1.0f);
    EXPECT_EQ(HatchCoverage(2.5f, 5.5f, kFillCrossHatch, 6.0f, 0, 1, 1, 0, 0.5f), 1.0f);
    // Both projections are 2.5 + 0.5 = 3, as far from a line as the spacing of 6 allows, so
    // neither family contributes.
    EXPECT_EQ(HatchCoverage(2.5f, 2.5f, kFillCrossHatch, 6.0f, 0, 1, 1, 0, 0.5f), 0.0f);
    EXPECT_EQ(HatchCoverage(2.5f, 2.5f, kFillHatch, 6.0f, 0, 1, 1, 0, 0.5f), 0.0f);
    // Negative projection: -6.5 + 0.5 = -6, a multiple of the spacing.
    EXPECT_EQ(HatchCoverage(0.0f, -6.5f, kFillHatch, 6.0f, 0, 1, 0, 0, 0.5f), 1.0f);
    // -6.25 + 0.5 = -5.75 is 0.25 away from -6, which leaves 0.75. A remainder that keeps its
    // negative sign has to be wrapped before the distance is taken.
    EXPECT_EQ(HatchCoverage(0.0f, -6.25f, kFillHatch, 6.0f, 0, 1, 0, 0, 0.5f), 0.75f);
    // A diagonal unit normal.
    const float n = std::sqrt(0.5f);
    // The projection is 14 * 0.7071, about 9.9. Only the range is checked, because the irrational
    // normal makes an exact value depend on rounding.
    const float c = HatchCoverage(10.5f, 3.5f, kFillHatch, 4.0f, n, n, 0, 0, 0.0f);
    EXPECT_GE(c, 0.0f);
    EXPECT_LE(c, 1.0f);
}

// ---- 8. Degenerate, non-finite and huge geometry ---------------------------------

TEST(Primitives, NonFiniteGeometryDrawsNothing) {
    const float bad[] = {kNaN, kInf, -kInf};
    for (float v : bad) {
        // The background is opaque grey and the paint is white, so any pixel drawn by mistake
        // changes a byte. The bad value moves through different arguments, because a check on one
        // does not protect the others.
        OwnedFrame f = MakeFrame(16, 12, 255, 9, 9, 9);
        const OwnedFrame before = f;
        FillDisc(f.view, v, 5, 3, kWhite, 1);
        FillDisc(f.view, 5, v, 3, kWhite, 1);
        FillDisc(f.view, 5, 5, v, kWhite, 1);
        DrawSegment(f.view, v, 1, 10, 10, 2, kWhite, 1);
        DrawSegment(f.view, 1, 1, 10, v, 2, kWhite, 1);
        DrawSegment(f.view, 1, 1, 10, 10, v, kWhite, 1);
        FillRect(f.view, v, 0, 10, 10, kWhite, 1);
        FillRect(f.view, 0, 0, 10, v, kWhite, 1);
        FillTriangle(f.view, {v, 0}, {10, 0}, {0, 10}, kWhite, 1);
        FillTriangle(f.view, {0, 0}, {10, 0}, {0, v}, kWhite, 1);
        StrokeArc(f.view, v, 6, 4, 4, 0, 360, 1, kWhite, 1);
        StrokeArc(f.view, 8, 6, 4, v, 0, 360, 1, kWhite, 1);
        StrokeArc(f.view, 8, 6, 4, 4, v, 360, 1, kWhite, 1);
        StrokeArc(f.view, 8, 6, 4, 4, 0, v, 1, kWhite, 1);
        StrokePolyline(f.view, {{v, 1}, {10, 10}}, 2, kWhite, 1, false, 0, 0, 0);
        StrokePolyline(f.view, {{1, 1}, {10, v}}, 2, kWhite, 1, true, 3, 2, 0);
        // A NaN phase is handed back as NaN. It is tested with isnan because NaN compares unequal
        // to itself.
        EXPECT_TRUE(
            std::isnan(StrokePolyline(f.view, {{1, 1}, {10, 10}}, 2, kWhite, 1, true, 3, 2, kNaN)));
        EXPECT_EQ(f.pixels, before.pixels) << v;

        // Both calls share one vector, so it is empty only if neither a bad centre nor a bad angle
        // added a point.
        std::vector<PointF> pts;
        AppendArcPoints(pts, v, 0, 1, 1, 0, 90);
        AppendArcPoints(pts, 0, 0, 1, 1, 0, v);
        EXPECT_TRUE(pts.empty()) << v;
        EXPECT_EQ(HatchCoverage(v, 1.5f, kFillHatch, 6, 0, 1, 0, 0, 0), 0.0f);
    }
}

TEST(Primitives, HugeCoordinatesAreClippedAndTerminate) {
    // These values are finite, so a finiteness check on the arguments lets them pass. 3e9 is
    // already beyond int, squaring 1e30 overflows float, and with 3e38 even the difference of two
    // opposite coordinates becomes infinite. No pixels are asserted: the calls have to return, and
    // the phases must not be NaN.
    const float huge[] = {1e7f, -1e7f, 3e9f, -3e9f, 1e30f, -1e30f, 3e38f, -3e38f};
    for (float v : huge) {
        OwnedFrame f = Black(16, 12);
        FillDisc(f.view, v, 5, 3, kWhite, 1);
        FillDisc(f.view, 5, 5, std::fabs(v), kWhite, 1);
        DrawSegment(f.view, v, 1, 10, 10, 2, kWhite, 1);
        DrawSegment(f.view, -v, v, v, -v, 2, kWhite, 1);
        DrawSegment(f.view, 1, 1, 10, 10, std::fabs(v), kWhite, 1);
        FillRect(f.view, -std::fabs(v), -std::fabs(v), std::fabs(v), 2, kWhite, 1);
        FillTriangle(f.view, {v, 0}, {-v, v}, {0, -v}, kWhite, 1);
        StrokeArc(f.view, v, 6, 4, 4, 0, 360, 1, kWhite, 1);
        StrokeArc(f.view, 8, 6, std::fabs(v), 4, 0, 360, 1, kWhite, 1);
        StrokeArc(f.view, 8, 6, 4, 4, 0, v, 1, kWhite, 1);
        const float p1 =
            StrokePolyline(f.view, {{v, 1}, {-v, 10}, {5, 5}}, 2, kWhite, 1, true, 3, 2, 0);
        // Short dashes meet a huge phase here. At 1e7 neighbouring floats are 1 apart, so adding a
        // dash of 0.01 to the position changes nothing, and a loop that waits for such a sum to
        // grow would not end.
        const float p2 =
            StrokePolyline(f.view, {{1, 1}, {10, 10}, {3, 9}}, 2, kWhite, 1, true, 0.01f, 0, v);
        EXPECT_FALSE(std::isnan(p1)) << v;
        EXPECT_FALSE(std::isnan(p2)) << v;
        std::vector<PointF> pts;
        AppendArcPoints(pts, 0, 0, 1, 1, 0, v);
        // Caps the subdivision at 16384 segments plus the starting point. At 96 segments per turn,
        // a sweep of 1e30 degrees would otherwise exhaust memory.
        EXPECT_LE(pts.size(), 16385u);
    }
}

TEST(Primitives, LongLinesThroughTheFrameStaySolid) {
    OwnedFrame f = Black(40, 20);
    // Floats near 1e6 are 0.0625 apart, so the nearest point on the line is slightly off for each
    // pixel. The limit of 220 accepts coverage down to about 0.86.
    DrawSegment(f.view, -1e6f, 10.5f, 1e6f, 10.5f, 1.0f, kPureRed, 1.0f);
    for (int x = 0; x < 40; ++x) {
        EXPECT_GE(f.Pixel(x, 10)[kRed], 220) << x;  // rounding at 1e6 costs a little coverage
        EXPECT_FALSE(Touched(f, x, 9)) << x;
        EXPECT_FALSE(Touched(f, x, 11)) << x;
    }
    // A dashed line from far outside: the pattern stays regular across the frame.
    OwnedFrame d = Black(40, 20);
    const float phase = StrokePolyline(d.view, {{-1e6f, 5.5f}, {1e6f, 5.5f}}, 1.0f, kPureRed, 1.0f,
                                       true, 5.0f, 5.0f, 0.0f);
    EXPECT_NEAR(phase, 2e6f, 1.0f);
    int lit = 0;
    // Four periods of 10 cross the 40 columns, so about 20 pixels are fully lit. The bounds leave
    // room for rounding of the dash ends but reject a line that turned solid or vanished.
    for (int x = 0; x < 40; ++x) lit += d.Pixel(x, 5)[kRed] == 255 ? 1 : 0;
    EXPECT_GE(lit, 12);
    EXPECT_LE(lit, 24);
}

TEST(Primitives, HugePhaseOrTinyStepsStillTerminate) {
    OwnedFrame f = Black();
    for (float phase : {1e9f, -1e9f, 123456.789f, 5.9999995f}) {
        const float out = StrokePolyline(f.view, {{1, 1}, {30, 20}, {2, 22}}, 1.5f, kPureRed, 1.0f,
                                         true, 6.3f, 3.7f, phase);
        EXPECT_TRUE(std::isfinite(out)) << phase;
        // Equality is allowed because a large phase can swallow the path length: floats near 1e9
        // are 64 apart, so adding a side of about 28 rounds back to the same value.
        EXPECT_GE(out, phase) << phase;
    }
}

TEST(Primitives, FrameWithoutDataTakesNoWrites) {
    FrameBuffer none;
    // Has a plausible size and stride but a null pointer, so checking the dimensions alone would
    // not prevent a write.
    FrameBuffer zero{nullptr, 10, 10, 40};
    for (FrameBuffer* fb : {&none, &zero}) {
        FillDisc(*fb, 5, 5, 3, kPureRed, 1);
        DrawSegment(*fb, 0, 0, 9, 9, 2, kPureRed, 1);
        FillRect(*fb, 0, 0, 9, 9, kPureRed, 1);
        FillTriangle(*fb, {0, 0}, {9, 0}, {0, 9}, kPureRed, 1);
        StrokeArc(*fb, 5, 5, 3, 3, 0, 360, 1, kPureRed, 1);
        // Unlike a stroke with zero thickness or opacity, which returns the phase as it came, a
        // valid stroke on a frame without data still adds its length, sqrt(81 + 81). Dash patterns
        // thus continue in the same place whether or not there was anything to draw on.
        EXPECT_EQ(StrokePolyline(*fb, {{0, 0}, {9, 9}}, 2, kPureRed, 1, true, 2, 2, 0.0f),
                  std::sqrt(162.0f));  // the phase still advances along the path
    }
}

}  // namespace
}  // namespace vantrel
