// The shared hash building blocks against published values, and the word
// step the frame hashes use against its own definition.
#include "core/hashing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace vantrel {
namespace {

TEST(Fnv1a64, PublishedValues) {
    struct Case {
        std::string_view text;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fnv1a64Bytes(kFnv64OffsetBasis, c.text.data(), c.text.size()), c.hash)
            << '"' << c.text << '"';
    }
    // A hash continued over a second piece is the hash of both together.
    EXPECT_EQ(Fnv1a64Bytes(Fnv1a64Bytes(kFnv64OffsetBasis, "foo", 3), "bar", 3),
              0x85944171f73967e8ull);
}

TEST(Fnv1a64, WordStepTakesTheWholeWordAtOnce) {
    // One step over a word below 256 is the byte step; a wider word is not
    // split into bytes.
    EXPECT_EQ(Fnv1a64Word(kFnv64OffsetBasis, 'a'), 0xaf63dc4c8601ec8cull);
    const std::uint64_t word = 0x0102030405060708ull;
    EXPECT_EQ(Fnv1a64Word(kFnv64OffsetBasis, word), (kFnv64OffsetBasis ^ word) * kFnv64Prime);
    EXPECT_NE(Fnv1a64Word(kFnv64OffsetBasis, word),
              Fnv1a64Bytes(kFnv64OffsetBasis, &word, sizeof word));
}

TEST(Murmur3FinalMix, PublishedValues) {
    // MurmurHash3_x86_32 of no bytes is the final mix of its seed.
    EXPECT_EQ(Murmur3FinalMix(0u), 0u);
    EXPECT_EQ(Murmur3FinalMix(1u), 0x514E28B7u);
    EXPECT_EQ(Murmur3FinalMix(0xFFFFFFFFu), 0x81F16F39u);
}

TEST(XxHash32Avalanche, PublishedValue) {
    // XXH32 of no bytes with seed 0: the avalanche of the fifth prime
    // (0x165667B1, plus the length 0).
    EXPECT_EQ(XxHash32Avalanche(0x165667B1u), 0x02CC5D05u);
    EXPECT_EQ(XxHash32Avalanche(0u), 0u);
}

}  // namespace
}  // namespace vantrel
