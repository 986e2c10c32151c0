#include "detect/mask_view.h"

#include <cstddef>
#include <cstring>

#include "detect/label_lookup.h"

namespace vantrel {

void RenderMaskView(const DetectionResult& result, FrameBuffer& frame) {
    if (!HasPixels(frame)) return;
    static constexpr std::uint8_t kOn[4] = {255, 255, 255, 255};  // alpha, red, green, blue
    static constexpr std::uint8_t kOff[4] = {255, 0, 0, 0};
    const std::size_t rowBytes = static_cast<std::size_t>(frame.rowBytes);
    const std::int32_t scale = LabelMapScale(result);
    const std::int32_t lastColumn = result.mapWidth - 1;
    for (std::int32_t y = 0; y < frame.height; ++y) {
        std::uint8_t* p = frame.data + static_cast<std::size_t>(y) * rowBytes;
        const std::int32_t* labels = LabelRowEntries(result, y);
        if (labels == nullptr) {
            for (std::int32_t x = 0; x < frame.width; ++x) std::memcpy(p + 4 * x, kOff, 4);
            continue;
        }
        // Walking x from 0 steps the cell column every `scale` pixels and
        // holds it at the last column: LabelCellColumn(result, x) for every
        // x >= 0, without a division per pixel.
        std::int32_t column = LabelCellColumn(result, 0);
        std::int32_t left = scale;  // pixels of this row still in `column`
        for (std::int32_t x = 0; x < frame.width; ++x) {
            std::memcpy(p + 4 * static_cast<std::size_t>(x), labels[column] != 0 ? kOn : kOff, 4);
            if (--left == 0) {
                left = scale;
                if (column < lastColumn) ++column;
            }
        }
    }
}

}  // namespace vantrel
