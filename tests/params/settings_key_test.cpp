// The tracking settings key: what enters it and what keeps it stable.
#include "params/settings_key.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(TrackingSettingsKey, DetectionRowsEnterItDrawingRowsDoNot) {
    const RenderSettings defaults;
    const std::uint64_t key = TrackingSettingsKey(defaults);
    // The default key as track files written before the Blob Filters and
    // Background groups recorded it: rows at their defaults leave it alone.
    EXPECT_EQ(key, 0xd90438ce269327a0ull) << std::hex << key;

    struct Case {
        const char* name;
        void (*change)(RenderSettings&);
        bool changesKey;
    };
    const Case cases[] = {
        {"threshold", [](RenderSettings& s) { s.threshold = 60.0f; }, true},
        {"lost frames", [](RenderSettings& s) { s.lostFrames = 3; }, true},
        {"ignore edge blobs", [](RenderSettings& s) { s.ignoreEdgeBlobs = true; }, true},
        {"merge distance", [](RenderSettings& s) { s.mergeDistance = 12.0f; }, true},
        {"roi right", [](RenderSettings& s) { s.roiRight = 80.0f; }, true},
        {"background learn", [](RenderSettings& s) { s.backgroundLearn = 10; }, true},
        {"border colour", [](RenderSettings& s) { s.borderColor.r = 0.5f; }, false},
        {"trails", [](RenderSettings& s) { s.enableTrails = true; }, false},
        {"avoid overlaps", [](RenderSettings& s) { s.avoidOverlaps = true; }, false},
    };
    for (const Case& c : cases) {
        RenderSettings s;
        c.change(s);
        EXPECT_EQ(TrackingSettingsKey(s) != key, c.changesKey) << c.name;
    }
}

// Keys are stored in users' track files: the bytes of every kind of row
// (float, integer, flag, colour) and the position of a later-group row off
// its default enter exactly as they always have.
TEST(TrackingSettingsKey, KnownKeysStayTheSame) {
    struct Case {
        const char* name;
        void (*change)(RenderSettings&);
        std::uint64_t key;
    };
    const Case cases[] = {
        {"threshold", [](RenderSettings& s) { s.threshold = 60.0f; }, 0x49d3ffca491759e8ull},
        {"key colour",
         [](RenderSettings& s) {
             s.keyColor = ColorRGBA{0.25f, 0.5f, 0.75f, 1};
         },
         0xf6ebeba88f263b65ull},
        {"later groups off their defaults",
         [](RenderSettings& s) {
             s.lostFrames = 3;
             s.ignoreEdgeBlobs = true;
             s.mergeDistance = 12.0f;
             s.backgroundLearn = 10;
         },
         0x996ab04d18d60ab6ull},
    };
    for (const Case& c : cases) {
        RenderSettings s;
        c.change(s);
        const std::uint64_t key = TrackingSettingsKey(s);
        EXPECT_EQ(key, c.key) << c.name << ": " << std::hex << key;
    }
}

}  // namespace
}  // namespace vantrel
