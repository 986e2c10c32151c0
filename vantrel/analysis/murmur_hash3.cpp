/*
 * Hashes a byte string to 32 bits by folding its whole 4-byte blocks into a running state, then
 * the 1 to 3 leftover bytes, then the length, before Murmur3FinalMix finishes the result.
 */
#include "vantrel/analysis/murmur_hash3.h"

#include <cstddef>

#include "core/hashing.h"

namespace vantrel::cli {

namespace {

constexpr std::uint32_t kC1 = 0xcc9e2d51u;
constexpr std::uint32_t kC2 = 0x1b873593u;

constexpr std::uint32_t RotateLeft(std::uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

constexpr std::uint32_t ScrambleBlock(std::uint32_t k) {
    return RotateLeft(k * kC1, 15) * kC2;
}

// Going through unsigned char keeps bytes of 0x80 and above, as in UTF-8 names, from
// sign-extending into the upper 24 bits.
std::uint32_t Byte(std::string_view data, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at]));
}

}  // namespace

std::uint32_t MurmurHash3_32(std::string_view data, std::uint32_t seed) {
    std::uint32_t h = seed;
    const std::size_t blocks = data.size() / 4;
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::size_t at = i * 4;
        const std::uint32_t k = Byte(data, at) | (Byte(data, at + 1) << 8) |
                                (Byte(data, at + 2) << 16) | (Byte(data, at + 3) << 24);
        h ^= ScrambleBlock(k);
        h = RotateLeft(h, 13) * 5u + 0xe6546b64u;
    }
    const std::size_t tail = blocks * 4;
    std::uint32_t k = 0;
    // The cases fall through so that each leftover byte lands in its little-endian place: for 7
    // bytes, tail is 4 and bytes 6, 5 and 4 shift by 16, 8 and 0.
    switch (data.size() & 3) {
        case 3:
            k ^= Byte(data, tail + 2) << 16;
            [[fallthrough]];
        case 2:
            k ^= Byte(data, tail + 1) << 8;
            [[fallthrough]];
        case 1:
            k ^= Byte(data, tail);
            h ^= ScrambleBlock(k);
            break;
        default:
            break;
    }
    // The length enters modulo 2^32, as the 32-bit algorithm defines it.
    h ^= static_cast<std::uint32_t>(data.size());
    return Murmur3FinalMix(h);
}

}  // namespace vantrel::cli
