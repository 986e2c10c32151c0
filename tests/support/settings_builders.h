// Settings that switch one drawing layer on by itself, the starting point of
// the tests and benchmarks of that layer (each then sets what it varies).
// Boxes are on by default, so each turns them off: a reference image or a
// pixel count then shows that layer alone.
#pragma once

#include <cstdint>

#include "core/choices.h"
#include "core/render_settings.h"

namespace vantrel::test {

// Connection lines in `topology`, no boxes.
inline RenderSettings LinesOnly(std::int32_t topology = kTopologySequential) {
    RenderSettings s;
    s.enableBoxes = false;
    s.enableLines = true;
    s.topology = topology;
    return s;
}

// Labels showing the id and the coordinates, no boxes.
inline RenderSettings LabelsOnly() {
    RenderSettings s;
    s.enableBoxes = false;
    s.enableLabels = true;
    s.showId = true;
    s.showCoordinates = true;
    return s;
}

}  // namespace vantrel::test
