// Small synthetic clips of bright squares on a dark ground, written as PNG
// sequences (f0.png, f1.png, ...) for the tests that track them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {

// A square's pixels: x0 <= x < x1, y0 <= y < y1 (clipped to the frame when
// drawn); tag names the object it stands for across frames.
struct Square {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int tag = 0;
    bool Contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Writes frame n of `shapes` as folder/f<n>.png: 240 grey inside a square, 30 outside.
inline void WriteSquareFrames(const std::string& folder, int width, int height,
                              const std::vector<std::vector<Square>>& shapes) {
    for (std::size_t n = 0; n < shapes.size(); ++n) {
        Picture p = MakePicture(width, height, 8);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                bool inside = false;
                for (const Square& s : shapes[n]) inside = inside || s.Contains(x, y);
                for (int k = 0; k < 3; ++k) p.Int(x, y, k) = inside ? 240 : 30;
            }
        }
        WritePicture(folder + "/f" + std::to_string(n) + ".png", p, 3);
    }
}

// Three squares, the middle one hidden on frames 3 and 4; the others move.
inline void WriteOcclusionFrames(const std::string& folder, int frames) {
    std::vector<std::vector<Square>> shapes(static_cast<std::size_t>(frames));
    for (int n = 0; n < frames; ++n) {
        auto& frame = shapes[static_cast<std::size_t>(n)];
        frame.push_back({6 + n, 6, 16 + n, 16});
        if (n < 3 || n > 4) frame.push_back({40, 20, 50, 30});
        frame.push_back({76 - n, 32, 86 - n, 42});
    }
    WriteSquareFrames(folder, 96, 48, shapes);
}

// Twelve frames of squares that live every part of a track's life, laid on
// a grid of `unit`-pixel steps (so that at a cell size dividing `unit` every
// detection cell is wholly inside or outside a square):
// By tag:
//   0: moves right a step a frame, all along;
//   1: still, hidden on frames 3 and 4 (lost, then found again);
//   2: appears on frame 6 (born late);
//   3: in the bottom-right corner, cut by the frame's edges, gone from
//      frame 10 on (lost for good);
//   4: on frame 8 only (never confirmed).
inline std::vector<std::vector<Square>> LifecycleSquares(int unit) {
    const auto at = [unit](int tag, int x0, int y0, int x1, int y1) {
        return Square{x0 * unit, y0 * unit, x1 * unit, y1 * unit, tag};
    };
    std::vector<std::vector<Square>> shapes(12);
    for (int n = 0; n < 12; ++n) {
        auto& frame = shapes[static_cast<std::size_t>(n)];
        frame.push_back(at(0, 2 + n, 2, 6 + n, 6));
        if (n != 3 && n != 4) frame.push_back(at(1, 14, 8, 18, 12));
        if (n >= 6) frame.push_back(at(2, 22, 3, 26, 7));
        if (n < 10) frame.push_back(at(3, 28, 16, 32, 20));
        if (n == 8) frame.push_back(at(4, 8, 14, 11, 17));
    }
    return shapes;
}

// 14 frames in which tracks are born, lost, revived and end: a square
// moving right all along; a still one hidden on frames 3 and 4 (lost, then
// revived with its id); one that appears on frame 3 moving left and is gone
// after frame 8 for good (with Lost Frames=2: lost on 9 and 10, then ended).
inline constexpr int kLifecycleFrames = 14;
inline void WriteLifecycleFrames(const std::string& folder) {
    std::vector<std::vector<Square>> shapes(static_cast<std::size_t>(kLifecycleFrames));
    for (int n = 0; n < kLifecycleFrames; ++n) {
        auto& frame = shapes[static_cast<std::size_t>(n)];
        frame.push_back({6 + n, 6, 16 + n, 16});
        if (n < 3 || n > 4) frame.push_back({40, 20, 50, 30});
        if (n >= 3 && n <= 8) frame.push_back({80 - 2 * n, 32, 90 - 2 * n, 42});
    }
    WriteSquareFrames(folder, 96, 48, shapes);
}

}  // namespace vantrel::test
