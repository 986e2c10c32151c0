// Shared value types of the effect: the 8-bit working frame view, colours
// and points.
//
// FrameBuffer is a non-owning view. Pixels are 4 bytes in the order alpha,
// red, green, blue; pixel (x, y) lies at byte y * rowBytes + 4 * x. Row bytes
// are the host's when the pipeline draws straight into an 8-bit output world,
// and exactly width * 4 for the working copies of the deep-colour bridge.
#pragma once

#include <cstdint>

namespace vantrel {

struct FrameBuffer {
    std::uint8_t* data = nullptr;  // first byte of row 0; null = no pixels
    std::int32_t width = 0;        // pixels
    std::int32_t height = 0;       // pixels
    std::int32_t rowBytes = 0;     // bytes from one row to the next
};

// True when the frame has pixels that may be read and drawn.
inline bool HasPixels(const FrameBuffer& frame) {
    return frame.data != nullptr && frame.width > 0 && frame.height > 0;
}

// Byte offsets of the channels inside one pixel.
inline constexpr int kAlpha = 0;
inline constexpr int kRed = 1;
inline constexpr int kGreen = 2;
inline constexpr int kBlue = 3;

struct ColorRGBA {
    float r = 0.0f;  // red, nominally 0..1
    float g = 0.0f;  // green, nominally 0..1
    float b = 0.0f;  // blue, nominally 0..1
    float a = 1.0f;  // alpha, nominally 0..1; multiplies the opacity of what is drawn
};

struct PointF {
    float x = 0.0f;  // frame pixels, grows to the right
    float y = 0.0f;  // frame pixels, grows downward
};

}  // namespace vantrel
