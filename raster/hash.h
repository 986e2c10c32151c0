// Repeatable per-blob variation: pure integer hashes, no generator state.
//
// HashSigned mixes a seed, a blob id and a salt with the xxHash32 primes and
// its final avalanche and maps the result onto the 20001 values -1, -0.9999,
// ..., 1. HashPhase gives each id a fixed offset below half a cycle and
// advances it by speed cycles per second. Both are a handful of integer
// operations; they allocate nothing. A still frame therefore always renders
// the same.
#pragma once

#include <cstdint>

namespace vantrel {

// Value in -1..1 in steps of 1/10000; 0 for every id and salt when seed <= 0.
float HashSigned(std::int32_t seed, std::uint32_t id, std::uint32_t salt);

// Animation phase in 0..1 (never negative) for `id` at `timeSeconds`,
// advancing `speed` cycles per second.
float HashPhase(float timeSeconds, float speed, std::uint32_t id);

}  // namespace vantrel
