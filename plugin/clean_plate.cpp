#include "plugin/clean_plate.h"

#include "plugin/deep_color.h"

namespace vantrel {

bool TakeCleanPlate(const PF_EffectWorld* world, PF_PixelFormat format, std::int32_t frameWidth,
                    std::int32_t frameHeight, const RenderSettings& settings, CleanPlate& plate) {
    plate = CleanPlate{};
    if (!IsKnownPixelFormat(format) || !IsUsableWorld(world, BytesPerPixel(format))) return false;
    FrameBuffer view;
    if (format == PF_PixelFormat_ARGB32) {
        view = FrameBuffer{static_cast<std::uint8_t*>(world->data), world->width, world->height,
                           world->rowbytes};
    } else {
        ConvertToWorking8(world, format, world->width, world->height, plate.storage, view);
    }
    if (!HasPixels(view)) return false;
    plate.plate = PlateOver(view);
    if (PlateModelFor(plate.plate, frameWidth, frameHeight, settings) != nullptr) return true;
    plate = CleanPlate{};
    return false;
}

}  // namespace vantrel
