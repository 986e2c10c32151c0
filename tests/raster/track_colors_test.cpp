// Color By Track: a stable colour per id, palettes cycled, hashes seeded.
#include "raster/track_colors.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantrel {
namespace {

bool Same(const ColorRGBA& a, const ColorRGBA& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(TrackColors, OffKeepsTheControlsColour) {
    RenderSettings s;
    Blob b;
    b.id = 3;
    const ColorRGBA configured{0.1f, 0.2f, 0.3f, 1.0f};
    EXPECT_TRUE(Same(BlobColor(b, configured, s), configured));
}

TEST(TrackColors, PalettesCycleByIdAndNeighboursDiffer) {
    RenderSettings s;
    s.colorByTrack = kColorByTrackPalette;
    for (const ChoiceText& palette : kTrackPaletteChoices) {
        s.trackPalette = palette.value;
        const std::int32_t size = TrackPaletteSize(palette.value);
        EXPECT_GE(size, 6) << palette.text;
        for (std::int32_t id = 0; id < 3 * size; ++id) {
            EXPECT_TRUE(Same(TrackColor(id, s), TrackColor(id + size, s))) << palette.text;
            EXPECT_FALSE(Same(TrackColor(id, s), TrackColor(id + 1, s))) << palette.text;
            EXPECT_EQ(TrackColor(id, s).a, 1.0f);
        }
        EXPECT_TRUE(Same(TrackColor(-1, s), TrackColor(size - 1, s))) << palette.text;
    }
}

TEST(TrackColors, HashIsStableSeededAndSaturated) {
    RenderSettings s;
    s.colorByTrack = kColorByTrackHash;
    int differs = 0;
    for (std::int32_t id = 0; id < 50; ++id) {
        const ColorRGBA c = TrackColor(id, s);
        EXPECT_TRUE(Same(c, TrackColor(id, s)));
        const float hi = std::max({c.r, c.g, c.b});
        const float lo = std::min({c.r, c.g, c.b});
        EXPECT_EQ(hi, 1.0f) << id;
        EXPECT_NEAR(lo, 0.2f, 1e-6f) << id;
        RenderSettings seeded = s;
        seeded.randomSeed = 7;
        differs += Same(c, TrackColor(id, seeded)) ? 0 : 1;
    }
    EXPECT_GT(differs, 45);
}

}  // namespace
}  // namespace vantrel
