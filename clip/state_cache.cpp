#include "clip/state_cache.h"

#include <cstring>

namespace vantrel {

std::uint64_t HashFramePixels(const FrameBuffer& frame, std::int32_t step) {
    std::uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](std::uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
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

}  // namespace vantrel
