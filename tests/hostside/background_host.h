// Test support for Detection Mode Background through our host: the moving
// square scene as a clip, and a host set up to find the square against a
// background (learned, or a Clean Plate).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/choices.h"
#include "params/param_index.h"
#include "tests/hostside/plugin_fixture.h"
#include "tests/support/background_scene.h"
#include "tests/support/host_popup.h"

namespace vantrel::test {

using ParamValues = std::vector<std::pair<std::int32_t, double>>;

// Frames 0 .. frames-1 of the background scene in `format`.
inline FrameList BackgroundSceneClip(int frames, PF_PixelFormat format) {
    FrameList list;
    list.timeStep = 100;
    for (int n = 0; n < frames; ++n) {
        list.frames.push_back(hostside::WorldFromFrame(BackgroundSceneFrame(n).view, format));
    }
    return list;
}

// A started host in Background mode (Learn 5, Threshold 30, every blob kept,
// labels and markers on), then `extra` on top.
inline hostside::Host BackgroundModeHost(const ParamValues& extra = {}) {
    hostside::Host host = StartedHost();
    ParamValues values = {
        {kParamDetectionMode, HostPopupValue(kModeBackground)},
        {kParamBackgroundLearn, 5},
        {kParamThreshold, 30},
        {kParamMinBlobArea, 0},
        {kParamEnableLabels, 1},
        {kParamEnableMarkers, 1},
    };
    values.insert(values.end(), extra.begin(), extra.end());
    for (const auto& [index, value] : values) {
        EXPECT_TRUE(hostside::SetParamValue(host, index, value)) << index;
    }
    return host;
}

// Persistent tracking that confirms a track on its first frame.
inline const ParamValues kPersistentTracking = {
    {kParamTrackIds, 1},
    {kParamTrackMode, HostPopupValue(kTrackPersistent)},
    {kParamMaxMove, 60},
    {kParamConfirmFrames, 1},
};

}  // namespace vantrel::test
