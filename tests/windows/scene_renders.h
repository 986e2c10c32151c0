// Scenes rendered through the host side by both builds of the plug-in: the
// Linux build writes its renders to a file, the Windows build (under Wine)
// renders the same scenes and compares pixel by pixel.
//
// Each case is a look (a set of parameter values that switches many stages
// on), a bit depth and a frame of a short synthetic clip (test scenes whose
// shapes move from frame to frame, so tracking, motion and time shift have
// something to work with).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hostside/host.h"

namespace vantrel::test {

struct SceneSetting {
    std::int32_t index = 0;  // parameter index
    double value = 0.0;      // as hostside::SetParamValue takes it
};

struct SceneCase {
    std::string name;  // look and depth, e.g. "graph/float"
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    std::int32_t frame = 0;              // current frame of the clip
    std::vector<SceneSetting> settings;  // values changed from the defaults
    bool legacy = false;                 // through PF_Cmd_RENDER instead of smart render
};

struct SceneRender {
    std::string name;
    PF_Err code = 0;         // render result
    std::int32_t width = 0;  // output pixels
    std::int32_t height = 0;
    std::uint32_t format = 0;         // pixel format
    std::vector<std::uint8_t> bytes;  // packed output pixels
    std::int32_t changedPixels = 0;   // output pixels that differ from the input frame
};

// Frame size of the clip.
inline constexpr std::int32_t kSceneWidth = 64;
inline constexpr std::int32_t kSceneHeight = 48;

std::vector<SceneCase> SceneCases();

// Renders one case on a copy of host (which must be started).
SceneRender RenderScene(const hostside::Host& host, const SceneCase& sceneCase);

// Every case, in order.
std::vector<SceneRender> RenderAllScenes(const hostside::Host& host);

// The renders file: "VTRR", count, then per render name, code, size, format
// and bytes (little-endian).
bool WriteSceneRenders(const std::string& path, const std::vector<SceneRender>& renders);
bool ReadSceneRenders(const std::string& path, std::vector<SceneRender>& renders);

// First differing pixel of two renders of the same size, as "x,y"; "" when
// equal, "size" or "code" when those differ.
std::string FirstDifference(const SceneRender& a, const SceneRender& b);

}  // namespace vantrel::test
