// Tests of the bitmap font: the glyph tables against their reference data,
// face choice, character lookup, glyph blending, text runs and clipping.
#include "raster/font.h"

#include <gtest/gtest.h>

#include <random>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "raster/primitives.h"
#include "tests/render_hashes/sha256.h"
#include "tests/support/reference_image.h"
#include "tests/support/test_scene.h"
#include "tools/fontgen/glyph_reference.h"

namespace vantrel {
namespace {

using test::MakeFrame;
using test::OwnedFrame;

const ColorRGBA kWhite{1.0f, 1.0f, 1.0f, 1.0f};

const std::uint8_t* SmallGlyph(int index) {
    return SmallGlyphTable + kSmallGlyphBytes * index;
}
const std::uint8_t* LargeGlyph(int index) {
    return LargeGlyphTable + kLargeGlyphBytes * index;
}

bool RowHasInk(const std::uint8_t* glyph, int width, int row) {
    for (int c = 0; c < width; ++c) {
        if (glyph[row * width + c] != 0) return true;
    }
    return false;
}

// Checks that a glyph's ink lies exactly in rows top..bottom: both end rows
// carry ink, every other row outside is empty.
void ExpectInkRows(const std::uint8_t* glyph, int width, int height, int top, int bottom, char c) {
    for (int r = 0; r < height; ++r) {
        if (r < top || r > bottom) {
            EXPECT_FALSE(RowHasInk(glyph, width, r)) << "'" << c << "' row " << r;
        }
    }
    EXPECT_TRUE(RowHasInk(glyph, width, top)) << "'" << c << "' top row " << top;
    EXPECT_TRUE(RowHasInk(glyph, width, bottom)) << "'" << c << "' bottom row " << bottom;
}

// ---------------------------------------------------------------- Glyph tables

TEST(GlyphCharset, IndicesOfTheRepertoire) {
    EXPECT_EQ(std::strlen(GlyphCharset), 47u);
    EXPECT_EQ(GlyphIndex(' '), 0);
    EXPECT_EQ(GlyphIndex('0'), 1);
    EXPECT_EQ(GlyphIndex('9'), 10);
    EXPECT_EQ(GlyphIndex('A'), 11);
    EXPECT_EQ(GlyphIndex('Z'), 36);
    EXPECT_EQ(GlyphIndex('.'), 37);
    EXPECT_EQ(GlyphIndex('x'), 39);
    EXPECT_EQ(GlyphIndex(')'), 45);
    EXPECT_EQ(GlyphIndex(','), 46);  // appended after the first 46
    for (const char c : std::string("abyzX;!?_/'\t\x7f")) {
        EXPECT_EQ(GlyphIndex(c), c == 'X' ? 34 : -1) << static_cast<int>(c);
    }
    EXPECT_EQ(GlyphIndex(static_cast<char>(0xC3)), -1);
    EXPECT_EQ(GlyphIndex('\0'), -1);
}

TEST(SmallGlyphTable, EveryPixelLiesInItsBandOfTheDrawing) {
    for (int g = 0; g < kGlyphCount; ++g) {
        const char c = GlyphCharset[g];
        char bands[72];
        ASSERT_TRUE(fontgen::SmallBands(c, bands)) << "'" << c << "'";
        for (int i = 0; i < kSmallGlyphBytes; ++i) {
            int low = 0;
            int high = 0;
            ASSERT_TRUE(fontgen::BandRange(bands[i], low, high));
            const int v = SmallGlyph(g)[i];
            EXPECT_TRUE(v >= low && v <= high)
                << "'" << c << "' row " << i / 6 << " column " << i % 6 << ": " << v
                << " outside band '" << bands[i] << "'";
        }
    }
}

TEST(SmallGlyphTable, FourGlyphsHaveTheirExactCoverage) {
    for (const fontgen::ExactSmallGlyph& exact : fontgen::kExactSmallGlyphs) {
        const int g = GlyphIndex(exact.character);
        ASSERT_GE(g, 0);
        for (int i = 0; i < kSmallGlyphBytes; ++i) {
            EXPECT_EQ(SmallGlyph(g)[i], exact.coverage[i])
                << "'" << exact.character << "' byte " << i;
        }
    }
}

TEST(GlyphTables, InkRowsOfBothFaces) {
    std::set<char> seen;
    for (const fontgen::InkRows& rows : fontgen::kInkRows) {
        const int g = GlyphIndex(rows.character);
        ASSERT_GT(g, 0) << rows.character;
        seen.insert(rows.character);
        ExpectInkRows(SmallGlyph(g), kSmallCellWidth, kSmallCellHeight, rows.smallTop,
                      rows.smallBottom, rows.character);
        ExpectInkRows(LargeGlyph(g), kLargeCellWidth, kLargeCellHeight, rows.largeTop,
                      rows.largeBottom, rows.character);
    }
    EXPECT_EQ(seen.size(), 46u);  // every glyph but the blank
}

// Glyphs are only ever appended: the first 46 glyphs of both faces keep the
// bytes that every earlier render was drawn with.
TEST(GlyphTables, EarlierGlyphsKeepTheirBytes) {
    EXPECT_EQ(test::Sha256Hex(SmallGlyphTable, 46 * kSmallGlyphBytes),
              "69aa0fe971b13b192dc76cc01fc6bdc761947c9de7f17654765fe71343e03459");
    EXPECT_EQ(test::Sha256Hex(LargeGlyphTable, 46 * kLargeGlyphBytes),
              "cfa9ca845e6753dce755efcaca2c2c4871f16d49c913fb1758e87e5695941933");
}

// The comma is the period's dot with a tail: its ink starts on the period's
// top row, stays in the period's columns, carries about the period's ink
// above the baseline and descends one to three rows below it.
TEST(GlyphTables, CommaIsThePeriodWithATailBelowTheBaseline) {
    const struct {
        const char* face;
        const std::uint8_t* (*glyph)(int);
        int width;
        int height;
        int maxDescent;
    } faces[] = {{"small", SmallGlyph, kSmallCellWidth, kSmallCellHeight, 1},
                 {"large", LargeGlyph, kLargeCellWidth, kLargeCellHeight, 3}};
    for (const auto& f : faces) {
        const std::uint8_t* comma = f.glyph(GlyphIndex(','));
        const std::uint8_t* period = f.glyph(GlyphIndex('.'));
        const std::uint8_t* zero = f.glyph(GlyphIndex('0'));
        auto firstRow = [&](const std::uint8_t* g) {
            int r = 0;
            while (r < f.height && !RowHasInk(g, f.width, r)) ++r;
            return r;
        };
        auto lastRow = [&](const std::uint8_t* g) {
            int r = f.height - 1;
            while (r >= 0 && !RowHasInk(g, f.width, r)) --r;
            return r;
        };
        const int baseline = lastRow(zero);  // last row of the digits
        EXPECT_EQ(lastRow(period), baseline) << f.face;
        EXPECT_EQ(firstRow(comma), firstRow(period)) << f.face;
        const int descent = lastRow(comma) - baseline;
        EXPECT_GE(descent, 1) << f.face;
        EXPECT_LE(descent, f.maxDescent) << f.face;
        int commaInk = 0;
        int periodInk = 0;
        for (int r = 0; r < f.height; ++r) {
            for (int c = 0; c < f.width; ++c) {
                const int i = r * f.width + c;
                if (comma[i] != 0) {
                    bool periodColumn = false;
                    for (int pr = 0; pr < f.height; ++pr)
                        periodColumn = periodColumn || period[pr * f.width + c] != 0;
                    EXPECT_TRUE(periodColumn) << f.face << " column " << c;
                }
                if (r <= baseline) commaInk += comma[i];
                periodInk += period[i];
            }
        }
        EXPECT_GE(commaInk * 10, periodInk * 9) << f.face;
        EXPECT_LE(commaInk * 10, periodInk * 11) << f.face;
    }
}

TEST(GlyphTables, BlankIsEmptyInBothFaces) {
    for (int i = 0; i < kSmallGlyphBytes; ++i) EXPECT_EQ(SmallGlyph(0)[i], 0);
    for (int i = 0; i < kLargeGlyphBytes; ++i) EXPECT_EQ(LargeGlyph(0)[i], 0);
}

// Antialiased coverage, not a few fixed levels: many distinct values, and
// some in every eighth of the range.
TEST(GlyphTables, CoverageSpreadsOverTheWholeRange) {
    const struct {
        const std::uint8_t* table;
        int bytes;
    } faces[] = {{SmallGlyphTable, kGlyphCount * kSmallGlyphBytes},
                 {LargeGlyphTable, kGlyphCount * kLargeGlyphBytes}};
    for (const auto& face : faces) {
        std::set<int> values(face.table, face.table + face.bytes);
        EXPECT_GE(values.size(), 128u);
        for (int eighth = 0; eighth < 8; ++eighth) {
            const int lo = eighth * 32 + 1;
            EXPECT_NE(values.lower_bound(lo), values.lower_bound(lo + 31))
                << "no coverage in " << lo << "..";
        }
        EXPECT_EQ(values.count(255), 1u);
    }
}

// The large face is drawn at its own size, not enlarged from the small one:
// a pixel-doubled face would have four equal values in every 2 x 2 block of
// one of the two row alignments.
TEST(LargeGlyphTable, IsNotAnEnlargementOfTheSmallFace) {
    for (int firstRow = 0; firstRow < 2; ++firstRow) {
        int inked = 0;
        int mixed = 0;
        for (int g = 1; g < kGlyphCount; ++g) {
            for (int r = firstRow; r + 1 < kLargeCellHeight; r += 2) {
                for (int c = 0; c < kLargeCellWidth; c += 2) {
                    const std::uint8_t* p = LargeGlyph(g) + r * kLargeCellWidth + c;
                    const std::uint8_t q[4] = {p[0], p[1], p[kLargeCellWidth],
                                               p[kLargeCellWidth + 1]};
                    if ((q[0] | q[1] | q[2] | q[3]) == 0) continue;
                    ++inked;
                    if (q[0] != q[1] || q[0] != q[2] || q[0] != q[3]) ++mixed;
                }
            }
        }
        EXPECT_GT(mixed * 2, inked) << "blocks from row " << firstRow;
    }
}

// ---------------------------------------------------------------- Face choice

struct MetricsCase {
    float fontScale;  // Font Scale, percent
    FontMetrics expected;
};

void ExpectMetrics(const FontMetrics& m, const FontMetrics& e, float fontScale) {
    EXPECT_EQ(m.largeFont, e.largeFont) << fontScale;
    EXPECT_EQ(m.scale, e.scale) << fontScale;
    EXPECT_EQ(m.advance, e.advance) << fontScale;
    EXPECT_EQ(m.lineHeight, e.lineHeight) << fontScale;
}

TEST(ChooseFontMetrics, WorkedFontScales) {
    const MetricsCase cases[] = {
        {10.0f, {0, 1, 6, 12}},   {100.0f, {0, 1, 6, 12}},  {150.0f, {1, 1, 12, 23}},
        {190.0f, {1, 1, 12, 23}}, {200.0f, {0, 2, 12, 24}}, {300.0f, {0, 3, 18, 36}},
        {380.0f, {1, 2, 24, 46}}, {400.0f, {0, 4, 24, 48}},
    };
    for (const MetricsCase& c : cases)
        ExpectMetrics(ChooseFontMetrics(c.fontScale), c.expected, c.fontScale);
}

// Nearest line height wins; on a tie the earlier candidate (small face,
// lower factor) stays.
TEST(ChooseFontMetrics, NearestHeightAndTies) {
    ExpectMetrics(ChooseFontMetrics(250.0f), {0, 2, 12, 24},
                  250.0f);  // target 30: 24 and 36 both 6 away
    ExpectMetrics(ChooseFontMetrics(175.0f), {1, 1, 12, 23},
                  175.0f);  // target 21: 23 is 2 away, 24 is 3
    ExpectMetrics(ChooseFontMetrics(1200.0f), {1, 6, 72, 138},
                  1200.0f);  // target 144: large x6 is 6 away
    ExpectMetrics(ChooseFontMetrics(575.0f), {1, 3, 36, 69},
                  575.0f);  // target 69: large x3 exactly
    ExpectMetrics(ChooseFontMetrics(587.5f), {0, 6, 36, 72},
                  587.5f);  // target 70.5: 72 and 69 both 1.5 away
}

TEST(ChooseFontMetrics, DegenerateFontScales) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ExpectMetrics(ChooseFontMetrics(0.0f), {0, 1, 6, 12}, 0.0f);
    ExpectMetrics(ChooseFontMetrics(-500.0f), {0, 1, 6, 12}, -500.0f);
    ExpectMetrics(ChooseFontMetrics(nan), {0, 1, 6, 12}, nan);
    ExpectMetrics(ChooseFontMetrics(-inf), {0, 1, 6, 12}, -inf);
    ExpectMetrics(ChooseFontMetrics(100000.0f), {1, 8, 96, 184}, 100000.0f);
    ExpectMetrics(ChooseFontMetrics(1e30f), {1, 8, 96, 184}, 1e30f);
    ExpectMetrics(ChooseFontMetrics(inf), {1, 8, 96, 184}, inf);
}

// ---------------------------------------------------------------- Text runs

TEST(TextWidth, CountsOnlyCharactersWithGlyphs) {
    EXPECT_EQ(TextWidth(""), 0.0f);
    EXPECT_EQ(TextWidth(nullptr), 0.0f);
    EXPECT_EQ(TextWidth("ab;c"), 0.0f);
    EXPECT_EQ(TextWidth("X1, Y2"), 36.0f);
    EXPECT_EQ(TextWidth("0x1F"), 24.0f);
    EXPECT_EQ(TextWidth("A b"), 12.0f);
    EXPECT_EQ(TextWidth("ID 7: 12.5%"), 66.0f);
    EXPECT_EQ(TextWidth("\xC3\xA9t\xC3\xA9"), 0.0f);
    const std::string longText(100000, 'W');
    EXPECT_EQ(TextWidth(longText.c_str()), 600000.0f);
}

// Draws the glyphs of a run by hand, for comparison.
OwnedFrame DrawGlyphsByHand(int width, int height, const std::vector<int>& glyphs, int x, int y) {
    OwnedFrame f = MakeFrame(width, height, 0, 0, 0, 0);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        DrawGlyph(f.view, x + 6 * static_cast<int>(i), y, SmallGlyph(glyphs[i]), kSmallCellWidth,
                  kSmallCellHeight, 1, kWhite, 1.0f);
    }
    return f;
}

TEST(DrawText, CharactersWithoutGlyphDrawNothingAndDoNotMove) {
    OwnedFrame empty = MakeFrame(40, 16, 0, 0, 0, 0);
    OwnedFrame f = empty;
    DrawText(f.view, 2.0f, 1.0f, "ab;c", kWhite, 1.0f);
    EXPECT_EQ(f.pixels, empty.pixels);
    DrawText(f.view, 2.0f, 1.0f, "", kWhite, 1.0f);
    DrawText(f.view, 2.0f, 1.0f, nullptr, kWhite, 1.0f);
    EXPECT_EQ(f.pixels, empty.pixels);

    // "0x1F": four glyphs, the lower-case x among them.
    OwnedFrame hex = MakeFrame(40, 16, 0, 0, 0, 0);
    DrawText(hex.view, 2.0f, 1.0f, "0x1F", kWhite, 1.0f);
    EXPECT_EQ(hex.pixels, DrawGlyphsByHand(40, 16, {1, 39, 2, 16}, 2, 1).pixels);

    // "A b": the A, a blank cell, nothing for the b.
    OwnedFrame ab = MakeFrame(40, 16, 0, 0, 0, 0);
    DrawText(ab.view, 2.0f, 1.0f, "A b", kWhite, 1.0f);
    EXPECT_EQ(ab.pixels, DrawGlyphsByHand(40, 16, {11}, 2, 1).pixels);
    OwnedFrame ba = MakeFrame(40, 16, 0, 0, 0, 0);
    DrawText(ba.view, 2.0f, 1.0f, "bA", kWhite, 1.0f);  // the b does not move the pen
    EXPECT_EQ(ba.pixels, DrawGlyphsByHand(40, 16, {11}, 2, 1).pixels);
}

TEST(DrawTextScaled, ReturnsThePenDistance) {
    OwnedFrame f = MakeFrame(200, 60);
    const FontMetrics small1 = ChooseFontMetrics(100.0f);
    const FontMetrics large2 = ChooseFontMetrics(380.0f);
    EXPECT_EQ(DrawTextScaled(f.view, 0.0f, 0.0f, "", small1, kWhite, 1.0f), 0.0f);
    EXPECT_EQ(DrawTextScaled(f.view, 0.0f, 0.0f, nullptr, small1, kWhite, 1.0f), 0.0f);
    EXPECT_EQ(DrawTextScaled(f.view, 0.0f, 0.0f, "ab;c", small1, kWhite, 1.0f), 0.0f);
    EXPECT_EQ(DrawTextScaled(f.view, 0.0f, 0.0f, "A b", small1, kWhite, 1.0f), 12.0f);
    EXPECT_EQ(DrawTextScaled(f.view, 0.0f, 0.0f, "0x1F", large2, kWhite, 1.0f), 96.0f);
    // Off the frame or at a non-finite position the pen still moves.
    EXPECT_EQ(DrawTextScaled(f.view, -1e9f, 0.0f, "0x1F", large2, kWhite, 1.0f), 96.0f);
    EXPECT_EQ(DrawTextScaled(f.view, std::nanf(""), 0.0f, "0x1F", large2, kWhite, 1.0f), 96.0f);
}

TEST(DrawTextScaled, SmallFaceAtFactorOneMatchesDrawText) {
    OwnedFrame a = test::MakeTestScene(80, 30);
    OwnedFrame b = a;
    const ColorRGBA amber{1.0f, 0.7f, 0.1f, 0.9f};
    DrawText(a.view, 3.4f, 5.6f, "ID 42 (7.5%)", amber, 0.8f);
    DrawTextScaled(b.view, 3.4f, 5.6f, "ID 42 (7.5%)", ChooseFontMetrics(100.0f), amber, 0.8f);
    EXPECT_EQ(a.pixels, b.pixels);
}

TEST(DrawTextScaled, LargeFaceUsesTheLargeTable) {
    OwnedFrame a = MakeFrame(30, 30, 0, 0, 0, 0);
    OwnedFrame b = a;
    DrawTextScaled(a.view, 1.0f, 2.0f, "8", ChooseFontMetrics(150.0f), kWhite, 1.0f);
    DrawGlyph(b.view, 1, 2, LargeGlyph(GlyphIndex('8')), kLargeCellWidth, kLargeCellHeight, 1,
              kWhite, 1.0f);
    EXPECT_EQ(a.pixels, b.pixels);
}

// The origin is rounded to the nearest pixel, halves away from zero.
TEST(DrawText, OriginRoundsHalfAwayFromZero) {
    const struct {
        float x;
        int pen;
    } cases[] = {{2.4f, 2}, {2.5f, 3}, {2.6f, 3}, {-2.5f, -3}, {-2.4f, -2}, {0.49f, 0}};
    for (const auto& c : cases) {
        OwnedFrame a = MakeFrame(30, 30, 0, 0, 0, 0);
        OwnedFrame b = a;
        DrawText(a.view, c.x, -c.x + 6.0f, "H", kWhite, 1.0f);
        DrawGlyph(b.view, c.pen, static_cast<int>(std::round(-c.x + 6.0f)),
                  SmallGlyph(GlyphIndex('H')), kSmallCellWidth, kSmallCellHeight, 1, kWhite, 1.0f);
        EXPECT_EQ(a.pixels, b.pixels) << c.x;
    }
}

// ---------------------------------------------------------------- Glyph blending

// One glyph pixel of the given coverage at (0, 0) of a 1 x 1 glyph.
void BlendOne(OwnedFrame& f, std::uint8_t coverage, const ColorRGBA& color, float opacity,
              int scale = 1) {
    const std::uint8_t glyph[1] = {coverage};
    DrawGlyph(f.view, 0, 0, glyph, 1, 1, scale, color, opacity);
}

// Glyph pixels blend exactly as BlendPixel does with amount coverage x
// opacity, on seeded random pixels, colours (some outside 0..1), alphas and
// opacities.
TEST(DrawGlyph, BlendsExactlyLikeBlendPixel) {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<float> unit(-0.2f, 1.3f);
    for (int i = 0; i < 20000; ++i) {
        const std::uint8_t a = static_cast<std::uint8_t>(byte(rng));
        const std::uint8_t r = static_cast<std::uint8_t>(byte(rng));
        const std::uint8_t g = static_cast<std::uint8_t>(byte(rng));
        const std::uint8_t b = static_cast<std::uint8_t>(byte(rng));
        const std::uint8_t coverage = static_cast<std::uint8_t>(byte(rng));
        const ColorRGBA color{unit(rng), unit(rng), unit(rng), unit(rng)};
        const float opacity = unit(rng);
        OwnedFrame viaGlyph = MakeFrame(1, 1, a, r, g, b);
        OwnedFrame viaBlend = viaGlyph;
        const std::uint8_t glyph[1] = {coverage};
        DrawGlyph(viaGlyph.view, 0, 0, glyph, 1, 1, 1, color, opacity);
        if (coverage != 0) {
            BlendPixel(viaBlend.view, 0, 0, color.r, color.g, color.b, color.a,
                       static_cast<float>(coverage) / 255.0f * opacity);
        }
        ASSERT_EQ(viaGlyph.pixels, viaBlend.pixels) << i;
    }
}

TEST(DrawGlyph, FullCoverageSetsTheColour) {
    OwnedFrame f = MakeFrame(1, 1, 0, 10, 200, 30);
    BlendOne(f, 255, {0.5f, 1.0f, 0.2f, 1.0f}, 1.0f);
    const std::uint8_t* p = f.Pixel(0, 0);
    EXPECT_EQ(p[kAlpha], 255);
    EXPECT_EQ(p[kRed], 127);  // 0.5 x 255 = 127.5, truncated
    EXPECT_EQ(p[kGreen], 255);
    EXPECT_EQ(p[kBlue], 51);
}

TEST(DrawGlyph, PartialCoverageBlendsAndUnitesAlpha) {
    // Coverage 51 / 255 = 0.2 at opacity 0.5: k = 0.1.
    OwnedFrame f = MakeFrame(1, 1, 100, 200, 0, 255);
    BlendOne(f, 51, kWhite, 0.5f);
    const std::uint8_t* p = f.Pixel(0, 0);
    EXPECT_EQ(p[kRed], 205);   // 200 + 55 x 0.1 = 205.5
    EXPECT_EQ(p[kGreen], 25);  // 25.5
    EXPECT_EQ(p[kBlue], 255);
    EXPECT_EQ(p[kAlpha], 115);  // (100 / 255 x 0.9 + 0.1) x 255 = 115.5

    // Half coverage onto transparent black gives alpha 127 (truncated).
    OwnedFrame t = MakeFrame(1, 1, 0, 0, 0, 0);
    BlendOne(t, 255, kWhite, 0.5f);
    EXPECT_EQ(t.Pixel(0, 0)[kAlpha], 127);
    EXPECT_EQ(t.Pixel(0, 0)[kRed], 127);
}

TEST(DrawGlyph, NothingChangesWithoutAPositiveAmount) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        ColorRGBA color;
        float opacity;
    } cases[] = {{kWhite, 0.0f},
                 {{1, 1, 1, 0}, 1.0f},
                 {kWhite, -1.0f},
                 {kWhite, nan},
                 {{1, 1, 1, nan}, 1.0f}};
    for (const auto& c : cases) {
        OwnedFrame f = test::MakeTestScene(40, 20);
        const OwnedFrame before = f;
        DrawText(f.view, 1.0f, 1.0f, "0123", c.color, c.opacity);
        BlendOne(f, 255, c.color, c.opacity);
        EXPECT_EQ(f.pixels, before.pixels) << c.opacity << " " << c.color.a;
    }
}

TEST(DrawGlyph, AmountAboveOneIsLimited) {
    OwnedFrame f = MakeFrame(1, 1, 0, 0, 0, 0);
    BlendOne(f, 255, {0.6f, 0.4f, 0.2f, 1.0f}, 7.0f);
    EXPECT_EQ(f.Pixel(0, 0)[kRed], 153);
    EXPECT_EQ(f.Pixel(0, 0)[kGreen], 102);
    EXPECT_EQ(f.Pixel(0, 0)[kBlue], 51);
    EXPECT_EQ(f.Pixel(0, 0)[kAlpha], 255);
}

TEST(DrawGlyph, ColourOutsideTheUnitRangeIsLimited) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    OwnedFrame f = MakeFrame(1, 1, 0, 9, 9, 9);
    BlendOne(f, 255, {4.0f, -3.0f, nan, 1.0f}, 1.0f);
    EXPECT_EQ(f.Pixel(0, 0)[kRed], 255);
    EXPECT_EQ(f.Pixel(0, 0)[kGreen], 0);
    EXPECT_EQ(f.Pixel(0, 0)[kBlue], 0);
}

// With factor 3 every glyph pixel is a 3 x 3 block of identical blending,
// and a 6 x 12 cell covers 18 x 36 pixels.
TEST(DrawGlyph, FactorThreeEnlargesToBlocks) {
    const ColorRGBA teal{0.1f, 0.8f, 0.7f, 0.75f};
    OwnedFrame one = MakeFrame(6, 12, 200, 40, 50, 60);
    DrawGlyph(one.view, 0, 0, SmallGlyph(GlyphIndex('%')), 6, 12, 1, teal, 0.9f);
    OwnedFrame three = MakeFrame(30, 50, 200, 40, 50, 60);
    DrawGlyph(three.view, 5, 7, SmallGlyph(GlyphIndex('%')), 6, 12, 3, teal, 0.9f);
    const std::uint8_t background[4] = {200, 40, 50, 60};
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 5 && x < 23 && y >= 7 && y < 43;
            const std::uint8_t* expected =
                inside ? one.Pixel((x - 5) / 3, (y - 7) / 3) : background;
            ASSERT_EQ(std::memcmp(three.Pixel(x, y), expected, 4), 0) << x << "," << y;
        }
    }
}

TEST(DrawGlyph, DegenerateArgumentsDrawNothing) {
    OwnedFrame f = test::MakeTestScene(20, 20);
    const OwnedFrame before = f;
    const std::uint8_t* g = SmallGlyph(GlyphIndex('8'));
    DrawGlyph(f.view, 0, 0, nullptr, 6, 12, 1, kWhite, 1.0f);
    DrawGlyph(f.view, 0, 0, g, 0, 12, 1, kWhite, 1.0f);
    DrawGlyph(f.view, 0, 0, g, 6, -12, 1, kWhite, 1.0f);
    DrawGlyph(f.view, 0, 0, g, 6, 12, 0, kWhite, 1.0f);
    DrawGlyph(f.view, 0, 0, g, 6, 12, -3, kWhite, 1.0f);
    EXPECT_EQ(f.pixels, before.pixels);

    FrameBuffer noData{nullptr, 20, 20, 80};
    DrawGlyph(noData, 0, 0, g, 6, 12, 1, kWhite, 1.0f);
    DrawText(noData, 0.0f, 0.0f, "88", kWhite, 1.0f);
    FrameBuffer noPixels{f.pixels.data(), 0, 20, 80};
    DrawText(noPixels, 0.0f, 0.0f, "88", kWhite, 1.0f);
    EXPECT_EQ(f.pixels, before.pixels);
}

// ---------------------------------------------------------------- Clipping

// A w x h view inside a larger buffer whose border must never be written.
struct GuardedFrame {
    static constexpr int kBorder = 64;
    OwnedFrame storage;
    FrameBuffer view;
    GuardedFrame(int w, int h)
        : storage(MakeFrame(w + 2 * kBorder, h + 2 * kBorder, 11, 22, 33, 44)) {
        view.data = storage.Pixel(kBorder, kBorder);
        view.width = w;
        view.height = h;
        view.rowBytes = storage.view.rowBytes;
    }
    bool BorderUntouched() {
        for (int y = 0; y < storage.view.height; ++y) {
            for (int x = 0; x < storage.view.width; ++x) {
                const bool inside = x >= kBorder && x < kBorder + view.width && y >= kBorder &&
                                    y < kBorder + view.height;
                const std::uint8_t* p = storage.Pixel(x, y);
                if (!inside && (p[0] != 11 || p[1] != 22 || p[2] != 33 || p[3] != 44)) return false;
            }
        }
        return true;
    }
};

TEST(DrawText, ClipsPixelByPixelAtEveryEdge) {
    const FontMetrics large1 = ChooseFontMetrics(150.0f);
    const FontMetrics small2 = ChooseFontMetrics(200.0f);
    const char* text = "WM#0%";
    // Reference: the same two lines fully inside a big frame, at (50, 40)
    // and (50, 70).
    OwnedFrame big = MakeFrame(200, 120, 11, 22, 33, 44);
    DrawTextScaled(big.view, 50.0f, 40.0f, text, large1, kWhite, 1.0f);
    DrawTextScaled(big.view, 50.0f, 70.0f, text, small2, kWhite, 1.0f);

    // Origins of the first line in a 30 x 20 frame: crossing the left, top,
    // right and bottom edges, and mostly outside.
    const int origins[][2] = {{-7, -5},   {-30, 3}, {20, -20}, {25, 10},
                              {-55, -22}, {5, -40}, {-2, 15}};
    for (const auto& o : origins) {
        GuardedFrame g(30, 20);
        DrawTextScaled(g.view, static_cast<float>(o[0]), static_cast<float>(o[1]), text, large1,
                       kWhite, 1.0f);
        DrawTextScaled(g.view, static_cast<float>(o[0]), static_cast<float>(o[1] + 30), text,
                       small2, kWhite, 1.0f);
        ASSERT_TRUE(g.BorderUntouched()) << o[0] << "," << o[1];
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 30; ++x) {
                const std::uint8_t* got = g.view.data + y * g.view.rowBytes + 4 * x;
                const std::uint8_t* want = big.Pixel(x - o[0] + 50, y - o[1] + 40);
                ASSERT_EQ(std::memcmp(got, want, 4), 0)
                    << o[0] << "," << o[1] << " at " << x << "," << y;
            }
        }
    }
}

TEST(DrawText, HugeAndNonFinitePositionsAndFactors) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    GuardedFrame g(16, 16);
    const float positions[] = {nan,  inf,   -inf,          1e30f,         -1e30f,
                               3e9f, -3e9f, 2147483520.0f, -2147483648.0f};
    for (const float p : positions) {
        DrawText(g.view, p, 0.0f, "888", kWhite, 1.0f);
        DrawText(g.view, 0.0f, p, "888", kWhite, 1.0f);
        DrawTextScaled(g.view, p, p, "888", ChooseFontMetrics(400.0f), kWhite, 1.0f);
    }
    EXPECT_TRUE(g.BorderUntouched());
    // A factor far beyond any frame: only the visible part of the first
    // glyph pixel's block is drawn, quickly.
    const FontMetrics huge{1, std::numeric_limits<std::int32_t>::max(),
                           std::numeric_limits<std::int32_t>::max(), 1};
    EXPECT_EQ(DrawTextScaled(g.view, -5.0f, -5.0f, "88", huge, kWhite, 1.0f),
              2.0f * static_cast<float>(std::numeric_limits<std::int32_t>::max()));
    DrawGlyph(g.view, std::numeric_limits<std::int32_t>::max(),
              std::numeric_limits<std::int32_t>::min(), LargeGlyph(1), kLargeCellWidth,
              kLargeCellHeight, std::numeric_limits<std::int32_t>::max(), kWhite, 1.0f);
    EXPECT_TRUE(g.BorderUntouched());
}

// ---------------------------------------------------------------- Halo

// The halo computed plainly, pixel by pixel: the largest 3 x 3 dilated
// coverage over every glyph of the run (glyph i's cell at pen + i x
// advance), blended with BlendPixel.
void HaloByHand(OwnedFrame& f, int x, int y, const std::string& text, const FontMetrics& m,
                const ColorRGBA& color, float opacity) {
    const bool large = m.largeFont != 0;
    const int cw = large ? kLargeCellWidth : kSmallCellWidth;
    const int ch = large ? kLargeCellHeight : kSmallCellHeight;
    const int s = m.scale;
    std::vector<const std::uint8_t*> glyphs;
    for (const char c : text) {
        if (GlyphIndex(c) >= 0)
            glyphs.push_back(large ? LargeGlyph(GlyphIndex(c)) : SmallGlyph(GlyphIndex(c)));
    }
    auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    for (int py = 0; py < f.view.height; ++py) {
        for (int px = 0; px < f.view.width; ++px) {
            int best = 0;
            for (std::size_t i = 0; i < glyphs.size(); ++i) {
                const int gx = floorDiv(px - x - static_cast<int>(i) * m.advance, s);
                const int gy = floorDiv(py - y, s);
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int r = gy + dy;
                        const int c = gx + dx;
                        if (r >= 0 && r < ch && c >= 0 && c < cw)
                            best = std::max(best, static_cast<int>(glyphs[i][r * cw + c]));
                    }
                }
            }
            if (best > 0) {
                BlendPixel(f.view, px, py, color.r, color.g, color.b, color.a,
                           static_cast<float>(best) / 255.0f * opacity);
            }
        }
    }
}

// Faces, factors and advances (the chosen ones, and overlapping, stacked and
// backward cells), at origins inside and across the edges, over a busy scene;
// "#" has ink in the first and last columns of its cell, so neighbouring
// halos meet.
TEST(DrawTextHalo, IsTheDilatedCoverageOfTheWholeRunBlendedOnce) {
    const ColorRGBA halo{0.1f, 0.0f, 0.2f, 0.9f};
    const struct {
        const char* name;
        FontMetrics metrics;
        int x;
        int y;
        const char* text;
    } cases[] = {
        {"small x1", ChooseFontMetrics(100.0f), 3, 2, "##W-8,"},
        {"small x1 across the left and top edges", ChooseFontMetrics(100.0f), -4, -3, "#M%"},
        {"small x2", ChooseFontMetrics(200.0f), 5, 4, "#0,#"},
        {"large x1", ChooseFontMetrics(150.0f), 1, 1, "#X(),"},
        {"large x2 across the right edge", ChooseFontMetrics(380.0f), 40, 3, "#W#"},
        {"small x3 with characters without glyph", ChooseFontMetrics(300.0f), 2, 0, "a#b;#"},
        {"overlapping cells", FontMetrics{0, 1, 3, 12}, 6, 5, "####"},
        {"stacked cells", FontMetrics{0, 2, 0, 24}, 6, 5, "#%8"},
        {"backward cells", FontMetrics{0, 1, -7, 12}, 60, 5, "#W#0"},
    };
    for (const auto& c : cases) {
        OwnedFrame got = test::MakeTestScene(80, 40);
        OwnedFrame want = got;
        DrawTextHalo(got.view, static_cast<float>(c.x), static_cast<float>(c.y), c.text, c.metrics,
                     halo, 0.8f);
        HaloByHand(want, c.x, c.y, c.text, c.metrics, halo, 0.8f);
        EXPECT_EQ(got.pixels, want.pixels) << c.name;
    }
}

// At factor 1 the rim is one frame pixel wide, at factor 2 two: pixels
// beyond it keep their bytes, pixels next to ink turn black at full opacity.
TEST(DrawTextOutlined, DarkRimOneGlyphPixelWide) {
    for (const int factor : {1, 2}) {
        const FontMetrics m = ChooseFontMetrics(100.0f * static_cast<float>(factor));
        ASSERT_EQ(m.scale, factor);
        OwnedFrame plain = MakeFrame(60, 40, 255, 255, 255, 255);
        OwnedFrame outlined = plain;
        const ColorRGBA red{1.0f, 0.0f, 0.0f, 1.0f};
        DrawTextScaled(plain.view, 10.0f, 8.0f, "I", m, red, 1.0f);
        EXPECT_EQ(DrawTextOutlined(outlined.view, 10.0f, 8.0f, "I", m, red, 1.0f),
                  static_cast<float>(m.advance));
        const std::uint8_t* glyph = SmallGlyph(GlyphIndex('I'));
        int rim = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 60; ++x) {
                const int gx = x >= 10 ? (x - 10) / factor : -1 - (9 - x) / factor;
                const int gy = y >= 8 ? (y - 8) / factor : -1 - (7 - y) / factor;
                bool nearInk = false;
                bool onInk = false;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int r = gy + dy;
                        const int col = gx + dx;
                        if (r < 0 || r >= kSmallCellHeight || col < 0 || col >= kSmallCellWidth)
                            continue;
                        const bool ink = glyph[r * kSmallCellWidth + col] != 0;
                        nearInk = nearInk || ink;
                        if (dx == 0 && dy == 0) onInk = ink;
                    }
                }
                const std::uint8_t* p = outlined.Pixel(x, y);
                if (!nearInk) {
                    ASSERT_EQ(std::memcmp(p, plain.Pixel(x, y), 4), 0)
                        << factor << ": " << x << "," << y;
                } else if (!onInk) {
                    EXPECT_LT(p[kGreen], 255) << factor << ": " << x << "," << y;
                    if (p[kRed] == 0 && p[kGreen] == 0 && p[kBlue] == 0) ++rim;
                }
            }
        }
        EXPECT_GT(rim, 10 * factor * factor) << factor;  // the I's full-ink bars give black rims
    }
}

TEST(DrawTextOutlined, TextOnTopOfTheHalo) {
    OwnedFrame a = test::MakeTestScene(120, 40);
    OwnedFrame b = a;
    const ColorRGBA amber{1.0f, 0.7f, 0.1f, 1.0f};
    const FontMetrics m = ChooseFontMetrics(150.0f);
    DrawTextOutlined(a.view, 4.4f, 6.6f, "(X12, Y34)", m, amber, 0.7f);
    DrawTextHalo(b.view, 4.4f, 6.6f, "(X12, Y34)", m, kTextHaloColor, 0.7f);
    DrawTextScaled(b.view, 4.4f, 6.6f, "(X12, Y34)", m, amber, 0.7f);
    EXPECT_EQ(a.pixels, b.pixels);
}

TEST(DrawTextHalo, NothingWithoutAnythingToDraw) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const FontMetrics small1 = ChooseFontMetrics(100.0f);
    OwnedFrame f = test::MakeTestScene(40, 20);
    const OwnedFrame before = f;
    DrawTextHalo(f.view, 2.0f, 2.0f, nullptr, small1, kTextHaloColor, 1.0f);
    DrawTextHalo(f.view, 2.0f, 2.0f, "", small1, kTextHaloColor, 1.0f);
    DrawTextHalo(f.view, 2.0f, 2.0f, "ab; ", small1, kTextHaloColor, 1.0f);  // no ink
    DrawTextHalo(f.view, nan, 2.0f, "88", small1, kTextHaloColor, 1.0f);
    DrawTextHalo(f.view, 2.0f, 2.0f, "88", small1, kTextHaloColor, 0.0f);
    DrawTextHalo(f.view, 2.0f, 2.0f, "88", small1, kTextHaloColor, nan);
    DrawTextHalo(f.view, 2.0f, 2.0f, "88", FontMetrics{0, 0, 6, 12}, kTextHaloColor, 1.0f);
    DrawTextHalo(f.view, 2.0f, 30.0f, "88", small1, kTextHaloColor, 1.0f);   // below the frame
    DrawTextHalo(f.view, -20.0f, 2.0f, "88", small1, kTextHaloColor, 1.0f);  // left of it
    EXPECT_EQ(f.pixels, before.pixels);
    FrameBuffer noData{nullptr, 20, 20, 80};
    DrawTextOutlined(noData, 0.0f, 0.0f, "88", small1, kWhite, 1.0f);
}

TEST(DrawTextHalo, HugeAndNonFinitePositionsAndFactors) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    GuardedFrame g(16, 16);
    const float positions[] = {nan, inf, -inf, 1e30f, -1e30f, 3e9f, -3e9f, 2147483520.0f};
    for (const float p : positions) {
        DrawTextOutlined(g.view, p, 0.0f, "8,8", ChooseFontMetrics(400.0f), kWhite, 1.0f);
        DrawTextOutlined(g.view, 0.0f, p, "8,8", ChooseFontMetrics(100.0f), kWhite, 1.0f);
    }
    EXPECT_TRUE(g.BorderUntouched());
    const FontMetrics huge{1, std::numeric_limits<std::int32_t>::max(),
                           std::numeric_limits<std::int32_t>::max(), 1};
    DrawTextOutlined(g.view, -5.0f, -5.0f, "88", huge, kWhite, 1.0f);
    const FontMetrics backward{0, 4, std::numeric_limits<std::int32_t>::min(), 48};
    DrawTextOutlined(g.view, 3.0f, 3.0f, "8888", backward, kWhite, 1.0f);
    EXPECT_TRUE(g.BorderUntouched());
}

// ---------------------------------------------------------------- Reference rendering

// Both faces at a few factors, light on a dark scene and dark on light, so a
// change in the tables or the blending shows up as an image diff.
TEST(DrawTextScaled, ReferenceRendering) {
    OwnedFrame f = test::MakeTestScene(320, 200);
    test::PaintRect(f, 0, 100, 320, 200, 235, 235, 228);
    const ColorRGBA light{0.95f, 0.97f, 0.9f, 1.0f};
    const ColorRGBA dark{0.05f, 0.06f, 0.1f, 1.0f};
    DrawText(f.view, 4.0f, 4.0f, "ID 12 X 640 Y 360 (4.9%) #07 0x1F", light, 1.0f);
    DrawTextScaled(f.view, 4.0f, 20.0f, "AREA 10080 +3.5", ChooseFontMetrics(150.0f), light, 1.0f);
    DrawTextScaled(f.view, 4.0f, 46.0f, "QUICK:FOX", ChooseFontMetrics(380.0f), light, 0.8f);
    DrawText(f.view, 4.0f, 104.0f, "THE QUICK BROWN FOX JUMPS OVER", dark, 1.0f);
    DrawTextScaled(f.view, 4.0f, 120.0f, "LAZY DOG 0123456789", ChooseFontMetrics(150.0f), dark,
                   1.0f);
    DrawTextScaled(f.view, 4.0f, 146.0f, "WM-()%", ChooseFontMetrics(300.0f), dark, 0.6f);
    EXPECT_TRUE(test::MatchesReference("raster/font_text", f.view));
}

}  // namespace
}  // namespace vantrel
