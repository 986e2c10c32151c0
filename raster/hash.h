// Repeatable per-blob variation: pure integer hashes, no generator state.
//
// This header is the one home of the hash constants and finalisers: the
// xxHash32 primes and its final avalanche, and the MurmurHash3 32-bit final
// mix. Every stage that derives a repeatable value from ids, seeds, frame
// numbers or indices (label flicker, Matrix digits, region effects, the
// per-blob variation below) uses them, so their bits are written once.
//
// HashSigned mixes a seed, a blob id and a salt with the xxHash32 primes and
// its final avalanche and maps the result onto the 20001 values -1, -0.9999,
// ..., 1. HashPhase gives each id a fixed offset below half a cycle and
// advances it by speed cycles per second. Both are a handful of integer
// operations; they allocate nothing. A still frame therefore always renders
// the same, and being integer arithmetic only, the same on every platform.
#pragma once

#include <cstdint>

namespace vantrel {

// The xxHash32 primes.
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

// Value in -1..1 in steps of 1/10000; 0 for every id and salt when seed <= 0.
float HashSigned(std::int32_t seed, std::uint32_t id, std::uint32_t salt);

// Animation phase in 0..1 (never negative) for `id` at `timeSeconds`,
// advancing `speed` cycles per second.
float HashPhase(float timeSeconds, float speed, std::uint32_t id);

}  // namespace vantrel
