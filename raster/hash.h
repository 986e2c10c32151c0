// Repeatable per-blob variation: pure integer hashes, no generator state.
//
// This header is the home of the per-blob variation hashes, built on the
// constants and finalisers of core/hashing.h (which every stage that derives
// a repeatable value from ids, seeds, frame numbers or indices uses).
//
// HashSigned mixes a seed, a blob id and a salt with the xxHash32 primes and
// its final avalanche and maps the result onto the 20001 values -1, -0.9999,
// ..., 1. HashPhase gives each id a fixed offset below half a cycle and
// advances it by speed cycles per second. Both are a handful of integer
// operations; they allocate nothing. A still frame therefore always renders
// the same, and being integer arithmetic only, the same on every platform.
#pragma once

#include <cstdint>

#include "core/hashing.h"

namespace vantrel {

// Value in -1..1 in steps of 1/10000; 0 for every id and salt when seed <= 0.
float HashSigned(std::int32_t seed, std::uint32_t id, std::uint32_t salt);

// Animation phase in 0..1 (never negative) for `id` at `timeSeconds`,
// advancing `speed` cycles per second.
float HashPhase(float timeSeconds, float speed, std::uint32_t id);

}  // namespace vantrel
