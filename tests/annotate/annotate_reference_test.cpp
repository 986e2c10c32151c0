// Reference scenes of the labels and HUD extras, rendered through the whole
// frame pipeline on the shared synthetic scene and compared byte for byte
// with tests/reference/annotate/.
#include <gtest/gtest.h>

#include <string>

#include "pipeline/frame_pipeline.h"
#include "tests/support/reference_image.h"
#include "tests/support/settings_builders.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// The scene's shapes show where the boxes are; these images follow the labels only.
RenderSettings LabelScene() {
    RenderSettings s = test::LabelsOnly();
    s.labelColor = ColorRGBA{1.0f, 0.95f, 0.3f, 1.0f};
    return s;
}

test::OwnedFrame Render(const RenderSettings& s, int variant = 0,
                        const test::OwnedFrame* previous = nullptr) {
    test::OwnedFrame f = test::MakeTestScene(kWidth, kHeight, variant);
    RunFramePipeline(f.view, previous != nullptr ? &previous->view : nullptr, nullptr, s);
    return f;
}

TEST(AnnotateReference, LabelFormats) {
    const char* names[] = {"label_format_plain", "label_format_comma",   "label_format_parens",
                           "label_format_hex",   "label_format_percent", "label_format_matrix"};
    for (std::int32_t format = kLabelFormatPlain; format <= kLabelFormatMatrix; ++format) {
        RenderSettings s = LabelScene();
        s.labelFormat = format;
        s.randomSeed = 3;
        const test::OwnedFrame f = Render(s);
        EXPECT_TRUE(test::MatchesReference(std::string("annotate/") + names[format], f.view));
    }
}

TEST(AnnotateReference, LabelPositions) {
    const char* names[] = {"label_position_above", "label_position_below", "label_position_left",
                           "label_position_right", "label_position_inside"};
    for (std::int32_t position = kLabelAbove; position <= kLabelInside; ++position) {
        RenderSettings s = LabelScene();
        s.showCoordinates = false;
        s.showDimensions = true;
        s.labelPosition = position;
        const test::OwnedFrame f = Render(s);
        EXPECT_TRUE(test::MatchesReference(std::string("annotate/") + names[position], f.view));
    }
}

TEST(AnnotateReference, BackingLeaderAndLargeFont) {
    RenderSettings s = LabelScene();
    s.showCoordinates = false;
    s.showArea = true;
    s.labelBackground = kLabelBackgroundSolid;
    s.leaderLine = true;
    s.labelOffsetX = 14.0f;
    s.labelOffsetY = -12.0f;
    s.fontScale = 150.0f;
    const test::OwnedFrame f = Render(s);
    EXPECT_TRUE(test::MatchesReference("annotate/label_backing_leader", f.view));
}

// A crowd of bright squares, closer together than their labels are wide,
// around the data panel's corner: Avoid Overlaps spreads the labels over
// the free space, with leader lines where they had to move off their box.
TEST(AnnotateReference, AvoidOverlapsInACrowd) {
    test::OwnedFrame f = test::MakeFrame(kWidth, kHeight, 255, 20, 24, 32);
    for (int i = 0; i < 24; ++i) {
        const int size = 6 + (i * 7) % 9;
        const int x = 14 + (i % 6) * 34 + (i * 5) % 7;
        const int y = 16 + (i / 6) * 30 + (i * 3) % 5;
        test::PaintRect(f, x, y, x + size, y + size, 250, 250, 250);
    }
    RenderSettings s = LabelScene();
    s.enableBoxes = true;
    s.borderColor = ColorRGBA{0.3f, 0.9f, 1.0f, 1.0f};
    s.labelBackground = kLabelBackgroundSolid;
    s.dataPanel = true;
    s.frameIndex = 7;
    s.avoidOverlaps = true;
    RunFramePipeline(f.view, nullptr, nullptr, s);
    EXPECT_TRUE(test::MatchesReference("annotate/avoid_overlaps_crowd", f.view));
}

// The scene's dark ground replaced by bright-and-dark grass stripes (kept
// below the detection threshold, so the blobs stay the scene's shapes): the
// busy ground a label outline is for.
test::OwnedFrame GrassScene() {
    test::OwnedFrame f = test::MakeTestScene(kWidth, kHeight, 0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = f.Pixel(x, y);
            if (p[kRed] >= 100 || p[kGreen] >= 100 || p[kBlue] >= 100) continue;  // a shape
            const bool blade = (x + y / 3) % 6 < 3;
            const int fleck = ((x / 2 + y / 2) & 1) * 12;
            p[kRed] = static_cast<std::uint8_t>((blade ? 70 : 22) + fleck);
            p[kGreen] = static_cast<std::uint8_t>((blade ? 118 : 50) + fleck);
            p[kBlue] = static_cast<std::uint8_t>((blade ? 40 : 18) + fleck);
        }
    }
    return f;
}

TEST(AnnotateReference, LabelOutlineOverGrass) {
    RenderSettings s = LabelScene();
    s.labelOutline = true;
    s.labelFormat = kLabelFormatComma;
    s.showDimensions = true;
    test::OwnedFrame f = GrassScene();
    RunFramePipeline(f.view, nullptr, nullptr, s);
    EXPECT_TRUE(test::MatchesReference("annotate/label_outline", f.view));

    // Factor 2: the rim is two frame pixels, one pixel of the enlarged face.
    s.showCoordinates = false;
    s.fontScale = 200.0f;
    test::OwnedFrame g = GrassScene();
    RunFramePipeline(g.view, nullptr, nullptr, s);
    EXPECT_TRUE(test::MatchesReference("annotate/label_outline_scaled", g.view));
}

TEST(AnnotateReference, HudExtras) {
    RenderSettings s;
    s.enableBoxes = false;
    s.borderColor = ColorRGBA{0.3f, 0.9f, 1.0f, 1.0f};
    s.trackIds = true;
    s.velocityVectors = true;
    s.vectorScale = 4.0f;
    s.markerColor = ColorRGBA{1.0f, 0.4f, 0.2f, 1.0f};
    s.dataPanel = true;
    s.panelCorner = kPanelTopRight;
    s.panelColor = ColorRGBA{0.4f, 1.0f, 0.5f, 1.0f};
    s.frameIndex = 12;
    s.areaMeters = true;
    const test::OwnedFrame previous = test::MakeTestScene(kWidth, kHeight, 0);
    const test::OwnedFrame f = Render(s, 2, &previous);
    EXPECT_TRUE(test::MatchesReference("annotate/hud_extras", f.view));
}

}  // namespace
}  // namespace vantrel
