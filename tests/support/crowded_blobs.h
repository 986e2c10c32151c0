// A crowd of labelled tracks for the label layout's tests and benchmark:
// boxes closer together than their labels are wide, in rows and columns
// from the top-left corner (where the data panel sits by default), each a
// little off the grid and of its own size, drifting frame by frame.
#pragma once

#include <cstdint>
#include <vector>

#include "core/detection_result.h"
#include "tests/support/blob_builders.h"

namespace vantrel::test {

// count blobs with ids 0..count-1, columns of `columns` boxes 64 pixels
// apart, rows 40 pixels apart, starting 24 pixels in; frame moves each by
// its own small velocity (whole pixels, so the boxes stay integral).
inline std::vector<Blob> CrowdedBlobs(int count, int columns = 10, int frame = 0) {
    std::vector<Blob> blobs;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u;
        const int size = 12 + static_cast<int>((h >> 8) % 19u);     // 12..30 pixels
        const int jitterX = static_cast<int>((h >> 16) % 13u) - 6;  // -6..6
        const int jitterY = static_cast<int>((h >> 24) % 9u) - 4;   // -4..4
        const int vx = static_cast<int>((h >> 4) % 5u) - 2;         // -2..2 per frame
        const int vy = static_cast<int>((h >> 12) % 3u) - 1;        // -1..1 per frame
        const int x = 24 + (i % columns) * 64 + jitterX + vx * frame;
        const int y = 24 + (i / columns) * 40 + jitterY + vy * frame;
        Blob b = BoxBlob(i, x, y, x + size, y + size);
        b.vx = static_cast<float>(vx);
        b.vy = static_cast<float>(vy);
        blobs.push_back(b);
    }
    return blobs;
}

}  // namespace vantrel::test
