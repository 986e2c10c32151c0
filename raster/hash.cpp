#include "raster/hash.h"

#include <cmath>

namespace vantrel {
float HashSigned(std::int32_t seed, std::uint32_t id, std::uint32_t salt) {
    if (seed <= 0) return 0.0f;
    std::uint32_t h = (id * kXxPrime32_2 + salt * kXxPrime32_3) ^
                      (static_cast<std::uint32_t>(seed) * kXxPrime32_1);
    h = XxHash32Avalanche(h);
    return static_cast<float>(h % 20001u) / 10000.0f - 1.0f;
}

float HashPhase(float timeSeconds, float speed, std::uint32_t id) {
    const std::uint32_t h = XxHash32Avalanche(id * kXxPrime32_1);
    const float v = static_cast<float>(h % 100000u) / 100000.0f * 0.5f + timeSeconds * speed;
    float phase = std::fmod(v, 1.0f);
    if (phase < 0.0f) phase += 1.0f;
    // An infinite time * speed has no remainder (NaN); callers get phase 0.
    if (!(phase >= 0.0f)) phase = 0.0f;
    return phase;
}

}  // namespace vantrel
