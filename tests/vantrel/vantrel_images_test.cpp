// End to end through the vantrel program: stills at 8 bits, 16 bits and
// float. Each scene is a dark textured background with one bright
// rectangle; the look draws a 2-pixel red box along its edges. Pixels away
// from the box's outline must come back exactly as the file held them (16-bit
// files too, although the host's range has half as many steps), and the
// outline must be drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

// Edges are half-open, so a width is x1 - x0 and a pixel at x1 or y1 lies outside; the tests
// compare these numbers directly with the x0..y1 of the JSON report.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // right and bottom exclusive
};

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// 16 by 12 pixels, columns 24 to 39 and rows 18 to 29. It sits far enough from the borders that
// its outline widened by 3 pixels (columns 21 to 42, rows 15 to 32) still fits in the picture.
constexpr Box kSquare{24, 18, 40, 30};  // the bright rectangle

bool Inside(const Box& b, int x, int y) {
    return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
}

// Within `margin` pixels of the box's outline (where the stroke may draw).
bool NearOutline(const Box& b, int x, int y, int margin) {
    // Grows the box by the margin and takes away the box shrunk by it, which leaves a ring. For
    // kSquare and margin 3 the hole is columns 27 to 36 and rows 21 to 26, so those pixels of the
    // rectangle count as away from the outline. A box no wider or higher than twice the margin has
    // an empty hole, and its whole inside counts as near.
    const Box outer{b.x0 - margin, b.y0 - margin, b.x1 + margin, b.y1 + margin};
    const Box inner{b.x0 + margin, b.y0 + margin, b.x1 - margin, b.y1 - margin};
    return Inside(outer, x, y) && !Inside(inner, x, y);
}

// The blob boxes `blobs` reports for frame 0 of input.
std::vector<Box> ReportedBoxes(const std::string& folder, const std::string& input,
                               const std::vector<std::string>& options) {
    std::vector<std::string> args{"blobs", input};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult run = RunVantrel(args, folder);
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value and
    // can't be used in a function that returns one. After a failed run the parse below still goes
    // ahead and throws if the output isn't JSON.
    EXPECT_EQ(run.code, 0) << run.err;
    std::vector<Box> boxes;
    const nlohmann::json report = nlohmann::json::parse(run.out);
    for (const auto& b : report["frames"][0]["blobs"]) {
        boxes.push_back(
            {b["x0"].get<int>(), b["y0"].get<int>(), b["x1"].get<int>(), b["y1"].get<int>()});
    }
    return boxes;
}

// Passed to both `blobs` and `render`, so that the reported box is the one the rendered outline
// follows; change them together. Pure red also lets the 16-bit test look for exact channel values.
const std::vector<std::string> kExact{"--set", "Detection Quality=Extreme", "--set",
                                      "Border Color=#FF0000"};

TEST(VantrelImages, EightBitPngKeepsEveryPixelAwayFromTheBox) {
    const std::string folder = FreshFolder("images_8bit");
    Picture in = MakePicture(kWidth, kHeight, 8);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool lit = Inside(kSquare, x, y);
            // The background stays within 10..49, 20..49 and 30..79 while the rectangle is at
            // least 245 everywhere. The steps differ by channel and axis, so shifted pixels or
            // swapped channels show up: pixel (1,0) is 13, 27, 31.
            in.Int(x, y, 0) = lit ? 250 : 10 + (x * 3 + y * 5) % 40;
            in.Int(x, y, 1) = lit ? 245 : 20 + (x * 7 + y) % 30;
            in.Int(x, y, 2) = lit ? 255 : 30 + (x + y * 11) % 50;
        }
    }
    WritePicture(folder + "/in.png", in, 3);  // no alpha: read as opaque, written without

    const std::vector<Box> boxes = ReportedBoxes(folder, "in.png", kExact);
    // Fatal, since boxes[0] is read from here on.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].x0, kSquare.x0);
    EXPECT_EQ(boxes[0].y1, kSquare.y1);

    std::vector<std::string> args{"render", "in.png", "out.png", "--quiet"};
    args.insert(args.end(), kExact.begin(), kExact.end());
    const RunResult run = RunVantrel(args, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const Picture out = ReadPicture(folder + "/out.png");
    ASSERT_EQ(out.bits, 8);
    ASSERT_EQ(out.width, kWidth);
    ASSERT_EQ(out.height, kHeight);
    EXPECT_EQ(out.fileChannels, 3);

    int drawn = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Alpha is compared with 255 and not with the input, because the file was written with
            // three channels and an opaque result is expected.
            const bool same = out.Int(x, y, 0) == in.Int(x, y, 0) &&
                              out.Int(x, y, 1) == in.Int(x, y, 1) &&
                              out.Int(x, y, 2) == in.Int(x, y, 2) && out.Int(x, y, 3) == 255;
            // Near the outline a pixel may have changed or not, so changes there are just counted;
            // anywhere else one differing channel ends the test.
            if (!NearOutline(boxes[0], x, y, 3)) {
                ASSERT_TRUE(same) << "pixel " << x << "," << y << " changed away from the box";
            } else if (!same) {
                ++drawn;
            }
        }
    }
    EXPECT_GT(drawn, 20) << "the box outline was not drawn";
}

TEST(VantrelImages, SixteenBitPngKeepsItsFileValuesAwayFromTheBox) {
    // 16-bit file values that 0..65535 -> 0..32768 -> 0..65535 alone would
    // move (1 -> 2, 3 -> 4, 1001 -> 1002, 20001 -> 20002, 40000 -> 39999,
    // 65534 -> 65533, 64000 -> 63999) and some it keeps: every pixel the
    // box leaves alone comes back with its exact file value.
    struct Case {
        std::uint32_t in, out;
    };
    const Case cases[] = {{0, 0},         {1, 1},         {3, 3},         {1001, 1001},
                          {20001, 20001}, {40000, 40000}, {65534, 65534}, {12000, 12000},
                          {65535, 65535}, {100, 100}};
    const std::string folder = FreshFolder("images_16bit");
    Picture in = MakePicture(kWidth, kHeight, 16);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Ten cases, and 3 shares no factor with 10, so any ten neighbouring pixels in a row
            // or a column go through all of them. Pixel (5,4) gives 17 % 10 = 7, the case 12000.
            // Adding a case means changing the 10 as well.
            const Case& c = cases[(x + 3 * y) % 10];
            const bool lit = Inside(kSquare, x, y);
            // Red takes a case up to and including 20001 and becomes 5000 for the brighter ones;
            // with green fixed at 3000 this keeps the background dark, as exactly one box is
            // expected.
            in.Int(x, y, 0) = lit ? 64000 : (c.in > 20001 ? 5000 : c.in);
            in.Int(x, y, 1) = lit ? 64000 : 3000;
            in.Int(x, y, 2) = lit ? 64000 : c.in;  // blue carries every case, bright ones too
            // The first eight columns carry the cases in alpha too, well away from the box. Pixel
            // (0,0) has alpha 0 and green 3000, so colour under full transparency must also
            // survive.
            in.Int(x, y, 3) = x < 8 ? c.in : 65535;
        }
    }
    WritePicture(folder + "/in.png", in);
    const std::vector<Box> boxes = ReportedBoxes(folder, "in.png", kExact);
    ASSERT_EQ(boxes.size(), 1u);

    std::vector<std::string> args{"render", "in.png", "out.png", "--quiet"};
    args.insert(args.end(), kExact.begin(), kExact.end());
    const RunResult run = RunVantrel(args, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const Picture out = ReadPicture(folder + "/out.png");
    ASSERT_EQ(out.bits, 16);

    // Looks a value up among the cases first, then among the three constants the scene adds. The
    // last result is above any 16-bit sample, so a value in neither place fails the comparison.
    auto expected = [&](std::uint32_t v) {
        for (const Case& c : cases) {
            if (c.in == v) return c.out;
        }
        return v == 64000 ? 64000u : v == 5000 ? 5000u : v == 3000 ? 3000u : 0xFFFFFFFFu;
    };
    int red = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (NearOutline(boxes[0], x, y, 3)) {
                // Adds 1 for a pixel that is exactly full red and opaque; a stroke that stopped at
                // 65534 would not count. Other pixels in the ring are skipped without a check, as
                // the stroke need not cover them all.
                red += out.Int(x, y, 0) == 65535 && out.Int(x, y, 1) == 0 &&
                       out.Int(x, y, 2) == 0 && out.Int(x, y, 3) == 65535;
                continue;
            }
            for (int c = 0; c < 4; ++c) {
                ASSERT_EQ(out.Int(x, y, c), expected(in.Int(x, y, c)))
                    << "pixel " << x << "," << y << " channel " << c;
            }
        }
    }
    EXPECT_GT(red, 10) << "the red box should come out at full 16-bit red";
}

TEST(VantrelImages, FloatExrIsBitIdenticalAwayFromTheBox) {
    const std::string folder = FreshFolder("images_float");
    // Blue carries values far outside 0..1 (it hardly counts for luma);
    // the rectangle is 5.0, brighter than white.
    const float blues[] = {3.0f, -0.5f, 0.25f, 1e-3f, 17.5f, 0.0f};
    Picture in = MakePicture(kWidth, kHeight, 32);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool lit = Inside(kSquare, x, y);
            // Red rises from 0.1 to about 0.163 across the picture, far below the 5.0 of the
            // rectangle.
            in.Float(x, y, 0) = lit ? 5.0f : 0.1f + 0.001f * static_cast<float>(x);
            in.Float(x, y, 1) = lit ? 5.0f : 0.05f;
            in.Float(x, y, 2) = lit ? 5.0f : blues[(x + y) % 6];
            in.Float(x, y, 3) = 1.0f;
        }
    }
    WritePicture(folder + "/in.exr", in);
    const std::vector<Box> boxes = ReportedBoxes(folder, "in.exr", kExact);
    ASSERT_EQ(boxes.size(), 1u);

    std::vector<std::string> args{"render", "in.exr", "out.exr", "--quiet"};
    args.insert(args.end(), kExact.begin(), kExact.end());
    const RunResult run = RunVantrel(args, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const Picture out = ReadPicture(folder + "/out.exr");
    ASSERT_EQ(out.bits, 32);

    int drawn = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            bool same = true;
            for (int c = 0; c < 4; ++c) {
                const float a = out.Float(x, y, c), b = in.Float(x, y, c);
                // Compares the bytes, since == would accept -0.0 in place of the 0.0 among the
                // blues.
                same = same && std::memcmp(&a, &b, sizeof(float)) == 0;
            }
            if (!NearOutline(boxes[0], x, y, 3)) {
                ASSERT_TRUE(same) << "pixel " << x << "," << y << " changed away from the box";
            } else if (!same) {
                ++drawn;
                // A drawn pixel comes back from 8 bits: every channel a multiple of 1/255.
                for (int c = 0; c < 4; ++c) {
                    // A value n/255 times 255 lands on a whole number but for float rounding,
                    // which the tolerance covers: 0.2 gives 51, whereas the background's 0.1 would
                    // give 25.5 and fail.
                    const float steps = out.Float(x, y, c) * 255.0f;
                    EXPECT_NEAR(steps, std::round(steps), 1e-3)
                        << x << "," << y << " channel " << c;
                }
            }
        }
    }
    EXPECT_GT(drawn, 20) << "the box outline was not drawn";
    // Inside the rectangle, away from the outline, 5.0 survives.
    EXPECT_EQ(out.Float(32, 24, 0), 5.0f);
}

TEST(VantrelImages, PngCompressionChangesSizesNeverPixels) {
    // A textured scene (compressible, but not trivially), 8 and 16 bits.
    for (const int bits : {8, 16}) {
        const std::string folder = FreshFolder("images_png_compression_" + std::to_string(bits));
        Picture in = MakePicture(kWidth, kHeight, bits);
        const std::uint32_t top = bits == 8 ? 255 : 65535;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                for (int c = 0; c < 3; ++c) {
                    // Background values run from 0 to 96 at both depths, and the factor c + 1 sets
                    // the channels apart: pixel (1,1) holds 20, 33 and 46.
                    in.Int(x, y, c) = Inside(kSquare, x, y) ? top : (x * 7 + y * 13 * (c + 1)) % 97;
                }
                in.Int(x, y, 3) = top;
            }
        }
        WritePicture(folder + "/in.png", in);
        // Returns the raw bytes of the written file, so that sizes and whole files can be
        // compared. Each call needs its own output name, because the files are read again further
        // down.
        const auto render = [&](const std::string& out, const std::vector<std::string>& extra) {
            std::vector<std::string> args{"render", "in.png", out, "--quiet"};
            args.insert(args.end(), extra.begin(), extra.end());
            const RunResult run = RunVantrel(args, folder);
            EXPECT_EQ(run.code, 0) << out << ": " << run.err;
            return ReadText(folder + "/" + out);
        };
        const std::string fast = render("default.png", {});
        const std::string stored = render("0.png", {"--png-compression", "0"});
        const std::string smallest = render("small.png", {"--png-compression", "small"});
        // Byte-for-byte equality between the default and level 1 is asked of 8-bit files alone; at
        // 16 bits just the sizes and the pixels are compared.
        if (bits == 8) {
            EXPECT_EQ(render("1.png", {"--png-compression", "1"}), fast) << "the default is 1";
        }
        EXPECT_GT(stored.size(), fast.size());
        EXPECT_LT(smallest.size(), fast.size());
        // The reference is the default render and not the input, because rendering may draw on the
        // picture; what must agree is the decoded result across compression settings.
        const Picture reference = ReadPicture(folder + "/default.png");
        for (const char* name : {"0.png", "small.png"}) {
            const Picture out = ReadPicture(folder + "/" + name);
            EXPECT_EQ(out.bits, bits) << name;
            EXPECT_TRUE(out.ints == reference.ints) << name << ": other pixels";
        }
    }
    // The input is a valid picture, so the refusal has to come from the option value. A folder
    // apart from those above keeps their renders out of the check for out.png.
    const std::string folder = FreshFolder("images_png_compression_refused");
    WritePicture(folder + "/in.png", MakePicture(kWidth, kHeight, 8));
    // One value with two digits and one empty: both must end with exit code 2, an error that names
    // the option, and no output file left behind.
    for (const char* bad : {"10", ""}) {
        const RunResult run =
            RunVantrel({"render", "in.png", "out.png", "--png-compression", bad}, folder);
        EXPECT_EQ(run.code, 2) << bad << ": " << run.err;
        EXPECT_NE(run.err.find("--png-compression"), std::string::npos) << run.err;
        EXPECT_FALSE(FileExists(folder + "/out.png")) << bad;
    }
}

}  // namespace
}  // namespace vantrel::test
