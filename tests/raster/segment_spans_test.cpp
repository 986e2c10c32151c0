// DrawSegment's row spans and SIMD lanes against the plain whole-box scan:
// on seeded random segments (every direction, sub-pixel ends, thin and thick,
// partly outside the frame, nearly horizontal and vertical, near-zero
// length), both give the same bytes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster/primitives.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

TEST(SegmentSpans, DrawSegmentMatchesTheWholeBoxScan) {
    std::mt19937 rng(31337);
    std::uniform_real_distribution<float> coord(-20.0f, 140.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int trial = 0; trial < 2000; ++trial) {
        test::OwnedFrame fast = test::MakeFrame(120, 90);
        for (auto& b : fast.pixels) b = static_cast<std::uint8_t>(rng());
        test::OwnedFrame plain = fast;
        float x0 = coord(rng), y0 = coord(rng) * 0.7f;
        float x1 = coord(rng), y1 = coord(rng) * 0.7f;
        switch (trial % 6) {
            case 1:
                y1 = y0 + (unit(rng) - 0.5f) * 1e-3f;
                break;  // nearly horizontal
            case 2:
                x1 = x0 + (unit(rng) - 0.5f) * 1e-3f;
                break;  // nearly vertical
            case 3:
                x1 = x0 + unit(rng) * 2e-4f;
                y1 = y0;
                break;  // (nearly) a dot
            case 4:
                y1 = y0;
                break;  // exactly horizontal
            default:
                break;
        }
        const float thickness = trial % 3 == 0 ? 1.0f : 0.2f + unit(rng) * 9.0f;
        const ColorRGBA color{unit(rng), unit(rng), unit(rng), 0.3f + unit(rng) * 0.9f};
        const float opacity = 0.2f + unit(rng);
        DrawSegment(fast.view, x0, y0, x1, y1, thickness, color, opacity);
        DrawSegmentPlain(plain.view, x0, y0, x1, y1, thickness, color, opacity);
        ASSERT_EQ(fast.pixels, plain.pixels)
            << "trial " << trial << " (" << x0 << ", " << y0 << ") - (" << x1 << ", " << y1
            << ") thickness " << thickness;
    }
}

// Long lines across a 4K frame, where coordinates are large.
TEST(SegmentSpans, LongLinesOnALargeFrame) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> x(-50.0f, 3890.0f);
    std::uniform_real_distribution<float> y(-50.0f, 2210.0f);
    for (int trial = 0; trial < 12; ++trial) {
        test::OwnedFrame fast = test::MakeFrame(3840, 2160, 255, 30, 40, 50);
        test::OwnedFrame plain = fast;
        const float a = x(rng), b = y(rng), c = x(rng), d = y(rng);
        const float thickness = trial % 2 == 0 ? 1.0f : 3.0f;
        const ColorRGBA color{0.9f, 0.8f, 0.1f, 1.0f};
        DrawSegment(fast.view, a, b, c, d, thickness, color, 0.8f);
        DrawSegmentPlain(plain.view, a, b, c, d, thickness, color, 0.8f);
        ASSERT_EQ(fast.pixels, plain.pixels) << "trial " << trial;
    }
}

}  // namespace
}  // namespace vantrel
