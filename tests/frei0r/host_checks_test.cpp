// The filter under hosts that break the frei0r rules or feed it odd values:
// one instance called from several threads with bands of a frame (MLT's
// threads property), frames out of sequence (parallel rendering), texts
// that name nothing, and defaults printed with six digits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "frei0r/instance.h"
#include "frei0r/param_map.h"
#include "tests/frei0r/frei0r_fixture.h"

namespace vantrel::test {
namespace {

using frei0r::Frei0rInstance;
using frei0r::kFrei0rParams;

// A temporary file the filter's notes go to, read back as text.
class NoteLog {
public:
    NoteLog() : file_(std::tmpfile()) {}
    ~NoteLog() {
        if (file_ != nullptr) std::fclose(file_);
    }
    // A copy would hold the same FILE pointer, and both destructors would then close it.
    NoteLog(const NoteLog&) = delete;
    NoteLog& operator=(const NoteLog&) = delete;
    std::FILE* file() const { return file_; }
    // Flushes notes still buffered, then reads from the start, so repeated calls return the whole
    // log. Reading ends at the end of the file, where a later note is appended.
    std::string Text() const {
        std::string text;
        std::fflush(file_);
        std::rewind(file_);
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) {
            text += static_cast<char>(c);
        }
        return text;
    }
    // Counts newline characters, so a note counts as a line when it ends in one.
    int Lines() const {
        const std::string text = Text();
        int n = 0;
        for (char c : text) n += c == '\n' ? 1 : 0;
        return n;
    }

private:
    std::FILE* file_;
};

// The EXPECT reports a load error but cannot end the calling test, so callers follow with
// ASSERT_TRUE(api.ok()) before using the function pointers.
const Frei0rApi& Api() {
    const Frei0rApi& api = Frei0rLibrary();
    EXPECT_TRUE(api.ok()) << api.error;
    return api;
}

// A scene frame as frei0r RGBA.
std::vector<std::uint8_t> RgbaOf(const OwnedFrame& frame) {
    return ToRgba(frame.pixels);
}

TEST(Frei0rHostCalls, BandsOfAFrameFromSeveralThreadsPassThroughAndAreSaidOnce) {
    // MLT with threads=4: the instance is a quarter of the frame tall and
    // four threads call it at once, each with its band's pointers.
    const Frei0rApi& api = Api();
    ASSERT_TRUE(api.ok());
    constexpr int kBands = 4;
    // The bands cover the frame when its height divides by four; leftover rows would never be
    // passed to update and would stay zero in the output.
    constexpr int kBandHeight = kFrameHeight / kBands;
    f0r_instance_t instance = api.construct(kFrameWidth, kBandHeight);
    ASSERT_NE(instance, nullptr);
    NoteLog log;
    // The opaque handle is the Frei0rInstance itself, which lets the test redirect its notes
    // before the first update.
    static_cast<Frei0rInstance*>(instance)->log = log.file();
    ApplyToInstance(api, instance, TrackingScenario());
    const std::vector<OwnedFrame> frames = SceneFrames({0, 2, 4});
    // Counted in pixels, not bytes, because the band offsets below are added to 32-bit pointers.
    const std::size_t bandPixels = static_cast<std::size_t>(kFrameWidth) * kBandHeight;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const std::vector<std::uint8_t> input = RgbaOf(frames[f]);
        // Starts at zero so that a band left unwritten shows up as a difference from the input.
        std::vector<std::uint8_t> output(input.size(), 0);
        const auto* in = reinterpret_cast<const std::uint32_t*>(input.data());
        auto* out = reinterpret_cast<std::uint32_t*>(output.data());
        std::vector<std::thread> threads;
        for (int b = 0; b < kBands; ++b) {
            // The band number is captured by value because the loop changes it while threads run.
            // The rest is captured by reference, which holds because the threads are joined before
            // this iteration ends.
            threads.emplace_back([&, b] {
                // All four bands carry the frame's one time, so frame 2 arrives as four calls at
                // 2/24 s.
                api.update(instance, static_cast<double>(f) / 24.0, in + b * bandPixels,
                           out + b * bandPixels);
            });
        }
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(DescribeDifference(ToArgb(input), ToArgb(output), kFrameWidth), "")
            << "frame " << f;
    }
    api.destruct(instance);
    // Three frames of four bands make twelve calls, yet one line is expected.
    EXPECT_EQ(log.Lines(), 1) << log.Text();
    EXPECT_NE(log.Text().find("threads"), std::string::npos) << log.Text();
}

TEST(Frei0rHostCalls, FramesOutOfSequenceAreSaidOnceAndConsecutiveFramesNever) {
    struct Case {
        int stride;  // frames between calls
        int lines;   // notes expected
    };
    for (const Case c : {Case{1, 0}, Case{4, 1}}) {
        SCOPED_TRACE(c.stride);
        std::unique_ptr<Frei0rInstance> instance =
            frei0r::MakeFrei0rInstance(kFrameWidth, kFrameHeight);
        NoteLog log;
        instance->log = log.file();
        const std::vector<std::uint8_t> input = RgbaOf(SceneFrames({0})[0]);
        std::vector<std::uint8_t> output(input.size());
        // Twice the limit gives 2 * kOutOfSequenceJumps - 1 steps between calls, enough to pass it
        // and to reveal a note said again. With stride 4 the times run 0, 4/24, 8/24; with stride
        // 1 they advance by one frame at 24 per second. The picture stays the same, so the times
        // alone tell the cases apart.
        for (int i = 0; i < 2 * frei0r::kOutOfSequenceJumps; ++i) {
            frei0r::UpdateFrei0rInstance(*instance, i * c.stride / 24.0,
                                         reinterpret_cast<const std::uint32_t*>(input.data()),
                                         reinterpret_cast<std::uint32_t*>(output.data()));
        }
        EXPECT_EQ(log.Lines(), c.lines) << log.Text();
    }
}

TEST(Frei0rHostCalls, UnreadableTextsAreSaidOncePerInstanceAndParameter) {
    const int mode = Frei0rIndexOf(kParamDetectionMode);
    const int sort = Frei0rIndexOf(kParamSortBy);
    // The second round has fresh parameters and must report again, which shows that what was
    // already said is not remembered across instances.
    for (int instanceNo = 0; instanceNo < 2; ++instanceNo) {
        frei0r::Frei0rParams params;
        frei0r::InitFrei0rParams(params);
        NoteLog log;
        params.log = log.file();
        const char* bad = "luma drak";
        const char* good = "2";
        const char* fast = "very fast";
        for (int repeat = 0; repeat < 3; ++repeat) {
            // A frei0r string parameter is passed as a pointer to the char pointer, hence the
            // address of the variable.
            frei0r::SetFrei0rParam(params, mode, &bad);
            frei0r::SetFrei0rParam(params, sort, &good);
            frei0r::SetFrei0rParam(params, frei0r::kFrei0rFrameRate, &fast);
        }
        // Nine calls, six of them unreadable, leave two lines: one for each bad parameter. The
        // readable "2" adds none.
        EXPECT_EQ(log.Lines(), 2) << log.Text();
        EXPECT_NE(log.Text().find("Detection Mode: cannot read \"luma drak\", using"),
                  std::string::npos)
            << log.Text();
        EXPECT_NE(log.Text().find("Frame Rate: cannot read \"very fast\", using auto"),
                  std::string::npos)
            << log.Text();
    }
}

TEST(Frei0rHostCalls, DefaultsPrintedWithSixDigitsRenderTheTrueDefaults) {
    // Kdenlive and MLT project files keep six digits (%g and %f); Box
    // Padding's 1/3 becomes 0.333333 and Box Scale's 0.230769.
    const Frei0rApi& api = Api();
    ASSERT_TRUE(api.ok());
    const Scenario shown;  // every parameter at its default
    const std::vector<OwnedFrame> frames = SceneFrames({1});
    // The reference comes from the same filter with its defaults unrounded, at the same time 0.0
    // as the update below.
    const auto expected = Frei0rRenders(shown, frames, {0}, {0.0});
    for (const char* format : {"%g", "%f"}) {
        SCOPED_TRACE(format);
        f0r_instance_t instance = api.construct(kFrameWidth, kFrameHeight);
        ASSERT_NE(instance, nullptr);
        ApplyToInstance(api, instance, shown);
        int printedOff = 0;
        for (int i = 0; i < frei0r::kFrei0rParamCount; ++i) {
            if (kFrei0rParams[static_cast<std::size_t>(i)].type != F0R_PARAM_DOUBLE) continue;
            double v = 0.0;
            api.getParamValue(instance, &v, i);
            char text[64];
            std::snprintf(text, sizeof text, format, v);
            // Reads the text back as a host loading a project would: 1/3 is printed as 0.333333,
            // which parses to a slightly different double and counts as printed off.
            double printed = std::strtod(text, nullptr);
            printedOff += printed != v ? 1 : 0;
            api.setParamValue(instance, &printed, i);
        }
        // Without a value that really changed, the comparison below would pass while testing
        // nothing.
        EXPECT_GT(printedOff, 0);  // the case is real: some defaults lose digits
        const std::vector<std::uint8_t> input = RgbaOf(frames[0]);
        std::vector<std::uint8_t> output(input.size());
        api.update(instance, 0.0, reinterpret_cast<const std::uint32_t*>(input.data()),
                   reinterpret_cast<std::uint32_t*>(output.data()));
        api.destruct(instance);
        ExpectSameRenders(expected, {ToArgb(output)});
    }
}

}  // namespace
}  // namespace vantrel::test
