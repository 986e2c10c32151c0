// Tests of the bitmap font: face choice, character lookup and text runs.
#include "raster/font.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

struct MetricsCase {
    float fontScale;  // Font Scale, percent
    FontMetrics expected;
};

TEST(ChooseFontMetrics, WorkedFontScales) {
    const MetricsCase cases[] = {
        {10.0f, {0, 1, 6, 12}},   {100.0f, {0, 1, 6, 12}},  {150.0f, {1, 1, 12, 23}}, {190.0f, {1, 1, 12, 23}},
        {200.0f, {0, 2, 12, 24}}, {300.0f, {0, 3, 18, 36}}, {380.0f, {1, 2, 24, 46}}, {400.0f, {0, 4, 24, 48}},
    };
    for (const MetricsCase& c : cases) {
        const FontMetrics m = ChooseFontMetrics(c.fontScale);
        EXPECT_EQ(m.largeFont, c.expected.largeFont) << c.fontScale;
        EXPECT_EQ(m.scale, c.expected.scale) << c.fontScale;
        EXPECT_EQ(m.advance, c.expected.advance) << c.fontScale;
        EXPECT_EQ(m.lineHeight, c.expected.lineHeight) << c.fontScale;
    }
}

TEST(TextWidth, SkipsCharactersWithoutGlyph) {
    EXPECT_EQ(TextWidth(""), 0.0f);
    EXPECT_EQ(TextWidth("ab,c"), 0.0f);
    EXPECT_EQ(TextWidth("0x1F"), 24.0f);
    EXPECT_EQ(TextWidth("A b"), 12.0f);
}

}  // namespace
}  // namespace vantrel
