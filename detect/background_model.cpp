#include "detect/background_model.h"

#include <algorithm>
#include <cstddef>

#include "detect/detection_maps.h"

namespace vantrel {

float BackgroundLearnRate(const RenderSettings& settings) {
    const std::int32_t frames = std::clamp<std::int32_t>(settings.backgroundLearn, 1, 1000);
    return 1.0f / static_cast<float>(frames);
}

namespace {

// The cell grid of a frame of width x height under the settings.
BackgroundModel EmptyModelFor(std::int32_t width, std::int32_t height,
                              const RenderSettings& settings) {
    BackgroundModel model;
    model.mapScale = MapScaleForQuality(settings.detectionQuality);
    const std::int64_t s = model.mapScale;
    model.mapWidth = static_cast<std::int32_t>((std::max<std::int64_t>(width, 0) + s - 1) / s);
    model.mapHeight = static_cast<std::int32_t>((std::max<std::int64_t>(height, 0) + s - 1) / s);
    return model;
}

bool SameGrid(const BackgroundModel& a, const BackgroundModel& b) {
    return a.mapScale == b.mapScale && a.mapWidth == b.mapWidth && a.mapHeight == b.mapHeight;
}

}  // namespace

BackgroundModel LearnBackground(const BackgroundModel& before, const FrameBuffer& frame,
                                const RenderSettings& settings) {
    BackgroundModel model = EmptyModelFor(frame.width, frame.height, settings);
    if (!HasPixels(frame)) return model;
    const std::vector<std::uint8_t> luma =
        CellLuma(frame, model.mapScale, model.mapWidth, model.mapHeight);
    const std::size_t cells = luma.size();
    const bool resumes = !before.Empty() && SameGrid(before, model) && before.luma.size() == cells;
    if (!resumes) {
        model.luma.assign(luma.begin(), luma.end());
        model.learned = 1;
        return model;
    }
    const float rate = BackgroundLearnRate(settings);
    model.luma.resize(cells);
    const float* m = before.luma.data();
    float* out = model.luma.data();
    for (std::size_t i = 0; i < cells; ++i) {
        const float d = static_cast<float>(luma[i]) - m[i];
        out[i] = m[i] + d * rate;
    }
    model.learned = before.learned < 0x7fffffff ? before.learned + 1 : before.learned;
    return model;
}

BackgroundModel PlateBackground(const FrameBuffer& plate, std::int32_t frameWidth,
                                std::int32_t frameHeight, const RenderSettings& settings) {
    BackgroundModel model = EmptyModelFor(frameWidth, frameHeight, settings);
    if (!HasPixels(plate) || frameWidth <= 0 || frameHeight <= 0) return model;
    std::vector<std::uint8_t> stretched;
    FrameBuffer source = plate;
    if (plate.width != frameWidth || plate.height != frameHeight) {
        const std::size_t rowBytes = static_cast<std::size_t>(frameWidth) * 4;
        stretched.resize(rowBytes * static_cast<std::size_t>(frameHeight));
        for (std::int32_t y = 0; y < frameHeight; ++y) {
            const std::int64_t sy = static_cast<std::int64_t>(y) * plate.height / frameHeight;
            const std::uint8_t* in = plate.data + static_cast<std::size_t>(sy) *
                                                      static_cast<std::size_t>(plate.rowBytes);
            std::uint8_t* out = stretched.data() + static_cast<std::size_t>(y) * rowBytes;
            for (std::int32_t x = 0; x < frameWidth; ++x) {
                const std::int64_t sx = static_cast<std::int64_t>(x) * plate.width / frameWidth;
                std::copy_n(in + static_cast<std::size_t>(sx) * 4, 4, out + 4 * x);
            }
        }
        source = FrameBuffer{stretched.data(), frameWidth, frameHeight,
                             static_cast<std::int32_t>(rowBytes)};
    }
    const std::vector<std::uint8_t> luma =
        CellLuma(source, model.mapScale, model.mapWidth, model.mapHeight);
    model.luma.assign(luma.begin(), luma.end());
    return model;
}

std::uint64_t BackgroundModelKey(const RenderSettings& settings) {
    const std::uint64_t scale =
        static_cast<std::uint64_t>(MapScaleForQuality(settings.detectionQuality));
    const std::uint64_t learn =
        static_cast<std::uint64_t>(std::clamp<std::int32_t>(settings.backgroundLearn, 1, 1000));
    return (scale << 32) | learn;
}

}  // namespace vantrel
