// A frame whose pixels encode their coordinates: every pixel of a small
// frame differs from its neighbours in each channel, so a test that moves,
// copies or mixes pixels sees exactly which source pixel landed where.
#pragma once

#include <cstdint>

#include "core/frame_types.h"
#include "tests/support/test_scene.h"

namespace vantrel::test {

// Alpha of the pattern: base + (x * xStep + y * yStep) % span.
struct PatternAlpha {
    int base = 255;
    int xStep = 0;
    int yStep = 0;
    int span = 1;
};

// Red (x * 37 + y * 11) % 256, green (x * 13 + y * 29 + 40) % 256,
// blue (x * 5 + y * 53 + 90) % 256, alpha as `alpha` says.
inline OwnedFrame PositionPatternFrame(int width, int height, PatternAlpha alpha) {
    OwnedFrame f = MakeFrame(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = f.Pixel(x, y);
            p[kAlpha] = static_cast<std::uint8_t>(alpha.base +
                                                  (x * alpha.xStep + y * alpha.yStep) % alpha.span);
            p[kRed] = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
            p[kGreen] = static_cast<std::uint8_t>((x * 13 + y * 29 + 40) % 256);
            p[kBlue] = static_cast<std::uint8_t>((x * 5 + y * 53 + 90) % 256);
        }
    }
    return f;
}

}  // namespace vantrel::test
