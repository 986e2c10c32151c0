// Host-owned pixel worlds for the host side: storage plus the PF_EffectWorld
// that describes it, in any of the three pixel formats, and conversions from
// and to 8-bit frames for building inputs and inspecting outputs.
//
// Rows are packed (row bytes = width * bytes per pixel) unless extra row
// bytes are asked for. Copies re-point the world at their own storage.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/frame_types.h"
#include "hostapi/host_interface.h"

namespace vantrel::hostside {

struct OwnedWorld {
    std::vector<std::uint8_t> storage;              // the pixels
    PF_EffectWorld world{};                         // describes storage
    PF_PixelFormat format = PF_PixelFormat_ARGB32;  // pixel format of storage

    OwnedWorld() = default;
    OwnedWorld(const OwnedWorld& other) { *this = other; }
    OwnedWorld(OwnedWorld&& other) noexcept { *this = std::move(other); }
    OwnedWorld& operator=(const OwnedWorld& other);
    OwnedWorld& operator=(OwnedWorld&& other) noexcept;
};

// A world record over pixels someone else owns: every other field of the
// host's record zero.
PF_EffectWorld WorldOver(void* data, std::int32_t width, std::int32_t height, std::int32_t rowBytes,
                         std::int32_t worldFlags = 0);

// Bits per channel of format (32, 16 or 8), as the smart render records carry it.
std::int16_t FormatBitDepth(PF_PixelFormat format);

// A zeroed width x height world; row bytes = width * bpp + extraRowBytes.
// 16-bit worlds carry PF_WorldFlag_DEEP.
OwnedWorld MakeWorld(std::int32_t width, std::int32_t height, PF_PixelFormat format,
                     std::int32_t extraRowBytes = 0);

// An 8-bit frame widened to format: 16-bit channels (b * 32768 + 127) / 255,
// float channels b / 255.
OwnedWorld WorldFromFrame(const FrameBuffer& frame, PF_PixelFormat format,
                          std::int32_t extraRowBytes = 0);

// Pixel (x, y) channel c (0 alpha, 1 red, 2 green, 3 blue) as stored: bytes
// and 16-bit values as integers, floats as floats.
float ChannelAt(const OwnedWorld& w, std::int32_t x, std::int32_t y, int c);
void SetChannel(OwnedWorld& w, std::int32_t x, std::int32_t y, int c, float value);

// The world's pixel bytes without row padding, any format.
std::vector<std::uint8_t> PackedBytes(const OwnedWorld& w);

}  // namespace vantrel::hostside
