// Every failure is one line that names the file, in the renderer's words
// (no second line from a library, no temporary name, no vague library
// text), and problems that can be known before rendering are reported
// before anything is rendered. Names holding '#' or '%' mean the file of
// exactly that name where one exists.

#include <gtest/gtest.h>

#include <zlib.h>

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

// ---------------------------------------------------------------- PNG files made here

std::string BigEndian(std::uint32_t v) {
    // Each cast keeps the low eight bits, most significant byte first: 16386, which is 0x4002,
    // becomes the bytes 00 00 40 02.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// The length field counts only the data, while the CRC covers type and data together, which is why
// they are joined first. IEND therefore has length 0 but still carries a CRC over its four
// letters.
std::string Chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return BigEndian(static_cast<std::uint32_t>(data.size())) + body + BigEndian(crc);
}

std::string Deflate(const std::string& raw) {
    // compressBound gives the worst case, so one call to compress has room enough for its whole
    // result.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    // compress has replaced size with the length it really wrote; without this cut the unused zero
    // bytes would end up inside IDAT.
    out.resize(size);
    return out;
}

// An 8-bit RGB PNG of `rows` filtered rows (each a filter byte and the
// pixels), declaring width x height, with colour type and depth as given;
// every chunk passes its CRC.
std::string Png(std::uint32_t width, std::uint32_t height, const std::string& rows, int depth = 8,
                int colourType = 2, const std::string& idat = "") {
    // IHDR is 13 bytes: two four-byte sides, then depth, colour type, and zeros for compression,
    // filter method and no interlacing.
    const std::string header =
        BigEndian(width) + BigEndian(height) +
        std::string{static_cast<char>(depth), static_cast<char>(colourType), 0, 0, 0};
    // A non-empty idat goes in as it is and rows is ignored, so a case can supply a damaged stream
    // or one compressed beforehand. The chunk CRC is computed over whatever is passed.
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) +
           Chunk("IDAT", idat.empty() ? Deflate(rows) : idat) + Chunk("IEND", "");
}

// Each row takes 1 + 3 * width bytes, so Rows(16, 8) returns 8 * 49 = 392. The filter byte is not
// checked or applied to the pixels: 7 gives a row no decoder can undo, since PNG defines only 0 to
// 4.
std::string Rows(int width, int rows, char filter = 0) {
    std::string raw;
    for (int y = 0; y < rows; ++y) {
        raw += filter;
        // x counts bytes, not pixels; byte 2 of row 1 is 2 * 7 + 13 = 27.
        for (int x = 0; x < width * 3; ++x) raw += static_cast<char>((x * 7 + y * 13) & 0xFF);
    }
    return raw;
}

// ---------------------------------------------------------------- One line naming the file

struct MessageCase {
    // Also the folder's suffix and the test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    // Writes the input into the empty folder; it runs before the folder is listed, so what it
    // makes counts as expected.
    std::function<void(const std::string& folder)> make;
    std::vector<std::string> args;
    int code;
    // The rate case puts the option's value here, because there the line names the rate and not a
    // file.
    const char* file;     // the file the line names
    const char* message;  // part of the line
    long long memoryLimit = -1;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of the struct's raw bytes.
void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizers reserve terabytes of address space
#else
constexpr bool kSanitized = false;
#endif

// Bad input and refused settings expect exit code 2, running out of memory expects 1. Sizes sit
// just past their limits: 1000001 against 1000000 for PNG, 16386 against 16384 for video, and 5 or
// 9 rows where 8 are declared.
const MessageCase kCases[] = {
    {"png_invalid_filter_type",
     [](const std::string& f) { WriteText(f + "/in.png", Png(16, 8, Rows(16, 8, 7))); },
     {"render", "in.png", "out.png"},
     2,
     "in.png",
     "damaged PNG file (a row has an invalid filter type)"},
    {"png_invalid_zlib_data",
     [](const std::string& f) {
         std::string data = Deflate(Rows(16, 8));
         // The two-byte zlib header and the four-byte checksum stay intact, so the stream opens
         // normally and fails in its first block. Byte 2 becomes 0xFD, which announces a dynamic
         // block with 31 + 257 = 288 length codes, more than the 286 deflate allows.
         for (std::size_t i = 2; i < data.size() - 4; ++i) data[i] = static_cast<char>(0xFF - i);
         WriteText(f + "/in.png", Png(16, 8, "", 8, 2, data));
     },
     {"render", "in.png", "out.png"},
     2,
     "in.png",
     "its compressed image data is invalid"},
    {"png_invalid_bit_depth",
     [](const std::string& f) { WriteText(f + "/in.png", Png(16, 8, Rows(16, 8), 4, 2)); },
     {"render", "in.png", "out.png"},
     2,
     "in.png",
     "colour type 2 at 4 bits, which PNG does not have"},
    {"png_rows_missing",
     [](const std::string& f) { WriteText(f + "/in.png", Png(16, 8, Rows(16, 5))); },
     {"blobs", "in.png"},
     2,
     "in.png",
     "its image data ends before its last row"},
    {"png_rows_beyond_its_height",
     [](const std::string& f) { WriteText(f + "/in.png", Png(16, 8, Rows(16, 9))); },
     {"render", "in.png", "out.png"},
     2,
     "in.png",
     "its image data holds more rows than it declares"},
    {"png_wider_than_libpng_reads",
     [](const std::string& f) { WriteText(f + "/in.png", Png(1000001, 1, Rows(4, 1))); },
     {"render", "in.png", "out.png"},
     2,
     "in.png",
     "PNG files are read up to 1000000 pixels a side"},
    {"mp4_wider_than_h264",
     [](const std::string& f) { WriteNoisePng(f + "/wide.png", 16386, 2, 4); },
     {"render", "wide.png", "out.mp4"},
     2,
     "out.mp4",
     "H.264 video is encoded at most 16384 pixels a side, not 16386x2"},
    {"webm_wider_than_vp9",
     [](const std::string& f) { WriteNoisePng(f + "/wide.png", 16386, 2, 4); },
     {"render", "wide.png", "out.webm"},
     2,
     "out.webm",
     "VP9 video is encoded at most 16384 pixels a side"},
    {"rate_beyond_the_time_range",
     [](const std::string& f) { WriteMovingScene(f, "s.%02d.png", 4); },
     {"render", "s.%02d.png", "out.mp4", "--fps", "1/1000000000"},
     2,
     "1/1000000000",
     "the rate must be at least 0.001 frames per second"},
    {"out_of_memory_names_the_file",
     [](const std::string& f) {
         // 12000 x 12000 black: 432 MB of pixels in a file of a few hundred
         // kilobytes, more than the address-space limit leaves.
         z_stream z{};
         // Compressing row by row keeps the 432 MB out of the test's own memory; Deflate would
         // need all rows in one string.
         deflateInit(&z, 9);
         std::string out(1 << 20, '\0'), idat;
         // One filter byte of 0 and 36000 zero bytes of pixels; the picture is all black, so the
         // same buffer serves each row.
         const std::string row(1 + 12000 * 3, '\0');
         for (int y = 0; y < 12000; ++y) {
             // deflate only reads its input; the cast is there because next_in may be declared
             // without const.
             z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
             z.avail_in = static_cast<uInt>(row.size());
             // A full output buffer means more may be waiting, so the same row goes round again
             // until deflate leaves room to spare.
             do {
                 z.next_out = reinterpret_cast<Bytef*>(out.data());
                 z.avail_out = static_cast<uInt>(out.size());
                 // Row 11999 is the last. Z_FINISH there writes the final block and the checksum,
                 // without which the stream would be incomplete.
                 deflate(&z, y == 11999 ? Z_FINISH : Z_NO_FLUSH);
                 // The difference is what this pass produced, often nothing, as deflate holds data
                 // back until it has a block to write.
                 idat.append(out.data(), out.size() - z.avail_out);
             } while (z.avail_out == 0);
         }
         deflateEnd(&z);
         WriteText(f + "/big.png", Png(12000, 12000, "", 8, 2, idat));
     },
     {"render", "big.png", "out.png"},
     1,
     "big.png",
     "out of memory reading frame 0",
     kSanitized ? -2 : 700LL << 20},
};

class OneLine : public ::testing::TestWithParam<MessageCase> {};

TEST_P(OneLine, NamesTheFile) {
    const MessageCase& c = GetParam();
    // -2 marks a case that cannot run in this build, and is tested before it could reach the child
    // as a limit. The normal limit, 700LL << 20, is 734003200 bytes.
    if (c.memoryLimit == -2)
        GTEST_SKIP() << "an address-space limit cannot apply under a sanitizer";
    const std::string folder = FreshFolder(std::string("message_") + c.name);
    c.make(folder);
    // Taken after make and before the run, so the comparison at the end catches a leftover output
    // or temporary as well as a removed input.
    const std::vector<std::string> before = FolderEntries(folder);
    ChildRun run;
    run.args = c.args;
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(4);
    run.memoryLimit = c.memoryLimit;
    const RunResult result = RunChild(run);
    ASSERT_TRUE(EndedNormally(result)) << result.err;
    EXPECT_EQ(result.code, c.code) << result.err;
    // The helper returns its complaint as text, so comparing with "" shows the reason in the
    // failure.
    EXPECT_EQ(ErrorLineProblem(result, c.file), "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(".vantrel-partial"), std::string::npos) << result.err;
    EXPECT_EQ(FolderEntries(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Failures, OneLine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MessageCase>& info) {
                             // Gives names such as Failures/OneLine.NamesTheFile/png_rows_missing,
                             // which can be picked with a filter.
                             return std::string(info.param.name);
                         });

// A clip longer than the plug-in's 32-bit time at its own rate is refused
// before the first frame (a video that runs a frame every four seconds for
// ninety-five years).
TEST(TimeRange, ClipBeyondItIsRefusedBeforeRendering) {
    const std::string folder = FreshFolder("message_clip_beyond_time_range");
    const std::string ffmpeg = "/usr/bin/ffmpeg";
    if (!FileExists(ffmpeg)) GTEST_SKIP() << "no ffmpeg program";
    // 3000000000 seconds are about ninety-five years, yet at most four small frames are encoded,
    // so the clip is quick to make.
    ASSERT_EQ(RunTool(ffmpeg,
                      {"-v", "quiet", "-f", "lavfi", "-i",
                       "color=c=red:s=64x48:r=1/1000000000:d=3000000000", "-frames:v", "4", "-c:v",
                       "mjpeg", "-y", "slow.mkv"},
                      folder, 60)
                  .code,
              0);
    ChildRun run;
    run.args = {"render", "slow.mkv", "out.%02d.png"};
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(4);
    const RunResult result = RunChild(run);
    EXPECT_EQ(result.code, 2) << result.err;
    EXPECT_EQ(ErrorLineProblem(result, "slow.mkv"), "");
    EXPECT_NE(result.err.find("lies beyond the plug-in's time range"), std::string::npos)
        << result.err;
    // Only the clip may be there: a single out.NN.png would mean that rendering had begun.
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"slow.mkv"});
}

// ---------------------------------------------------------------- '#' and '%' in names

struct NameCase {
    const char* name;
    std::vector<std::string> inputs;  // files made first: copies of a scene frame
    std::vector<std::string> args;
    std::vector<std::string> made;  // files the render must make
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

// '#' and '%' stay literal when one image is rendered or the output is a video. With a sequence,
// "h.##.png" numbers its frames as h.00.png and h.01.png, and "%%" stands for one '%'.
const NameCase kNames[] = {
    {"hash_in_an_input_image", {"take #2.png"}, {"render", "take #2.png", "out.png"}, {"out.png"}},
    {"hash_in_an_output_from_an_image",
     {"in.png"},
     {"render", "in.png", "out #3.png"},
     {"out #3.png"}},
    {"percent_in_an_input_image", {"100%.png"}, {"render", "100%.png", "o.png"}, {"o.png"}},
    {"percent_in_an_output_image", {"in.png"}, {"render", "in.png", "50%.png"}, {"50%.png"}},
    {"hash_in_an_output_from_a_sequence",
     {"s.00.png", "s.01.png"},
     {"render", "s.%02d.png", "h.##.png"},
     {"h.00.png", "h.01.png"}},
    {"double_percent_in_a_sequence",
     {"s.00.png", "s.01.png"},
     {"render", "s.%02d.png", "p%%.%02d.png"},
     {"p%.00.png", "p%.01.png"}},
    {"hash_and_percent_in_videos",
     {"s.00.png", "s.01.png"},
     {"render", "s.%02d.png", "100% #1.mp4"},
     {"100% #1.mp4"}},
};

class NameWithPatternCharacters : public ::testing::TestWithParam<NameCase> {};

// Each name is tried in both directions: the render must create exactly the listed files, then the
// first of them must open as an input.
TEST_P(NameWithPatternCharacters, IsTheFileOfThatName) {
    const NameCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("names_") + c.name);
    WriteMovingScene(folder, "scene.%02d.png", 1);
    for (const std::string& input : c.inputs) {
        // Copying puts the exact name on disk without passing it through a frame pattern.
        // copy_file throws if the target exists, so no input may be called scene.00.png.
        fs::copy_file(folder + "/scene.00.png", folder + "/" + input);
    }
    std::vector<std::string> args = c.args;
    args.push_back("--quiet");
    ChildRun run;
    run.args = args;
    run.folder = folder;
    run.seconds = FrameBudgetSeconds(2);
    const RunResult result = RunChild(run);
    ASSERT_EQ(result.code, 0) << result.err;
    for (const std::string& made : c.made) EXPECT_TRUE(FileExists(folder + "/" + made)) << made;
    // Read back as an input of the same name.
    run.args = {"blobs", c.made.front()};
    // Only the arguments changed; folder and time limit carry over. The sequence written through
    // "p%%.%02d.png" is read here as plain "p%.00.png", because an existing file's name is taken
    // literally.
    const RunResult again = RunChild(run);
    EXPECT_EQ(again.code, 0) << again.err;
}

INSTANTIATE_TEST_SUITE_P(Names, NameWithPatternCharacters, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vantrel::test
