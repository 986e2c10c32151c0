// The Clean Plate of Detection Mode Background as detection reads it: the
// plate's 8-bit working pixels (owned by the front end that took them),
// their hash, and the background model for frames of a given size (the
// plate stretched to the frame, nearest pixel: detect/background_model.h).
// The model is made again only when the frame size, the cell grid
// (Detection Quality) or the Background Model changes, so a front end that keeps its plate between
// frames makes it once.
//
// While a plate is used, each frame is detected against it alone: nothing is
// learnt, so the frame is a pure function of the frame and the plate. The
// plate's hash (its size and every pixel) is mixed into the keys and frame
// hashes of persistent track states made meanwhile (MixPlateHash), so a
// state tracked against another plate, or against the learnt model, is
// never taken for this one's.
//
// Memory: the model (4 bytes a cell). Cost, for a 1080p plate on the shared
// build machine: about 2.5 ms for the model and 3.4 ms for the hash, which
// is made only when asked for (persistent tracking needs it).
#pragma once

#include <cstdint>

#include "clip/frame_hash.h"
#include "core/frame_types.h"
#include "core/render_settings.h"
#include "detect/background_model.h"

namespace vantrel {

struct PlateModel {
    FrameBuffer view;     // the plate's working pixels; no pixels: no plate
    bool hashed = false;  // hash holds HashPlatePixels(view)
    std::uint64_t hash = 0;
    BackgroundModel model;  // for frames of modelWidth x modelHeight
    std::int32_t modelWidth = 0;
    std::int32_t modelHeight = 0;
};

// A plate over these working pixels (the caller keeps them alive).
PlateModel PlateOver(const FrameBuffer& view);

// The plate's model for frames of width x height under these settings, made
// when the size or the cell grid changed; null when there is no plate or
// the model is empty (a frame with no pixels).
const BackgroundModel* PlateModelFor(PlateModel& plate, std::int32_t width, std::int32_t height,
                                     const RenderSettings& settings);

// The plate's hash, made on first use.
std::uint64_t PlateHash(PlateModel& plate);

}  // namespace vantrel
