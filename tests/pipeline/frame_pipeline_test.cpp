#include "pipeline/frame_pipeline.h"

#include <gtest/gtest.h>

#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::MakeFrame;
using test::OwnedFrame;

RenderSettings GraphicsOff() {
    RenderSettings s;
    s.enableBoxes = false;
    return s;
}

TEST(CompositingBase, SolidColorRoundsEachChannel) {
    OwnedFrame f = MakeFrame(3, 2, 10, 20, 30, 40);
    RenderSettings s = GraphicsOff();
    s.renderGraphicsOn = kGraphicsOnSolidColor;
    s.backgroundColor = ColorRGBA{0.5f, 1.0f, 0.0f, 0.0f};  // alpha unused
    ApplyCompositingBase(f.view, s);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const std::uint8_t* p = f.Pixel(x, y);
            EXPECT_EQ(p[kAlpha], 255);
            EXPECT_EQ(p[kRed], 128);  // 0.5 * 255 + 0.5 = 128
            EXPECT_EQ(p[kGreen], 255);
            EXPECT_EQ(p[kBlue], 0);
        }
    }
}

TEST(CompositingBase, ChannelRoundingClampsAndIgnoresNaN) {
    EXPECT_EQ(ColorChannelToByte(-1.0f), 0);
    EXPECT_EQ(ColorChannelToByte(2.0f), 255);
    EXPECT_EQ(ColorChannelToByte(1.0f / 255.0f), 1);
    EXPECT_EQ(ColorChannelToByte(0.5f / 255.0f), 1);
    EXPECT_EQ(ColorChannelToByte(__builtin_nanf("")), 0);
}

TEST(CompositingBase, TransparentClearsOnlyAlphaAndOriginalKeepsAll) {
    OwnedFrame f = MakeFrame(4, 3, 200, 1, 2, 3);
    RenderSettings s = GraphicsOff();
    s.renderGraphicsOn = kGraphicsOnTransparent;
    ApplyCompositingBase(f.view, s);
    EXPECT_EQ(f.Pixel(3, 2)[kAlpha], 0);
    EXPECT_EQ(f.Pixel(3, 2)[kRed], 1);
    EXPECT_EQ(f.Pixel(0, 0)[kBlue], 3);

    // Original, and values outside the list act as Original.
    const int modes[] = {kGraphicsOnOriginal, kGraphicsOnSolidColor + 1, kGraphicsOnOriginal - 1};
    for (int mode : modes) {
        OwnedFrame g = MakeFrame(2, 2, 200, 1, 2, 3);
        s.renderGraphicsOn = mode;
        ApplyCompositingBase(g.view, s);
        EXPECT_EQ(g.pixels, MakeFrame(2, 2, 200, 1, 2, 3).pixels) << mode;
    }
}

TEST(CompositingBase, HonoursHostRowBytes) {
    // Two-pixel frame inside rows of 12 bytes: the padding is never written.
    std::vector<std::uint8_t> storage(2 * 12, 7);
    FrameBuffer frame{storage.data(), 2, 2, 12};
    RenderSettings s = GraphicsOff();
    s.renderGraphicsOn = kGraphicsOnSolidColor;
    s.backgroundColor = ColorRGBA{0, 0, 0, 1};
    ApplyCompositingBase(frame, s);
    EXPECT_EQ(storage[8], 7);
    EXPECT_EQ(storage[11], 7);
    EXPECT_EQ(storage[12], 255);
    EXPECT_EQ(storage[13], 0);
}

TEST(FramePipeline, SolidBlackWithStagesOffIsOpaqueBlack) {
    OwnedFrame f = test::MakeTestScene(32, 24);
    RenderSettings s = GraphicsOff();
    s.renderGraphicsOn = kGraphicsOnSolidColor;
    s.backgroundColor = ColorRGBA{0, 0, 0, 1};
    RunFramePipeline(f.view, nullptr, nullptr, s);
    EXPECT_EQ(f.pixels, MakeFrame(32, 24, 255, 0, 0, 0).pixels);
}

TEST(FramePipeline, ShowMaskSkipsTheCompositingBase) {
    OwnedFrame f = MakeFrame(8, 8, 255, 0, 0, 0);
    RenderSettings s = GraphicsOff();
    s.showMask = true;
    s.renderGraphicsOn = kGraphicsOnTransparent;
    RunFramePipeline(f.view, nullptr, nullptr, s);
    // The mask view paints a black frame (no blobs) opaque; the Transparent
    // base never runs.
    EXPECT_EQ(f.Pixel(0, 0)[kAlpha], 255);
}

TEST(FramePipeline, EmptyFramesAreLeftAlone) {
    RenderSettings s = GraphicsOff();
    s.renderGraphicsOn = kGraphicsOnSolidColor;
    s.regionFxMode = kRegionInvert;
    for (auto [w, h] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-3, 2}}) {
        std::vector<std::uint8_t> storage(64, 9);
        FrameBuffer frame{storage.data(), w, h, 16};
        RunFramePipeline(frame, nullptr, nullptr, s);
        EXPECT_EQ(storage, std::vector<std::uint8_t>(64, 9));
    }
    FrameBuffer noData{nullptr, 4, 4, 16};
    RunFramePipeline(noData, &noData, &noData, s);
}

}  // namespace
}  // namespace vantrel
