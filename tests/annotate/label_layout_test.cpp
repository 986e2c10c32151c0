// The label layout of Avoid Overlaps on hand-made requests: which side,
// nudge or ring spot a label takes, when it is hidden, in what order labels
// are placed, and how the sides of the frame before carry over.
#include <gtest/gtest.h>

#include <vector>

#include "annotate/label_layout.h"

namespace vantrel {
namespace {

constexpr float kW = 400.0f;
constexpr float kH = 300.0f;

// A 60 x 12 label (no padding) for a box.
LabelRequest Label(BoxRect box, std::int32_t side = kLabelAbove,
                   std::int32_t previous = kNoLabelSide, std::int32_t id = 1,
                   std::int64_t area = 800) {
    LabelRequest r;
    r.width = 60.0f;
    r.height = 12.0f;
    r.anchorBox = box;
    r.id = id;
    r.area = area;
    r.preferredSide = side;
    r.previousSide = previous;
    return r;
}

LabelScene Scene(std::vector<LabelRequest> labels, std::vector<BoxRect> obstacles = {}) {
    LabelScene s;
    s.labels = std::move(labels);
    s.obstacles = std::move(obstacles);
    s.frame.width = kW;
    s.frame.height = kH;
    return s;
}

// A label as wide as width.
LabelRequest Wide(BoxRect box, float width) {
    LabelRequest r = Label(box);
    r.width = width;
    return r;
}

// Obstacles covering the whole frame but the box.
std::vector<BoxRect> AroundBox(BoxRect b) {
    return {{0, 0, kW, b.top},
            {0, b.bottom, kW, kH},
            {0, b.top, b.left, b.bottom},
            {b.right, b.top, kW, b.bottom}};
}

constexpr BoxRect kBox{100.0f, 100.0f, 140.0f, 120.0f};
constexpr BoxRect kBelowBand{0.0f, 97.0f, 400.0f, 300.0f};  // covers every spot but those above

struct Case {
    const char* name;
    LabelScene scene;
    bool placed;        // of the last label
    std::int32_t side;  // of the last label
    bool leader;        // of the last label
    float left, top;    // of the last label's rectangle
};

TEST(LabelLayout, PlacementTable) {
    const Case cases[] = {
        {"free preferred side", Scene({Label(kBox)}), true, kLabelAbove, false, 100, 84},
        {"free preferred side left", Scene({Label(kBox, kLabelLeft)}), true, kLabelLeft, false, 36,
         104},
        {"previous side kept while free", Scene({Label(kBox, kLabelAbove, kLabelRight)}), true,
         kLabelRight, false, 144, 104},
        {"previous side left when blocked",
         Scene({Label(kBox, kLabelAbove, kLabelRight)}, {{142, 100, 220, 125}}), true, kLabelAbove,
         false, 100, 84},
        {"the larger label is placed first whatever the list order",
         Scene({Label({130, 100, 170, 120}, kLabelAbove, kNoLabelSide, 2, 400),
                Label(kBox, kLabelAbove, kNoLabelSide, 1, 800)}),
         true, kLabelAbove, false, 100, 84},
        {"the smaller label gives way",
         Scene({Label(kBox, kLabelAbove, kNoLabelSide, 1, 800),
                Label({130, 100, 170, 120}, kLabelAbove, kNoLabelSide, 2, 400)}),
         true, kLabelBelow, false, 130, 124},
        {"obstacle panel avoided", Scene({Label(kBox)}, {{90, 80, 170, 98}}), true, kLabelBelow,
         false, 100, 124},
        {"frame edge margin: top and left out, right taken", Scene({Label({2, 10, 40, 30})}), true,
         kLabelRight, false, 44, 14},
        {"flush with the edge margin is inside", Scene({Label({4, 20, 44, 40})}), true, kLabelAbove,
         false, 4, 4},
        {"inside when nothing outside is free and the label fits",
         Scene({Label({100, 100, 170, 120})}, AroundBox({100, 100, 170, 120})), true, kLabelInside,
         false, 103, 103},
        {"inside not tried when the label does not fit",
         Scene({Label({100, 100, 150, 120})}, AroundBox({100, 100, 150, 120})), false, kNoLabelSide,
         false, 0, 0},
        {"nudge along the side", Scene({Label(kBox)}, {kBelowBand, {95, 80, 130, 98}}), true,
         kLabelAbove, false, 130, 84},
        {"ring spot with a leader", Scene({Label(kBox)}, {kBelowBand, {0, 70, 400, 98}}), true,
         kLabelAbove, true, 90, 48},
        {"nothing free within the reach: hidden",
         Scene({Label({100, 200, 140, 220})}, {{0, 80, 400, 300}}), false, kNoLabelSide, false, 0,
         0},
        {"the outermost ring is within the reach",
         Scene({Label({100, 200, 140, 220})}, {{0, 130, 400, 300}}), true, kLabelAbove, true, 90,
         112},
        {"wider than the frame less its margins: hidden", Scene({Wide(kBox, 393.0f)}), false,
         kNoLabelSide, false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<LabelSpot> spots = LayoutLabels(c.scene);
        ASSERT_EQ(spots.size(), c.scene.labels.size()) << c.name;
        const LabelSpot& s = spots.back();
        EXPECT_EQ(s.placed, c.placed) << c.name;
        if (!c.placed) continue;
        EXPECT_EQ(s.side, c.side) << c.name;
        EXPECT_EQ(s.leader, c.leader) << c.name;
        EXPECT_FLOAT_EQ(s.rect.left, c.left) << c.name;
        EXPECT_FLOAT_EQ(s.rect.top, c.top) << c.name;
        EXPECT_FLOAT_EQ(s.rect.right - s.rect.left, 60.0f) << c.name;
        EXPECT_FLOAT_EQ(s.rect.bottom - s.rect.top, 12.0f) << c.name;
    }
}

TEST(LabelLayout, LeaderRunsBetweenTheNearestPointsAndPaddingSurroundsTheText) {
    LabelScene scene = Scene({Label(kBox)}, {kBelowBand, {0, 70, 400, 98}});
    scene.labels[0].padding = 2.0f;  // a 56 x 8 text box in the 60 x 12 rectangle
    const LabelSpot s = LayoutLabels(scene)[0];
    ASSERT_TRUE(s.placed && s.leader);
    // Centred over the box on ring 3: the box's top-middle point and the
    // rectangle's bottom-middle point.
    EXPECT_FLOAT_EQ(s.anchor.x, 120.0f);
    EXPECT_FLOAT_EQ(s.anchor.y, 100.0f);
    EXPECT_FLOAT_EQ(s.leaderStart.x, 120.0f);
    EXPECT_FLOAT_EQ(s.leaderStart.y, s.rect.bottom);
    EXPECT_FLOAT_EQ(s.text.x, s.rect.left + 2.0f);
    EXPECT_FLOAT_EQ(s.text.y, s.rect.top + 2.0f);

    // Beside the box the text box sits where the labels stage has always put
    // it (gap 4 to the box), the padding around it.
    const LabelSpot beside = LayoutLabels(Scene({scene.labels[0]}))[0];
    EXPECT_FLOAT_EQ(beside.text.x, 100.0f);
    EXPECT_FLOAT_EQ(beside.text.y, 100.0f - 4.0f - 8.0f);
    EXPECT_FLOAT_EQ(beside.rect.left, 98.0f);
    EXPECT_FALSE(beside.leader);
}

TEST(LabelLayout, PriorityIsAreaThenIdThenListOrder) {
    std::vector<LabelRequest> labels = {
        Label(kBox, kLabelAbove, kNoLabelSide, 5, 100),
        Label(kBox, kLabelAbove, kNoLabelSide, 3, 100),
        Label(kBox, kLabelAbove, kNoLabelSide, 9, 900),
        Label(kBox, kLabelAbove, kNoLabelSide, 3, 100),
    };
    EXPECT_EQ(LabelPriorityOrder(labels), (std::vector<std::size_t>{2, 1, 3, 0}));
}

TEST(LabelLayout, NoTwoPlacedLabelsOverlap) {
    // 40 labels on boxes 20 pixels apart, all wanting the same side.
    std::vector<LabelRequest> labels;
    for (int i = 0; i < 40; ++i) {
        const float x = 40.0f + static_cast<float>(i % 8) * 20.0f;
        const float y = 60.0f + static_cast<float>(i / 8) * 20.0f;
        labels.push_back(Label({x, y, x + 10, y + 10}, kLabelAbove, kNoLabelSide, i, 100));
    }
    const std::vector<LabelSpot> spots = LayoutLabels(Scene(labels, {{0, 0, 80, 40}}));
    int placed = 0;
    for (std::size_t i = 0; i < spots.size(); ++i) {
        if (!spots[i].placed) continue;
        ++placed;
        EXPECT_FALSE(LabelRectsOverlap(spots[i].rect, {0, 0, 80, 40})) << i;
        for (std::size_t j = i + 1; j < spots.size(); ++j) {
            if (!spots[j].placed) continue;
            EXPECT_FALSE(LabelRectsOverlap(spots[i].rect, spots[j].rect)) << i << " " << j;
        }
    }
    EXPECT_GT(placed, 20);
}

TEST(LabelLayout, SequenceCarriesTheSideOverWhileItIsFree) {
    // Frame 0: Above is blocked, the label takes Below. Frame 1: Above is
    // free again, but Below still is too: the label stays below. Frame 2:
    // Below is blocked: back to the preferred side.
    const BoxRect aboveBlock{90, 80, 170, 98};
    const BoxRect belowBlock{90, 122, 170, 140};
    const std::vector<LabelScene> scenes = {Scene({Label(kBox)}, {aboveBlock}),
                                            Scene({Label(kBox)}),
                                            Scene({Label(kBox)}, {belowBlock})};
    EXPECT_EQ(LayoutLabelSequence(std::span(scenes).first(1))[0].side, kLabelBelow);
    EXPECT_EQ(LayoutLabelSequence(std::span(scenes).first(2))[0].side, kLabelBelow);
    EXPECT_EQ(LayoutLabelSequence(scenes)[0].side, kLabelAbove);
    // Alone, frame 1 takes the preferred side; another id has no memory.
    EXPECT_EQ(LayoutLabelSequence(std::span(scenes).subspan(1, 1))[0].side, kLabelAbove);
    std::vector<LabelScene> otherId = {scenes[0], scenes[1]};
    otherId[1].labels[0].id = 2;
    EXPECT_EQ(LayoutLabelSequence(otherId)[0].side, kLabelAbove);
    EXPECT_TRUE(LayoutLabelSequence({}).empty());
}

}  // namespace
}  // namespace vantrel
