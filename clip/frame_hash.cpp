#include "clip/frame_hash.h"

#include <cstring>

#include "core/hashing.h"

namespace vantrel {

std::uint64_t HashFramePixels(const FrameBuffer& frame, std::int32_t step) {
    std::uint64_t h = kFnv64OffsetBasis;
    const auto mix = [&h](std::uint64_t v) { h = Fnv1a64Word(h, v); };
    mix(static_cast<std::uint64_t>(frame.width));
    mix(static_cast<std::uint64_t>(frame.height));
    if (!HasPixels(frame)) return h;
    // A sample, not every byte: the default, every fourth pixel of every
    // fourth row (and of the last row), tells a changed clip from the one a
    // state was made from at a sixteenth of the cost of reading the frame.
    const std::int32_t sampleStep = step < 1 ? 1 : step;
    const auto mixRow = [&](std::int32_t y) {
        const std::uint8_t* row =
            frame.data + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.rowBytes);
        for (std::int32_t x = 0; x < frame.width; x += sampleStep) {
            std::uint32_t pixel;
            std::memcpy(&pixel, row + 4 * static_cast<std::size_t>(x), 4);
            mix(pixel);
        }
    };
    for (std::int32_t y = 0; y < frame.height; y += sampleStep) mixRow(y);
    if ((frame.height - 1) % sampleStep != 0) mixRow(frame.height - 1);
    return h;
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
