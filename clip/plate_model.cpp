#include "clip/plate_model.h"

#include "clip/state_cache.h"
#include "detect/detection_maps.h"

namespace vantrel {

PlateModel PlateOver(const FrameBuffer& view) {
    PlateModel plate;
    plate.view = view;
    return plate;
}

const BackgroundModel* PlateModelFor(PlateModel& plate, std::int32_t width, std::int32_t height,
                                     const RenderSettings& settings) {
    if (!HasPixels(plate.view)) return nullptr;
    if (plate.model.Empty() || plate.modelWidth != width || plate.modelHeight != height ||
        plate.model.mapScale != MapScaleForQuality(settings.detectionQuality)) {
        plate.model = PlateBackground(plate.view, width, height, settings);
        plate.modelWidth = width;
        plate.modelHeight = height;
    }
    return plate.model.Empty() ? nullptr : &plate.model;
}

std::uint64_t PlateHash(PlateModel& plate) {
    if (!plate.hashed) {
        plate.hash = HashPlatePixels(plate.view);
        plate.hashed = true;
    }
    return plate.hash;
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
