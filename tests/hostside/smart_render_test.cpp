// Smart render through the host side: frame requests, depths, the deep
// bridge's guarantees, failures and their check-ins.
#include <gtest/gtest.h>

#include <cstring>

#include "core/param_index.h"
#include "tests/hostside/plugin_fixture.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using hostside::Host;
using hostside::OwnedWorld;
using hostside::RenderOutcome;

// Settings under which the effect draws nothing at all.
void NoGraphics(Host& host) {
    ASSERT_TRUE(hostside::SetParamValue(host, kParamEnableBoxes, 0));
}

test::FrameList SceneFrames(int count, PF_PixelFormat format, int width = 48, int height = 32) {
    test::FrameList list;
    for (int i = 0; i < count; ++i) {
        list.frames.push_back(
            hostside::WorldFromFrame(test::MakeTestScene(width, height, i).view, format));
    }
    return list;
}

TEST(SmartRender, FloatAboveOneWithoutGraphicsIsBitIdentical) {
    Host host = test::StartedHost();
    NoGraphics(host);
    test::FrameList list = SceneFrames(1, PF_PixelFormat_ARGB128);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 48; ++x) hostside::SetChannel(list.frames[0], x, y, kRed, 4.0f);
    }
    const RenderOutcome r = hostside::RenderFrame(host, test::JobAt(list, 0, PF_PixelFormat_ARGB128));
    ASSERT_EQ(r.code, 0) << r.message;
    EXPECT_EQ(hostside::PackedBytes(r.output), hostside::PackedBytes(list.frames[0]));
    EXPECT_TRUE(hostside::LayersBalanced(r.counts));
    EXPECT_EQ(r.counts.preRenderDeletes, 1);
}

}  // namespace
}  // namespace vantrel
