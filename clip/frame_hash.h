// The hashes that tie a stored clip state to the frames it was made from:
// a frame's size and a sample of its 8-bit working pixels, a Clean Plate's
// size and every pixel, and the mix of the two that a state detected
// against a plate carries (clip/state_cache.h, clip/plate_model.h). Kept
// apart from the models so that a host that only keys track files (the
// renderer) links no detection.
//
// Cost: HashFramePixels reads a sixteenth of a frame (0.2 ms at 1080p on the
// shared build machine); HashPlatePixels every pixel (3.4 ms).
#pragma once

#include <cstdint>

#include "core/frame_types.h"

namespace vantrel {

// A 64-bit hash of a frame's size and of a sample of its pixels (every
// step-th pixel of every step-th row and of the last row; step 1 reads
// every pixel), FNV-style.
std::uint64_t HashFramePixels(const FrameBuffer& frame, std::int32_t step = 4);

// A 64-bit FNV-style hash of the size and of every pixel of a plate.
std::uint64_t HashPlatePixels(const FrameBuffer& plate);

// A hash (of a frame, or a settings key) that also tells which plate the
// frame was detected against.
std::uint64_t MixPlateHash(std::uint64_t frameHash, std::uint64_t plateHash);

}  // namespace vantrel
