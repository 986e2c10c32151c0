// The one blend rule of the 8-bit working frame: source-over of a straight
// colour with factor k (coverage x opacity x colour alpha) onto one ARGB
// pixel. Every shape of raster/primitives.h and every glyph of raster/font.h
// blends through BlendBytes (the SIMD lanes of primitives.cpp run the same
// float operations in the same order, so they give the same bytes).
//
// For k <= 0 or NaN the pixel is left as it was; k above 1 counts as 1.
// Each colour byte becomes (c * 255 - old) * k + old and alpha becomes
// (A / 255 * (1 - k) + k) * 255, each limited to 0..255 and truncated toward
// zero (TruncateToByte).
#pragma once

#include <cstdint>

#include "core/frame_types.h"
#include "core/numeric.h"

namespace vantrel {

// A colour prepared once per call: each component times 255.
struct ScaledColor {
    float r255;  // red * 255
    float g255;  // green * 255
    float b255;  // blue * 255
};

inline ScaledColor Scale(float r, float g, float b) {
    return ScaledColor{r * 255.0f, g * 255.0f, b * 255.0f};
}

// The blend rule on the 4 bytes at px (alpha, red, green, blue) for a factor
// k the caller already knows to be above 0 and at most 1.
inline void BlendBytesInRange(std::uint8_t* px, const ScaledColor& c, float k) {
    const float oldR = static_cast<float>(px[kRed]);
    const float oldG = static_cast<float>(px[kGreen]);
    const float oldB = static_cast<float>(px[kBlue]);
    const float oldA = static_cast<float>(px[kAlpha]);
    px[kRed] = TruncateToByte((c.r255 - oldR) * k + oldR);
    px[kGreen] = TruncateToByte((c.g255 - oldG) * k + oldG);
    px[kBlue] = TruncateToByte((c.b255 - oldB) * k + oldB);
    px[kAlpha] = TruncateToByte((oldA / 255.0f * (1.0f - k) + k) * 255.0f);
}

// The blend rule on the 4 bytes at px (alpha, red, green, blue).
inline void BlendBytes(std::uint8_t* px, const ScaledColor& c, float k) {
    if (!(k > 0.0f)) return;  // k <= 0 or NaN leaves the pixel unchanged
    if (k > 1.0f) k = 1.0f;
    BlendBytesInRange(px, c, k);
}

}  // namespace vantrel
