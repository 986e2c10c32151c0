// The record of a Detection Mode Background model: per detection cell one
// luma estimate (Luma Average) or a mean and variance of red, green and blue
// (Colour Statistics), and for Ghost Removal the last frame's cell colour
// and how long each cell has stayed still in the foreground. Detection compares against it
// (detection_maps.h); learning and clean plates make it (background_model.h), from the detection
// maps' cell grid, so the record stands apart from both.
#pragma once

#include <cstdint>
#include <vector>

namespace vantrel {

struct BackgroundModel {
    std::int32_t mapScale = 0;    // frame pixels per cell edge
    std::int32_t mapWidth = 0;    // cells per row
    std::int32_t mapHeight = 0;   // cell rows
    std::int32_t learned = 0;     // frames learned so far; 0 for a plate's or an empty model
    std::vector<float> luma;      // per cell, row-major: the background's luma 0..255
    std::vector<float> mean;      // Colour Statistics: per cell R, G, B means 0..255; else empty
    std::vector<float> variance;  // Colour Statistics: per cell R, G, B variances, grey levels^2
    std::vector<std::uint8_t> lastColour;  // Ghost Removal: the last learnt frame's cell R, G, B
    std::vector<std::uint16_t> still;      // Ghost Removal: frames each cell has been foreground
                                           // and unchanged, up to the last learnt frame

    bool Empty() const { return luma.empty() && mean.empty(); }
    bool operator==(const BackgroundModel&) const = default;
};

}  // namespace vantrel
