// The deep path's one-pass start (copy, conversion and snapshot together,
// chunked rows, streaming stores for large frames) against its plain
// reference, CopyWorldPixels followed by ConvertToWorking8, and the
// block-skipping write-back against WriteBackChangedPlain, on seeded random
// worlds: row padding, widths across several chunks, outputs smaller and
// larger than the input, the same world as input and output, and worlds
// that share memory.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "hostside/owned_world.h"
#include "plugin/deep_color.h"
#include "plugin/work_buffers.h"

namespace vantrel {
namespace {

void FillRandom(std::vector<std::uint8_t>& bytes, bool isFloat, std::mt19937& rng) {
    if (!isFloat) {
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        return;
    }
    std::uniform_real_distribution<float> d(-0.25f, 1.25f);
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const float v = d(rng);
        std::memcpy(bytes.data() + i, &v, 4);
    }
}

struct Case {
    int inWidth, inHeight, outWidth, outHeight;
};

// Checks StartDeepFrame on input/output (over memory the caller owns)
// against the reference run on copies of the same memory.
void ExpectLikeReference(std::vector<std::uint8_t>& memory, const PF_EffectWorld& input,
                         PF_EffectWorld output, PF_PixelFormat format, WorkBufferPool* pool,
                         const char* what) {
    std::vector<std::uint8_t> referenceMemory = memory;
    auto rebase = [&](const PF_EffectWorld& w) {
        PF_EffectWorld r = w;
        r.data = referenceMemory.data() + (static_cast<std::uint8_t*>(w.data) - memory.data());
        return r;
    };
    const PF_EffectWorld refInput = rebase(input);
    PF_EffectWorld refOutput = rebase(output);
    CopyWorldPixels(&refInput, &refOutput, BytesPerPixel(format));
    std::vector<std::uint8_t> working;
    FrameBuffer view;
    ConvertToWorking8(&refInput, format, refOutput.width, refOutput.height, working, view);

    const DeepWorkingFrame frame = StartDeepFrame(input, output, format, pool);
    EXPECT_TRUE(memory == referenceMemory) << what << ": the copy differs";
    ASSERT_EQ(frame.view.width, view.width) << what;
    ASSERT_EQ(frame.view.height, view.height) << what;
    if (!HasPixels(view)) return;
    ASSERT_EQ(frame.working.size(), working.size()) << what;
    EXPECT_EQ(std::memcmp(frame.view.data, working.data(), working.size()), 0) << what;
    ASSERT_EQ(frame.snapshot.size(), working.size()) << what;
    EXPECT_EQ(std::memcmp(frame.snapshot.data(), working.data(), working.size()), 0) << what;
}

TEST(DeepFrameStart, SeparateWorldsMatchCopyThenConvert) {
    std::mt19937 rng(4242);
    WorkBufferPool pool;
    const Case cases[] = {{1, 1, 1, 1},      {3, 2, 3, 2},     {517, 3, 517, 3},
                          {1100, 4, 1100, 4}, {700, 5, 900, 7}, {900, 6, 700, 4},
                          {33, 9, 20, 12},    {1200, 1000, 1200, 1000}};  // the last streams
    for (const Case& c : cases) {
        for (const PF_PixelFormat format : {PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128}) {
            const bool isFloat = format == PF_PixelFormat_ARGB128;
            const int bpp = BytesPerPixel(format);
            const int inRow = c.inWidth * bpp + static_cast<int>(rng() % 3) * 8;
            const int outRow = c.outWidth * bpp + static_cast<int>(rng() % 3) * 16;
            const std::size_t inBytes = static_cast<std::size_t>(inRow) * c.inHeight;
            std::vector<std::uint8_t> memory(inBytes + static_cast<std::size_t>(outRow) * c.outHeight);
            FillRandom(memory, isFloat, rng);
            const PF_EffectWorld input =
                hostside::WorldOver(memory.data(), c.inWidth, c.inHeight, inRow);
            const PF_EffectWorld output =
                hostside::WorldOver(memory.data() + inBytes, c.outWidth, c.outHeight, outRow);
            ExpectLikeReference(memory, input, output, format, &pool, "separate");
        }
    }
}

TEST(DeepFrameStart, SharedMemoryMatchesCopyThenConvert) {
    std::mt19937 rng(777);
    for (const PF_PixelFormat format : {PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128}) {
        const bool isFloat = format == PF_PixelFormat_ARGB128;
        const int bpp = BytesPerPixel(format);
        const int w = 600, h = 5, row = w * bpp;
        std::vector<std::uint8_t> memory(static_cast<std::size_t>(row) * (h + 2));
        FillRandom(memory, isFloat, rng);
        const PF_EffectWorld input = hostside::WorldOver(memory.data(), w, h, row);
        // The same world as input and output (the host renders in place).
        ExpectLikeReference(memory, input, input, format, nullptr, "same world");
        // An output two rows further into the input's memory.
        const PF_EffectWorld shifted =
            hostside::WorldOver(memory.data() + 2 * static_cast<std::size_t>(row), w, h, row);
        ExpectLikeReference(memory, input, shifted, format, nullptr, "overlapping");
        ExpectLikeReference(memory, shifted, input, format, nullptr, "overlapping backwards");
    }
}

TEST(DeepFrameStart, WriteBackMatchesThePlainReference) {
    std::mt19937 rng(9001);
    for (int trial = 0; trial < 40; ++trial) {
        const PF_PixelFormat format = trial % 2 ? PF_PixelFormat_ARGB64 : PF_PixelFormat_ARGB128;
        const int bpp = BytesPerPixel(format);
        const int w = 1 + static_cast<int>(rng() % 120);
        const int h = 1 + static_cast<int>(rng() % 6);
        std::vector<std::uint8_t> snapshot(static_cast<std::size_t>(w) * h * 4);
        for (auto& b : snapshot) b = static_cast<std::uint8_t>(rng());
        std::vector<std::uint8_t> working = snapshot;
        // Changes in runs, as drawing makes them, from none to dense.
        const int runs = static_cast<int>(rng() % 12);
        for (int r = 0; r < runs; ++r) {
            const std::size_t start = rng() % (static_cast<std::size_t>(w) * h);
            const std::size_t length = 1 + rng() % 24;
            for (std::size_t p = start; p < std::min(start + length, working.size() / 4); ++p) {
                working[4 * p + rng() % 4] = static_cast<std::uint8_t>(rng());
            }
        }
        const int outW = w - static_cast<int>(rng() % 3);  // may be narrower than the view
        if (outW <= 0) continue;
        std::vector<std::uint8_t> fast(static_cast<std::size_t>(outW) * h * bpp + 8, 0x5A);
        std::vector<std::uint8_t> plain = fast;
        PF_EffectWorld fastWorld = hostside::WorldOver(fast.data(), outW, h, outW * bpp);
        PF_EffectWorld plainWorld = hostside::WorldOver(plain.data(), outW, h, outW * bpp);
        const FrameBuffer view{working.data(), w, h, w * 4};
        WriteBackChanged(view, snapshot, &fastWorld, format);
        WriteBackChangedPlain(view, snapshot, &plainWorld, format);
        EXPECT_TRUE(fast == plain) << "trial " << trial;
    }
}

}  // namespace
}  // namespace vantrel
