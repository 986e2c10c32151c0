// Deep-colour bridging: conversions to and from the 8-bit working frame,
// the write-back of changed pixels only, the copy of the overlapping area,
// and worlds that cannot be addressed safely.
#include "plugin/deep_color.h"
#include "plugin/deep_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "hostside/owned_world.h"

namespace vantrel {
namespace {

using hostside::ChannelAt;
using hostside::MakeWorld;
using hostside::OwnedWorld;
using hostside::SetChannel;
using hostside::WorldOver;

// MakeWorld lays out a world for one of these formats and the conversion calls are told the format
// again, so both must be given the same one. The tests pair each deep world with a packed 8-bit
// view: ConvertToWorking8 fills the view, and WriteBackChanged compares it with a snapshot of its
// earlier bytes and writes the differing pixels back to the deep world. Expected values are exact,
// so a change of rounding on either side shows up here.
constexpr PF_PixelFormat k8 = PF_PixelFormat_ARGB32;
constexpr PF_PixelFormat k16 = PF_PixelFormat_ARGB64;
constexpr PF_PixelFormat kFloat = PF_PixelFormat_ARGB128;

// Values are in the world's own units: 32768 is full scale for 16-bit worlds and 1.0f for float
// ones. Channel 0 is alpha, followed by red, green and blue.
void SetPixel(OwnedWorld& w, int x, int y, float a, float r, float g, float b) {
    SetChannel(w, x, y, 0, a);
    SetChannel(w, x, y, 1, r);
    SetChannel(w, x, y, 2, g);
    SetChannel(w, x, y, 3, b);
}

// Row and stride are widened to size_t before they are multiplied, so the row offset is not
// computed in int.
std::uint8_t WorkingByte(const FrameBuffer& f, int x, int y, int c) {
    return f.data[static_cast<std::size_t>(y) * static_cast<std::size_t>(f.rowBytes) + 4 * x + c];
}

TEST(DeepColor, SixteenBitChannelsToBytes) {
    // The cases sit on either side of the rounding steps, which are 128 units wide: (v + 64) /
    // 128, held at 255. 63 gives 0 and 64 gives 1; 32575 gives 254 and 32576 gives 255; 32704
    // would reach 256 without the cap. Values above the 32768 full scale also end at 255.
    const struct {
        float v;
        int byte;
    } cases[] = {{0, 0},       {63, 0},      {64, 1},      {191, 1},     {192, 2},
                 {16448, 129}, {32575, 254}, {32576, 255}, {32703, 255}, {32704, 255},
                 {32767, 255}, {32768, 255}, {65535, 255}};
    for (const auto& c : cases) {
        OwnedWorld w = MakeWorld(1, 1, k16);
        SetPixel(w, 0, 0, c.v, c.v, c.v, c.v);
        std::vector<std::uint8_t> storage;
        FrameBuffer view;
        ConvertToWorking8(&w.world, k16, 1, 1, storage, view);
        ASSERT_TRUE(HasPixels(view));
        // Working rows are packed, so one pixel gives a stride of 4.
        EXPECT_EQ(view.rowBytes, 4);
        for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(WorkingByte(view, 0, 0, ch), c.byte) << c.v;
    }
}

TEST(DeepColor, FloatChannelsToBytes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Bytes are v * 255 + 0.5 cut to an integer, so 0.5 gives 128, with the range held to 0..255
    // at both ends. NaN needs a defined result of its own, because converting NaN to an integer is
    // undefined in C++.
    const struct {
        float v;
        int byte;
    } cases[] = {{0.0f, 0},  {1.0f, 255}, {4.0f, 255}, {-1.0f, 0}, {0.5f, 128},
                 {0.2f, 51}, {nan, 0},    {inf, 255},  {-inf, 0},  {1.0f / 255.0f, 1}};
    for (const auto& c : cases) {
        OwnedWorld w = MakeWorld(1, 1, kFloat);
        SetPixel(w, 0, 0, c.v, c.v, c.v, c.v);
        std::vector<std::uint8_t> storage;
        FrameBuffer view;
        ConvertToWorking8(&w.world, kFloat, 1, 1, storage, view);
        ASSERT_TRUE(HasPixels(view));
        for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(WorkingByte(view, 0, 0, ch), c.byte) << c.v;
    }
}

TEST(DeepColor, ChannelOrderIsKept) {
    OwnedWorld w = MakeWorld(1, 1, k16);
    // Four different values reveal a channel swap, which the tests above cannot see because they
    // put the same value in all channels.
    SetPixel(w, 0, 0, 32768, 128, 256, 384);
    std::vector<std::uint8_t> storage;
    FrameBuffer view;
    ConvertToWorking8(&w.world, k16, 1, 1, storage, view);
    EXPECT_EQ(WorkingByte(view, 0, 0, kAlpha), 255);
    EXPECT_EQ(WorkingByte(view, 0, 0, kRed), 1);
    EXPECT_EQ(WorkingByte(view, 0, 0, kGreen), 2);
    EXPECT_EQ(WorkingByte(view, 0, 0, kBlue), 3);
}

// A requested size larger than the source repeats its last row and column;
// a smaller one crops at the right and bottom. Source rows carry padding.
TEST(DeepColor, RequestedSizeRepeatsOrCrops) {
    // Three 8-byte pixels take 24 bytes and the padding another 24, so a conversion that assumed
    // packed rows would read the second row from the wrong place.
    OwnedWorld w = MakeWorld(3, 2, k16, 24);
    for (int y = 0; y < 2; ++y) {
        // Red encodes the column and green the row, as bytes counting from 1, so each output pixel
        // tells which source pixel it came from.
        for (int x = 0; x < 3; ++x) SetPixel(w, x, y, 32768, 128.0f * (x + 1), 128.0f * (y + 1), 0);
    }
    std::vector<std::uint8_t> storage;
    FrameBuffer view;
    ConvertToWorking8(&w.world, k16, 5, 4, storage, view);
    ASSERT_EQ(storage.size(), 5u * 4u * 4u);
    EXPECT_EQ(view.rowBytes, 20);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Column 4 lies past the source, so it takes column 2 and red byte 3.
            EXPECT_EQ(WorkingByte(view, x, y, kRed), std::min(x, 2) + 1) << x << "," << y;
            EXPECT_EQ(WorkingByte(view, x, y, kGreen), std::min(y, 1) + 1) << x << "," << y;
        }
    }
    // The same storage and view are used again, so the call must also shrink a buffer left over
    // from a larger frame: 2 * 1 * 4 = 8 bytes.
    ConvertToWorking8(&w.world, k16, 2, 1, storage, view);
    ASSERT_EQ(storage.size(), 8u);
    EXPECT_EQ(WorkingByte(view, 1, 0, kRed), 2);
}

TEST(DeepColor, MissingOrEmptySourceLeavesTheViewEmpty) {
    OwnedWorld good = MakeWorld(2, 2, kFloat);
    OwnedWorld noData = good;
    noData.world.data = nullptr;
    OwnedWorld zeroWidth = good;
    zeroWidth.world.width = 0;
    OwnedWorld negativeHeight = good;
    negativeHeight.world.height = -3;
    OwnedWorld shortRows = good;
    shortRows.world.rowbytes = 16;  // one float pixel per row for a width of 2
    OwnedWorld backwardRows = good;
    // 32 bytes would be enough for two float pixels, so only the sign makes this stride
    // unacceptable.
    backwardRows.world.rowbytes = -32;
    // Each case spoils one thing, in the source world or in the requested size. The last width is
    // 536870912, whose 4 bytes per pixel make a row of 2147483648 bytes, one more than a 32-bit
    // signed stride can hold.
    const struct {
        const PF_EffectWorld* source;
        int width, height;
    } cases[] = {{nullptr, 2, 2},
                 {&noData.world, 2, 2},
                 {&zeroWidth.world, 2, 2},
                 {&negativeHeight.world, 2, 2},
                 {&shortRows.world, 2, 2},
                 {&backwardRows.world, 2, 2},
                 {&good.world, 0, 2},
                 {&good.world, 2, -1},
                 {&good.world, std::numeric_limits<std::int32_t>::max() / 4 + 1, 1}};
    for (const auto& c : cases) {
        // Both outputs start with stale contents: a refused conversion has to clear the view, but
        // must leave the storage as it was.
        std::vector<std::uint8_t> storage = {1, 2, 3};
        FrameBuffer view{storage.data(), 9, 9, 36};
        ConvertToWorking8(c.source, kFloat, c.width, c.height, storage, view);
        EXPECT_EQ(view.data, nullptr);
        EXPECT_EQ(view.width, 0);
        EXPECT_EQ(view.height, 0);
        EXPECT_EQ(storage, (std::vector<std::uint8_t>{1, 2, 3}));
    }
}

TEST(DeepColor, ChangedSixteenBitPixelIsWrittenWhole) {
    OwnedWorld dest = MakeWorld(2, 1, k16);
    SetPixel(dest, 0, 0, 100, 200, 300, 400);
    SetPixel(dest, 1, 0, 32768, 32767, 64, 63);
    // Only working bytes and snapshot decide what is written; the deep values are not consulted.
    // The first pixel differs from its snapshot and the second does not.
    std::vector<std::uint8_t> working = {255, 128, 0, 255, 9, 9, 9, 9};
    const std::vector<std::uint8_t> snapshot = {0, 0, 0, 0, 9, 9, 9, 9};
    const FrameBuffer view{working.data(), 2, 1, 8};
    WriteBackChanged(view, snapshot, &dest.world, k16);
    EXPECT_EQ(ChannelAt(dest, 0, 0, 0), 32768.0f);
    // 128 * 32768 / 255 is 16448.25, rounded to 16448. Reading that value back gives byte 129, so
    // a trip through 16 bits does not keep every byte.
    EXPECT_EQ(ChannelAt(dest, 0, 0, 1), 16448.0f);
    // Green is 0 in both working frame and snapshot, yet the old 300 is replaced, because one
    // changed byte rewrites all four channels.
    EXPECT_EQ(ChannelAt(dest, 0, 0, 2), 0.0f);
    EXPECT_EQ(ChannelAt(dest, 0, 0, 3), 32768.0f);
    // The pixel equal to its snapshot keeps its deep values.
    EXPECT_EQ(ChannelAt(dest, 1, 0, 1), 32767.0f);
    EXPECT_EQ(ChannelAt(dest, 1, 0, 2), 64.0f);
    EXPECT_EQ(ChannelAt(dest, 1, 0, 3), 63.0f);
}

TEST(DeepColor, ChangedFloatPixelBecomesMultiplesOf255th) {
    OwnedWorld dest = MakeWorld(1, 1, kFloat);
    SetPixel(dest, 0, 0, 1.0f, 4.0f, 0.3f, 0.7f);
    std::vector<std::uint8_t> working = {255, 1, 77, 0};
    // Only red and blue differ from the working bytes; alpha and green match.
    const std::vector<std::uint8_t> snapshot = {255, 255, 77, 179};
    WriteBackChanged(FrameBuffer{working.data(), 1, 1, 4}, snapshot, &dest.world, kFloat);
    EXPECT_EQ(ChannelAt(dest, 0, 0, 0), 1.0f);
    // Exact comparison works because the written value is the byte divided by 255.0f, computed the
    // same way here.
    EXPECT_EQ(ChannelAt(dest, 0, 0, 1), 1.0f / 255.0f);
    EXPECT_EQ(ChannelAt(dest, 0, 0, 2), 77.0f / 255.0f);  // unchanged byte, rewritten all the same
    EXPECT_EQ(ChannelAt(dest, 0, 0, 3), 0.0f);
}

TEST(DeepColor, WriteBackNeedsAMatchingSnapshot) {
    OwnedWorld dest = MakeWorld(2, 1, kFloat);
    SetPixel(dest, 0, 0, 0.25f, 0.25f, 0.25f, 0.25f);
    // Every byte differs from the zero snapshots below, so a write-back that went ahead would turn
    // 0.25 into 1.0.
    std::vector<std::uint8_t> working = {255, 255, 255, 255, 255, 255, 255, 255};
    // A 2 by 1 view needs exactly 8 snapshot bytes. Empty, too short and too long are all refused,
    // and the destination stays as it was.
    for (const std::vector<std::uint8_t>& snapshot :
         {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(4, 0),
          std::vector<std::uint8_t>(12, 0)}) {
        WriteBackChanged(FrameBuffer{working.data(), 2, 1, 8}, snapshot, &dest.world, kFloat);
        EXPECT_EQ(ChannelAt(dest, 0, 0, 1), 0.25f);
    }
    // A working view with padded rows is not one of ours either.
    const std::vector<std::uint8_t> snapshot(8, 0);
    // One pixel packs into 4 bytes but this row claims 8. The snapshot is as large as the padded
    // row, so its size does not match the packed pixel count.
    WriteBackChanged(FrameBuffer{working.data(), 1, 1, 8}, snapshot, &dest.world, kFloat);
    EXPECT_EQ(ChannelAt(dest, 0, 0, 1), 0.25f);
}

TEST(DeepColor, CopyCoversTheOverlapOnly) {
    // Source rows are 32 bytes apart and destination rows 16, so the copy has to step each world
    // by its own stride.
    OwnedWorld source = MakeWorld(3, 2, k16, 8);
    OwnedWorld dest = MakeWorld(2, 3, k16);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) SetPixel(source, x, y, 1, 10.0f * x + y, 2, 3);
    }
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) SetPixel(dest, x, y, 7, 7, 7, 7);
    }
    CopyWorldPixels(&source.world, &dest.world, 8);
    // Inside the 2 by 2 overlap, red is 10 * 1 + 1 = 11.
    EXPECT_EQ(ChannelAt(dest, 1, 1, 1), 11.0f);
    EXPECT_EQ(ChannelAt(dest, 0, 0, 1), 0.0f);
    EXPECT_EQ(ChannelAt(dest, 1, 2, 1), 7.0f);  // below the source: untouched
}

TEST(DeepColor, CopyIgnoresWorldsItCannotAddress) {
    OwnedWorld good = MakeWorld(4, 2, k8);
    // A copy that trusted the claimed width would need 16 bytes per row and run past the end of
    // this buffer. The 0xEE fill shows any write that lands inside it.
    std::vector<std::uint8_t> small(8, 0xEE);  // two rows of 4 bytes, claimed width 4
    PF_EffectWorld shortRows = WorldOver(small.data(), 4, 2, 4);
    PF_EffectWorld negativeRows = WorldOver(small.data(), 4, 2, -16);
    PF_EffectWorld noData = WorldOver(nullptr, 4, 2, 16);
    PF_EffectWorld negativeSize = WorldOver(small.data(), -4, 2, 16);
    // Each broken world is tried as destination and as source, since either side alone must stop
    // the copy.
    for (PF_EffectWorld* broken : {&shortRows, &negativeRows, &noData, &negativeSize}) {
        CopyWorldPixels(&good.world, broken, 4);
        CopyWorldPixels(broken, &good.world, 4);
        EXPECT_EQ(small, std::vector<std::uint8_t>(8, 0xEE));
        EXPECT_EQ(hostside::PackedBytes(good), std::vector<std::uint8_t>(32, 0));
    }
    // With a null world there is nothing to compare; the calls only have to return.
    CopyWorldPixels(nullptr, &good.world, 4);
    CopyWorldPixels(&good.world, nullptr, 4);
}

TEST(DeepColor, UsableAndBrokenWorlds) {
    // The worlds claim far more memory than this one byte, so the two checks may look at the
    // fields but must not read pixels.
    std::uint8_t byte = 0;
    // Usable means data, a positive size and a stride of at least width * bpp. Broken means data
    // and a positive size with a stride that falls short, as with 63 bytes where 4 * 16 = 64 are
    // needed. A world with no data or no area is neither, so the two results are not opposites.
    const struct {
        PF_EffectWorld world;
        std::int32_t bpp;
        bool usable, broken;
    } cases[] = {
        {WorldOver(&byte, 4, 2, 16), 4, true, false},
        {WorldOver(&byte, 4, 2, 15), 4, false, true},
        {WorldOver(&byte, 4, 2, 32), 8, true, false},
        {WorldOver(&byte, 4, 2, 63), 16, false, true},
        {WorldOver(&byte, 4, 2, -16), 4, false, true},
        {WorldOver(nullptr, 4, 2, 16), 4, false, false},
        {WorldOver(&byte, 0, 2, 16), 4, false, false},
        {WorldOver(&byte, 4, -1, 16), 4, false, false},
        {WorldOver(&byte, 0, 0, 0), 4, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsUsableWorld(&c.world, c.bpp), c.usable) << c.world.rowbytes;
        EXPECT_EQ(IsBrokenWorld(&c.world, c.bpp), c.broken) << c.world.rowbytes;
    }
    // A null world counts as empty, not broken.
    EXPECT_FALSE(IsUsableWorld(nullptr, 4));
    EXPECT_FALSE(IsBrokenWorld(nullptr, 4));
}

TEST(DeepColor, BytesPerPixelAndKnownFormats) {
    EXPECT_EQ(BytesPerPixel(kFloat), 16);
    EXPECT_EQ(BytesPerPixel(k16), 8);
    EXPECT_EQ(BytesPerPixel(k8), 4);
    // An unknown format still yields 4, so the size cannot tell whether a format is supported;
    // IsKnownPixelFormat answers that.
    EXPECT_EQ(BytesPerPixel(PF_PixelFormat_INVALID), 4);
    EXPECT_TRUE(IsKnownPixelFormat(k8));
    EXPECT_TRUE(IsKnownPixelFormat(k16));
    EXPECT_TRUE(IsKnownPixelFormat(kFloat));
    EXPECT_FALSE(IsKnownPixelFormat(PF_PixelFormat_INVALID));
    EXPECT_FALSE(IsKnownPixelFormat(0));
}

// The whole deep path with the Transparent base, which rewrites every pixel
// whose alpha byte was not 0: those come back from 8 bits, the others keep
// their deep colour.
TEST(DeepColor, TransparentBaseRewritesOnlyPixelsWithAlpha) {
    OwnedWorld input = MakeWorld(2, 1, k16);
    SetPixel(input, 0, 0, 32768, 32767, 64, 63);
    SetPixel(input, 1, 0, 63, 1000, 2000, 3000);  // alpha byte 0
    OwnedWorld output = MakeWorld(2, 1, k16);
    // The output starts as a copy of the input, and the second pixel's expected values are the
    // ones placed here.
    CopyWorldPixels(&input.world, &output.world, 8);
    RenderSettings s;
    // With boxes off, the Transparent base is the only thing left that changes pixels.
    s.enableBoxes = false;
    s.renderGraphicsOn = kGraphicsOnTransparent;
    RenderDeepFrame(input.world, output.world, nullptr, nullptr, k16, s);
    // Alpha goes from byte 255 to 0, and that one change causes the whole pixel to be rewritten.
    EXPECT_EQ(ChannelAt(output, 0, 0, 0), 0.0f);
    EXPECT_EQ(ChannelAt(output, 0, 0, 1), 32768.0f);  // 32767 -> 255 -> 32768
    EXPECT_EQ(ChannelAt(output, 0, 0, 2), 129.0f);    // 64 -> 1 -> 129
    EXPECT_EQ(ChannelAt(output, 0, 0, 3), 0.0f);      // 63 -> 0 -> 0
    EXPECT_EQ(ChannelAt(output, 1, 0, 0), 63.0f);
    EXPECT_EQ(ChannelAt(output, 1, 0, 1), 1000.0f);
    EXPECT_EQ(ChannelAt(output, 1, 0, 3), 3000.0f);
}

// An output larger than the input: the copy leaves the extra area alone, the
// working frame repeats the last row and column there, and only pixels the
// pipeline changes are written.
TEST(DeepColor, LargerOutputRepeatsTheInputsEdgeWhereChanged) {
    OwnedWorld input = MakeWorld(2, 2, kFloat);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x)
            SetPixel(input, x, y, 1.0f, 0.2f * (x + 1), 0.1f * (y + 1), 3.0f);
    }
    OwnedWorld output = MakeWorld(4, 3, kFloat);
    for (int y = 0; y < 3; ++y) {
        // No byte converts back to -1, so a pixel still holding it was neither copied to nor
        // written.
        for (int x = 0; x < 4; ++x) SetPixel(output, x, y, -1, -1, -1, -1);
    }
    CopyWorldPixels(&input.world, &output.world, 16);

    RenderSettings none;
    none.enableBoxes = false;
    // Taken before any render, so both runs start from the same copied output.
    OwnedWorld untouched = output;
    RenderDeepFrame(input.world, untouched.world, nullptr, nullptr, kFloat, none);
    // In the extra area the working frame holds repeated input colours, not the -1 stored in the
    // output. Nothing is written there because the comparison is with the snapshot, not with the
    // output.
    EXPECT_EQ(hostside::PackedBytes(untouched), hostside::PackedBytes(output));

    RenderSettings transparent = none;
    transparent.renderGraphicsOn = kGraphicsOnTransparent;
    RenderDeepFrame(input.world, output.world, nullptr, nullptr, kFloat, transparent);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The pixel at 3,2 takes its colour from input pixel 1,1. The repeated alpha is 255
            // too, so the base changes all twelve pixels, not just the copied four.
            const int sx = std::min(x, 1);
            const int sy = std::min(y, 1);
            EXPECT_EQ(ChannelAt(output, x, y, 0), 0.0f);
            // The byte is worked out with the conversion's own float steps: 0.4 * 255 + 0.5 is
            // 102.5, cut to 102. Green in the first row lands on a tie, 0.1 * 255 = 25.5, so a
            // different order of operations could give another byte.
            const float r = static_cast<float>(static_cast<int>(0.2f * (sx + 1) * 255.0f + 0.5f));
            EXPECT_EQ(ChannelAt(output, x, y, 1), r / 255.0f) << x << "," << y;
            const float g = static_cast<float>(static_cast<int>(0.1f * (sy + 1) * 255.0f + 0.5f));
            EXPECT_EQ(ChannelAt(output, x, y, 2), g / 255.0f) << x << "," << y;
            EXPECT_EQ(ChannelAt(output, x, y, 3), 1.0f);  // 3.0 is lost where rewritten
        }
    }
}

}  // namespace
}  // namespace vantrel
