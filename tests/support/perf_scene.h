// The realistic synthetic scene of the performance work: a diagonal colour
// gradient with per-pixel noise and 60 discs and rectangles of several
// bright colours, on a 10 x 6 grid with jittered positions and sizes, so that
// default settings find 60 blobs at every frame size. Deterministic (pure
// integer hashes); `variant` moves every shape a little, so consecutive
// variants make consecutive frames for Motion and tracking.
//
// Shared by the benchmarks (bench/) and the render-hash and cross-check
// tests. Cost: one pass over the frame plus the shapes' area.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/hashing.h"
#include "tests/support/test_scene.h"

namespace vantrel::test {

// MurmurHash3's 32-bit finaliser over a combined key.
inline std::uint32_t SceneHash(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return Murmur3FinalMix(a * kXxPrime32_1 ^ (b + 0x7F4A7C15u) * kXxPrime32_2 ^
                           (c + 0x165667B1u) * kXxPrime32_3);
}

inline OwnedFrame MakePerfScene(int width, int height, int variant = 0) {
    OwnedFrame f = MakeFrame(width, height);
    const int w = std::max(width, 1);
    const int h = std::max(height, 1);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = f.Pixel(0, y);
        for (int x = 0; x < width; ++x, p += 4) {
            const std::uint32_t n =
                SceneHash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 7u);
            const int noise = static_cast<int>(n & 31u) - 16;  // -16..15
            p[kAlpha] = 255;
            p[kRed] = static_cast<std::uint8_t>(std::clamp(30 + 50 * x / w + noise, 0, 255));
            p[kGreen] = static_cast<std::uint8_t>(std::clamp(35 + 45 * y / h + noise, 0, 255));
            p[kBlue] = static_cast<std::uint8_t>(
                std::clamp(60 + 30 * (x + y) / (w + h) + (noise >> 1), 0, 255));
        }
    }
    static constexpr std::uint8_t kColors[6][3] = {{245, 245, 240}, {250, 120, 90},
                                                   {90, 240, 120},  {240, 220, 60},
                                                   {120, 170, 255}, {250, 130, 230}};
    const int cellW = width / 10;
    const int cellH = height / 6;
    const int d = variant * std::max(std::min(width, height) / 200, 1);
    for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 10; ++i) {
            const std::uint32_t k = static_cast<std::uint32_t>(j * 10 + i);
            const std::uint32_t r1 = SceneHash(k, 1u, 99u);
            const std::uint32_t r2 = SceneHash(k, 2u, 99u);
            const int half = std::min(cellW, cellH) * static_cast<int>(18 + r1 % 18) / 100;
            const int jitterX = static_cast<int>(r2 % 21u) - 10;
            const int jitterY = static_cast<int>((r2 >> 8) % 21u) - 10;
            const int cx =
                i * cellW + cellW / 2 + cellW * jitterX / 100 + ((i + j) % 2 == 0 ? d : -d);
            const int cy = j * cellH + cellH / 2 + cellH * jitterY / 100 + (j % 2 == 0 ? d : 0);
            const std::uint8_t* c = kColors[r1 % 6u];
            if (r2 % 3u == 0) {
                const int halfH = half * static_cast<int>(60 + (r1 >> 8) % 41u) / 100;
                PaintRect(f, cx - half, cy - halfH, cx + half, cy + halfH, c[0], c[1], c[2]);
                continue;
            }
            for (int y = std::max(cy - half, 0); y <= std::min(cy + half, height - 1); ++y) {
                for (int x = std::max(cx - half, 0); x <= std::min(cx + half, width - 1); ++x) {
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > half * half) continue;
                    std::uint8_t* p = f.Pixel(x, y);
                    const int shade =
                        static_cast<int>(SceneHash(static_cast<std::uint32_t>(x),
                                                   static_cast<std::uint32_t>(y), 3u) &
                                         7u);
                    p[kAlpha] = 255;
                    p[kRed] = static_cast<std::uint8_t>(c[0] - shade);
                    p[kGreen] = static_cast<std::uint8_t>(c[1] - shade);
                    p[kBlue] = static_cast<std::uint8_t>(c[2] - shade);
                }
            }
        }
    }
    return f;
}

}  // namespace vantrel::test
