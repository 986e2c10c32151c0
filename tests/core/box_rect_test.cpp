#include "core/box_rect.h"

#include <gtest/gtest.h>

#include "tests/support/blob_builders.h"

namespace vantrel {
namespace {

Blob MakeBlob(int x0, int y0, int x1, int y1, bool newborn = false) {
    Blob b = test::BoxOnlyBlob(0, x0, y0, x1, y1);
    b.newborn = newborn ? 1 : 0;
    return b;
}

struct BoxCase {
    const char* what;
    float padding;
    float scale;
    bool squarify;
    BoxRect expected;
};

TEST(ComputeBoxRect, PaddingScaleAndSquarify) {
    const BoxCase cases[] = {
        {"plain", 0.0f, 100.0f, false, {10, 20, 30, 50}},
        {"padding 5, scale 50", 5.0f, 50.0f, false, {12.5f, 25, 27.5f, 45}},
        {"squarify", 0.0f, 100.0f, true, {5, 20, 35, 50}},
        {"negative scale acts as 0", 0.0f, -20.0f, false, {20, 35, 20, 35}},
        {"padding beyond half the box", -16.0f, 100.0f, false, {20, 35, 20, 35}},
    };
    const Blob blob = MakeBlob(10, 20, 30, 50);
    for (const BoxCase& c : cases) {
        RenderSettings s;
        s.boxPadding = c.padding;
        s.boxScale = c.scale;
        s.squarify = c.squarify;
        const BoxRect r = ComputeBoxRect(blob, s, true);
        EXPECT_FLOAT_EQ(r.left, c.expected.left) << c.what;
        EXPECT_FLOAT_EQ(r.top, c.expected.top) << c.what;
        EXPECT_FLOAT_EQ(r.right, c.expected.right) << c.what;
        EXPECT_FLOAT_EQ(r.bottom, c.expected.bottom) << c.what;
    }
}

TEST(ComputeBoxRect, BirthPopEnlargesNewbornOnlyWhenAsked) {
    RenderSettings s;
    s.birthPop = true;
    const Blob newborn = MakeBlob(10, 20, 30, 50, true);
    const BoxRect popped = ComputeBoxRect(newborn, s, true);
    EXPECT_FLOAT_EQ(popped.left, 7.0f);    // 20 - 13
    EXPECT_FLOAT_EQ(popped.right, 33.0f);  // 20 + 13
    EXPECT_FLOAT_EQ(popped.top, 15.5f);    // 35 - 19.5
    EXPECT_FLOAT_EQ(popped.bottom, 54.5f);

    const BoxRect label = ComputeBoxRect(newborn, s, false);
    EXPECT_EQ(label.left, 10.0f);
    EXPECT_EQ(label.bottom, 50.0f);

    const BoxRect old = ComputeBoxRect(MakeBlob(10, 20, 30, 50, false), s, true);
    EXPECT_EQ(old.left, 10.0f);
    s.birthPop = false;
    EXPECT_EQ(ComputeBoxRect(newborn, s, true).right, 30.0f);
    EXPECT_FALSE(IsBirthPop(newborn, s));
}

TEST(ComputeBoxRect, NaNSettingsGiveAnEmptyRectangle) {
    RenderSettings s;
    s.boxPadding = __builtin_nanf("");
    const BoxRect r = ComputeBoxRect(MakeBlob(0, 0, 4, 4), s, true);
    EXPECT_FALSE(r.right > r.left);
    EXPECT_FALSE(r.bottom > r.top);
    s.boxPadding = 0.0f;
    s.boxScale = __builtin_nanf("");
    const BoxRect z = ComputeBoxRect(MakeBlob(0, 0, 4, 4), s, true);
    EXPECT_FALSE(z.right > z.left);
}

}  // namespace
}  // namespace vantrel
