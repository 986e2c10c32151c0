#include "detect/mask_view.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "detect/label_lookup.h"

namespace vantrel {

namespace {

void FillRun(std::uint8_t* pixels, std::int32_t count, bool on) {
    const std::uint8_t v = on ? 255 : 0;
    const std::uint8_t pixel[4] = {255, v, v, v};  // alpha, red, green, blue
    for (std::int32_t i = 0; i < count; ++i) std::memcpy(pixels + 4 * i, pixel, 4);
}

}  // namespace

void RenderMaskView(const DetectionResult& result, FrameBuffer& frame) {
    if (!HasPixels(frame)) return;
    const std::size_t rowBytes = static_cast<std::size_t>(frame.rowBytes);
    for (std::int32_t y = 0; y < frame.height; ++y) {
        std::uint8_t* p = frame.data + static_cast<std::size_t>(y) * rowBytes;
        const std::int32_t* labels = LabelRowEntries(result, y);
        if (labels == nullptr) {
            FillRun(p, frame.width, false);
            continue;
        }
        // Runs of pixels that share one cell.
        for (std::int32_t x = 0; x < frame.width;) {
            const std::int32_t end = std::min(LabelColumnEndX(result, x), frame.width);
            FillRun(p + 4 * static_cast<std::size_t>(x), end - x,
                    labels[LabelCellColumn(result, x)] != 0);
            x = end;
        }
    }
}

}  // namespace vantrel
