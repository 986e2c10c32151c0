#include "plugin/clean_plate.h"

#include "plugin/deep_color.h"
#include "plugin/track_cache.h"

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
    return HashFramePixels(plate, 1);
}

std::uint64_t MixPlateHash(std::uint64_t frameHash, std::uint64_t plateHash) {
    // The plate hash is spread before it joins, so similar plates differ.
    return frameHash ^ (plateHash * 0x9e3779b97f4a7c15ull + 0x632be59bd9b4e019ull +
                        (frameHash << 6) + (frameHash >> 2));
}

}  // namespace vantrel
