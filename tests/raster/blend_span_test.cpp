// FillRect's SIMD span blend against the one-pixel blend rule it must
// reproduce: on seeded random frames, colours (out-of-range and NaN
// components included), opacities and rectangles, FillRect gives exactly the
// bytes of BlendPixel applied to each pixel of the same rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "raster/primitives.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

TEST(BlendSpan, FillRectMatchesBlendPixelOnRandomInput) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> unit(-0.2f, 1.3f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int trial = 0; trial < 300; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 45);
        const int h = 1 + static_cast<int>(rng() % 12);
        test::OwnedFrame fast = test::MakeFrame(w, h);
        for (auto& b : fast.pixels) b = static_cast<std::uint8_t>(rng());
        test::OwnedFrame plain = fast;
        ColorRGBA color{unit(rng), unit(rng), unit(rng), unit(rng)};
        if (trial % 17 == 0) color.g = nan;
        if (trial % 5 == 0) color.a = 1.0f;
        const float opacity = trial % 7 == 0 ? 1.0f : unit(rng) * 1.5f;
        const float left = unit(rng) * w - 2.0f, top = unit(rng) * h - 2.0f;
        const float right = left + unit(rng) * w + 3.0f, bottom = top + unit(rng) * h + 3.0f;
        FillRect(fast.view, left, top, right, bottom, color, opacity);
        const int x0 = std::max(0, static_cast<int>(std::floor(left)));
        const int y0 = std::max(0, static_cast<int>(std::floor(top)));
        const int x1 = std::min(w, static_cast<int>(std::ceil(right)));
        const int y1 = std::min(h, static_cast<int>(std::ceil(bottom)));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x)
                BlendPixel(plain.view, x, y, color.r, color.g, color.b, color.a, opacity);
        }
        EXPECT_EQ(fast.pixels, plain.pixels) << "trial " << trial;
    }
}

}  // namespace
}  // namespace vantrel
