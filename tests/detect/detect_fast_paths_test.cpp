// The fast detection paths against the plain versions kept beside them, on
// seeded random input: the SIMD downsample against the per-cell sums.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "detect/detection_maps.h"

namespace vantrel {
namespace {

TEST(DetectFastPaths, DownsampleMatchesThePlainSumsOnRandomFrames) {
    // The fixed seed gives the same frames on each run, so a reported failure can be repeated.
    std::mt19937 rng(99);
    for (int trial = 0; trial < 200; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 150);
        const int h = 1 + static_cast<int>(rng() % 40);
        const int padding = static_cast<int>(rng() % 4) * 4;
        // The buffer ends right after the last row's padding, so a read past the frame leaves the
        // allocation.
        std::vector<std::uint8_t> storage(static_cast<std::size_t>(h) * (w * 4 + padding));
        // Every fourth frame saturated, for the largest sums the divisions meet.
        const bool saturated = trial % 4 == 0;
        for (auto& b : storage)
            b = saturated ? static_cast<std::uint8_t>(255 - rng() % 2)
                          : static_cast<std::uint8_t>(rng());
        const FrameBuffer frame{storage.data(), w, h, w * 4 + padding};
        const int scales[] = {1, 2, 3, 4, 6, 8, 5};
        // Seven shares no factor with the cycles of 4, 3 and 5 used below, so each scale meets
        // saturated frames and each grid size.
        const int s = scales[trial % 7];
        // Grids of the frame's own size, one larger, and one smaller.
        const int grow = static_cast<int>(trial % 3) - 1;
        // A frame 10 wide at scale 4 needs 3 columns and gets 2, 3 or 4: the short grid leaves out
        // pixels 8 and 9, the long one ends in a column without pixels.
        const int mw = std::max(1, (w + s - 1) / s + grow);
        const int mh = std::max(1, (h + s - 1) / s + (trial % 5 == 0 ? 1 : 0));
        EXPECT_EQ(DownsampleToCells(frame, s, mw, mh), DownsampleToCellsPlain(frame, s, mw, mh))
            << w << "x" << h << " padding " << padding << " scale " << s << " map " << mw << "x"
            << mh;
    }
}

TEST(DetectFastPaths, DownsampleMatchesThePlainSumsOnAFullHdFrame) {
    std::mt19937 rng(7);
    // 1921 leaves a remainder of 1 at each scale below, so the last column is one pixel wide; 1083
    // gives a short last row except at scale 3.
    const int w = 1921;
    const int h = 1083;
    std::vector<std::uint8_t> storage(static_cast<std::size_t>(w) * h * 4);
    for (auto& b : storage) b = static_cast<std::uint8_t>(rng());
    const FrameBuffer frame{storage.data(), w, h, w * 4};
    for (int s : {2, 3, 4, 6, 8}) {
        EXPECT_EQ(DownsampleToCells(frame, s, (w + s - 1) / s, (h + s - 1) / s),
                  DownsampleToCellsPlain(frame, s, (w + s - 1) / s, (h + s - 1) / s))
            << "scale " << s;
    }
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST(DetectFastPaths, BoxBlurMatchesTheDirectTapsOnRandomGrids) {
    std::mt19937 rng(555);
    for (int trial = 0; trial < 150; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 60);
        const int h = 1 + static_cast<int>(rng() % 40);
        // Every tenth radius is 65 to 74, more than the largest width or height, so the window
        // hangs over both ends of each row and column.
        const int radius =
            trial % 10 == 0 ? 65 + static_cast<int>(rng() % 10) : 1 + static_cast<int>(rng() % 12);
        std::vector<std::uint8_t> values(static_cast<std::size_t>(w) * h);
        const bool saturated = trial % 3 == 0;  // the largest window sums
        for (auto& v : values)
            v = saturated ? static_cast<std::uint8_t>(250 + rng() % 6)
                          : static_cast<std::uint8_t>(rng());
        // The blur works in place, so the copy has to be taken before the first call.
        std::vector<std::uint8_t> plain = values;
        BoxBlurCells(values, w, h, radius);
        BoxBlurCellsPlain(plain, w, h, radius);
        EXPECT_EQ(values, plain) << w << "x" << h << " radius " << radius;
    }
}

}  // namespace
}  // namespace vantrel
