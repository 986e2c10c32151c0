// The clean plate of Detection Mode Background as the plug-in takes it: the
// pixels of the "Clean Plate" layer, checked out at the current time with
// the current frame, made into the effect's 8-bit working frame (16-bit and
// float worlds through the deep-colour bridge's conversion, so every depth
// reads the plate as it reads its frames) and into the background model of
// the frame's size (detect/background_model.h: stretched to the frame,
// nearest pixel, the way a composited layer of another size is fitted).
//
// While a plate is used, each frame is detected against it alone: no model
// is learned or cached, so the frame is a pure function of the frame and the
// plate. The plate's hash (its size and every pixel) is mixed into the frame
// hash of every persistent track state stored meanwhile, so a state tracked
// against another plate, or against the learned model, is never resumed.
//
// Memory: the model (4 bytes a cell) and, for deep worlds, one 8-bit copy of
// the plate. Cost, per render of a 1080p 8-bit frame on the shared build
// machine: about 2.5 ms for the model, and 3.4 ms more for the hash, which
// only persistent tracking needs.
#pragma once

#include <cstdint>
#include <vector>

#include "core/frame_types.h"
#include "core/render_settings.h"
#include "detect/background_model.h"
#include "hostapi/host_interface.h"

namespace vantrel {

struct CleanPlate {
    std::vector<std::uint8_t> storage;  // deep worlds: the 8-bit copy
    FrameBuffer view;                   // the plate as working pixels
    BackgroundModel model;              // for frames of the size asked for
    std::uint64_t hash = 0;             // HashPlatePixels(view), when tracks need it; else 0
};

// Takes the plate world (in the render's pixel format) for frames of
// frameWidth x frameHeight (the hash is left 0). False, with `plate` empty, when the world is
// missing or has no usable pixels (a layer set to None). Memory exhaustion
// propagates as std::bad_alloc.
bool TakeCleanPlate(const PF_EffectWorld* world, PF_PixelFormat format, std::int32_t frameWidth,
                    std::int32_t frameHeight, const RenderSettings& settings, CleanPlate& plate);

// A 64-bit FNV-style hash of the size and of every pixel of a plate.
std::uint64_t HashPlatePixels(const FrameBuffer& plate);

// A frame hash that also tells which plate the frame was detected against.
std::uint64_t MixPlateHash(std::uint64_t frameHash, std::uint64_t plateHash);

}  // namespace vantrel
