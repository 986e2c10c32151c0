// End to end through the vantrel program: image sequences, where the
// plug-in's layer checkouts are served the previous frame (Track IDs) and a
// frame some steps back (Time Shift) from the renderer's frame window.

#include <gtest/gtest.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

struct Rect {
    int x0, y0, x1, y1;  // right and bottom exclusive
};

void Paint(Picture& p, const Rect& r, std::uint32_t value) {
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) {
            for (int c = 0; c < 3; ++c) p.Int(x, y, c) = value;
        }
    }
}

std::string FrameName(const char* pattern, int n) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

// True when the two pictures hold the same pixels inside r.
bool SameInside(const Picture& a, const Picture& b, const Rect& r) {
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) {
            for (int c = 0; c < 4; ++c) {
                if (a.Int(x, y, c) != b.Int(x, y, c)) return false;
            }
        }
    }
    return true;
}

// Blob A stays put; blob B grows past it in frame 1, so the detection order
// (Sort By Area) swaps. With Track IDs, frame 1's ids follow the blobs of
// frame 0 instead, which needs frame 0 served as the previous frame.
TEST(VantrelSequence, TrackIdsKeepNumbersAcrossFrames) {
    const std::string folder = FreshFolder("sequence_track");
    const Rect a{12, 30, 26, 44};
    const Rect bSmall{64, 34, 72, 42};
    const Rect bLarge{58, 28, 78, 48};
    for (int n = 0; n < 2; ++n) {
        Picture p = MakePicture(96, 64, 8);
        Paint(p, a, 255);
        Paint(p, n == 0 ? bSmall : bLarge, 255);
        WritePicture(folder + "/" + FrameName("in.%04d.png", n + 1), p, 3);
    }
    const std::vector<std::string> look{
        "--set", "Detection Quality=Extreme", "--set", "Track IDs=on",
        "--set", "Enable Labels=on",          "--set", "Show Coordinates=off",
        "--set", "Labels/Position=Below",     "--set", "Enable Boxes=off"};

    // The blob list: A keeps id 0 in both frames, B keeps 1; neither is newborn.
    std::vector<std::string> args{"blobs", "in.####.png"};
    args.insert(args.end(), look.begin(), look.end());
    RunResult run = RunVantrel(args, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    ASSERT_EQ(report["frames"].size(), 2u);
    for (int n = 0; n < 2; ++n) {
        const auto& blobs = report["frames"][n]["blobs"];
        ASSERT_EQ(blobs.size(), 2u) << "frame " << n;
        for (const auto& b : blobs) {
            const int expectedId = b["x0"].get<int>() == a.x0 ? 0 : 1;
            EXPECT_EQ(b["id"].get<int>(), expectedId) << "frame " << n;
            EXPECT_FALSE(b["newborn"].get<bool>()) << "frame " << n;
        }
    }
    // Without a previous frame (frame 1 on its own) detection order rules: A is 1.
    args = {"blobs", "in.0002.png"};
    args.insert(args.end(), look.begin(), look.end());
    run = RunVantrel(args, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json alone = nlohmann::json::parse(run.out);
    for (const auto& b : alone["frames"][0]["blobs"]) {
        if (b["x0"].get<int>() == a.x0) {
            EXPECT_EQ(b["id"].get<int>(), 1);
        }
    }

    // The rendered labels agree: A's label below its box reads the same in
    // frames 0 and 1 of the sequence, and differently in frame 1 alone.
    args = {"render", "in.%04d.png", "out.%04d.png", "--quiet"};
    args.insert(args.end(), look.begin(), look.end());
    run = RunVantrel(args, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    args = {"render", "in.0002.png", "alone.png", "--quiet"};
    args.insert(args.end(), look.begin(), look.end());
    run = RunVantrel(args, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_TRUE(FileExists(folder + "/out.0001.png"));  // numbered like the input
    ASSERT_TRUE(FileExists(folder + "/out.0002.png"));
    EXPECT_FALSE(FileExists(folder + "/out.0000.png"));
    const Picture frame0 = ReadPicture(folder + "/out.0001.png");
    const Picture frame1 = ReadPicture(folder + "/out.0002.png");
    const Picture single = ReadPicture(folder + "/alone.png");
    const Rect labelA{0, a.y1, 50, 64};
    const Picture plain0 = ReadPicture(folder + "/in.0001.png");
    EXPECT_FALSE(SameInside(frame0, plain0, labelA)) << "no label drawn below A";
    EXPECT_TRUE(SameInside(frame0, frame1, labelA));
    EXPECT_FALSE(SameInside(frame1, single, labelA));
}

// Time Shift at Amount 100 looks 15 frames back and shows that frame fully
// inside each blob's region (the box grown by Box Padding). Every frame has
// its own background grey, so the padding ring tells which frame was used.
TEST(VantrelSequence, TimeShiftShowsTheFrameFifteenBack) {
    const std::string folder = FreshFolder("sequence_time_shift");
    constexpr int kFrames = 18;
    const Rect blob{20, 12, 28, 20};
    auto grey = [](int n) { return static_cast<std::uint32_t>(10 + 4 * n); };
    for (int n = 0; n < kFrames; ++n) {
        Picture p = MakePicture(48, 32, 8);
        Paint(p, Rect{0, 0, 48, 32}, grey(n));
        Paint(p, blob, 255);
        WritePicture(folder + "/" + FrameName("f%02d.png", n), p, 3);
    }
    const std::vector<std::string> args{"render",    "f%02d.png",
                                        "o%02d.png", "--quiet",
                                        "--jobs",    "3",
                                        "--set",     "Detection Quality=Extreme",
                                        "--set",     "Enable Boxes=off",
                                        "--set",     "Region FX/Mode=Time Shift",
                                        "--set",     "Region FX/Amount=100",
                                        "--set",     "Box Padding=4"};
    const RunResult run = RunVantrel(args, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    for (int n : {0, 3, 15, 16, 17}) {
        const Picture out = ReadPicture(folder + "/" + FrameName("o%02d.png", n));
        const int shifted = n >= 15 ? n - 15 : 0;  // not before the first frame
        // In the padding ring: the shifted frame's grey. Outside: the frame's own.
        EXPECT_EQ(out.Int(blob.x0 - 2, blob.y0 - 2, 1), grey(shifted)) << "frame " << n;
        EXPECT_EQ(out.Int(blob.x1 + 1, blob.y1 + 1, 2), grey(shifted)) << "frame " << n;
        EXPECT_EQ(out.Int(2, 2, 0), grey(n)) << "frame " << n;
        EXPECT_EQ(out.Int(blob.x0 + 3, blob.y0 + 3, 0), 255u) << "frame " << n;
    }
}

}  // namespace
}  // namespace vantrel::test
