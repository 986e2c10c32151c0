// Outputs keep what came in: a 16-bit file's values where the effect draws
// nothing, half floats as half floats, alpha only where the source has it
// or the Transparent base needs it (grey sources give RGB), with notes for
// a Transparent base into a format without alpha and for straight alpha.

#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/vantrel/vantrel_run.h"

namespace vantrel::test {
namespace {

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A dark picture with one bright square at 8..19 x 6..13 (32x24).
Picture Scene(int bits) {
    Picture p = MakePicture(32, 24, bits);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const bool lit = x >= 8 && x < 20 && y >= 6 && y < 14;
            for (int c = 0; c < 3; ++c) {
                if (bits == 32) {
                    p.Float(x, y, c) = lit ? 0.95f : 0.05f + 0.01f * static_cast<float>(c);
                } else {
                    const std::uint32_t white = bits == 8 ? 250 : 64000;
                    p.Int(x, y, c) = lit ? white : white / 20 + static_cast<std::uint32_t>(c);
                }
            }
        }
    }
    return p;
}

OIIO::ImageSpec SpecOf(const std::string& path) {
    auto in = OIIO::ImageInput::open(path);
    if (!in) return OIIO::ImageSpec();
    OIIO::ImageSpec spec = in->spec();
    in->close();
    return spec;
}

TEST(VantrelOutputs, SixteenBitGradientComesBackExactly) {
    // Every 16-bit value once, in red, green and blue; with nothing drawn
    // each comes back as the file held it.
    const std::string folder = FreshFolder("outputs_16bit_exact");
    Picture p = MakePicture(256, 256, 16);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const std::uint32_t v = static_cast<std::uint32_t>(y * 256 + x);
            p.Int(x, y, 0) = v;
            p.Int(x, y, 1) = 65535 - v;
            p.Int(x, y, 2) = (v * 7) & 65535;
            p.Int(x, y, 3) = 65535;
        }
    }
    WritePicture(folder + "/in.png", p, 3);
    const RunResult run =
        RunVantrel({"render", "in.png", "out.png", "-q", "--set", "Enable Boxes=off"}, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    const Picture out = ReadPicture(folder + "/out.png");
    ASSERT_EQ(out.bits, 16);
    EXPECT_EQ(out.fileChannels, 3);
    EXPECT_EQ(out.ints, p.ints);
}

TEST(VantrelOutputs, HalfFloatExrStaysHalfUnlessDepth32) {
    const std::string folder = FreshFolder("outputs_half");
    const Picture p = Scene(32);
    {
        std::vector<float> rgb;
        for (int i = 0; i < p.width * p.height; ++i) {
            for (int c = 0; c < 3; ++c)
                rgb.push_back(p.floats[static_cast<std::size_t>(i) * 4 + c]);
        }
        auto out = OIIO::ImageOutput::create("in.exr");
        ASSERT_TRUE(out);
        ASSERT_TRUE(out->open(folder + "/in.exr",
                              OIIO::ImageSpec(p.width, p.height, 3, OIIO::TypeDesc::HALF)));
        ASSERT_TRUE(out->write_image(OIIO::TypeDesc::FLOAT, rgb.data()));
        ASSERT_TRUE(out->close());
    }
    const Picture in = ReadPicture(folder + "/in.exr");
    ASSERT_EQ(RunVantrel({"render", "in.exr", "half.exr", "-q"}, folder).code, 0);
    ASSERT_EQ(RunVantrel({"render", "in.exr", "float.exr", "-q", "--depth", "32"}, folder).code, 0);
    const OIIO::ImageSpec half = SpecOf(folder + "/half.exr");
    EXPECT_EQ(half.format, OIIO::TypeDesc::HALF);
    EXPECT_EQ(half.nchannels, 3);
    EXPECT_EQ(SpecOf(folder + "/float.exr").format, OIIO::TypeDesc::FLOAT);
    // Away from the square's box the half values are the file's.
    const Picture out = ReadPicture(folder + "/half.exr");
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < p.width; ++x) {
            for (int c = 0; c < 3; ++c) ASSERT_EQ(out.Float(x, y, c), in.Float(x, y, c));
        }
    }
}

struct AlphaCase {
    const char* name;
    int channels;        // of the 8-bit source
    const char* output;  // file name
    bool transparent;    // Render Graphics On Transparent
    int expected;        // channels written; 0 for a video (yuv420p for .mp4)
    bool note;           // a note that the format cannot store alpha
};

void PrintTo(const AlphaCase& c, std::ostream* out) {
    *out << c.name;
}

class VantrelAlpha : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(VantrelAlpha, OutputHasAlphaWhereTheSourceOrTheBaseHasIt) {
    const AlphaCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("outputs_alpha_") + c.name);
    Picture p = Scene(8);
    if (c.channels == 2) {
        // Grey and alpha: the grey value in the first channel, alpha in the second.
        for (int i = 0; i < p.width * p.height; ++i) {
            p.ints[static_cast<std::size_t>(i) * 4 + 1] = 255;
        }
    }
    WritePicture(folder + "/in.png", p, c.channels);
    std::vector<std::string> args{"render", "in.png", c.output};
    if (c.transparent) args.insert(args.end(), {"--set", "Render Graphics On=Transparent"});
    const RunResult run = RunVantrel(args, folder);
    ASSERT_EQ(run.code, 0) << run.err;
    // Video files are not opened here (OpenImageIO's FFmpeg reader keeps
    // memory the leak checker reports); their formats are fixed by extension.
    if (c.expected > 0) {
        EXPECT_EQ(SpecOf(folder + "/" + c.output).nchannels, c.expected);
    } else {
        EXPECT_TRUE(FileExists(folder + "/" + c.output));
    }
    EXPECT_EQ(Has(run.err, "cannot store alpha"), c.note) << run.err;
    if (c.note) {
        EXPECT_TRUE(Has(run.err, "write .mov or .png")) << run.err;
    }
}

const AlphaCase kAlphaCases[] = {
    {"rgb_png", 3, "out.png", false, 3, false},
    {"rgba_png", 4, "out.png", false, 4, false},
    {"grey_png", 1, "out.png", false, 3, false},
    {"grey_alpha_png", 2, "out.png", false, 4, false},
    {"rgb_tiff", 3, "out.tif", false, 3, false},
    {"rgba_exr", 4, "out.exr", false, 4, false},
    {"rgb_transparent_png", 3, "out.png", true, 4, false},
    {"rgb_transparent_jpg", 3, "out.jpg", true, 3, true},
    {"rgba_transparent_mp4", 4, "out.mp4", true, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Outputs, VantrelAlpha, ::testing::ValuesIn(kAlphaCases),
                         [](const ::testing::TestParamInfo<AlphaCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(VantrelOutputs, StraightAlphaColourUnderClearPixelsGetsANote) {
    const std::string folder = FreshFolder("outputs_straight_alpha");
    Picture straight = Scene(8);
    Picture premultiplied = Scene(8);
    for (int y = 0; y < straight.height; ++y) {
        for (int x = 24; x < straight.width; ++x) {
            straight.Int(x, y, 3) = 0;  // transparent, with its colour kept
            premultiplied.Int(x, y, 3) = 0;
            for (int c = 0; c < 3; ++c) premultiplied.Int(x, y, c) = 0;
        }
    }
    WritePicture(folder + "/straight.png", straight, 4);
    WritePicture(folder + "/premultiplied.png", premultiplied, 4);
    struct Case {
        const char* input;
        const char* mode;
        bool note;
    };
    for (const Case& c :
         {Case{"straight.png", "Luma Bright", true}, Case{"straight.png", "Alpha", false},
          Case{"premultiplied.png", "Luma Bright", false}}) {
        const RunResult run = RunVantrel(
            {"render", c.input, "out.png", "-y", "--set", std::string("Detection Mode=") + c.mode},
            folder);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(Has(run.err,
                      "stores colour under fully transparent pixels (straight alpha); "
                      "Detection Mode Luma Bright detects that colour as stored"),
                  c.note)
            << c.input << " " << c.mode << ": " << run.err;
    }
}

}  // namespace
}  // namespace vantrel::test
