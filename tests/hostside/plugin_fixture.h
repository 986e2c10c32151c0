// Test support for host-side tests: the plug-in library of this build loaded
// and started through the host side, and small helpers for render jobs.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/frame_types.h"
#include "hostside/host.h"
#include "hostside/owned_world.h"

namespace vantrel::test {

// A host with the built plug-in loaded, registered, set up and its
// parameters registered. Fails the test when any step fails.
inline hostside::Host StartedHost() {
    hostside::Host host;
    const hostside::HostResult r = hostside::LoadAndStart(VANTREL_PLUGIN_PATH, host);
    EXPECT_TRUE(r.ok()) << r.code << " " << r.message;
    return host;
}

// Frames of the input layer at times 0, step, 2 step, ...: frame n is
// frames[min(n, size - 1)]; negative times give none.
struct FrameList {
    std::vector<hostside::OwnedWorld> frames;
    std::int32_t timeStep = 1;

    hostside::FrameSource Source() const {
        return [this](std::int32_t time) -> const PF_EffectWorld* {
            if (time < 0 || frames.empty() || timeStep <= 0) return nullptr;
            std::size_t n = static_cast<std::size_t>(time / timeStep);
            if (n >= frames.size()) n = frames.size() - 1;
            return &frames[n].world;
        };
    }
};

// A render job at frame `frame` of list in the list's pixel format.
inline hostside::RenderJob JobAt(const FrameList& list, std::int32_t frame, PF_PixelFormat format) {
    hostside::RenderJob job;
    job.timeStep = list.timeStep;
    job.timeScale = static_cast<std::uint32_t>(list.timeStep) * 24u;
    job.currentTime = frame * list.timeStep;
    job.format = format;
    job.frames = list.Source();
    return job;
}

}  // namespace vantrel::test
