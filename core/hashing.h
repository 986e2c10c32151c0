// The hash constants and finalisers every layer builds its hashes from, each
// written once: 64-bit FNV-1a, the xxHash32 primes and final avalanche, and
// the MurmurHash3 32-bit final mix (fmix32).
//
// FNV-1a keys what must be told apart exactly and kept (the tracking
// settings key stored in track files, the frame and plate hashes of the
// caches); the 32-bit mixes drive the repeatable per-blob variation
// (raster/hash.h) and the other stages' seeded choices. All are integer
// arithmetic only, so every platform gives the same bits; none allocates.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantrel {

// ---------------------------------------------------------------- FNV-1a, 64 bits

inline constexpr std::uint64_t kFnv64OffsetBasis = 14695981039346656037ull;
inline constexpr std::uint64_t kFnv64Prime = 1099511628211ull;

// One FNV-1a step over a whole 64-bit word: h xor word, times the prime. The
// frame hashes mix each value as one word this way (not byte by byte), so
// their keys differ from a byte-wise FNV of the same values.
constexpr std::uint64_t Fnv1a64Word(std::uint64_t h, std::uint64_t word) {
    return (h ^ word) * kFnv64Prime;
}

// FNV-1a over n bytes at data, continuing from h (kFnv64OffsetBasis to start).
inline std::uint64_t Fnv1a64Bytes(std::uint64_t h, const void* data, std::size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = Fnv1a64Word(h, p[i]);
    return h;
}

// ---------------------------------------------------------------- xxHash32

inline constexpr std::uint32_t kXxPrime32_1 = 0x9E3779B1u;
inline constexpr std::uint32_t kXxPrime32_2 = 0x85EBCA77u;
inline constexpr std::uint32_t kXxPrime32_3 = 0xC2B2AE3Du;
inline constexpr std::uint32_t kXxPrime32_4 = 0x27D4EB2Fu;

// The xxHash32 final avalanche: shifts 15, 13, 16 with primes 2 and 3.
constexpr std::uint32_t XxHash32Avalanche(std::uint32_t h) {
    h ^= h >> 15;
    h *= kXxPrime32_2;
    h ^= h >> 13;
    h *= kXxPrime32_3;
    h ^= h >> 16;
    return h;
}

// ---------------------------------------------------------------- MurmurHash3

// The MurmurHash3 32-bit final mix (fmix32): shifts 16, 13, 16 with the
// multipliers 0x85EBCA6B and 0xC2B2AE35.
constexpr std::uint32_t Murmur3FinalMix(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

}  // namespace vantrel
