// Inputs that declare more than they hold: a few bytes of header declaring
// a picture of billions of pixels, image data cut short, a data window
// away from the display window. Each is refused, naming the file, before
// anything of the declared size is allocated (the runs have an
// address-space limit far below it, except under AddressSanitizer, which
// reserves its own), never decoded into grey or black pixels, and never
// moved to another place without a word.

#include <gtest/gtest.h>

#include <OpenImageIO/imageio.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/reliability/child_process.h"
#include "tests/reliability/output_fixtures.h"
#include "tests/reliability/program_runs.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long long kAddressSpace = -1;  // the sanitizers reserve terabytes of address space
#else
constexpr long long kAddressSpace = 1536LL << 20;  // far below any declared picture here
#endif

// ---------------------------------------------------------------- Files made here

std::uint32_t Crc(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

std::string BigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::string Chunk(const std::string& type, const std::string& data) {
    return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data +
           BigEndian(Crc(type + data));
}

// A PNG whose header declares width x height and whose data is a few
// bytes: every chunk is whole and passes its CRC.
void WriteDeclaringPng(const std::string& path, std::uint32_t width, std::uint32_t height) {
    const std::string header =
        BigEndian(width) + BigEndian(height) + std::string("\x08\x02\0\0\0", 5);
    const std::string data("\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01", 10);
    WriteText(path, std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) +
                        Chunk("IDAT", data) + Chunk("IEND", ""));
}

// A valid JPEG of noise with its frame header changed to declare
// width x height.
void WriteDeclaringJpeg(const std::string& folder, const std::string& name, int width, int height) {
    WriteNoisePng(folder + "/noise.png", 64, 48, 5);
    const Picture noise = ReadPicture(folder + "/noise.png");
    WritePicture(folder + "/" + name, noise, 3);
    fs::remove(folder + "/noise.png");
    std::string bytes = ReadText(folder + "/" + name);
    for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) == 0xFF &&
            static_cast<unsigned char>(bytes[i + 1]) == 0xC0) {
            bytes[i + 5] = static_cast<char>(height >> 8);
            bytes[i + 6] = static_cast<char>(height);
            bytes[i + 7] = static_cast<char>(width >> 8);
            bytes[i + 8] = static_cast<char>(width);
            break;
        }
    }
    WriteText(folder + "/" + name, bytes);
}

// A valid JPEG of noise cut to `keep` of its length.
void WriteCutJpeg(const std::string& folder, const std::string& name, double keep) {
    WriteDeclaringJpeg(folder, name, 64, 48);
    const std::string bytes = ReadText(folder + "/" + name);
    WriteText(folder + "/" + name, bytes.substr(0, static_cast<std::size_t>(bytes.size() * keep)));
}

std::uint16_t Little16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}

// An uncompressed 1x1 TIFF whose header then declares 1 x rows pixels.
void WriteDeclaringTiff(const std::string& path, std::uint32_t rows) {
    OIIO::ImageSpec spec(1, 1, 3, OIIO::TypeDesc::UINT8);
    spec.attribute("compression", "none");
    const std::array<std::uint8_t, 3> pixel{200, 100, 50};
    auto out = OIIO::ImageOutput::create(path);
    ASSERT_TRUE(out && out->open(path, spec) &&
                out->write_image(OIIO::TypeDesc::UINT8, pixel.data()) && out->close());
    std::string b = ReadText(path);
    ASSERT_EQ(b.substr(0, 2), "II");
    const std::size_t ifd = Little16(b, 4) | (std::size_t{Little16(b, 6)} << 16);
    const int entries = Little16(b, ifd);
    bool patched = false;
    for (int e = 0; e < entries; ++e) {
        const std::size_t at = ifd + 2 + 12 * static_cast<std::size_t>(e);
        const int tag = Little16(b, at);
        if (tag == 257 || tag == 278) {  // ImageLength, RowsPerStrip: as LONG
            b[at + 2] = 4;
            b[at + 3] = 0;
            for (int k = 0; k < 4; ++k) b[at + 8 + k] = static_cast<char>(rows >> (8 * k));
            patched = patched || tag == 257;
        }
    }
    ASSERT_TRUE(patched);
    WriteText(path, b);
}

// An EXR whose data window lies at +5000+3000, away from its 64x48
// display window at 0,0.
void WriteOffsetExr(const std::string& path) {
    OIIO::ImageSpec spec(64, 48, 4, OIIO::TypeDesc::HALF);
    spec.x = 5000;
    spec.y = 3000;
    spec.full_x = 0;
    spec.full_y = 0;
    spec.full_width = 64;
    spec.full_height = 48;
    std::vector<float> pixels(64 * 48 * 4, 0.5f);
    auto out = OIIO::ImageOutput::create(path);
    ASSERT_TRUE(out && out->open(path, spec) &&
                out->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) && out->close());
}

// ---------------------------------------------------------------- Cases

struct BombCase {
    const char* name;
    std::function<void(const std::string& folder)> make;  // writes the input
    std::vector<std::string> args;
    const char* file;     // the file the message names
    const char* message;  // part of it
};

void PrintTo(const BombCase& c, std::ostream* os) {
    *os << c.name;
}

const BombCase kCases[] = {
    {"png_declaring_30000x30000",
     [](const std::string& f) { WriteDeclaringPng(f + "/bomb.png", 30000, 30000); },
     {"render", "bomb.png", "out.png"},
     "bomb.png",
     "declares a picture of 30000x30000 pixels, above the limit of 268,435,456 pixels"},
    {"png_declaring_2G_wide",
     [](const std::string& f) { WriteDeclaringPng(f + "/bomb.png", 0x7FFFFFFF, 1); },
     {"blobs", "bomb.png"},
     "bomb.png",
     "above the limit"},
    {"png_sequence_frame_declaring_20000x20000",
     [](const std::string& f) {
         WriteMovingScene(f, "s.%02d.png", 2);
         WriteDeclaringPng(f + "/s.02.png", 20000, 20000);
     },
     {"render", "s.%02d.png", "o.mp4"},
     "s.02.png",
     "declares a picture of 20000x20000 pixels"},
    {"jpeg_declaring_16000x16000",
     [](const std::string& f) { WriteDeclaringJpeg(f, "bomb.jpg", 16000, 16000); },
     {"render", "bomb.jpg", "out.png"},
     "bomb.jpg",
     "its picture data is missing"},
    {"jpeg_cut_short",
     [](const std::string& f) { WriteCutJpeg(f, "cut.jpg", 0.6); },
     {"render", "cut.jpg", "out.png"},
     "cut.jpg",
     "truncated JPEG file"},
    {"tiff_declaring_1x100000000",
     [](const std::string& f) { WriteDeclaringTiff(f + "/bomb.tif", 100000000); },
     {"render", "bomb.tif", "out.png"},
     "bomb.tif",
     "its picture data is missing"},
    {"exr_data_window_away_from_display_window",
     [](const std::string& f) { WriteOffsetExr(f + "/offset.exr"); },
     {"render", "offset.exr", "out.exr"},
     "offset.exr",
     "its data window (64x48 at 5000,3000) is not its display window (64x48 at 0,0)"},
    {"image_above_a_lowered_limit",
     [](const std::string& f) { WriteMovingScene(f, "s.%02d.png", 1); },
     {"render", "s.00.png", "out.png", "--max-pixels", "63x48"},
     "s.00.png",
     "declares a picture of 64x48 pixels, above the limit of 3,024 pixels"},
    {"video_above_a_lowered_limit",
     [](const std::string& f) {
         WriteMovingScene(f, "s.%02d.png", 2);
         ChildRun make;
         make.args = {"render", "s.%02d.png", "clip.mp4", "--quiet"};
         make.folder = f;
         make.seconds = FrameBudgetSeconds(2);
         ASSERT_EQ(RunChild(make).code, 0);
     },
     {"render", "clip.mp4", "out.mp4", "--max-pixels", "3000"},
     "clip.mp4",
     "declares a picture of 64x48 pixels, above the limit of 3,000 pixels"},
};

class DeclaredTooMuch : public ::testing::TestWithParam<BombCase> {};

TEST_P(DeclaredTooMuch, IsRefusedBeforeAllocating) {
    const BombCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("bomb_") + c.name);
    c.make(folder);
    const std::vector<std::string> before = FolderEntries(folder);
    ChildRun run;
    run.args = c.args;
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(2);
    run.memoryLimit = kAddressSpace;
    const RunResult result = RunChild(run);
    ASSERT_TRUE(EndedNormally(result)) << result.err;
    EXPECT_EQ(result.code, 2) << result.err;
    EXPECT_EQ(ErrorLineProblem(result, c.file), "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(FolderEntries(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Inputs, DeclaredTooMuch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BombCase>& info) {
                             return std::string(info.param.name);
                         });

// The limit can be raised: the same picture is read when it is within it.
TEST(DeclaredSize, WithinARaisedLimitIsRead) {
    const std::string folder = FreshFolder("bomb_within_limit");
    WriteMovingScene(folder, "s.%02d.png", 1);
    ChildRun run;
    run.args = {"render", "s.00.png", "out.png", "--max-pixels", "64x48", "--quiet"};
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(1);
    const RunResult result = RunChild(run);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_TRUE(FileExists(folder + "/out.png"));
}

}  // namespace
}  // namespace vantrel::test
