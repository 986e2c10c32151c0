// The built-in demo: a synthetic animated scene made in code.
//
// A dark textured background (gradient, value noise, a faint grid and a
// vignette, breathing slowly in brightness) with bright shapes of several colours (discs, rounded
// squares, diamonds, triangles, rings) that glide along Lissajous paths; some are there all along,
// others grow in and shrink away at staggered times so that tracking sees births and losses. Every
// frame is a pure function of its index: the same index always gives the same pixels.
//
// Cost: the background texture is made once per clip (about 50 ms at
// 1280x720); each frame then copies it and paints the shapes' boxes.
#pragma once

#include <cstdint>
#include <vector>

#include "vantrel/media/frame.h"

namespace vantrel::cli {

inline constexpr int kDemoWidth = 1280;
inline constexpr int kDemoHeight = 720;
inline constexpr int kDemoFrameRate = 30;    // frames per second
inline constexpr int kDemoFrameCount = 180;  // six seconds

// The still background texture, red, green, blue floats per pixel.
struct DemoBackground {
    int width = 0;           // pixels
    int height = 0;          // pixels
    std::vector<float> rgb;  // width * height * 3 values, 0..1
};

DemoBackground MakeDemoBackground(int width = kDemoWidth, int height = kDemoHeight);

// Frame `index` of the demo over that background (8-bit, opaque).
Frame MakeDemoFrame(std::int64_t index, const DemoBackground& background);

}  // namespace vantrel::cli
