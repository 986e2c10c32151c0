// Small synthetic image sequences for the tests of the tracking commands,
// written as f0.png, f1.png, ... (96x48, 8-bit RGB: bright squares on a
// dark ground).
#pragma once

#include <cstdio>
#include <string>

#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {

// One frame of lit squares (x0, y0 to x0 + 10, y0 + 10) as f<n>.png.
template <typename Lit>
void WriteSquareFrame(const std::string& folder, int n, Lit lit) {
    Picture p = MakePicture(96, 48, 8);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 96; ++x) {
            for (int k = 0; k < 3; ++k) p.Int(x, y, k) = lit(x, y) ? 240 : 30;
        }
    }
    char name[32];
    std::snprintf(name, sizeof name, "/f%d.png", n);
    WritePicture(folder + name, p, 3);
}

inline bool InSquare(int x, int y, int x0, int y0) {
    return x >= x0 && x < x0 + 10 && y >= y0 && y < y0 + 10;
}

// Three squares, the middle one hidden on frames 3 and 4; the others move.
inline void WriteOcclusionFrames(const std::string& folder, int frames) {
    for (int n = 0; n < frames; ++n) {
        WriteSquareFrame(folder, n, [n](int x, int y) {
            return InSquare(x, y, 6 + n, 6) || ((n < 3 || n > 4) && InSquare(x, y, 40, 20)) ||
                   InSquare(x, y, 76 - n, 32);
        });
    }
}

// 14 frames in which tracks are born, lost, revived and end: a square
// moving right all along; a still one hidden on frames 3 and 4 (lost, then
// revived with its id); one that appears on frame 3 moving left and is gone
// after frame 8 for good (with Lost Frames=2: lost on 9 and 10, then ended).
inline constexpr int kLifecycleFrames = 14;
inline void WriteLifecycleFrames(const std::string& folder) {
    for (int n = 0; n < kLifecycleFrames; ++n) {
        WriteSquareFrame(folder, n, [n](int x, int y) {
            return InSquare(x, y, 6 + n, 6) || ((n < 3 || n > 4) && InSquare(x, y, 40, 20)) ||
                   (n >= 3 && n <= 8 && InSquare(x, y, 80 - 2 * n, 32));
        });
    }
}

}  // namespace vantrel::test
