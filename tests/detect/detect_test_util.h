// Small hand-made frames for the detection tests: a picture drawn as text,
// one character per cell of a given size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/render_settings.h"
#include "tests/support/test_scene.h"

namespace vantrel::test {

// One character per block of cellSize x cellSize pixels: '#' white, '.'
// black, '1'..'9' grey at 25, 50 .. 225 (the digit times 25), all opaque.
inline OwnedFrame FrameFromText(const std::vector<std::string>& rows, int cellSize) {
    const int columns = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    OwnedFrame f = MakeFrame(columns * cellSize, static_cast<int>(rows.size()) * cellSize);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < columns; ++c) {
            const char ch = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            const std::uint8_t v = ch == '#' ? 255
                                   : ch >= '1' && ch <= '9'
                                       ? static_cast<std::uint8_t>((ch - '0') * 25)
                                       : 0;
            PaintRect(f, c * cellSize, r * cellSize, (c + 1) * cellSize, (r + 1) * cellSize, v, v,
                      v);
        }
    }
    return f;
}

// Luma Bright at Threshold 50, Extreme quality, no area limit: every white
// cell is on and every region is kept.
inline RenderSettings PlainDetection() {
    RenderSettings s;
    s.detectionMode = kModeLumaBright;
    s.threshold = 50.0f;
    s.detectionQuality = kQualityExtreme;
    s.minBlobArea = 0.0f;
    s.maxBlobArea = 0.0f;
    s.maxBlobCount = 512;
    s.sortBy = kSortArea;
    return s;
}

}  // namespace vantrel::test
