#include "plugin/clean_plate.h"

#include <cstddef>
#include <cstring>

#include "plugin/deep_color.h"

namespace vantrel {

bool TakeCleanPlate(const PF_EffectWorld* world, PF_PixelFormat format, std::int32_t frameWidth,
                    std::int32_t frameHeight, const RenderSettings& settings, CleanPlate& plate) {
    plate = CleanPlate{};
    if (!IsKnownPixelFormat(format) || !IsUsableWorld(world, BytesPerPixel(format))) return false;
    if (format == PF_PixelFormat_ARGB32) {
        plate.view = FrameBuffer{static_cast<std::uint8_t*>(world->data), world->width,
                                 world->height, world->rowbytes};
    } else {
        ConvertToWorking8(world, format, world->width, world->height, plate.storage, plate.view);
    }
    if (!HasPixels(plate.view)) return false;
    plate.model = PlateBackground(plate.view, frameWidth, frameHeight, settings);
    return !plate.model.Empty();
}

std::uint64_t HashPlatePixels(const FrameBuffer& plate) {
    std::uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    mix(static_cast<std::uint64_t>(plate.width));
    mix(static_cast<std::uint64_t>(plate.height));
    if (!HasPixels(plate)) return h;
    for (std::int32_t y = 0; y < plate.height; ++y) {
        const std::uint8_t* row =
            plate.data + static_cast<std::size_t>(y) * static_cast<std::size_t>(plate.rowBytes);
        for (std::int32_t x = 0; x < plate.width; ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, row + 4 * static_cast<std::size_t>(x), 4);
            mix(pixel);
        }
    }
    return h;
}

std::uint64_t MixPlateHash(std::uint64_t frameHash, std::uint64_t plateHash) {
    // The plate hash is spread before it joins, so similar plates differ.
    return frameHash ^ (plateHash * 0x9e3779b97f4a7c15ull + 0x632be59bd9b4e019ull +
                        (frameHash << 6) + (frameHash >> 2));
}

}  // namespace vantrel
