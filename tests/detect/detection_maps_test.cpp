/*
 * Checks how a frame becomes a grid of one-byte detection values and an on/off mask: first the
 * number conversions, then downsampling, per-mode values and blur on their own, and last the whole
 * chain through BuildDetectionMaps. Colour grids hold four bytes per cell, row by row; Cells fills
 * them through the channel offsets, while GreyCells relies on alpha being the first byte.
 * ReferenceDownsample and ReferenceBlur supply the expected output for random input, so they must
 * follow the same truncation and border rules as the code under test. The tests share no state and
 * do not depend on their order.
 */
#include "detect/detection_maps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "tests/detect/detect_test_util.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::MakeFrame;
using test::OwnedFrame;

// One cell colour grid from a list of (r, g, b, a) cells.
std::vector<std::uint8_t> Cells(std::initializer_list<std::array<std::uint8_t, 4>> rgba) {
    // The caller lists channels as r, g, b, a, but storage order differs, so the bytes go in
    // through the kRed..kAlpha offsets instead of being copied straight across.
    std::vector<std::uint8_t> out(rgba.size() * 4);
    std::size_t i = 0;
    for (const auto& c : rgba) {
        out[i + kRed] = c[0];
        out[i + kGreen] = c[1];
        out[i + kBlue] = c[2];
        out[i + kAlpha] = c[3];
        i += 4;
    }
    return out;
}

// ---------------------------------------------------------------- Small conversions

TEST(DetectionMaps, MapScaleByQualityClampsTheIndex) {
    // Shifted by one place so that the quality below Extreme lands on index 0: quality -1 reads
    // expected[0] = 1, Extreme reads expected[1] = 1, and the one past Draft reads expected[7] =
    // 8.
    const std::int32_t expected[] = {1, 1, 2, 3, 4, 6, 8, 8};
    // One below Extreme and one past Draft clamp to the ends.
    for (int q = kQualityExtreme - 1; q <= kQualityDraft + 1; ++q) {
        EXPECT_EQ(MapScaleForQuality(q), expected[q + 1]) << q;
    }
}

// The single-channel cases pin one weight each, for example 255 * 0.7152 = 182.376 for green, so a
// swap of two weights or two channels fails here. White must reach exactly 255, since a threshold
// of 100 keeps only that value.
TEST(DetectionMaps, LumaByteWeightsAndRounds) {
    EXPECT_EQ(LumaByte(255, 255, 255), 255);
    EXPECT_EQ(LumaByte(0, 0, 0), 0);
    EXPECT_EQ(LumaByte(100, 50, 200), 71);  // 35.76 + 21.26 + 14.44 = 71.46
    EXPECT_EQ(LumaByte(0, 255, 0), 182);    // 182.376
    EXPECT_EQ(LumaByte(255, 0, 0), 54);     // 54.213
    EXPECT_EQ(LumaByte(0, 0, 255), 18);     // 18.411
}

// The percentage is clamped to 0..100, scaled to 0..255 and truncated: 50 gives 127.5, so 127.
// Color Key counts from the other end, because an exact match has the value 255 and a higher
// threshold must admit colours further away: 90 leaves 10 percent, 25.5, so 25. NaN passes neither
// end of a range comparison and is expected to give 0.
TEST(DetectionMaps, ThresholdCutAndColorKeyReversal) {
    struct Case {
        float threshold;
        std::int32_t mode;
        int cut;
    };
    const Case cases[] = {
        {50, kModeLumaBright, 127}, {100, kModeLumaBright, 255}, {0, kModeLumaBright, 0},
        {-5, kModeRed, 0},          {250, kModeRed, 255},        {0, kModeColorKey, 255},
        {100, kModeColorKey, 0},    {90, kModeColorKey, 25},     {std::nanf(""), kModeAlpha, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThresholdCut(c.threshold, c.mode), c.cut) << c.threshold << " mode " << c.mode;
    }
}

// Ten softness units make one cell of radius, and the result stays in 0..10. The huge, negative
// and NaN entries matter because converting a float that does not fit an int is undefined in C++,
// so the range has to be settled before the cast.
TEST(DetectionMaps, SoftnessRadiusRoundsHalfAwayAndClamps) {
    const std::pair<float, int> cases[] = {{0, 0},      {4.9f, 0},         {5, 1},     {14.9f, 1},
                                           {15, 2},     {100, 10},         {1e9f, 10}, {-7, 0},
                                           {-1e30f, 0}, {std::nanf(""), 0}};
    for (auto [softness, radius] : cases) EXPECT_EQ(SoftnessRadius(softness), radius) << softness;
}

// ---------------------------------------------------------------- Downsampling

TEST(DownsampleToCells, LastColumnAveragesOnlyItsOwnPixels) {
    // 10 x 3 at Draft (scale 8): two columns, the second 2 pixels wide.
    OwnedFrame f = MakeFrame(10, 3, 0, 0, 0, 0);
    // Red varies only with x and green only with y, so a mistake along one axis shows up in one
    // channel. Blue stays 0 and would reveal a write to the wrong offset.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 10; ++x) {
            f.Pixel(x, y)[kRed] = static_cast<std::uint8_t>(x * 10);
            f.Pixel(x, y)[kGreen] = static_cast<std::uint8_t>(y * 7 + 1);
        }
    }
    // One alpha of 255 among 24 pixels shows that alpha is averaged like the colours. The mean is
    // 10.625, so rounding instead of truncating would give 11.
    f.Pixel(0, 0)[kAlpha] = 255;
    const std::vector<std::uint8_t> cells = DownsampleToCells(f.view, 8, 2, 1);
    ASSERT_EQ(cells.size(), 8u);
    EXPECT_EQ(cells[kRed], 35);      // (0 + 10 + ... + 70) * 3 / 24
    EXPECT_EQ(cells[4 + kRed], 85);  // (80 + 90) * 3 / 6
    EXPECT_EQ(cells[kGreen], 8);     // (1 + 8 + 15) / 3
    EXPECT_EQ(cells[4 + kGreen], 8);
    EXPECT_EQ(cells[kAlpha], 10);  // 255 / 24, truncated
    EXPECT_EQ(cells[4 + kAlpha], 0);
    EXPECT_EQ(cells[kBlue], 0);
}

TEST(DownsampleToCells, CellsOutsideASmallerFrameStayZero) {
    // A 4 x 4 frame on a 3 x 2 grid of scale 3: column 1 holds one pixel
    // column and row 1 one pixel row; column 2 has no pixels at all.
    const OwnedFrame f = MakeFrame(4, 4, 200, 100, 50, 25);
    // Cells are numbered row * 3 + column, so 0, 1, 3 and 4 have pixels while 2 and 5 make up the
    // empty column. Cell 4 holds the single pixel (3, 3) and must still come out at full strength,
    // which fails if the sum is divided by 9.
    const std::vector<std::uint8_t> cells = DownsampleToCells(f.view, 3, 3, 2);
    ASSERT_EQ(cells.size(), 24u);
    for (int cell : {0, 1, 3, 4}) {
        EXPECT_EQ(cells[4 * cell + kAlpha], 200) << cell;
        EXPECT_EQ(cells[4 * cell + kBlue], 25) << cell;
    }
    // No pixels means no average to take: all four bytes stay 0, alpha included. Motion detection
    // depends on this when the previous frame is smaller than the current one.
    for (int cell : {2, 5}) {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(cells[4 * cell + k], 0) << cell;
    }
}

// The obvious per-cell loop, for comparison with the row-accumulating one.
std::vector<std::uint8_t> ReferenceDownsample(const FrameBuffer& frame, int s, int mw, int mh) {
    // Starts at zero because cells without pixels are skipped below and keep this value.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(mw) * mh * 4, 0);
    for (int r = 0; r < mh; ++r) {
        for (int c = 0; c < mw; ++c) {
            unsigned sum[4] = {0, 0, 0, 0};
            unsigned count = 0;
            // The upper bounds are cut to the frame, so a cell past the right or bottom edge
            // starts at or beyond its end, runs no iterations and leaves count at 0.
            for (int y = r * s; y < std::min(r * s + s, frame.height); ++y) {
                for (int x = c * s; x < std::min(c * s + s, frame.width); ++x) {
                    // Rows are rowBytes apart, which can be more than width * 4; stepping by the
                    // width would drift into the padding from the second row on.
                    const std::uint8_t* p = frame.data + y * frame.rowBytes + 4 * x;
                    for (int k = 0; k < 4; ++k) sum[k] += p[k];
                    ++count;
                }
            }
            // Guards the integer division below against a zero count.
            if (count == 0) continue;
            for (int k = 0; k < 4; ++k)
                out[(static_cast<std::size_t>(r) * mw + c) * 4 + k] =
                    static_cast<std::uint8_t>(sum[k] / count);
        }
    }
    return out;
}

TEST(DownsampleToCells, MatchesThePerCellReferenceOnRandomFrames) {
    // A fixed seed with plain modulo gives the same frames on every platform and run, as the
    // standard defines the output of mt19937 but not that of its distributions. Adding or removing
    // a draw changes all the later ones.
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 30; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 37);
        const int h = 1 + static_cast<int>(rng() % 29);
        const int padding = static_cast<int>(rng() % 3) * 4;  // host rows may be padded
        std::vector<std::uint8_t> storage(static_cast<std::size_t>(h) * (w * 4 + padding));
        // Fills the padding bytes with noise too, so reading past the visible part of a row would
        // alter an average instead of going unnoticed.
        for (auto& b : storage) b = static_cast<std::uint8_t>(rng());
        const FrameBuffer frame{storage.data(), w, h, w * 4 + padding};
        // The six quality scales, and others (any cell size is allowed).
        const int otherScales[] = {5, 7, 13, 40};
        // The first 18 trials go through the six quality scales three times, and the other 12 use
        // each extra scale three times. A scale of 40 is larger than the biggest frame, 37 x 29,
        // so all its pixels fall into one cell.
        const int s = trial < 18 ? MapScaleForQuality(trial % 6) : otherScales[trial % 4];
        // Also grids larger than the frame (the previous frame of Motion mode).
        const int mw = (w + s - 1) / s + (trial % 2);
        // Adding s - 1 before dividing rounds up, so a partial last row gets its own cell: h = 10
        // at s = 8 gives 17 / 8 = 2. One more row is then added on trials divisible by three, and
        // above, one more column on odd trials.
        const int mh = (h + s - 1) / s + (trial % 3 == 0 ? 1 : 0);
        EXPECT_EQ(DownsampleToCells(frame, s, mw, mh), ReferenceDownsample(frame, s, mw, mh))
            << w << "x" << h << " scale " << s;
    }
}

// ---------------------------------------------------------------- Detection values

struct ValueCase {
    // Printed when the case fails, as the loop itself does not tell which entry it was on.
    const char* what;
    std::int32_t mode;
    // Listed as r, g, b, a; Cells puts the bytes into storage order.
    std::array<std::uint8_t, 4> rgba;
    int expected;
};

// One set of settings serves all cases, since the key matters only to Color Key and the hue window
// only to Hue Range. Color Key measures the distance in RGB, scaled so that opposite corners of
// the cube give 0: a distance of 255 yields 255 - 255 / sqrt(3) + 0.5 = 108.28. Inside its window,
// Hue Range returns the saturation, so grey gives 0 and (200, 50, 50) gives 191.
TEST(ComputeCellValues, OneCellPerModeCase) {
    RenderSettings s;
    s.keyColor = ColorRGBA{1, 0, 0, 1};  // pure red key
    s.hueCenter = 350;
    // The width is the full span, 15 degrees to either side. With the centre at 350 the window
    // crosses 0, so distances must be taken around the circle: pure red at hue 0 is 10 away, not
    // 350.
    s.hueWidth = 30;
    const ValueCase cases[] = {
        {"luma bright white", kModeLumaBright, {255, 255, 255, 255}, 255},
        {"luma bright mixed", kModeLumaBright, {100, 50, 200, 255}, 71},
        {"luma dark white", kModeLumaDark, {255, 255, 255, 255}, 0},
        {"luma dark black", kModeLumaDark, {0, 0, 0, 255}, 255},
        {"key exact", kModeColorKey, {255, 0, 0, 255}, 255},
        {"key opposite corner", kModeColorKey, {0, 255, 255, 255}, 0},
        {"key distance 255", kModeColorKey, {255, 255, 0, 255}, 108},  // 108.28
        {"alpha", kModeAlpha, {1, 2, 3, 77}, 77},
        {"red", kModeRed, {11, 22, 33, 44}, 11},
        {"green", kModeGreen, {11, 22, 33, 44}, 22},
        {"blue", kModeBlue, {11, 22, 33, 44}, 33},
        {"saturation high", kModeSaturationHigh, {200, 50, 50, 255}, 191},  // S = 0.75
        {"saturation high grey", kModeSaturationHigh, {90, 90, 90, 255}, 0},
        {"saturation high black", kModeSaturationHigh, {0, 0, 0, 255}, 0},
        {"saturation low", kModeSaturationLow, {200, 50, 50, 255}, 64},
        {"saturation low grey", kModeSaturationLow, {90, 90, 90, 255}, 255},
        // Hue window 335..5 around 350: pure red (0) and hues either side.
        {"hue red", kModeHueRange, {255, 0, 0, 255}, 255},
        {"hue 340", kModeHueRange, {255, 0, 85, 255}, 255},
        {"hue 335.06", kModeHueRange, {255, 0, 106, 255}, 255},
        {"hue 334.82", kModeHueRange, {255, 0, 107, 255}, 0},
        {"hue 4.94", kModeHueRange, {255, 21, 0, 255}, 255},
        {"hue 5.18", kModeHueRange, {255, 22, 0, 255}, 0},
        {"hue grey", kModeHueRange, {128, 128, 128, 255}, 0},
        {"hue half saturated", kModeHueRange, {200, 50, 50, 255}, 191},
        {"motion without previous", kModeMotion, {255, 255, 255, 255}, 0},
        {"edges single cell", kModeEdges, {255, 255, 255, 255}, 0},
    };
    for (const ValueCase& c : cases) {
        const std::vector<std::uint8_t> cells = Cells({c.rgba});
        // A 1 x 1 grid with no previous grid: Motion has nothing to compare with, and for Edges
        // all the neighbours clamp to the cell itself, so both give 0.
        const std::vector<std::uint8_t> v = ComputeCellValues(cells, 1, 1, nullptr, c.mode, s);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0], c.expected) << c.what;
    }
}

TEST(ComputeCellValues, ColorKeyRoundsTheKeyToBytes) {
    RenderSettings s;
    s.keyColor = ColorRGBA{0.5f, 0.5f, 0.5f, 1};  // 128, 128, 128
    const std::vector<std::uint8_t> cells = Cells({{128, 128, 128, 255}, {1, 1, 1, 255}});
    const std::vector<std::uint8_t> v = ComputeCellValues(cells, 2, 1, nullptr, kModeColorKey, s);
    // Holds only if the key becomes 128: with 127 the distance would be sqrt(3) and the value 254,
    // and a Color Key threshold of 0 would no longer accept the match.
    EXPECT_EQ(v[0], 255);
    EXPECT_EQ(v[1], 128);  // distance 127 * sqrt(3): 255 - 127 + 0.5
}

TEST(ComputeCellValues, MotionIsTheLumaDifferenceToThePreviousGrid) {
    RenderSettings s;
    const std::vector<std::uint8_t> now =
        Cells({{200, 200, 200, 255}, {50, 50, 50, 255}, {7, 7, 7, 0}});
    const std::vector<std::uint8_t> before =
        Cells({{50, 50, 50, 255}, {200, 200, 200, 255}, {7, 7, 7, 255}});
    // The first two cells change by 150 in opposite directions and must agree, so the difference
    // is absolute and does not wrap around in a byte. The third differs only in alpha, which luma
    // leaves out.
    EXPECT_EQ(ComputeCellValues(now, 3, 1, &before, kModeMotion, s),
              (std::vector<std::uint8_t>{150, 150, 0}));
    EXPECT_EQ(ComputeCellValues(now, 3, 1, nullptr, kModeMotion, s),
              (std::vector<std::uint8_t>{0, 0, 0}));
    // A grid of another size is no previous grid.
    const std::vector<std::uint8_t> other = Cells({{0, 0, 0, 255}});
    EXPECT_EQ(ComputeCellValues(now, 3, 1, &other, kModeMotion, s),
              (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(ComputeCellValues, MotionColourIsTheLargestChannelChange) {
    // Red after a green of the same luma (54), and a small shift of red and
    // blue that leaves luma at 19: no luma change, a colour one; alpha
    // changes count in neither.
    const std::vector<std::uint8_t> now = Cells({{255, 0, 0, 255}, {10, 20, 30, 0}});
    const std::vector<std::uint8_t> before = Cells({{0, 76, 0, 255}, {14, 20, 25, 255}});
    RenderSettings s;
    // The difference is taken between rounded luma bytes: red is 54.213 and the green 54.36, both
    // 54; the second pair is 18.596 and 19.085, both 19.
    EXPECT_EQ(ComputeCellValues(now, 2, 1, &before, kModeMotion, s),
              (std::vector<std::uint8_t>{0, 0}));
    // Now the largest of the three channel differences counts: 255 for the first cell, and for the
    // second the larger of 4 in red and 5 in blue.
    s.motionColour = true;
    EXPECT_EQ(ComputeCellValues(now, 2, 1, &before, kModeMotion, s),
              (std::vector<std::uint8_t>{255, 5}));
    EXPECT_EQ(ComputeCellValues(now, 2, 1, nullptr, kModeMotion, s),
              (std::vector<std::uint8_t>{0, 0}));
}

TEST(ComputeCellValues, OutOfRangeModesClamp) {
    RenderSettings s;
    const std::vector<std::uint8_t> cells = Cells({{0, 0, 0, 255}});
    EXPECT_EQ(ComputeCellValues(cells, 1, 1, nullptr, -4, s)[0], 0);   // Luma Bright
    EXPECT_EQ(ComputeCellValues(cells, 1, 1, nullptr, 99, s)[0], 0);   // Edges
    EXPECT_EQ(ComputeCellValues(cells, 1, 1, nullptr, 1, s)[0], 255);  // Luma Dark
}

// Opaque grey cells whose luma equals the given number, because the luma weights add up to 1.
// Values must lie in 0..255, as the cast would wrap others.
std::vector<std::uint8_t> GreyCells(const std::vector<int>& lumas) {
    std::vector<std::uint8_t> out;
    for (int v : lumas) {
        const std::uint8_t b = static_cast<std::uint8_t>(v);
        // Written by position as alpha, red, green, blue, unlike Cells, so it has to change if the
        // channel offsets do.
        out.insert(out.end(), {255, b, b, b});
    }
    return out;
}

// Sobel weights one side of the window 1, 2, 1 against the other. On a single row the clamped rows
// above and below repeat it, which is where the factor 4 comes from. In the row 0, 0, 10 the last
// cell takes itself as its right neighbour and so still sees the step. A step of 255 gives 1020
// before the clamp.
TEST(ComputeCellValues, SobelEdgesClampAtTheBorder) {
    RenderSettings s;
    // Flat 4 x 3 map: no gradient anywhere, border included.
    EXPECT_EQ(ComputeCellValues(GreyCells(std::vector<int>(12, 77)), 4, 3, nullptr, kModeEdges, s),
              std::vector<std::uint8_t>(12, 0));
    // One row 0, 0, 10: Gx is 4 * 10 wherever the step is in the window.
    EXPECT_EQ(ComputeCellValues(GreyCells({0, 0, 10}), 3, 1, nullptr, kModeEdges, s),
              (std::vector<std::uint8_t>{0, 40, 40}));
    // A bright centre on a 3 x 3 map: diagonal neighbours see sqrt(10^2 + 10^2)
    // = 14.1, straight neighbours 20, the centre itself 0.
    EXPECT_EQ(
        ComputeCellValues(GreyCells({0, 0, 0, 0, 10, 0, 0, 0, 0}), 3, 3, nullptr, kModeEdges, s),
        (std::vector<std::uint8_t>{14, 20, 14, 20, 0, 20, 14, 20, 14}));
    // Magnitudes above 255 clamp.
    EXPECT_EQ(ComputeCellValues(GreyCells({0, 255}), 2, 1, nullptr, kModeEdges, s),
              (std::vector<std::uint8_t>{255, 255}));
}

// ---------------------------------------------------------------- Box blur

std::vector<std::uint8_t> ReferenceBlur(std::vector<std::uint8_t> v, int w, int h, int radius) {
    // The map comes in by value, so this returns an untouched copy when there is nothing to blur.
    if (radius <= 0 || w < 1 || h < 1) return v;
    // The horizontal pass writes to a second buffer because later windows in the row still need
    // the original values; the vertical pass can then write back into v, as it reads only tmp.
    std::vector<std::uint8_t> tmp(v.size());
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            long sum = 0;
            for (int k = c - radius; k <= c + radius; ++k)
                sum += v[r * w + std::clamp(k, 0, w - 1)];
            // The divisor is the full window even at the border, since clamped taps repeat the
            // edge cell instead of dropping out. Truncating here as well as in the second pass is
            // part of the expected result; one division at the end would give other bytes.
            tmp[r * w + c] = static_cast<std::uint8_t>(sum / (2 * radius + 1));
        }
    }
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            long sum = 0;
            for (int k = r - radius; k <= r + radius; ++k)
                sum += tmp[std::clamp(k, 0, h - 1) * w + c];
            v[r * w + c] = static_cast<std::uint8_t>(sum / (2 * radius + 1));
        }
    }
    return v;
}

TEST(BoxBlurCells, HandWorkedRowsAndRadii) {
    std::vector<std::uint8_t> row = {0, 30, 90};
    BoxBlurCells(row, 3, 1, 0);
    EXPECT_EQ(row, (std::vector<std::uint8_t>{0, 30, 90}));
    // On a single row the vertical pass averages three copies of the same value, so only the
    // horizontal pass shows.
    BoxBlurCells(row, 3, 1, 1);  // (0+0+30)/3, (0+30+90)/3, (30+90+90)/3
    EXPECT_EQ(row, (std::vector<std::uint8_t>{10, 40, 70}));

    // Radius 10 on two cells: the clamped taps repeat the edge cells.
    std::vector<std::uint8_t> pair = {0, 210};
    BoxBlurCells(pair, 2, 1, 10);  // 10 * 210 / 21, 11 * 210 / 21
    EXPECT_EQ(pair, (std::vector<std::uint8_t>{100, 110}));

    // Each pass truncates: 1 / 3 = 0 horizontally, so nothing survives.
    std::vector<std::uint8_t> dot = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    BoxBlurCells(dot, 3, 3, 1);
    EXPECT_EQ(dot, std::vector<std::uint8_t>(9, 0));

    // A vertical 2 x 3 case: rows first blurred along x (no change for a
    // constant row), then down the columns.
    std::vector<std::uint8_t> column = {0, 0, 90, 90, 255, 255};
    BoxBlurCells(column, 2, 3, 1);  // (0+0+90)/3, (0+90+255)/3, (90+255+255)/3
    EXPECT_EQ(column, (std::vector<std::uint8_t>{30, 30, 115, 115, 200, 200}));
}

TEST(BoxBlurCells, MatchesTheDirectSumsOnRandomMaps) {
    std::mt19937 rng(99);
    for (int trial = 0; trial < 40; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 23);
        const int h = 1 + static_cast<int>(rng() % 17);
        // Draws radii from -1 to 11, so the no-op cases and windows wider than the map both occur.
        // The last four trials use 76 to 79, far beyond the largest map of 23 x 17, where nearly
        // all taps are clamped.
        const int radius = trial < 36 ? static_cast<int>(rng() % 13) - 1 : 40 + trial;
        std::vector<std::uint8_t> v(static_cast<std::size_t>(w) * h);
        for (auto& b : v) b = static_cast<std::uint8_t>(rng());
        // The blur works in place, so the original is kept for the reference.
        std::vector<std::uint8_t> blurred = v;
        BoxBlurCells(blurred, w, h, radius);
        EXPECT_EQ(blurred, ReferenceBlur(v, w, h, radius)) << w << "x" << h << " r " << radius;
    }
}

// The same vector goes through all four calls, so a write by one of them shows in the final
// comparison. The last call claims four cells for three values and must return before indexing
// past the end.
TEST(BoxBlurCells, DegenerateInputIsLeftAlone) {
    std::vector<std::uint8_t> v = {1, 2, 3};
    BoxBlurCells(v, 0, 3, 2);
    BoxBlurCells(v, 3, 0, 2);
    BoxBlurCells(v, 3, 1, -1);
    BoxBlurCells(v, 2, 2, 1);  // fewer values than cells
    EXPECT_EQ(v, (std::vector<std::uint8_t>{1, 2, 3}));
}

// ---------------------------------------------------------------- The whole chain

TEST(BuildDetectionMaps, GridSizeForEveryQuality) {
    // 10 x 7: a width and height that no scale above 1 divides.
    const OwnedFrame f = MakeFrame(10, 7);
    // Both arrays are indexed by quality and hold the size divided by the scale, rounded up: at
    // scale 3 the width 10 gives 4, and at scale 6 the height 7 gives 2. Rounding down would drop
    // the pixels at the right and bottom edges.
    const std::int32_t widths[] = {10, 5, 4, 3, 2, 2};
    const std::int32_t heights[] = {7, 4, 3, 2, 2, 1};
    for (int q = kQualityExtreme; q <= kQualityDraft; ++q) {
        RenderSettings s;
        s.detectionQuality = q;
        const DetectionMaps m = BuildDetectionMaps(f.view, nullptr, s);
        EXPECT_EQ(m.mapScale, MapScaleForQuality(q));
        EXPECT_EQ(m.mapWidth, widths[q]) << q;
        EXPECT_EQ(m.mapHeight, heights[q]) << q;
        EXPECT_EQ(m.cellValues.size(), static_cast<std::size_t>(widths[q] * heights[q]));
        EXPECT_EQ(m.cellMask.size(), m.cellValues.size());
    }
}

TEST(BuildDetectionMaps, ThresholdAndInvertCases) {
    // Cells: black, grey 254, white, pure red.
    const OwnedFrame f = [] {
        // Painting needs a mutable frame, so it happens inside the lambda and f itself can stay
        // const. The right and bottom coordinates are exclusive: 1, 0, 2, 1 is the single pixel at
        // x = 1.
        OwnedFrame g = MakeFrame(4, 1);
        test::PaintRect(g, 1, 0, 2, 1, 254, 254, 254);
        test::PaintRect(g, 2, 0, 3, 1, 255, 255, 255);
        test::PaintRect(g, 3, 0, 4, 1, 255, 0, 0);
        return g;
    }();
    struct Case {
        const char* what;
        std::int32_t mode;
        float threshold;
        bool invert;
        std::vector<std::uint8_t> mask;
    };
    // A cell is on when its value is at least the cut, and inversion flips that result. At
    // threshold 50 the cut is 127 and red has luma 54, so the inverted mask keeps black and red.
    // Without a previous frame Motion gives 0 for all cells, which still reaches the cut of 0 at
    // threshold 0.
    const Case cases[] = {
        {"threshold 0 keeps all", kModeLumaBright, 0, false, {1, 1, 1, 1}},
        {"threshold 0 inverted keeps none", kModeLumaBright, 0, true, {0, 0, 0, 0}},
        {"threshold 100 keeps luma 255 only", kModeLumaBright, 100, false, {0, 0, 1, 0}},
        {"threshold 50 inverted", kModeLumaBright, 50, true, {1, 0, 0, 1}},
        {"key threshold 100 keeps all", kModeColorKey, 100, false, {1, 1, 1, 1}},
        {"key threshold 0 keeps exact match", kModeColorKey, 0, false, {0, 0, 0, 1}},
        {"motion first frame", kModeMotion, 50, false, {0, 0, 0, 0}},
        {"motion first frame threshold 0", kModeMotion, 0, false, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        RenderSettings s;
        s.detectionQuality = kQualityExtreme;
        s.detectionMode = c.mode;
        s.threshold = c.threshold;
        s.invertMask = c.invert;
        s.keyColor = ColorRGBA{1, 0, 0, 1};
        EXPECT_EQ(BuildDetectionMaps(f.view, nullptr, s).cellMask, c.mask) << c.what;
    }
}

TEST(BuildDetectionMaps, MotionAgainstAPreviousFrameOfAnotherSize) {
    // Current 6 x 3 at scale 3 (2 x 1 cells), all white. The previous frame
    // is 3 x 3 white: the second cell has no previous pixels and compares
    // against black.
    const OwnedFrame now = MakeFrame(6, 3, 255, 255, 255, 255);
    // The previous frame is reduced with the current frame's scale and grid, 2 x 1 here, not one
    // of its own. The two grids therefore match in size, and Motion compares them instead of
    // returning zeros as it does for a mismatched grid.
    const OwnedFrame before = MakeFrame(3, 3, 255, 255, 255, 255);
    RenderSettings s;
    s.detectionMode = kModeMotion;
    s.detectionQuality = kQualityStandard;
    DetectionMaps m = BuildDetectionMaps(now.view, &before.view, s);
    EXPECT_EQ(m.cellValues, (std::vector<std::uint8_t>{0, 255}));
    EXPECT_EQ(m.cellMask, (std::vector<std::uint8_t>{0, 1}));
    // A previous frame without pixels counts as none.
    const FrameBuffer empty{nullptr, 6, 3, 24};
    m = BuildDetectionMaps(now.view, &empty, s);
    EXPECT_EQ(m.cellValues, (std::vector<std::uint8_t>{0, 0}));
    // Other modes ignore the previous frame.
    s.detectionMode = kModeLumaBright;
    m = BuildDetectionMaps(now.view, &before.view, s);
    EXPECT_EQ(m.cellValues, (std::vector<std::uint8_t>{255, 255}));
}

TEST(BuildDetectionMaps, SoftnessRadiiZeroOneAndTen) {
    // One white cell in the middle of a 5 x 1 black row at Extreme.
    const OwnedFrame f = test::FrameFromText({"..#.."}, 1);
    struct Case {
        float softness;
        std::vector<std::uint8_t> values;
    };
    // The white cell is two steps from either end, so clamping repeats only black cells. At radius
    // 10 each of the five windows then holds the white cell exactly once among 21 taps: 255 / 21 =
    // 12.14, truncated to 12. The vertical pass leaves a single row as it is.
    const Case cases[] = {
        {0, {0, 0, 255, 0, 0}},
        {4.9f, {0, 0, 255, 0, 0}},
        {5, {0, 85, 85, 85, 0}},      // radius 1: 255 / 3 per pass, rows repeat
        {100, {12, 12, 12, 12, 12}},  // radius 10: 255 / 21
    };
    for (const Case& c : cases) {
        RenderSettings s;
        s.detectionQuality = kQualityExtreme;
        s.softness = c.softness;
        EXPECT_EQ(BuildDetectionMaps(f.view, nullptr, s).cellValues, c.values) << c.softness;
    }
}

}  // namespace
}  // namespace vantrel
