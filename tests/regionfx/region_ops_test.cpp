// Tests of the region operations, the region rectangle, the exact-mask test
// and the region hash.
//
// Sections
//   1. Fixtures
//   2. Rectangle, mask test, hash
//   3. Per-pixel modes: Invert, Hue Rotate, Posterize, Diagonal Hatch, Time Shift
//   4. Neighbourhood modes: Blur, Mosaic
//   5. Moving modes: Block Shuffle, Glitch
#include "regionfx/region_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "tests/support/blob_builders.h"
#include "tests/support/pattern_frame.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::BoxOnlyBlob;
using test::MakeFrame;
using test::OwnedFrame;

// ---- 1. Fixtures ----------------------------------------------------------------

// Every pixel different: colours from the position, alpha varying too.
OwnedFrame Pattern(int w, int h) {
    return test::PositionPatternFrame(w, h, {90, 7, 3, 160});
}

const DetectionResult kNoMap;

// Destination starts as a copy of the source, as in the pipeline.
struct Scene {
    OwnedFrame source;
    OwnedFrame destination;
    explicit Scene(OwnedFrame s) : source(s), destination(s) {}
};

bool SameRgb(const std::uint8_t* a, const std::uint8_t* b) {
    return a[kRed] == b[kRed] && a[kGreen] == b[kGreen] && a[kBlue] == b[kBlue];
}

// Every pixel outside rect keeps all four bytes; alpha is never changed.
void ExpectOnlyRgbInsideChanged(Scene& s, const RegionRect& rect) {
    for (int y = 0; y < s.source.view.height; ++y) {
        for (int x = 0; x < s.source.view.width; ++x) {
            const std::uint8_t* a = s.source.Pixel(x, y);
            const std::uint8_t* b = s.destination.Pixel(x, y);
            ASSERT_EQ(a[kAlpha], b[kAlpha]) << x << "," << y;
            const bool inside = x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1;
            if (!inside) {
                ASSERT_TRUE(SameRgb(a, b)) << "outside changed at " << x << "," << y;
            }
        }
    }
}

// ---- 2. Rectangle, mask test, hash ------------------------------------------------

TEST(ComputeRegionRect, BoxRoundedOutwardAndClamped) {
    struct Case {
        Blob blob;
        float padding, scale;
        bool squarify;
        RegionRect want;
    };
    const Case cases[] = {
        {BoxOnlyBlob(0, 10, 10, 30, 30), 0, 100, false, {10, 10, 30, 30}},
        {BoxOnlyBlob(0, 10, 10, 30, 30), 2.5f, 100, false, {7, 7, 33, 33}},  // 7.5 .. 32.5 outward
        {BoxOnlyBlob(0, 10, 10, 30, 30),
         -100,
         100,
         false,
         {20, 20, 20, 20}},  // padding -100: empty
        {BoxOnlyBlob(0, 10, 10, 31, 20),
         0,
         50,
         false,
         {15, 12, 26, 18}},  // 15.25 .. 25.75, 12.5 .. 17.5
        {BoxOnlyBlob(0, 10, 10, 30, 20), 0, 100, true, {10, 5, 30, 25}},  // squarified to 20 x 20
        {BoxOnlyBlob(0, -5, 50, 20, 70),
         0,
         100,
         false,
         {0, 50, 20, 60}},  // clamped to the 64 x 60 frame
        {BoxOnlyBlob(0, 10, 10, 30, 30),
         0,
         -20,
         false,
         {20, 20, 20, 20}},  // negative scale counts as 0
    };
    for (const Case& c : cases) {
        RenderSettings s;
        s.boxPadding = c.padding;
        s.boxScale = c.scale;
        s.squarify = c.squarify;
        const RegionRect r = ComputeRegionRect(c.blob, s, 64, 60);
        EXPECT_EQ(r.x0, c.want.x0) << c.padding << " " << c.scale;
        EXPECT_EQ(r.y0, c.want.y0) << c.padding << " " << c.scale;
        EXPECT_EQ(r.x1, c.want.x1) << c.padding << " " << c.scale;
        EXPECT_EQ(r.y1, c.want.y1) << c.padding << " " << c.scale;
    }
    RenderSettings bad;
    bad.boxPadding = std::nanf("");
    const RegionRect r = ComputeRegionRect(BoxOnlyBlob(0, 10, 10, 30, 30), bad, 64, 60);
    EXPECT_FALSE(r.x0 < r.x1 && r.y0 < r.y1);
}

TEST(PixelInBlob, LooksUpTheCellOfThePixel) {
    DetectionResult r;
    EXPECT_FALSE(PixelInBlob(r, BoxOnlyBlob(0, 0, 0, 9, 9), 0, 0));  // empty map
    r.mapWidth = 3;
    r.mapHeight = 2;
    r.mapScale = 4;
    r.labelMap = {1, 0, 2,  //
                  0, 1, 2};
    const Blob first = BoxOnlyBlob(0, 0, 0, 12, 8);
    const Blob second = BoxOnlyBlob(1, 0, 0, 12, 8);
    EXPECT_TRUE(PixelInBlob(r, first, 3, 3));
    EXPECT_FALSE(PixelInBlob(r, first, 4, 3));
    EXPECT_TRUE(PixelInBlob(r, first, 7, 4));
    EXPECT_TRUE(PixelInBlob(r, second, 8, 0));
    EXPECT_TRUE(PixelInBlob(r, second, 500, 500));  // clamped to the last cell
    EXPECT_FALSE(PixelInBlob(r, second, 0, 0));
}

TEST(RegionHash, KnownValues) {
    // Values computed independently with arbitrary-precision integers.
    EXPECT_EQ(RegionHash(0, 0, 0, 0), 0u);
    EXPECT_EQ(RegionHash(0, 0, 1, 0), 2605812845u);
    EXPECT_EQ(RegionHash(1, 2, 3, 4), 1456502692u);
    EXPECT_EQ(RegionHash(7, 5, 1, 0), 3327257002u);
    EXPECT_EQ(RegionHash(0xFFFFFFFFu, 0xFFFFFFFFu, 35, 81), 2955505618u);
    EXPECT_EQ(RegionHash(42, 3, 10, 146), 20241549u);
}

// ---- 3. Per-pixel modes ---------------------------------------------------------------

TEST(RegionInvert, AmountMapping) {
    const RegionRect rect{3, 2, 17, 11};
    for (float amount : {0.0f, 50.0f, 100.0f}) {
        Scene s(Pattern(20, 14));
        RegionInvert(s.destination.view, s.source.view, kNoMap, BoxOnlyBlob(0, 3, 2, 17, 11), false,
                     rect, amount);
        ExpectOnlyRgbInsideChanged(s, rect);
        for (int y = rect.y0; y < rect.y1; ++y) {
            for (int x = rect.x0; x < rect.x1; ++x) {
                const std::uint8_t* a = s.source.Pixel(x, y);
                const std::uint8_t* b = s.destination.Pixel(x, y);
                for (int c : {kRed, kGreen, kBlue}) {
                    const int want = amount == 0.0f ? a[c] : amount == 100.0f ? 255 - a[c] : 127;
                    ASSERT_EQ(b[c], want) << amount << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(RegionHueRotate, GreysStayAndAFullTurnChangesNothing) {
    OwnedFrame src = MakeFrame(4, 1);
    const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 200, 30}, {90, 90, 90}, {12, 140, 250}};
    for (int x = 0; x < 4; ++x) {
        src.Pixel(x, 0)[kRed] = colours[x][0];
        src.Pixel(x, 0)[kGreen] = colours[x][1];
        src.Pixel(x, 0)[kBlue] = colours[x][2];
    }
    const RegionRect rect{0, 0, 4, 1};
    for (float amount : {0.0f, 100.0f}) {
        Scene s(src);
        RegionHueRotate(s.destination.view, s.source.view, kNoMap, BoxOnlyBlob(0, 0, 0, 4, 1),
                        false, rect, amount);
        for (int x = 0; x < 4; ++x) {
            for (int c : {kRed, kGreen, kBlue}) {
                EXPECT_LE(std::abs(s.destination.Pixel(x, 0)[c] - s.source.Pixel(x, 0)[c]), 1)
                    << amount << " " << x;
            }
        }
    }
    Scene half(src);
    RegionHueRotate(half.destination.view, half.source.view, kNoMap, BoxOnlyBlob(0, 0, 0, 4, 1),
                    false, rect, 50.0f);
    // 180 degrees: red turns to a cyan of equal green and blue.
    const std::uint8_t* red = half.destination.Pixel(0, 0);
    EXPECT_EQ(red[kRed], 0);
    EXPECT_NEAR(red[kGreen], 108, 1);
    EXPECT_NEAR(red[kBlue], 108, 1);
    // Grey keeps its level (the matrix rows sum to one).
    EXPECT_NEAR(half.destination.Pixel(2, 0)[kRed], 90, 1);
    EXPECT_NEAR(half.destination.Pixel(2, 0)[kBlue], 90, 1);
}

TEST(RegionPosterize, LevelsPerAmount) {
    // A ramp of all 256 values.
    OwnedFrame src = MakeFrame(256, 1);
    for (int x = 0; x < 256; ++x)
        src.Pixel(x, 0)[kRed] = src.Pixel(x, 0)[kGreen] = src.Pixel(x, 0)[kBlue] =
            static_cast<std::uint8_t>(x);
    struct Case {
        float amount;
        std::size_t levels;
    };
    for (const Case c : {Case{0, 16}, Case{50, 9}, Case{100, 2}, Case{95, 3}}) {
        Scene s(src);
        RegionPosterize(s.destination.view, s.source.view, kNoMap, BoxOnlyBlob(0, 0, 0, 256, 1),
                        false, {0, 0, 256, 1}, c.amount);
        std::set<int> values;
        for (int x = 0; x < 256; ++x) values.insert(s.destination.Pixel(x, 0)[kGreen]);
        EXPECT_EQ(values.size(), c.levels) << c.amount;
        EXPECT_EQ(*values.begin(), 0);
        EXPECT_EQ(*values.rbegin(), 255);
    }
    Scene s(src);
    RegionPosterize(s.destination.view, s.source.view, kNoMap, BoxOnlyBlob(0, 0, 0, 256, 1), false,
                    {0, 0, 256, 1}, 0.0f);
    EXPECT_EQ(s.destination.Pixel(8, 0)[kRed], 0);   // 8 / 17 rounds to 0
    EXPECT_EQ(s.destination.Pixel(9, 0)[kRed], 17);  // 9 / 17 rounds to 1
    EXPECT_EQ(s.destination.Pixel(127, 0)[kRed], 119);
    Scene two(src);
    RegionPosterize(two.destination.view, two.source.view, kNoMap, BoxOnlyBlob(0, 0, 0, 256, 1),
                    false, {0, 0, 256, 1}, 100.0f);
    EXPECT_EQ(two.destination.Pixel(127, 0)[kRed], 0);
    EXPECT_EQ(two.destination.Pixel(128, 0)[kRed], 255);
}

TEST(RegionDiagonalHatch, EveryFourthDiagonalDarkens) {
    const RegionRect rect{2, 1, 15, 12};
    for (float amount : {0.0f, 100.0f, 50.0f}) {
        Scene s(Pattern(18, 14));
        RegionDiagonalHatch(s.destination.view, s.source.view, kNoMap, BoxOnlyBlob(0, 2, 1, 15, 12),
                            false, rect, amount);
        ExpectOnlyRgbInsideChanged(s, rect);
        for (int y = rect.y0; y < rect.y1; ++y) {
            for (int x = rect.x0; x < rect.x1; ++x) {
                const std::uint8_t* a = s.source.Pixel(x, y);
                const std::uint8_t* b = s.destination.Pixel(x, y);
                if ((x + y) % 4 != 0 || amount == 0.0f) {
                    ASSERT_TRUE(SameRgb(a, b)) << amount << " at " << x << "," << y;
                } else if (amount == 100.0f) {
                    ASSERT_EQ(b[kRed] + b[kGreen] + b[kBlue], 0) << x << "," << y;
                } else {
                    ASSERT_EQ(b[kRed], a[kRed] / 2) << x << "," << y;  // v * 0.5, truncated
                }
            }
        }
    }
}

TEST(RegionTimeShift, BlendsTowardTheEarlierFrame) {
    const RegionRect rect{1, 1, 9, 7};
    OwnedFrame earlier = MakeFrame(10, 8, 17, 200, 100, 0);
    for (float amount : {0.0f, 50.0f, 100.0f}) {
        Scene s(Pattern(10, 8));
        RegionTimeShift(s.destination.view, s.source.view, kNoMap, BoxOnlyBlob(0, 1, 1, 9, 7),
                        false, rect, amount, &earlier.view);
        ExpectOnlyRgbInsideChanged(s, rect);
        const std::uint8_t* a = s.source.Pixel(4, 3);
        const std::uint8_t* b = s.destination.Pixel(4, 3);
        const float k = amount / 100.0f;
        EXPECT_EQ(b[kRed], static_cast<int>((200.0f - a[kRed]) * k + a[kRed])) << amount;
        EXPECT_EQ(b[kBlue], static_cast<int>((0.0f - a[kBlue]) * k + a[kBlue])) << amount;
    }
    // Missing, empty or differently sized earlier frames change nothing; the
    // same frame as the source changes nothing either.
    OwnedFrame wrongSize = MakeFrame(11, 8, 255, 255, 255, 255);
    FrameBuffer empty;
    Scene same(Pattern(10, 8));
    const FrameBuffer* frames[] = {nullptr, &empty, &wrongSize.view, &same.source.view};
    for (const FrameBuffer* t : frames) {
        Scene s(Pattern(10, 8));
        RegionTimeShift(s.destination.view, s.source.view, kNoMap, BoxOnlyBlob(0, 1, 1, 9, 7),
                        false, rect, 100.0f, t);
        EXPECT_EQ(s.destination.pixels, s.source.pixels);
    }
}

// ---- 4. Neighbourhood modes --------------------------------------------------------

TEST(RegionBlur, RadiusFromTheShorterSide) {
    // 30 x 15 region, Amount 100: radius lroundf(15 * 0.125) = 2, a 5 x 5 box.
    OwnedFrame src = MakeFrame(40, 25, 255, 0, 0, 0);
    src.Pixel(20, 12)[kRed] = 250;
    for (int y = 0; y < 25; ++y)
        src.Pixel(4, y)[kGreen] = 255;  // left of the region: never sampled
    const RegionRect rect{5, 5, 35, 20};
    Scene s(src);
    RegionBlur(s.destination.view, s.source.view, kNoMap, BoxOnlyBlob(0, 5, 5, 35, 20), false, rect,
               100.0f);
    ExpectOnlyRgbInsideChanged(s, rect);
    for (int y = rect.y0; y < rect.y1; ++y) {
        for (int x = rect.x0; x < rect.x1; ++x) {
            const bool near = std::abs(x - 20) <= 2 && std::abs(y - 12) <= 2;
            ASSERT_EQ(s.destination.Pixel(x, y)[kRed], near ? 10 : 0)
                << x << "," << y;  // 250 / 5 / 5
            ASSERT_EQ(s.destination.Pixel(x, y)[kGreen], 0) << x << "," << y;
        }
    }
    // Amount 10: radius lroundf(0.1875) = 0, nothing happens.
    Scene none(src);
    RegionBlur(none.destination.view, none.source.view, kNoMap, BoxOnlyBlob(0, 5, 5, 35, 20), false,
               rect, 10.0f);
    EXPECT_EQ(none.destination.pixels, none.source.pixels);
}

TEST(RegionBlur, EdgesRepeatTheRectanglesBorderPixels) {
    // Column 5 is the region's first column: with radius 2 its mean counts
    // it three times (columns 3 and 4 clamp to 5).
    OwnedFrame src = MakeFrame(20, 16, 255, 0, 0, 0);
    for (int y = 0; y < 16; ++y) src.Pixel(5, y)[kBlue] = 100;
    const RegionRect rect{5, 0, 20, 16};  // 15 x 16: radius 2
    Scene s(src);
    RegionBlur(s.destination.view, s.source.view, kNoMap, BoxOnlyBlob(0, 5, 0, 20, 16), false, rect,
               100.0f);
    EXPECT_EQ(s.destination.Pixel(5, 8)[kBlue], 60);  // 300 / 5
    EXPECT_EQ(s.destination.Pixel(6, 8)[kBlue], 40);
    EXPECT_EQ(s.destination.Pixel(7, 8)[kBlue], 20);
    EXPECT_EQ(s.destination.Pixel(8, 8)[kBlue], 0);
}

// Obviously correct blur: each pixel's taps added one by one in order.
void ReferenceBlur(const OwnedFrame& src, OwnedFrame& dst, const RegionRect& r, float amount) {
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    const int radius = static_cast<int>(
        std::lroundf(static_cast<float>(std::min(w, h)) * amount / 100.0f * 0.125f));
    if (radius < 1) return;
    const float div = static_cast<float>(2 * radius + 1);
    std::vector<float> horiz(static_cast<std::size_t>(w * h * 3));
    OwnedFrame s = src;
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) {
            for (int c = 0; c < 3; ++c) {
                float sum = 0.0f;
                for (int t = -radius; t <= radius; ++t)
                    sum += s.Pixel(std::clamp(x + t, r.x0, r.x1 - 1), y)[1 + c];
                horiz[static_cast<std::size_t>(((y - r.y0) * w + (x - r.x0)) * 3 + c)] = sum / div;
            }
        }
    }
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) {
            for (int c = 0; c < 3; ++c) {
                float sum = 0.0f;
                for (int t = -radius; t <= radius; ++t) {
                    const int row = std::clamp(y + t, r.y0, r.y1 - 1);
                    sum += horiz[static_cast<std::size_t>(((row - r.y0) * w + (x - r.x0)) * 3 + c)];
                }
                dst.Pixel(x, y)[1 + c] =
                    static_cast<std::uint8_t>(std::clamp(sum / div, 0.0f, 255.0f));
            }
        }
    }
}

TEST(RegionBlur, MatchesTapByTapSumsOnPatterns) {
    const RegionRect rects[] = {{0, 0, 48, 40}, {3, 7, 45, 22}, {10, 2, 26, 38}};
    for (const RegionRect& rect : rects) {
        for (float amount : {25.0f, 60.0f, 100.0f}) {
            Scene s(Pattern(48, 40));
            OwnedFrame want = s.source;
            RegionBlur(s.destination.view, s.source.view, kNoMap, BoxOnlyBlob(0, 0, 0, 1, 1), false,
                       rect, amount);
            ReferenceBlur(s.source, want, rect, amount);
            EXPECT_EQ(s.destination.pixels, want.pixels)
                << rect.x0 << "," << rect.y0 << " " << amount;
        }
    }
}

TEST(RegionMosaic, TileSizePerAmountAndTruncatedMeans) {
    // Amount 0: 2 x 2 tiles from the rectangle's corner.
    OwnedFrame src = MakeFrame(9, 7, 255, 0, 0, 0);
    src.Pixel(1, 1)[kRed] = 3;  // tile (1..2, 1..2): mean 3 / 4 = 0
    src.Pixel(3, 1)[kRed] = 9;  // tile (3..4, 1..2): mean 9 / 4 = 2
    src.Pixel(4, 2)[kRed] = 2;  // same tile: (9 + 2) / 4 = 2
    src.Pixel(7, 5)[kRed] = 8;  // cut tile (7, 5): a single pixel
    const RegionRect rect{1, 1, 8, 6};
    Scene s(src);
    RegionMosaic(s.destination.view, s.source.view, kNoMap, BoxOnlyBlob(0, 1, 1, 8, 6), false, rect,
                 0.0f);
    ExpectOnlyRgbInsideChanged(s, rect);
    EXPECT_EQ(s.destination.Pixel(1, 1)[kRed], 0);
    for (auto [x, y] : {std::pair{3, 1}, {4, 1}, {3, 2}, {4, 2}})
        EXPECT_EQ(s.destination.Pixel(x, y)[kRed], 2);
    EXPECT_EQ(s.destination.Pixel(7, 5)[kRed], 8);
    EXPECT_EQ(s.destination.Pixel(7, 4)[kRed], 0);  // tile (7, 3..4): cut at x1

    // Amount 100: tiles of 32; a 40 x 36 region has tiles of 32 and 8 across.
    Scene big(Pattern(48, 40));
    RegionMosaic(big.destination.view, big.source.view, kNoMap, BoxOnlyBlob(0, 0, 0, 40, 36), false,
                 {0, 0, 40, 36}, 100.0f);
    std::set<std::array<int, 3>> colours;
    for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < 40; ++x) {
            const std::uint8_t* p = big.destination.Pixel(x, y);
            colours.insert({p[kRed], p[kGreen], p[kBlue]});
            ASSERT_TRUE(SameRgb(p, big.destination.Pixel(x < 32 ? 0 : 32, y < 32 ? 0 : 32)))
                << x << "," << y;
        }
    }
    EXPECT_LE(colours.size(), 4u);
}

// ---- 5. Moving modes ----------------------------------------------------------------

// A frame whose 2 x 2 cells (of a 13 x 13 region at 1, 1) each have a colour
// naming the cell, and one more colour for the leftover row and column.
OwnedFrame CellFrame() {
    OwnedFrame f = MakeFrame(16, 16, 200, 0, 0, 0);
    for (int y = 1; y < 14; ++y) {
        for (int x = 1; x < 14; ++x) {
            const int cx = (x - 1) / 2, cy = (y - 1) / 2;
            std::uint8_t* p = f.Pixel(x, y);
            p[kRed] = cx < 6 && cy < 6 ? static_cast<std::uint8_t>(cy * 6 + cx + 1) : 250;
            p[kGreen] = static_cast<std::uint8_t>(x);
            p[kBlue] = static_cast<std::uint8_t>(y);
        }
    }
    return f;
}

// Source cell number (0..35) shown in destination cell n, -1 when mixed.
int CellShownIn(OwnedFrame& f, int n) {
    const int x0 = 1 + (n % 6) * 2, y0 = 1 + (n / 6) * 2;
    const int red = f.Pixel(x0, y0)[kRed];
    for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
            if (f.Pixel(x0 + dx, y0 + dy)[kRed] != red) return -1;
        }
    }
    return red - 1;
}

TEST(RegionBlockShuffle, PairsPerAmount) {
    const Blob blob = BoxOnlyBlob(4, 1, 1, 14, 14);
    const RegionRect rect{1, 1, 14, 14};
    struct Case {
        float amount;
        int moved;  // cells showing another cell's content
    };
    for (const Case c : {Case{1, 0}, Case{3, 0}, Case{6, 2}, Case{50, 18}, Case{100, 36}}) {
        Scene s(CellFrame());
        RegionBlockShuffle(s.destination.view, s.source.view, kNoMap, blob, false, rect, c.amount,
                           77);
        ExpectOnlyRgbInsideChanged(s, rect);
        int moved = 0;
        for (int n = 0; n < 36; ++n) {
            const int shown = CellShownIn(s.destination, n);
            ASSERT_GE(shown, 0) << n;
            ASSERT_EQ(CellShownIn(s.destination, shown), n) << "pairs swap both ways";
            moved += shown != n ? 1 : 0;
        }
        EXPECT_EQ(moved, c.moved) << c.amount;
        // The leftover column 13 and row 13 stay in place.
        for (int i = 1; i < 14; ++i) {
            EXPECT_TRUE(SameRgb(s.destination.Pixel(13, i), s.source.Pixel(13, i)));
            EXPECT_TRUE(SameRgb(s.destination.Pixel(i, 13), s.source.Pixel(i, 13)));
        }
        if (c.amount == 6) {
            // The single pair: the two cells with the smallest sort values.
            std::array<int, 36> order{};
            for (int n = 0; n < 36; ++n) order[static_cast<std::size_t>(n)] = n;
            std::sort(order.begin(), order.end(), [](int a, int b) {
                const std::uint32_t va = RegionHash(77, 4, static_cast<std::uint32_t>(a), 81);
                const std::uint32_t vb = RegionHash(77, 4, static_cast<std::uint32_t>(b), 81);
                return va != vb ? va < vb : a < b;
            });
            EXPECT_EQ(CellShownIn(s.destination, order[0]), order[1]);
        }
    }
}

TEST(RegionBlockShuffle, RegionsNarrowerThanSixPixelsStay) {
    Scene s(CellFrame());
    RegionBlockShuffle(s.destination.view, s.source.view, kNoMap, BoxOnlyBlob(0, 1, 1, 6, 14),
                       false, {1, 1, 6, 14}, 100.0f, 3);
    EXPECT_EQ(s.destination.pixels, s.source.pixels);
}

TEST(RegionGlitch, AmountZeroLeavesTheRegion) {
    Scene s(Pattern(30, 20));
    RegionGlitch(s.destination.view, s.source.view, kNoMap, BoxOnlyBlob(2, 2, 2, 28, 18), false,
                 {2, 2, 28, 18}, 0.0f, 9);
    EXPECT_EQ(s.destination.pixels, s.source.pixels);
}

TEST(RegionGlitch, BandsSlideWithAColourFringe) {
    // Column x has green 4x: a row's shift can be read back from green.
    const int w = 48;
    OwnedFrame src = MakeFrame(52, 40, 255, 0, 0, 0);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 52; ++x) {
            src.Pixel(x, y)[kRed] = src.Pixel(x, y)[kGreen] = src.Pixel(x, y)[kBlue] =
                static_cast<std::uint8_t>(4 * x);
        }
    }
    const RegionRect rect{2, 1, 2 + w, 39};
    const Blob blob = BoxOnlyBlob(6, 2, 1, 2 + w, 39);
    Scene s(src);
    RegionGlitch(s.destination.view, s.source.view, kNoMap, blob, false, rect, 100.0f, 1234);
    ExpectOnlyRgbInsideChanged(s, rect);
    auto clampX = [&](int x) { return std::clamp(x, rect.x0, rect.x1 - 1); };
    int y = rect.y0;
    bool anyShift = false;
    for (std::uint32_t band = 0; y < rect.y1; ++band) {
        const std::uint32_t u = RegionHash(1234, 6, band, 146) & 0xFFFFFFu;
        const long shift =
            std::lroundf(1.0f * w * 0.25f * (static_cast<float>(u) / 16777216.0f * 2.0f - 1.0f));
        const int rows = static_cast<int>(RegionHash(1234, 6, band, 145) % 5) + 2;
        ASSERT_LE(std::abs(shift), w / 4);
        anyShift = anyShift || shift != 0;
        for (int r = 0; r < rows && y < rect.y1; ++r, ++y) {
            for (int x = rect.x0; x < rect.x1; ++x) {
                const std::uint8_t* d = s.destination.Pixel(x, y);
                const int g = x - static_cast<int>(shift);
                const int redFrom = shift != 0 ? clampX(g + 2) : x;
                const int blueFrom = shift != 0 ? clampX(g - 2) : x;
                ASSERT_EQ(d[kGreen], 4 * (shift != 0 ? clampX(g) : x))
                    << "band " << band << " row " << y;
                ASSERT_EQ(d[kRed], 4 * redFrom);
                ASSERT_EQ(d[kBlue], 4 * blueFrom);
            }
        }
    }
    EXPECT_TRUE(anyShift);
}

// ---- Exact mask, shared by every mode ------------------------------------------------

TEST(RegionOps, ExactMaskWritesOnlyTheBlobsCells) {
    // 4-pixel cells; the blob (id 2) owns the left column of cells of its box
    // and one cell at the bottom right; another blob owns the rest.
    DetectionResult r;
    r.mapWidth = 6;
    r.mapHeight = 5;
    r.mapScale = 4;
    r.labelMap = {0, 0, 0, 0, 0, 0,  //
                  0, 3, 1, 1, 0, 0,  //
                  0, 3, 1, 1, 0, 0,  //
                  0, 3, 1, 3, 0, 0,  //
                  0, 0, 0, 0, 0, 0};
    const Blob blob = BoxOnlyBlob(2, 4, 4, 16, 16);
    const RegionRect rect{4, 4, 16, 16};
    OwnedFrame earlier = MakeFrame(24, 20, 255, 255, 255, 255);
    for (int mode = 1; mode <= 9; ++mode) {
        Scene s(Pattern(24, 20));
        auto& d = s.destination.view;
        const auto& src = s.source.view;
        switch (mode) {
            case 1:
                RegionInvert(d, src, r, blob, true, rect, 100);
                break;
            case 2:
                RegionHueRotate(d, src, r, blob, true, rect, 50);
                break;
            case 3:
                RegionPosterize(d, src, r, blob, true, rect, 100);
                break;
            case 4:
                RegionBlur(d, src, r, blob, true, rect, 100);
                break;
            case 5:
                RegionMosaic(d, src, r, blob, true, rect, 50);
                break;
            case 6:
                RegionBlockShuffle(d, src, r, blob, true, rect, 100, 5);
                break;
            case 7:
                RegionDiagonalHatch(d, src, r, blob, true, rect, 100);
                break;
            case 8:
                RegionTimeShift(d, src, r, blob, true, rect, 100, &earlier.view);
                break;
            default:
                RegionGlitch(d, src, r, blob, true, rect, 100, 5);
                break;
        }
        ExpectOnlyRgbInsideChanged(s, rect);
        int changed = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 24; ++x) {
                const bool same = SameRgb(s.destination.Pixel(x, y), s.source.Pixel(x, y));
                if (!PixelInBlob(r, blob, x, y)) {
                    ASSERT_TRUE(same) << "mode " << mode << " at " << x << "," << y;
                }
                changed += same ? 0 : 1;
            }
        }
        EXPECT_GT(changed, 0) << "mode " << mode;

        // With an empty label map nothing at all changes.
        Scene none(Pattern(24, 20));
        RegionInvert(none.destination.view, none.source.view, kNoMap, blob, true, rect, 100);
        EXPECT_EQ(none.destination.pixels, none.source.pixels);
    }
}

TEST(RegionOps, ReadTheSourceNotTheDestination) {
    // A destination that differs from the source everywhere: every written
    // pixel depends on the source only.
    Scene s(Pattern(20, 16));
    Scene t(Pattern(20, 16));
    for (std::size_t i = 0; i < t.destination.pixels.size(); ++i) {
        if (i % 4 != 0) t.destination.pixels[i] = static_cast<std::uint8_t>(i * 31);
    }
    const RegionRect rect{0, 0, 20, 16};
    RegionBlur(s.destination.view, s.source.view, kNoMap, BoxOnlyBlob(0, 0, 0, 20, 16), false, rect,
               100);
    RegionBlur(t.destination.view, t.source.view, kNoMap, BoxOnlyBlob(0, 0, 0, 20, 16), false, rect,
               100);
    EXPECT_EQ(s.destination.pixels, t.destination.pixels);
}

}  // namespace
}  // namespace vantrel
