// The deep-colour bridge's SIMD rows against the per-channel rules, on
// seeded random frames: floats of every kind (NaN, infinities, negatives,
// values above 1, tiny values, exact halves), 16-bit values over the whole
// range, odd widths (scalar tails), and write-back of scattered changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "hostside/owned_world.h"
#include "plugin/deep_color.h"

namespace vantrel {
namespace {

// Two scalar rules, one per deep format, give the byte a channel must become, and the tests hold
// the bridge to them. The conversion test fills a world, runs ConvertToWorking8 and recomputes the
// expected bytes from the source memory. The write-back test goes the other way: it alters a
// working copy, records which pixels now differ from the snapshot and inspects the world
// afterwards. In the float rule the form of the first comparison matters: NaN > 0 is false, so NaN
// becomes 0.
std::uint8_t FloatRule(float v) {
    float c = v > 0.0f ? v : 0.0f;
    c = c < 1.0f ? c : 1.0f;
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(c * 255.0f + 0.5f));
}

// Adding half a step of 128 before the shift rounds to nearest: 63 gives 0, 64 gives 1. The cap is
// needed from 32704 up, where the shift yields 256 or more; 65535 would give 512.
std::uint8_t Deep16Rule(std::uint16_t v) {
    const std::uint32_t b = (static_cast<std::uint32_t>(v) + 64u) >> 7;
    return static_cast<std::uint8_t>(b > 255u ? 255u : b);
}

// Three draws in eight fall through to ordinary values on both sides of the 0 to 1 range, so
// special values and plain ones mix within a row.
float RandomFloat(std::mt19937& rng) {
    switch (rng() % 8) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return (rng() % 2 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity();
        case 2:
            return static_cast<float>(rng() % 256) / 255.0f;  // exact byte levels
        case 3:
            // Odd numerators land halfway between two bytes, up to float rounding: 3 / 510 * 255
            // is 1.5, which rounds up to 2. Even ones land on a level.
            return (static_cast<float>(rng() % 510) + 1.0f) / 510.0f;  // halves between levels
        case 4:
            // At most 999 * 2^-140, below the smallest normal float of 2^-126; the rule turns them
            // into 0.
            return std::ldexp(static_cast<float>(rng() % 1000), -140);  // denormals
        default:
            return std::uniform_real_distribution<float>(-0.5f, 1.5f)(rng);
    }
}

TEST(DeepColorFastPaths, ConversionMatchesTheChannelRules) {
    std::mt19937 rng(2718);
    for (int trial = 0; trial < 60; ++trial) {
        const bool isFloat = trial % 2 == 0;
        const PF_PixelFormat format = isFloat ? PF_PixelFormat_ARGB128 : PF_PixelFormat_ARGB64;
        const int bpp = isFloat ? 16 : 8;
        const int w = 1 + static_cast<int>(rng() % 70);
        const int h = 1 + static_cast<int>(rng() % 6);
        // Zero, 16 or 32 bytes of row padding, so code that steps by width instead of rowBytes
        // reads the wrong pixels from the second row on.
        const int rowBytes = w * bpp + static_cast<int>(rng() % 3) * 16;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rowBytes) * h);
        for (int y = 0; y < h; ++y) {
            for (int i = 0; i < w * 4; ++i) {
                std::uint8_t* p = bytes.data() + static_cast<std::size_t>(y) * rowBytes;
                if (isFloat) {
                    const float v = RandomFloat(rng);
                    std::memcpy(p + 4 * i, &v, 4);
                } else {
                    // Half of the 16-bit trials draw from 32000 to 65535, to crowd values around
                    // and above the point where the byte reaches 255; the others use the full
                    // range.
                    const std::uint16_t v =
                        static_cast<std::uint16_t>(trial % 4 == 1 ? 32000 + rng() % 33536 : rng());
                    std::memcpy(p + 2 * i, &v, 2);
                }
            }
        }
        const PF_EffectWorld world = hostside::WorldOver(bytes.data(), w, h, rowBytes);
        std::vector<std::uint8_t> storage;
        FrameBuffer view;
        ConvertToWorking8(&world, format, w, h, storage, view);
        // The result is packed, without the source's padding. A wrong size must stop the test
        // here, because the loop below indexes storage by it.
        ASSERT_EQ(storage.size(), static_cast<std::size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int i = 0; i < w * 4; ++i) {
                const std::uint8_t* p = bytes.data() + static_cast<std::size_t>(y) * rowBytes;
                std::uint8_t expected;
                if (isFloat) {
                    float v;
                    std::memcpy(&v, p + 4 * i, 4);
                    expected = FloatRule(v);
                } else {
                    std::uint16_t v;
                    std::memcpy(&v, p + 2 * i, 2);
                    expected = Deep16Rule(v);
                }
                ASSERT_EQ(storage[static_cast<std::size_t>(y) * w * 4 + i], expected)
                    << "trial " << trial << " row " << y << " channel " << i;
            }
        }
    }
}

TEST(DeepColorFastPaths, WriteBackTouchesExactlyTheChangedPixels) {
    std::mt19937 rng(1618);
    for (int trial = 0; trial < 40; ++trial) {
        const bool isFloat = trial % 2 == 0;
        const PF_PixelFormat format = isFloat ? PF_PixelFormat_ARGB128 : PF_PixelFormat_ARGB64;
        const int bpp = isFloat ? 16 : 8;
        const int w = 1 + static_cast<int>(rng() % 50);
        const int h = 1 + static_cast<int>(rng() % 5);
        std::vector<std::uint8_t> snapshot(static_cast<std::size_t>(w) * h * 4);
        for (auto& b : snapshot) b = static_cast<std::uint8_t>(rng());
        std::vector<std::uint8_t> working = snapshot;
        std::vector<bool> changed(static_cast<std::size_t>(w) * h, false);
        for (std::size_t p = 0; p < changed.size(); ++p) {
            if (rng() % 5 == 0) {
                // The XOR mask is 1 to 255, never 0, so the chosen channel surely differs from the
                // snapshot. A plain random byte could equal the old one and make changed[p] wrong.
                working[4 * p + rng() % 4] ^= static_cast<std::uint8_t>(1 + rng() % 255);
                changed[p] = true;
            }
        }
        // A fixed fill pattern makes a stray write to an unchanged pixel visible in the byte
        // comparison.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * bpp, 0xA5);
        const std::vector<std::uint8_t> before = out;
        PF_EffectWorld world = hostside::WorldOver(out.data(), w, h, w * bpp);
        const FrameBuffer view{working.data(), w, h, w * 4};
        WriteBackChanged(view, snapshot, &world, format);
        for (std::size_t p = 0; p < changed.size(); ++p) {
            const std::uint8_t* got = out.data() + p * bpp;
            if (!changed[p]) {
                EXPECT_EQ(std::memcmp(got, before.data() + p * bpp, bpp), 0)
                    << "pixel " << p << " trial " << trial;
                continue;
            }
            // One differing channel causes the whole pixel to be rewritten, so all four are
            // checked against the working bytes.
            for (int c = 0; c < 4; ++c) {
                const std::uint8_t b = working[4 * p + c];
                if (isFloat) {
                    float v;
                    std::memcpy(&v, got + 4 * c, 4);
                    EXPECT_EQ(v, static_cast<float>(b) / 255.0f);
                } else {
                    std::uint16_t v;
                    std::memcpy(&v, got + 2 * c, 2);
                    // Adding 127 before dividing by 255 rounds to nearest: byte 1 gives 32895 /
                    // 255 = 129, and byte 255 gives exactly 32768.
                    EXPECT_EQ(v, (static_cast<std::uint32_t>(b) * 32768u + 127u) / 255u);
                }
            }
        }
    }
}

}  // namespace
}  // namespace vantrel
