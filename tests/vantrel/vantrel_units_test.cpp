// The renderer's own pieces, tested directly: the 16-bit range conversion,
// name parsing for sequences and video, frame rates, and the render queue's
// ordering, window bound and failure handling.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "vantrel/common/cli_error.h"
#include "vantrel/common/output_file.h"
#include "vantrel/media/frame.h"
#include "vantrel/media/media_path.h"
#include "vantrel/media/open_clip.h"
#include "vantrel/media/video_io.h"
#include "vantrel/render/render_queue.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <random>

#include "tests/vantrel/vantrel_run.h"

namespace vantrel::cli {
namespace {

// Renders writing into one folder clean up each other's leftovers: a
// clean-up running while files are created never removes a live one.
TEST(PendingFiles, CleanUpBesideCreationNeverRemovesALiveFile) {
    // The process id in the name keeps two test processes running at once out of each other's
    // folder.
    const std::string folder = (std::filesystem::temp_directory_path() /
                                ("vantrel-cleanup-" + std::to_string(::getpid())))
                                   .string();
    // A folder left by an earlier process with the same id is emptied first, so the run starts
    // with no files of its own.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::atomic<bool> done{false};
    // The clean-up loops on its own thread for the whole creation loop, so its scans land at
    // arbitrary moments between creating, filling and committing a file.
    std::thread cleaner([&] {
        while (!done.load()) RemoveStaleTemporaries(folder);
    });
    int failed = 0;
    for (int i = 0; i < 1500; ++i) {
        try {
            // With 1500 rounds over 50 names, each name is written 30 times: round 50 goes back to
            // f0.txt. The clean-up thus runs beside both new files and files that replace a
            // finished one.
            PendingFile file(folder + "/f" + std::to_string(i % 50) + ".txt", true);
            file.Append("x", 1);
            file.Commit();
        } catch (const std::exception&) {
            // Failures are counted, not let out: an exception leaving the test here would destroy
            // the cleaner thread before it is joined, which ends the whole process.
            ++failed;
        }
    }
    // The flag has to be set before the join, as the cleaner's loop has no other way to end.
    done = true;
    cleaner.join();
    EXPECT_EQ(failed, 0);
    std::filesystem::remove_all(folder);
}

// Walks the whole deep range, 0 to kDeepWhite inclusive. The round trip must give the value back,
// and the wide values must rise strictly, so no two deep values share one 16-bit value. ASSERT
// stops at the first bad value, which spares the log thousands of repeats.
TEST(DeepRange, EveryDeepValueSurvivesTheTripThroughSixteenBits) {
    std::uint16_t previous = 0;
    for (std::uint32_t a = 0; a <= kDeepWhite; ++a) {
        const std::uint16_t wide = DeepToWide16(a);
        ASSERT_EQ(Wide16ToDeep(wide), a) << a;
        // Zero has no predecessor, and its wide value could not be greater than the starting 0 in
        // previous.
        if (a > 0) {
            ASSERT_GT(wide, previous) << a;
        }
        previous = wide;
    }
    EXPECT_EQ(DeepToWide16(kDeepWhite), 65535);
    EXPECT_EQ(DeepToWide16(16384), 32768);  // 32767.5 rounds up
    EXPECT_EQ(Wide16ToDeep(65535), kDeepWhite);
}

TEST(DeepRange, ImportAndExportSwapChannelOrderAndFillAlpha) {
    const std::uint16_t rgb[3] = {65535, 1001, 0};
    // The -1 says the source has no alpha channel, and the last field is the row length in bytes,
    // here 6 for one pixel of three 16-bit samples.
    InterleavedLayout layout{SampleType::kU16, 3, -1, sizeof rgb};
    const Frame frame = ImportPixels(rgb, 1, 1, layout);
    EXPECT_FALSE(frame.hasAlpha);
    // The frame's bytes are read as 16-bit samples in the order alpha, red, green, blue, so index
    // 2 is green: 1001 * 32768 / 65535 is about 500.51, which rounds to 501.
    const auto* argb = reinterpret_cast<const std::uint16_t*>(frame.pixels.data());
    EXPECT_EQ(argb[0], kDeepWhite);  // no alpha in the source: opaque
    EXPECT_EQ(argb[1], kDeepWhite);
    EXPECT_EQ(argb[2], 501);
    EXPECT_EQ(argb[3], 0);
    // Without the file's values, 16-bit samples are rescaled: 1001 -> 501 -> 1002.
    Frame rescaled = frame;
    // The file's samples are dropped from a copy, which leaves the export only the deep values.
    // For green, 501 * 65535 / 32768 is about 1001.98, so 1002 is written and not 1001.
    rescaled.fileValues16.reset();
    std::vector<std::uint8_t> out;
    ExportPixels(rescaled, 4, out);
    // The export is back in red, green, blue, alpha order, so the filled-in alpha moves from index
    // 0 to index 3.
    const auto* rgba = reinterpret_cast<const std::uint16_t*>(out.data());
    EXPECT_EQ(rgba[0], 65535);
    EXPECT_EQ(rgba[1], 1002);
    EXPECT_EQ(rgba[2], 0);
    EXPECT_EQ(rgba[3], 65535);
}

TEST(DeepRange, SamplesLeftAsTheyCameWriteTheFileValues) {
    // 1001 and 3 do not survive 0..65535 -> 0..32768 -> 0..65535; kept
    // samples are written as the file had them, changed ones rescaled.
    const std::uint16_t rgba[8] = {1001, 3, 40000, 20001, 7, 65534, 1, 12000};
    // Here alpha is channel 3 of the source, and a row is 16 bytes: two pixels of four samples.
    InterleavedLayout layout{SampleType::kU16, 4, 3, sizeof rgba};
    Frame frame = ImportPixels(rgba, 2, 1, layout);
    EXPECT_TRUE(frame.hasAlpha);
    std::vector<std::uint8_t> out;
    ExportPixels(frame, 4, out);
    // A plain rescale would fail this comparison: 3 becomes deep 2 and would come back as 4.
    EXPECT_EQ(std::memcmp(out.data(), rgba, sizeof rgba), 0);

    auto* argb = reinterpret_cast<std::uint16_t*>(frame.pixels.data());
    // Index 4 is the second pixel's alpha and 5 its red. The file's 7 was imported as 4, so 502 no
    // longer matches the value kept from the file, and this one sample has to be rescaled.
    argb[5] = 502;  // second pixel's red: drawn on
    // Three channels are asked for this time, so alpha is left out and the second pixel starts at
    // index 3. Its red is now 502 rescaled, 1004, while green and blue beside it still carry the
    // file's 65534 and 1: the choice is made per sample, not per pixel or per frame.
    ExportPixels(frame, 3, out);
    const auto* rgb = reinterpret_cast<const std::uint16_t*>(out.data());
    EXPECT_EQ(rgb[0], 1001);
    EXPECT_EQ(rgb[1], 3);
    EXPECT_EQ(rgb[2], 40000);
    EXPECT_EQ(rgb[3], DeepToWide16(502));
    EXPECT_EQ(rgb[4], 65534);
    EXPECT_EQ(rgb[5], 1);

    // A copy at another depth and back has no file values to go by.
    const Frame eight = ConvertDepth(frame, Depth::k8);
    // The alpha flag must outlive a change of depth, or a later export could not tell real alpha
    // from filled-in alpha.
    EXPECT_TRUE(eight.hasAlpha);
    EXPECT_EQ(ConvertDepth(eight, Depth::k16).fileValues16, nullptr);
}

TEST(MediaPaths, KindFollowsTheName) {
    struct Case {
        const char* name;
        MediaKind kind;
        const char* prefix;
        const char* suffix;
        int padding;
    };
    // The table fixes these rules: a run of # counts as padding of its own length, a bare %d means
    // padding 0, %% stands for one literal percent sign, the folder is not part of the prefix, and
    // the video extension is matched in capitals too. Names that are not sequences leave prefix
    // and suffix empty.
    const Case cases[] = {
        {"shot.%04d.exr", MediaKind::kSequence, "shot.", ".exr", 4},
        {"dir/shot.####.exr", MediaKind::kSequence, "shot.", ".exr", 4},
        {"f%d.png", MediaKind::kSequence, "f", ".png", 0},
        {"100%%_%03d.tif", MediaKind::kSequence, "100%_", ".tif", 3},
        {"clip.MOV", MediaKind::kVideo, "", "", 0},
        {"still.png", MediaKind::kImage, "", "", 0},
        {"noextension", MediaKind::kImage, "", "", 0},
    };
    for (const Case& c : cases) {
        const MediaPath p = ParseMediaPath(c.name);
        EXPECT_EQ(p.kind, c.kind) << c.name;
        EXPECT_EQ(p.prefix, c.prefix) << c.name;
        EXPECT_EQ(p.suffix, c.suffix) << c.name;
        EXPECT_EQ(p.padding, c.padding) << c.name;
    }
    // The folder that the prefix leaves out comes back in the built name, and 12 is filled with
    // zeros to four digits.
    EXPECT_EQ(SequenceFileName(ParseMediaPath("dir/a.%04d.png"), 12), "dir/a.0012.png");
    // Padding is a least width: 1234 is wider than the two places of ## and keeps all its digits.
    EXPECT_EQ(SequenceFileName(ParseMediaPath("a.##.png"), 1234), "a.1234.png");
    // A name may hold just one number field, and it must be decimal, so both a second %02d and a
    // hexadecimal %02x are refused.
    EXPECT_THROW(ParseMediaPath("a.%02d.%02d.png"), InputError);
    EXPECT_THROW(ParseMediaPath("a.%02x.png"), InputError);
}

TEST(FrameRates, DecimalAndFractionForms) {
    struct Case {
        const char* text;
        std::int32_t num, den;
    };
    // An empty text gives 30/1. The broadcast decimals map to their exact fractions over 1001, so
    // 29.97 is 30000/1001 and not 2997/100, while 12.5 becomes 25/2. Fractions are reduced: 48/2
    // gives 24/1.
    const Case cases[] = {{"", 30, 1},
                          {"25", 25, 1},
                          {"29.97", 30000, 1001},
                          {"23.976", 24000, 1001},
                          {"59.94", 60000, 1001},
                          {"30000/1001", 30000, 1001},
                          {"12.5", 25, 2},
                          {"48/2", 24, 1}};
    for (const Case& c : cases) {
        const Rate r = ParseRate(c.text);
        EXPECT_EQ(r.num, c.num) << c.text;
        EXPECT_EQ(r.den, c.den) << c.text;
    }
    // Refused are zero, a negative rate, plain words, a zero or absent denominator, and 5000,
    // which is well formed but still not accepted.
    for (const char* bad : {"0", "-5", "abc", "30/0", "1/", "5000"}) {
        EXPECT_THROW(ParseRate(bad), InputError) << bad;
    }
}

// A clip of `count` frames whose pixel value is its index.
Frame Numbered(std::int64_t index) {
    Frame f = MakeFrame(1, 1, Depth::k8);
    // The index is cut to one byte, so it stays unique only below 256. The clips in these tests
    // are shorter than that; a longer one would let frame 256 pass for frame 0.
    f.pixels[1] = static_cast<std::uint8_t>(index);
    return f;
}

TEST(RenderQueue, HandsFramesOnInOrderWithABoundedWindow) {
    constexpr std::int64_t kCount = 120;
    // This vector has no lock, so the test relies on the queue handing frames on one at a time.
    // The counter below is atomic because several renders may raise it at once.
    std::vector<std::int64_t> taken;
    std::atomic<int> wrongFrames{0};
    QueueOptions options;
    options.first = 0;
    options.last = kCount - 1;
    options.jobs = 6;
    // Renders look at the frame 15 back (cut short at 0) and the previous one.
    const QueueResult result = RunRenderQueue(
        options,
        [](std::int64_t i, Frame& f) {
            f = Numbered(i);
            return true;
        },
        [&](std::int64_t i, const FrameGetter& frames) {
            // At frame 40 this asks for frame 25, at frame 10 for frame 0. The request one line
            // down is for frame -1 when i is 0, and its answer is not checked then.
            const auto back = frames(std::max<std::int64_t>(0, i - 15));
            const auto previous = frames(i - 1);
            if (!back ||
                back->pixels[1] != static_cast<std::uint8_t>(std::max<std::int64_t>(0, i - 15)))
                ++wrongFrames;
            if (i > 0 && (!previous || previous->pixels[1] != static_cast<std::uint8_t>(i - 1)))
                ++wrongFrames;
            // The next frame may already have been read for another render, yet the getter must
            // still answer null for it.
            if (frames(i + 1)) ++wrongFrames;  // never a later frame
            // The delays run from 0 to 1200 microseconds, so renders finish out of order: frame 6
            // sleeps longest while frame 7 does not sleep. The queue has to put them back in
            // order.
            std::this_thread::sleep_for(std::chrono::microseconds(200 * (i % 7)));
            return Numbered(i);
        },
        [&](std::int64_t i, Frame&& f) {
            EXPECT_EQ(f.pixels[1], static_cast<std::uint8_t>(i));
            taken.push_back(i);
        },
        nullptr);
    EXPECT_EQ(wrongFrames.load(), 0);
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(kCount));
    for (std::int64_t i = 0; i < kCount; ++i) EXPECT_EQ(taken[i], i);
    // The lookback ends at the farthest distance the renders asked for.
    EXPECT_EQ(result.finalLookback, 15);
    // With 6 jobs the bound is 15 + 24 + 1 = 40 frames, so a queue that held the whole clip of 120
    // would fail.
    EXPECT_LE(result.peakWindow, 15 + 4 * options.jobs + 1);
}

TEST(RenderQueue, LookbackShrinksToWhatRendersAsk) {
    QueueOptions options;
    options.first = 20;
    options.last = 99;
    options.jobs = 4;
    std::mutex mutex;
    std::set<std::int64_t> read;
    const QueueResult result = RunRenderQueue(
        options,
        [&](std::int64_t i, Frame& f) {
            // The set is locked so that the test does not depend on which thread the queue reads
            // on.
            std::lock_guard<std::mutex> lock(mutex);
            read.insert(i);
            f = Numbered(i);
            return true;
        },
        [](std::int64_t i, const FrameGetter& frames) {
            // This holds for frame 20 too: frame 19 lies before the range to render but has been
            // read as lead-in.
            EXPECT_TRUE(frames(i - 1) != nullptr) << i;  // the previous frame only
            return Numbered(i);
        },
        [](std::int64_t, Frame&&) {}, nullptr);
    // Only frames 20 to 99 count as rendered, not the lead-in frames that are read before them.
    EXPECT_EQ(result.rendered, 80);
    EXPECT_EQ(result.finalLookback, 1);
    EXPECT_EQ(*read.begin(), 5);  // decoding starts 15 frames before the first
    EXPECT_LE(result.peakWindow, 15 + 4 * options.jobs + 1);
}

TEST(RenderQueue, StopsAtTheFirstFailureAndAtAShortClip) {
    QueueOptions options;
    options.last = 50;
    options.jobs = 3;
    std::atomic<int> takenCount{0};
    EXPECT_THROW(RunRenderQueue(
                     options,
                     [](std::int64_t i, Frame& f) {
                         f = Numbered(i);
                         return true;
                     },
                     [](std::int64_t i, const FrameGetter&) {
                         // The exception is thrown inside a render and must reach the caller of
                         // RunRenderQueue with its type kept.
                         if (i == 17) throw RenderError("frame 17 failed");
                         return Numbered(i);
                     },
                     [&](std::int64_t, Frame&&) { ++takenCount; }, nullptr),
                 RenderError);
    // Frames 0 to 16 may have been handed on, but not 17 or a later one. It is an upper bound
    // because renders overlap, and the failure may stop the queue before all the earlier frames
    // are out.
    EXPECT_LE(takenCount.load(), 17);

    // A clip shorter than asked (an estimated length) just ends.
    options.lastIsExact = false;
    const QueueResult result = RunRenderQueue(
        options,
        [](std::int64_t i, Frame& f) {
            // Returning false from the read marks the end of the clip. Frames 0 to 9 exist, so 10
            // are rendered and nothing is thrown.
            if (i >= 10) return false;
            f = Numbered(i);
            return true;
        },
        [](std::int64_t i, const FrameGetter&) { return Numbered(i); },
        [](std::int64_t, Frame&&) {}, nullptr);
    EXPECT_EQ(result.rendered, 10);

    // The flag is set before the queue starts, so the RenderError comes from the cancel alone; no
    // read or render fails here.
    const std::atomic<bool> cancel{true};
    EXPECT_THROW(RunRenderQueue(
                     options,
                     [](std::int64_t i, Frame& f) {
                         f = Numbered(i);
                         return true;
                     },
                     [](std::int64_t i, const FrameGetter&) { return Numbered(i); },
                     [](std::int64_t, Frame&&) {}, &cancel),
                 RenderError);
}

TEST(RenderQueue, SeveralReadersHandOnInOrderAndReportTheEarliestFailure) {
    QueueOptions options;
    options.last = 79;
    options.jobs = 4;
    options.readers = 4;
    // Reads finish out of order: later indices are often quicker.
    const auto read = [](std::int64_t i, Frame& f) {
        // Within each run of seven the wait falls as the index grows: frame 1 waits 1800
        // microseconds, frame 6 only 300 and frame 7 none.
        std::this_thread::sleep_for(std::chrono::microseconds(300 * ((7 - i % 7) % 7)));
        f = Numbered(i);
        return true;
    };
    std::vector<std::int64_t> taken;
    std::atomic<int> wrongFrames{0};
    const QueueResult result = RunRenderQueue(
        options, read,
        [&](std::int64_t i, const FrameGetter& frames) {
            // A render's own frame comes through the same getter as the earlier ones, so this also
            // catches a read stored under the wrong index.
            const auto current = frames(i);
            const auto previous = frames(i - 1);
            if (!current || current->pixels[1] != static_cast<std::uint8_t>(i)) ++wrongFrames;
            if (i > 0 && (!previous || previous->pixels[1] != static_cast<std::uint8_t>(i - 1)))
                ++wrongFrames;
            return Numbered(i);
        },
        [&](std::int64_t i, Frame&&) { taken.push_back(i); }, nullptr);
    EXPECT_EQ(wrongFrames.load(), 0);
    ASSERT_EQ(result.rendered, 80);
    for (std::int64_t i = 0; i < 80; ++i) EXPECT_EQ(taken[i], i);
    // The bound is the same as with a single reader, here 15 + 16 + 1 = 32: more readers must not
    // widen the window.
    EXPECT_LE(result.peakWindow, 15 + 4 * options.jobs + 1);

    // Frame 30 fails at once, frame 23 only after a while: 23 is reported,
    // as one reader reading in order would.
    const auto failing = [](std::int64_t i, Frame& f) {
        if (i == 23) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            throw InputError("frame 23 is damaged");
        }
        if (i == 30) throw InputError("frame 30 is damaged");
        f = Numbered(i);
        return true;
    };
    const auto plain = [](std::int64_t i, const FrameGetter&) { return Numbered(i); };
    // Starting at -1 lets the check below pass even if the failure stops the queue before any
    // frame is handed on.
    std::atomic<std::int64_t> lastTaken{-1};
    try {
        RunRenderQueue(options, failing, plain,
                       [&](std::int64_t i, Frame&&) { lastTaken = i; }, nullptr);
        ADD_FAILURE() << "no failure";
    } catch (const InputError& e) {
        EXPECT_STREQ(e.what(), "frame 23 is damaged");
    }
    // Whatever was handed on before the failure must lie before the damaged frame.
    EXPECT_LT(lastTaken.load(), 23);

    // A clip that ends early ends there, whatever its later reads say.
    options.lastIsExact = false;
    const QueueResult shorter = RunRenderQueue(
        options,
        [](std::int64_t i, Frame& f) {
            // With four readers, the read of frame 38 may report the end before frame 36 has
            // arrived. Frames 0 to 36 must still be rendered, which makes 37.
            if (i >= 37) return false;
            f = Numbered(i);
            return true;
        },
        plain, [](std::int64_t, Frame&&) {}, nullptr);
    EXPECT_EQ(shorter.rendered, 37);
}

TEST(RenderQueue, RendersGoingOnFromStatesFindTheFramesBackToTheirCheckpoint) {
    // Each render goes on from the latest finished frame before it, reading
    // every frame from the checkpoint (a multiple of 16) at or before that
    // one, as a learned background resumes.
    QueueOptions options;
    options.last = 99;
    options.jobs = 8;
    // The plain lookback is kept at 1 on purpose, so the older frames asked for below are there
    // only if the queue also keeps those needed to resume.
    options.lookback = 1;
    options.resumesFromStates = true;
    std::mutex mutex;
    std::set<std::int64_t> finished;
    std::atomic<int> missing{0};
    const QueueResult result = RunRenderQueue(
        options,
        [](std::int64_t i, Frame& f) {
            f = Numbered(i);
            return true;
        },
        [&](std::int64_t i, const FrameGetter& frames) {
            std::int64_t from = 0;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // lower_bound gives the first finished frame at or after i, so the one before it
                // is the latest finished frame earlier than i. If there is none, the render starts
                // from frame 0.
                const auto after = finished.lower_bound(i);
                if (after != finished.begin()) from = *std::prev(after);
            }
            // The starting point is chosen before the sleep and with the lock released, so other
            // renders can finish meanwhile. The window must not drop frames this render still has
            // to read.
            std::this_thread::sleep_for(std::chrono::microseconds(150 * (i % 5)));
            // If frame 33 was the latest finished, a render of 37 reads frames 32 to 37; if it was
            // 31, the reads start at 16.
            for (std::int64_t j = from - from % 16; j <= i; ++j) {
                if (!frames(j)) ++missing;
            }
            std::lock_guard<std::mutex> lock(mutex);
            // The frame is entered as finished before its picture is returned, so another render
            // may go on from it while the queue still waits for this one.
            finished.insert(i);
            return Numbered(i);
        },
        [](std::int64_t, Frame&&) {}, nullptr);
    EXPECT_EQ(result.rendered, 100);
    EXPECT_EQ(missing.load(), 0);
}

// The plain conversion the reader's threaded one must equal: every decoded
// picture converted on one thread to red, green, blue, alpha, then
// reordered (and deep values rescaled) by ImportPixels.
std::vector<Frame> PlainDecode(const std::string& path) {
    AVFormatContext* format = nullptr;
    EXPECT_EQ(avformat_open_input(&format, path.c_str(), nullptr, nullptr), 0);
    avformat_find_stream_info(format, nullptr);
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    // The stream's parameters must be in the context before the decoder is opened, as it is set up
    // from them.
    avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    std::vector<Frame> frames;
    // One packet may yield no picture or several, so this takes pictures until the decoder reports
    // that it has none ready.
    const auto drain = [&] {
        while (avcodec_receive_frame(decoder, picture) == 0) {
            const AVPixelFormat from = static_cast<AVPixelFormat>(picture->format);
            // More than 8 bits in the first component selects the 16-bit route, for both the
            // scaler's output and the layout given to ImportPixels.
            const bool deep = av_pix_fmt_desc_get(from)->comp[0].depth > 8;
            const bool alpha = (av_pix_fmt_desc_get(from)->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
            SwsContext* sws = sws_getContext(
                picture->width, picture->height, from, picture->width, picture->height,
                deep ? AV_PIX_FMT_RGBA64 : AV_PIX_FMT_RGBA,
                SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP, nullptr,
                nullptr, nullptr);
            // The writer tags its pictures BT.709, limited range.
            EXPECT_EQ(picture->colorspace, AVCOL_SPC_BT709);
            // The source side is BT.709 in limited range (0) and the output full range (1).
            // Brightness 0 with contrast and saturation at 1 << 16, which is 1.0 in fixed point,
            // leaves the picture otherwise unadjusted.
            sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_ITU709), 0,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
            // A pixel takes four samples of 2 bytes or 1 byte, so a row of 96 pixels is 768 or 384
            // bytes.
            const std::size_t stride = static_cast<std::size_t>(picture->width) * (deep ? 8 : 4);
            std::vector<std::uint8_t> rgba(stride * picture->height);
            std::uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
            int strides[4] = {static_cast<int>(stride), 0, 0, 0};
            sws_scale(sws, picture->data, picture->linesize, 0, picture->height, planes, strides);
            sws_freeContext(sws);
            InterleavedLayout layout;
            layout.type = deep ? SampleType::kU16 : SampleType::kU8;
            // Without alpha in the decoded format, the fourth sample is not treated as alpha and
            // ImportPixels fills in full opacity itself.
            layout.alphaChannel = alpha ? 3 : -1;
            layout.rowStride = stride;
            frames.push_back(ImportPixels(rgba.data(), picture->width, picture->height, layout));
            av_frame_unref(picture);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        // Draining after each packet makes room in the decoder, which may otherwise refuse the
        // next one.
        drain();
    }
    // A null packet tells the decoder that the input has ended, so it releases pictures it held
    // back for reordering. Without it the last frames could be missing from the result.
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return frames;
}

TEST(VideoConversion, ThreadedConversionEqualsAPlainOneOnRandomPictures) {
    // H.264 4:2:0 (8-bit frames, converted straight into their channel
    // order) and ProRes 4444 with alpha (16-bit frames).
    for (const char* extension : {"mp4", "mov"}) {
        const std::string folder = test::FreshFolder(std::string("video_conversion_") + extension);
        const std::string path = folder + "/random." + extension;
        // The fixed seed gives the same pictures on each run, so a mismatch can be repeated.
        std::mt19937 random(20261225u);
        VideoWriterOptions options;
        options.writePath = path;
        options.formatName = path;
        options.width = 96;
        options.height = 64;
        {
            // The writer is finished and destroyed within this block, before either decoder opens
            // the file.
            VideoWriter writer(options);
            for (int n = 0; n < 3; ++n) {
                Frame frame = MakeFrame(options.width, options.height, Depth::k8);
                // Random bytes in all the channels, alpha included, give hard edges and a wide
                // spread of values, where small differences in rounding or chroma handling would
                // show.
                for (std::uint8_t& v : frame.pixels) v = static_cast<std::uint8_t>(random());
                writer.WriteFrame(frame);
            }
            writer.Finish();
        }
        // The reference is decoded from the written file and not taken from the source frames, so
        // what the encoding loses does not matter.
        const std::vector<Frame> reference = PlainDecode(path);
        ASSERT_EQ(reference.size(), 3u) << extension;
        VideoReader reader(path);
        for (std::size_t n = 0; n < reference.size(); ++n) {
            Frame frame;
            ASSERT_TRUE(reader.ReadFrame(frame)) << extension << " frame " << n;
            EXPECT_EQ(frame.depth, reference[n].depth) << extension;
            // The pixels must match byte for byte, with no tolerance: a difference of one step in
            // a single sample fails.
            EXPECT_TRUE(frame.pixels == reference[n].pixels) << extension << " frame " << n;
        }
    }
}

}  // namespace
}  // namespace vantrel::cli
