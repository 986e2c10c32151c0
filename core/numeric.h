// Numeric rules shared by every stage: the one value of pi, clamps that
// give a stated value for NaN, and the float-to-byte and float-to-int
// conversions whose results drive rendered bytes.
//
// Each function is written so that NaN, infinities and values beyond the
// target range reach no undefined conversion; the comment of each says what
// such input gives. All of them are a few comparisons and one conversion,
// inline, and the same on every build.
#pragma once

#include <cmath>
#include <cstdint>

namespace vantrel {

// Pi: in double precision for host-side tools (the font generator), and in
// single precision, the float nearest to it, for the effect. Angles in
// degrees become radians as degrees * kPi / 180.
inline constexpr double kPiDouble = 3.14159265358979323846;
inline constexpr float kPi = static_cast<float>(kPiDouble);
static_assert(kPi == 3.1415927f, "the float nearest to pi");

// v limited to lo..hi; NaN gives lo. (Should hi lie below lo, every v above
// lo gives hi.)
constexpr float ClampNanToLow(float v, float lo, float hi) {
    return v > lo ? (v < hi ? v : hi) : lo;
}

// v limited to 0..1; NaN gives 0.
constexpr float Clamp01(float v) {
    return ClampNanToLow(v, 0.0f, 1.0f);
}

// v limited to 0..255 (NaN gives 0), truncated toward zero: the byte of an
// already scaled channel value.
constexpr std::uint8_t TruncateToByte(float v) {
    return static_cast<std::uint8_t>(ClampNanToLow(v, 0.0f, 255.0f));
}

// Byte of a colour channel given in 0..1: limited to 0..1 (NaN gives 0),
// times 255, plus 0.5, truncated (so 0.5 / 255 rounds up to 1).
constexpr std::uint8_t ColorChannelToByte(float channel) {
    return static_cast<std::uint8_t>(Clamp01(channel) * 255.0f + 0.5f);
}

// The one conversion of a float (or double) to a 32-bit integer: v
// truncated toward zero, NaN gives 0 and values beyond the 32-bit range
// give its ends. Every stage converts through it (after its own floor, ceil
// or round), so no value a track or a blob carries, however large or
// non-finite, reaches an undefined conversion.
constexpr std::int32_t FloatToInt32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// Nearest integer, halves away from zero. NaN gives 0 and values beyond the
// 32-bit range give its ends.
inline std::int32_t RoundToInt32(float v) {
    return FloatToInt32(std::round(v));
}

// v (already floored or ceiled) as an index limited to 0..limit (limit >= 0),
// truncated toward zero; NaN gives 0.
constexpr std::int32_t TruncateToIndex(float v, std::int32_t limit) {
    const std::int32_t i = FloatToInt32(v);
    return i > 0 ? (i < limit ? i : limit) : 0;
}

// A 64-bit integer limited to the 32-bit range.
constexpr std::int32_t ClampToInt32(std::int64_t v) {
    if (v < INT32_MIN) return INT32_MIN;
    if (v > INT32_MAX) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

}  // namespace vantrel
