// DrawLabels over hand-made blob lists: what is drawn where.
#include <gtest/gtest.h>

#include "annotate/labels.h"
#include "raster/font.h"
#include "tests/support/blob_builders.h"
#include "tests/support/settings_builders.h"
#include "tests/support/test_scene.h"

namespace vantrel {
namespace {

using test::MakeFrame;
using test::OwnedFrame;

constexpr int kW = 400;
constexpr int kH = 300;

// A 40 x 20 blob at (100, 100), centre (120, 110).
Blob LabelBlob(std::int32_t id) {
    return test::BoxBlob(id, 100, 100, 140, 120);
}

DetectionResult One(const Blob& b) {
    return test::ResultWith({b});
}

// Labels on, id only, over a white frame, with the black backing box so that
// the label box is visible as a darkened rectangle.
RenderSettings IdWithBacking() {
    RenderSettings s = test::LabelsOnly();
    s.showCoordinates = false;
    s.labelBackground = kLabelBackgroundSolid;
    s.labelColor = ColorRGBA{1.0f, 0.0f, 0.0f, 1.0f};
    return s;
}

OwnedFrame White() {
    return MakeFrame(kW, kH, 255, 255, 255, 255);
}

OwnedFrame Draw(const DetectionResult& r, const RenderSettings& s) {
    OwnedFrame f = White();
    DrawLabels(f.view, r, s);
    return f;
}

// The darkened backing rectangle: columns [x0, x1) and rows [y0, y1), found
// from the blue channel (the red label text never touches it).
struct Span {
    int x0 = kW, y0 = kH, x1 = 0, y1 = 0;
};
Span BackingSpan(OwnedFrame& f) {
    Span s;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (f.Pixel(x, y)[kBlue] == 255) continue;
            if (x < s.x0) s.x0 = x;
            if (y < s.y0) s.y0 = y;
            if (x + 1 > s.x1) s.x1 = x + 1;
            if (y + 1 > s.y1) s.y1 = y + 1;
        }
    }
    return s;
}

void ExpectSpan(OwnedFrame& f, int x0, int y0, int x1, int y1, const char* what) {
    const Span s = BackingSpan(f);
    EXPECT_EQ(s.x0, x0) << what;
    EXPECT_EQ(s.y0, y0) << what;
    EXPECT_EQ(s.x1, x1) << what;
    EXPECT_EQ(s.y1, y1) << what;
}

TEST(DrawLabels, BackingBoxSurroundsTheLabelBox) {
    // "07": 12 x 12 above the box at (100, 84); backing 2 pixels wider each side.
    OwnedFrame f = Draw(One(LabelBlob(7)), IdWithBacking());
    ExpectSpan(f, 98, 82, 114, 98, "id label");
    EXPECT_EQ(f.Pixel(98, 82)[kGreen], 76);  // black at 0.7 over white
}

TEST(DrawLabels, NothingWhenOffOrInvisible) {
    RenderSettings s = IdWithBacking();
    s.leaderLine = true;
    s.labelOffsetX = 20.0f;
    const struct {
        const char* name;
        void (*change)(RenderSettings&);
    } cases[] = {
        {"labels off", [](RenderSettings& r) { r.enableLabels = false; }},
        {"overlay 0", [](RenderSettings& r) { r.overlayOpacity = 0.0f; }},
        {"overlay negative", [](RenderSettings& r) { r.overlayOpacity = -50.0f; }},
        {"all pieces off", [](RenderSettings& r) { r.showId = false; }},
        {"flicker 100", [](RenderSettings& r) { r.labelFlicker = 100.0f; }},
    };
    for (const auto& c : cases) {
        RenderSettings t = s;
        c.change(t);
        EXPECT_EQ(Draw(One(LabelBlob(7)), t).pixels, White().pixels) << c.name;
    }
    Blob empty = LabelBlob(7);
    empty.y1 = empty.y0;
    EXPECT_EQ(Draw(One(empty), s).pixels, White().pixels) << "empty box";
}

TEST(DrawLabels, MatrixAddsTwoRowsOnlyWithCoordinates) {
    RenderSettings s = IdWithBacking();
    s.labelFormat = kLabelFormatMatrix;
    // Coordinates off: one line, as wide as "07".
    OwnedFrame one = Draw(One(LabelBlob(7)), s);
    ExpectSpan(one, 98, 82, 114, 98, "matrix without coordinates");
    // Coordinates on, id off: "X0 Y0" is 30 wide, the digits 48; three lines of 12.
    s.showId = false;
    s.showCoordinates = true;
    Blob b = LabelBlob(7);
    b.cx = 0.0f;
    b.cy = 0.0f;
    OwnedFrame three = Draw(One(b), s);
    ExpectSpan(three, 98, 58, 150, 98, "matrix rows");
}

TEST(DrawLabels, LargeFontGrowsTheLabelBox) {
    RenderSettings s = IdWithBacking();
    s.fontScale = 150.0f;  // large face: advance 12, line 23
    OwnedFrame f = Draw(One(LabelBlob(7)), s);
    ExpectSpan(f, 98, 71, 126, 98, "font scale 150");
}

TEST(DrawLabels, PositionFlipAndClampApplyToTheDrawnLabel) {
    RenderSettings s = IdWithBacking();
    Blob top = LabelBlob(7);
    top.y0 = 0;  // Above would leave the frame: flips below the box at y 124
    OwnedFrame f = Draw(One(top), s);
    ExpectSpan(f, 98, 122, 114, 138, "flipped below");

    s.labelPosition = kLabelRight;  // pushed past the right edge by the offset: held at x = W - 12
    s.labelOffsetX = 1000.0f;
    OwnedFrame g = Draw(One(LabelBlob(7)), s);
    ExpectSpan(g, kW - 14, 102, kW, 118, "clamped right");
}

TEST(DrawLabels, LeaderLineNeedsAnOffsetLongerThanEight) {
    RenderSettings s = IdWithBacking();
    s.labelBackground = kLabelBackgroundNone;
    for (const auto& offset : {std::pair{6.0f, 5.0f}, std::pair{6.0f, 6.0f}}) {
        s.labelOffsetX = offset.first;
        s.labelOffsetY = offset.second;
        s.leaderLine = false;
        const OwnedFrame without = Draw(One(LabelBlob(7)), s);
        s.leaderLine = true;
        const OwnedFrame with = Draw(One(LabelBlob(7)), s);
        if (offset.second == 5.0f) {
            EXPECT_EQ(with.pixels, without.pixels) << "length 7.8";
        } else {
            EXPECT_NE(with.pixels, without.pixels) << "length 8.5";
        }
    }
}

TEST(DrawLabels, LeaderLineRunsFromTheLabelCornerToTheAnchor) {
    RenderSettings s = IdWithBacking();
    s.labelBackground = kLabelBackgroundNone;
    s.leaderLine = true;
    s.labelPosition = kLabelInside;  // label at (103 + 30, 103 + 30), anchor (100, 100)
    s.labelOffsetX = 30.0f;
    s.labelOffsetY = 30.0f;
    s.labelColor = ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f};
    OwnedFrame f = Draw(One(LabelBlob(7)), s);
    // The segment from (133, 145) to (100, 100): its midpoint is on the line.
    EXPECT_LT(f.Pixel(116, 122)[kRed], 255);
    EXPECT_LT(f.Pixel(100, 100)[kRed], 255);
    EXPECT_EQ(f.Pixel(100, 145)[kRed], 255);
}

TEST(DrawLabels, FlickerHidesByFrame) {
    RenderSettings s = IdWithBacking();
    s.labelFlicker = 30.0f;
    for (std::int32_t frame : {0, 2, 3, 5, 6, 8}) {
        s.frameIndex = frame;
        const bool shown = frame >= 6;
        EXPECT_EQ(Draw(One(LabelBlob(1)), s).pixels != White().pixels, shown) << frame;
    }
}

TEST(DrawLabels, TextUsesTheLabelColor) {
    RenderSettings s = IdWithBacking();
    s.labelBackground = kLabelBackgroundNone;
    OwnedFrame f = Draw(One(LabelBlob(7)), s);
    // Inked glyph pixels move toward the label red; nothing outside the
    // label cell (100..111, 84..95) changes.
    bool inked = false;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const std::uint8_t* p = f.Pixel(x, y);
            const bool changed = p[kGreen] != 255;
            if (changed) {
                EXPECT_TRUE(x >= 100 && x < 112 && y >= 84 && y < 96) << x << "," << y;
            }
            inked = inked || (p[kRed] == 255 && p[kGreen] < 64 && p[kBlue] == p[kGreen]);
        }
    }
    EXPECT_TRUE(inked);
}

// Label Outline off leaves exactly the plain text; on, the text and the
// Matrix digit rows sit on a dark rim one pixel wide, and nothing beyond it
// changes.
TEST(DrawLabels, LabelOutline) {
    RenderSettings s = IdWithBacking();
    s.labelBackground = kLabelBackgroundNone;
    s.labelFormat = kLabelFormatMatrix;
    s.showId = false;
    s.showCoordinates = true;
    Blob b = LabelBlob(7);
    b.cx = 0.0f;
    b.cy = 0.0f;
    const char* lines[] = {"X0 Y0", nullptr, nullptr};
    char digits[2][kMatrixRowCapacity];
    for (std::int32_t r = 0; r < 2; ++r) {
        BuildMatrixDigits(digits[r], sizeof digits[r], b, r, s.randomSeed);
        lines[r + 1] = digits[r];
    }
    // Three lines of 12 above the box: the label box is (100, 60)..(148, 96).
    const FontMetrics m = ChooseFontMetrics(s.fontScale);
    OwnedFrame plain = White();
    OwnedFrame outlined = White();
    for (int r = 0; r < 3; ++r) {
        const float y = 60.0f + 12.0f * static_cast<float>(r);
        DrawTextScaled(plain.view, 100.0f, y, lines[r], m, s.labelColor, 1.0f);
        DrawTextOutlined(outlined.view, 100.0f, y, lines[r], m, s.labelColor, 1.0f);
    }
    s.labelOutline = false;
    EXPECT_EQ(Draw(One(b), s).pixels, plain.pixels);
    s.labelOutline = true;
    OwnedFrame f = Draw(One(b), s);
    EXPECT_EQ(f.pixels, outlined.pixels);

    int black = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const std::uint8_t* p = f.Pixel(x, y);
            if (p[kGreen] != 255) {
                EXPECT_TRUE(x >= 99 && x < 149 && y >= 59 && y < 97) << x << "," << y;
            }
            if (p[kRed] == 0 && p[kGreen] == 0 && p[kBlue] == 0) ++black;
        }
    }
    EXPECT_GT(black, 40);  // full-ink stems give fully black neighbours
}

}  // namespace
}  // namespace vantrel
