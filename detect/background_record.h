// The record of a Detection Mode Background model: one luma estimate per
// detection cell. Detection compares against it (detection_maps.h); learning
// and clean plates make it (background_model.h), from the detection maps'
// cell grid, so the record stands apart from both.
#pragma once

#include <cstdint>
#include <vector>

namespace vantrel {

struct BackgroundModel {
    std::int32_t mapScale = 0;   // frame pixels per cell edge
    std::int32_t mapWidth = 0;   // cells per row
    std::int32_t mapHeight = 0;  // cell rows
    std::int32_t learned = 0;    // frames learned so far; 0 for a plate's or an empty model
    std::vector<float> luma;     // per cell, row-major: the background's luma 0..255

    bool Empty() const { return luma.empty(); }
    bool operator==(const BackgroundModel&) const = default;
};

}  // namespace vantrel
