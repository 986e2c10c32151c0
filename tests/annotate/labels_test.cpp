#include "annotate/labels.h"
#include "tests/support/blob_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace vantrel {
namespace {

std::string Text(const Blob& blob, const RenderSettings& s, std::int32_t w = 1920,
                 std::int32_t h = 1080, std::size_t capacity = kLabelTextCapacity) {
    char buffer[kLabelTextCapacity];
    std::memset(buffer, '?', sizeof buffer);
    BuildLabelText(buffer, capacity, blob, s, w, h);
    return std::string(buffer);
}

// A 40 x 32 box at (492, 272) holding 1024 pixels, centroid (cx, cy).
Blob MakeBlob(std::int32_t id, float cx, float cy) {
    Blob b = test::BoxBlob(id, 492, 272, 532, 304);
    b.cx = cx;
    b.cy = cy;
    b.area = 1024;
    return b;
}

RenderSettings Pieces(bool id, bool coords, bool dims, bool area,
                      std::int32_t format = kLabelFormatPlain) {
    RenderSettings s;
    s.showId = id;
    s.showCoordinates = coords;
    s.showDimensions = dims;
    s.showArea = area;
    s.labelFormat = format;
    return s;
}

// ---------------------------------------------------------------- Label text

struct TextCase {
    const char* name;
    Blob blob;
    RenderSettings settings;
    std::int32_t width;
    std::int32_t height;
    const char* expected;
};

TEST(BuildLabelText, PiecesAndFormats) {
    const TextCase cases[] = {
        {"id 7", MakeBlob(7, 0, 0), Pieces(true, false, false, false), 1920, 1080, "07"},
        {"id 123", MakeBlob(123, 0, 0), Pieces(true, false, false, false), 1920, 1080, "123"},
        {"negative id", MakeBlob(-4, 0, 0), Pieces(true, false, false, false), 1920, 1080, "-4"},
        {"all four", MakeBlob(7, 512, 288), Pieces(true, true, true, true), 1920, 1080,
         "07 X512 Y288 W40 H32 A1024"},
        {"plain rounds halves away from zero", MakeBlob(0, 2.5f, -2.5f),
         Pieces(false, true, false, false), 64, 64, "X3 Y-3"},
        {"comma", MakeBlob(0, 511.4f, 287.6f), Pieces(false, true, false, false, kLabelFormatComma),
         64, 64, "X511, Y288"},
        {"parentheses", MakeBlob(0, 512, 288),
         Pieces(false, true, false, false, kLabelFormatParens), 64, 64, "(X512, Y288)"},
        {"hex clamps negatives to zero", MakeBlob(0, -3.6f, 40.2f),
         Pieces(false, true, false, false, kLabelFormatHex), 64, 64, "0x0 0x28"},
        {"hex upper-case digits", MakeBlob(0, 255, 4011),
         Pieces(false, true, false, false, kLabelFormatHex), 64, 64, "0xFF 0xFAB"},
        {"percent", MakeBlob(0, 960, 270), Pieces(false, true, false, false, kLabelFormatPercent),
         1920, 1080, "X50.0% Y25.0%"},
        {"percent of an empty frame is 0", MakeBlob(0, 960, 270),
         Pieces(false, true, false, false, kLabelFormatPercent), 0, -5, "X0.0% Y0.0%"},
        {"matrix text prints like plain", MakeBlob(0, 512, 288),
         Pieces(false, true, false, false, kLabelFormatMatrix), 64, 64, "X512 Y288"},
        {"unknown format prints like plain", MakeBlob(0, 512, 288),
         Pieces(false, true, false, false, kLabelFormatMatrix + 4), 64, 64, "X512 Y288"},
        {"dimensions and area", MakeBlob(0, 0, 0), Pieces(false, false, true, true), 64, 64,
         "W40 H32 A1024"},
        {"all off", MakeBlob(7, 512, 288), Pieces(false, false, false, false), 64, 64, ""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(Text(c.blob, c.settings, c.width, c.height), c.expected) << c.name;
    }
}

// The two formats that separate the coordinates with a comma, alone and
// among the other pieces.
TEST(BuildLabelText, CommaAndParenthesesFormats) {
    const struct {
        const char* name;
        Blob blob;
        RenderSettings settings;
        const char* expected;
    } cases[] = {
        {"comma", MakeBlob(0, 12, 34), Pieces(false, true, false, false, kLabelFormatComma),
         "X12, Y34"},
        {"parentheses", MakeBlob(0, 12, 34), Pieces(false, true, false, false, kLabelFormatParens),
         "(X12, Y34)"},
        {"comma rounds halves away from zero", MakeBlob(0, -2.5f, 0.5f),
         Pieces(false, true, false, false, kLabelFormatComma), "X-3, Y1"},
        {"parentheses round halves away from zero", MakeBlob(0, 2.5f, -0.5f),
         Pieces(false, true, false, false, kLabelFormatParens), "(X3, Y-1)"},
        {"comma among the pieces", MakeBlob(7, 512, 288),
         Pieces(true, true, true, true, kLabelFormatComma), "07 X512, Y288 W40 H32 A1024"},
        {"parentheses among the pieces", MakeBlob(7, 512, 288),
         Pieces(true, true, true, false, kLabelFormatParens), "07 (X512, Y288) W40 H32"},
        {"comma at the clamped range", MakeBlob(0, 3e9f, -3e9f),
         Pieces(false, true, false, false, kLabelFormatComma), "X2147483647, Y-2147483648"},
        {"parentheses of a non-finite centre", MakeBlob(0, std::nanf(""), 9.0f),
         Pieces(false, true, false, false, kLabelFormatParens), "(X0, Y9)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.blob, c.settings), c.expected) << c.name;
}

TEST(BuildLabelText, CustomPrefixChangesNothing) {
    RenderSettings s = Pieces(true, true, false, false);
    const std::string plain = Text(MakeBlob(3, 10, 20), s);
    s.customPrefix = true;
    EXPECT_EQ(Text(MakeBlob(3, 10, 20), s), plain);
}

TEST(BuildLabelText, JoinRuleCutsToCapacity) {
    const RenderSettings s = Pieces(true, true, false, false);
    const Blob b = MakeBlob(7, 512, 288);
    const struct {
        std::size_t capacity;
        const char* expected;
    } cases[] = {
        {1, ""},       // room for the terminator only
        {2, "0"},      // the first piece is cut
        {3, "07"},     // no room for the blank
        {4, "07 "},    // the blank fits, nothing of the next piece does
        {6, "07 X5"},  // the next piece is cut
        {13, "07 X512 Y288"},
        {128, "07 X512 Y288"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(b, s, 64, 64, c.capacity), c.expected) << c.capacity;
    }
}

TEST(BuildLabelText, CapacityZeroWritesNothing) {
    char buffer[4] = {'a', 'b', 'c', '\0'};
    BuildLabelText(buffer, 0, MakeBlob(7, 1, 2), Pieces(true, true, true, true), 64, 64);
    EXPECT_STREQ(buffer, "abc");
}

TEST(BuildLabelText, ExtremeValuesStayInsideTheBuffer) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kHuge = std::numeric_limits<float>::max();
    const float centres[][2] = {{kNaN, kNaN},
                                {kInf, -kInf},
                                {kHuge, -kHuge},
                                {2147483520.0f, -2147483648.0f},
                                {3e9f, -3e9f}};
    for (std::int32_t format = kLabelFormatPlain; format <= kLabelFormatMatrix; ++format) {
        for (const auto& c : centres) {
            Blob b = MakeBlob(INT32_MIN, c[0], c[1]);
            b.x0 = INT32_MIN;
            b.x1 = INT32_MAX;
            b.y0 = INT32_MAX;
            b.y1 = INT32_MIN;
            b.area = INT32_MIN;
            // A guard region after the declared capacity must stay untouched.
            char buffer[kLabelTextCapacity + 16];
            std::memset(buffer, '#', sizeof buffer);
            BuildLabelText(buffer, kLabelTextCapacity, b, Pieces(true, true, true, true, format), 1,
                           1);
            const std::size_t length = std::strlen(buffer);
            EXPECT_LT(length, kLabelTextCapacity);
            for (std::size_t i = kLabelTextCapacity; i < sizeof buffer; ++i)
                ASSERT_EQ(buffer[i], '#');
        }
    }
}

TEST(BuildLabelText, HugeCentresPrintTheClampedRange) {
    EXPECT_EQ(Text(MakeBlob(0, 3e9f, -3e9f), Pieces(false, true, false, false)),
              "X2147483647 Y-2147483648");
    EXPECT_EQ(Text(MakeBlob(0, std::nanf(""), 1.0f), Pieces(false, true, false, false)), "X0 Y1");
    EXPECT_EQ(Text(MakeBlob(0, 3e9f, -3e9f), Pieces(false, true, false, false, kLabelFormatHex)),
              "0x7FFFFFFF 0x0");
    Blob wide = MakeBlob(0, 0, 0);
    wide.x0 = INT32_MIN;
    wide.x1 = INT32_MAX;
    wide.y0 = 5;
    wide.y1 = 2;
    EXPECT_EQ(Text(wide, Pieces(false, false, true, false)), "W4294967295 H-3");
}

// ---------------------------------------------------------------- Matrix digits

std::string Digits(std::int32_t id, std::int32_t row, std::int32_t seed, std::size_t capacity = 9) {
    char buffer[16];
    std::memset(buffer, '?', sizeof buffer);
    buffer[15] = '\0';
    Blob b;
    b.id = id;
    BuildMatrixDigits(buffer, capacity, b, row, seed);
    return std::string(buffer);
}

TEST(BuildMatrixDigits, KnownRows) {
    EXPECT_EQ(Digits(1, 0, 0), "72806967");
    EXPECT_EQ(Digits(1, 1, 0), "68860104");
}

TEST(BuildMatrixDigits, CapacityLimitsTheCount) {
    EXPECT_EQ(Digits(1, 0, 0, 5), "7280");
    EXPECT_EQ(Digits(1, 0, 0, 1), "");
    EXPECT_EQ(Digits(1, 0, 0, 16), "72806967");
    char untouched[2] = {'z', '\0'};
    Blob b;
    BuildMatrixDigits(untouched, 0, b, 0, 0);
    EXPECT_STREQ(untouched, "z");
}

TEST(BuildMatrixDigits, DependOnIdRowAndSeed) {
    const std::string base = Digits(1, 0, 0);
    EXPECT_NE(Digits(2, 0, 0), base);
    EXPECT_NE(Digits(1, 0, 5), base);
    EXPECT_NE(Digits(1, 1, 0), base);
    for (char c : Digits(-77, 1, -9)) EXPECT_TRUE(c >= '0' && c <= '9');
}

// ---------------------------------------------------------------- Flicker

TEST(LabelFlicker, FractionsChangeEveryThirdFrame) {
    const struct {
        std::int32_t frame;
        float fraction;
        bool hiddenAt30;
    } cases[] = {
        {0, 0.219f, true},    {1, 0.219f, true},    {2, 0.219f, true},
        {3, 0.21496f, true},  {4, 0.21496f, true},  {5, 0.21496f, true},
        {6, 0.67393f, false}, {7, 0.67393f, false}, {8, 0.67393f, false},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(LabelFlickerFraction(1, c.frame), c.fraction) << c.frame;
        EXPECT_EQ(LabelHiddenByFlicker(30.0f, 1, c.frame), c.hiddenAt30) << c.frame;
    }
}

TEST(LabelFlicker, HundredHidesAllAndZeroHidesNone) {
    for (std::int32_t id = -5; id < 60; ++id) {
        for (std::int32_t frame = -7; frame < 40; ++frame) {
            const float f = LabelFlickerFraction(id, frame);
            ASSERT_GE(f, 0.0f);
            ASSERT_LT(f, 1.0f);
            EXPECT_TRUE(LabelHiddenByFlicker(100.0f, id, frame));
            EXPECT_FALSE(LabelHiddenByFlicker(0.0f, id, frame));
            EXPECT_FALSE(LabelHiddenByFlicker(-20.0f, id, frame));
            EXPECT_FALSE(LabelHiddenByFlicker(std::nanf(""), id, frame));
        }
    }
}

// ---------------------------------------------------------------- Placement

// A w x h label (30 x 12 unless given) placed in a 400 x 300 frame.
struct PlaceCase {
    const char* name;
    std::int32_t position;
    BoxRect box;
    float ox, oy;
    LabelPlacement expected;
    float w = 30;
    float h = 12;
};

TEST(PlaceLabel, SidesFlipsAndClamps) {
    const BoxRect mid{100, 100, 140, 120};  // left, top, right, bottom
    const PlaceCase cases[] = {
        {"above", kLabelAbove, mid, 0, 0, {100, 84, 100, 100}},
        {"above with offsets", kLabelAbove, mid, 5, -6, {105, 78, 100, 100}},
        {"below the first choice acts as above", kLabelAbove - 3, mid, 0, 0, {100, 84, 100, 100}},
        {"below", kLabelBelow, mid, 0, 0, {100, 124, 100, 120}},
        {"left", kLabelLeft, mid, 0, 0, {66, 104, 100, 110}},
        {"right", kLabelRight, mid, 2, 1, {146, 105, 140, 110}},
        {"inside", kLabelInside, mid, 0, 0, {103, 103, 100, 100}},
        {"past the last choice acts as inside", kLabelInside + 13, mid, 0, 0, {103, 103, 100, 100}},
        // Flips replace label and anchor with the opposite side's.
        {"above at the top edge flips below", kLabelAbove, {10, 0, 50, 20}, 0, 0, {10, 24, 10, 20}},
        {"offset pushes above out: flips below", kLabelAbove, mid, 0, -90, {100, 34, 100, 120}},
        {"below at the bottom edge flips above",
         kLabelBelow,
         {10, 280, 50, 300},
         0,
         0,
         {10, 264, 10, 280}},
        {"left at the left edge flips right", kLabelLeft, {0, 50, 20, 70}, 0, 0, {24, 54, 20, 60}},
        {"right at the right edge flips left",
         kLabelRight,
         {370, 50, 400, 70},
         0,
         0,
         {336, 54, 370, 60}},
        {"inside never flips", kLabelInside, {0, 0, 20, 20}, -10, -10, {0, 0, 0, 0}},
        // A flip is not tested again: the clamp brings it back inside.
        {"flipped below still out is clamped",
         kLabelAbove,
         {10, 0, 50, 296},
         0,
         0,
         {10, 288, 10, 296}},
        // Clamps after the side is settled.
        {"pushed right is held at W - w", kLabelAbove, mid, 500, 0, {370, 84, 100, 100}},
        {"pushed left is held at 0", kLabelAbove, mid, -500, 0, {0, 84, 100, 100}},
        {"pushed down is held at H - h", kLabelInside, mid, 0, 900, {103, 288, 100, 100}},
        {"as wide as the frame keeps x", kLabelAbove, mid, -500, 0, {-400, 84, 100, 100}, 400},
        {"wider than the frame keeps x", kLabelInside, mid, 0, 0, {103, 103, 100, 100}, 450},
        {"as tall as the frame keeps y", kLabelInside, mid, 0, 500, {103, 603, 100, 100}, 30, 300},
    };
    for (const PlaceCase& c : cases) {
        const LabelPlacement p = PlaceLabel(c.box, c.w, c.h, c.position, c.ox, c.oy, 400, 300);
        EXPECT_FLOAT_EQ(p.labelX, c.expected.labelX) << c.name;
        EXPECT_FLOAT_EQ(p.labelY, c.expected.labelY) << c.name;
        EXPECT_FLOAT_EQ(p.anchorX, c.expected.anchorX) << c.name;
        EXPECT_FLOAT_EQ(p.anchorY, c.expected.anchorY) << c.name;
    }
}

TEST(PlaceLabel, NonFiniteBoxIsHeldInsideTheFrame) {
    const float nan = std::nanf("");
    const LabelPlacement p =
        PlaceLabel(BoxRect{nan, nan, nan, nan}, 30, 12, kLabelAbove, 0, 0, 400, 300);
    EXPECT_FLOAT_EQ(p.labelX, 0.0f);
    EXPECT_FLOAT_EQ(p.labelY, 0.0f);
}

}  // namespace
}  // namespace vantrel
