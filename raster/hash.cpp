#include "raster/hash.h"

#include <cmath>

namespace vantrel {
namespace {

constexpr std::uint32_t kPrime1 = 0x9E3779B1u;
constexpr std::uint32_t kPrime2 = 0x85EBCA77u;
constexpr std::uint32_t kPrime3 = 0xC2B2AE3Du;

// The xxHash32 final avalanche.
constexpr std::uint32_t Avalanche(std::uint32_t h) {
    h ^= h >> 15;
    h *= kPrime2;
    h ^= h >> 13;
    h *= kPrime3;
    h ^= h >> 16;
    return h;
}

}  // namespace

float HashSigned(std::int32_t seed, std::uint32_t id, std::uint32_t salt) {
    if (seed <= 0) return 0.0f;
    std::uint32_t h =
        (id * kPrime2 + salt * kPrime3) ^ (static_cast<std::uint32_t>(seed) * kPrime1);
    h = Avalanche(h);
    return static_cast<float>(h % 20001u) / 10000.0f - 1.0f;
}

float HashPhase(float timeSeconds, float speed, std::uint32_t id) {
    const std::uint32_t h = Avalanche(id * kPrime1);
    const float v = static_cast<float>(h % 100000u) / 100000.0f * 0.5f + timeSeconds * speed;
    float phase = std::fmod(v, 1.0f);
    if (phase < 0.0f) phase += 1.0f;
    // An infinite time * speed has no remainder (NaN); callers get phase 0.
    if (!(phase >= 0.0f)) phase = 0.0f;
    return phase;
}

}  // namespace vantrel
