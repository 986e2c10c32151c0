// Frames for the Background mode tests: a static textured scene (blocks of
// mid greys, all below Luma Bright's usual cut) with a white square that
// jumps over a grid of sixteen places, a square's width apart, one a frame:
// no cell holds it two frames running, and consecutive places never touch.
#pragma once

#include "tests/support/test_scene.h"

namespace vantrel::test {

inline constexpr int kBackgroundSceneWidth = 192;
inline constexpr int kBackgroundSceneHeight = 72;
inline constexpr int kBackgroundSquare = 12;  // pixels; a multiple of every cell edge but 8

// The square's top-left corner in frame n.
inline int BackgroundSquareX(int n) { return (n % 8) * 2 * kBackgroundSquare; }
inline int BackgroundSquareY(int n) { return kBackgroundSquare + ((n / 8) % 2) * 3 * kBackgroundSquare; }

// Frame n of the scene; withSquare false gives the clean plate.
inline OwnedFrame BackgroundSceneFrame(int n, bool withSquare = true) {
    OwnedFrame f = MakeFrame(kBackgroundSceneWidth, kBackgroundSceneHeight);
    for (int by = 0; by < kBackgroundSceneHeight; by += 6) {
        for (int bx = 0; bx < kBackgroundSceneWidth; bx += 6) {
            const auto v = static_cast<std::uint8_t>(30 + ((bx * 7 + by * 13) % 90));
            PaintRect(f, bx, by, bx + 6, by + 6, v, static_cast<std::uint8_t>(v + 10),
                      static_cast<std::uint8_t>(v / 2));
        }
    }
    if (withSquare) {
        const int x = BackgroundSquareX(n);
        const int y = BackgroundSquareY(n);
        PaintRect(f, x, y, x + kBackgroundSquare, y + kBackgroundSquare, 250, 250, 250);
    }
    return f;
}

}  // namespace vantrel::test
