/*
 * Derives a plate's background model and hash on demand and keeps both in the caller's PlateModel
 * for later calls.
 */
#include "clip/plate_model.h"

#include "detect/detection_maps.h"

namespace vantrel {

// Neither the kept model nor the hash notices a changed view, so new pixels need a fresh
// PlateModel.
PlateModel PlateOver(const FrameBuffer& view) {
    PlateModel plate;
    plate.view = view;
    return plate;
}

const BackgroundModel* PlateModelFor(PlateModel& plate, std::int32_t width, std::int32_t height,
                                     const RenderSettings& settings) {
    if (!HasPixels(plate.view)) return nullptr;
    // A mean empty under kModelColourStatistics, or filled under another setting, marks a model
    // made for the other choice.
    if (plate.model.Empty() || plate.modelWidth != width || plate.modelHeight != height ||
        plate.model.mapScale != MapScaleForQuality(settings.detectionQuality) ||
        plate.model.mean.empty() != (settings.backgroundModel != kModelColourStatistics)) {
        plate.model = PlateBackground(plate.view, width, height, settings);
        plate.modelWidth = width;
        plate.modelHeight = height;
    }
    // Points into plate, so a later rebuild changes what the caller sees.
    return plate.model.Empty() ? nullptr : &plate.model;
}

std::uint64_t PlateHash(PlateModel& plate) {
    // A separate flag, since 0 could be a real hash.
    if (!plate.hashed) {
        plate.hash = HashPlatePixels(plate.view);
        plate.hashed = true;
    }
    return plate.hash;
}

}  // namespace vantrel
