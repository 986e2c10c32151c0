// A short clip of the synthetic test scene as host worlds, served to the
// plug-in as the input layer: frame n at time n (time step 1), the last
// frame held for later times, nothing before time 0.
#pragma once

#include <algorithm>
#include <vector>

#include "hostside/host.h"
#include "hostside/owned_world.h"
#include "tests/support/test_scene.h"

namespace vantrel::test {

struct TestClip {
    std::vector<hostside::OwnedWorld> frames;

    hostside::FrameSource Source() const {
        return [this](std::int32_t time) -> const PF_EffectWorld* {
            if (time < 0 || frames.empty()) return nullptr;
            const std::size_t n =
                std::min<std::size_t>(static_cast<std::size_t>(time), frames.size() - 1);
            return &frames[n].world;
        };
    }
};

// count frames of the scene (variants first .. first + count - 1) in format.
inline TestClip MakeTestClip(PF_PixelFormat format, int width, int height, int count,
                             int first = 0) {
    TestClip clip;
    for (int f = 0; f < count; ++f) {
        clip.frames.push_back(
            hostside::WorldFromFrame(MakeTestScene(width, height, first + f).view, format));
    }
    return clip;
}

// A job at the clip's frame `time`, 30 frames per second.
inline hostside::RenderJob JobAt(const TestClip& clip, PF_PixelFormat format, std::int32_t time) {
    hostside::RenderJob job;
    job.currentTime = time;
    job.timeStep = 1;
    job.timeScale = 30;
    job.format = format;
    job.frames = clip.Source();
    return job;
}

}  // namespace vantrel::test
