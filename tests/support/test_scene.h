// Frames for tests: owned pixel storage with a FrameBuffer view, and a
// deterministic synthetic scene (gradient background with bright discs and
// rectangles of several colours) that reference-image tests share.
#pragma once

#include <cstdint>
#include <vector>

#include "core/frame_types.h"

namespace vantrel::test {

struct OwnedFrame {
    std::vector<std::uint8_t> pixels;  // packed rows, width * 4 bytes each
    FrameBuffer view;                  // points into pixels

    OwnedFrame() = default;
    OwnedFrame(const OwnedFrame& other) { *this = other; }
    OwnedFrame& operator=(const OwnedFrame& other) {
        pixels = other.pixels;
        view = other.view;
        view.data = pixels.empty() ? nullptr : pixels.data();
        return *this;
    }
    std::uint8_t* Pixel(int x, int y) {
        return view.data + static_cast<std::size_t>(y) * view.rowBytes + 4 * x;
    }
};

// A width x height frame with every pixel (a, r, g, b).
OwnedFrame MakeFrame(int width, int height, std::uint8_t a = 255, std::uint8_t r = 0,
                     std::uint8_t g = 0, std::uint8_t b = 0);

// The shared synthetic scene. variant moves the shapes a little (use
// consecutive variants as consecutive frames for tracking and motion).
OwnedFrame MakeTestScene(int width = 160, int height = 120, int variant = 0);

// Fills the axis-aligned rectangle [x0, x1) x [y0, y1) with one colour.
void PaintRect(OwnedFrame& frame, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g,
               std::uint8_t b, std::uint8_t a = 255);

}  // namespace vantrel::test
