// The clean plate of Detection Mode Background as the plug-in takes it: the
// pixels of the "Clean Plate" layer, checked out at the current time with
// the current frame, made into the effect's 8-bit working frame (16-bit and
// float worlds through the deep-colour bridge's conversion, so every depth
// reads the plate as it reads its frames) and into the plate model of the
// frame's size (clip/plate_model.h: what detection against a plate means,
// its hash, and how it keys persistent states).
//
// Memory: the model (4 bytes a cell) and, for deep worlds, one 8-bit copy of
// the plate. Cost, per render of a 1080p 8-bit frame on the shared build
// machine: about 2.5 ms for the model, and 3.4 ms more for the hash, which
// only persistent tracking asks for.
#pragma once

#include <cstdint>
#include <vector>

#include "clip/plate_model.h"
#include "core/render_settings.h"
#include "hostapi/host_interface.h"

namespace vantrel {

struct CleanPlate {
    std::vector<std::uint8_t> storage;  // deep worlds: the 8-bit copy
    PlateModel plate;                   // its working pixels and model
};

// Takes the plate world (in the render's pixel format) for frames of
// frameWidth x frameHeight. False, with `plate` empty, when the world is
// missing or has no usable pixels (a layer set to None). Memory exhaustion
// propagates as std::bad_alloc.
bool TakeCleanPlate(const PF_EffectWorld* world, PF_PixelFormat format, std::int32_t frameWidth,
                    std::int32_t frameHeight, const RenderSettings& settings, CleanPlate& plate);

}  // namespace vantrel
