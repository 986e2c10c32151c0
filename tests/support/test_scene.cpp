#include "tests/support/test_scene.h"

#include <algorithm>

namespace vantrel::test {

OwnedFrame MakeFrame(int width, int height, std::uint8_t a, std::uint8_t r, std::uint8_t g,
                     std::uint8_t b) {
    OwnedFrame f;
    const int w = std::max(width, 0);
    const int h = std::max(height, 0);
    f.pixels.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i + 3 < f.pixels.size(); i += 4) {
        f.pixels[i + kAlpha] = a;
        f.pixels[i + kRed] = r;
        f.pixels[i + kGreen] = g;
        f.pixels[i + kBlue] = b;
    }
    f.view.data = f.pixels.empty() ? nullptr : f.pixels.data();
    f.view.width = width;
    f.view.height = height;
    f.view.rowBytes = w * 4;
    return f;
}

void PaintRect(OwnedFrame& frame, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g,
               std::uint8_t b, std::uint8_t a) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, frame.view.width);
    y1 = std::min(y1, frame.view.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            std::uint8_t* p = frame.Pixel(x, y);
            p[kAlpha] = a;
            p[kRed] = r;
            p[kGreen] = g;
            p[kBlue] = b;
        }
    }
}

namespace {

void PaintDisc(OwnedFrame& frame, int cx, int cy, int radius, std::uint8_t r, std::uint8_t g,
               std::uint8_t b) {
    for (int y = cy - radius; y <= cy + radius; ++y) {
        for (int x = cx - radius; x <= cx + radius; ++x) {
            if (x < 0 || y < 0 || x >= frame.view.width || y >= frame.view.height) continue;
            const int dx = x - cx;
            const int dy = y - cy;
            if (dx * dx + dy * dy > radius * radius) continue;
            std::uint8_t* p = frame.Pixel(x, y);
            p[kAlpha] = 255;
            p[kRed] = r;
            p[kGreen] = g;
            p[kBlue] = b;
        }
    }
}

}  // namespace

OwnedFrame MakeTestScene(int width, int height, int variant) {
    OwnedFrame f = MakeFrame(width, height);
    // Dark diagonal gradient with a faint fixed texture: below the default
    // threshold in every luma-like mode.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = f.Pixel(x, y);
            const int texture = ((x * 7 + y * 13) ^ (x * y)) & 15;
            p[kAlpha] = 255;
            p[kRed] = static_cast<std::uint8_t>(20 + (x * 40) / std::max(width, 1) + texture);
            p[kGreen] = static_cast<std::uint8_t>(25 + (y * 40) / std::max(height, 1) + texture);
            p[kBlue] = static_cast<std::uint8_t>(40 + texture);
        }
    }
    // Shapes in proportion to the frame, so the scene scales.
    const int s = std::min(width, height);
    const int d = variant * std::max(s / 60, 1);
    PaintDisc(f, width * 22 / 100 + d, height * 30 / 100, s * 12 / 100, 240, 240, 240);
    PaintDisc(f, width * 70 / 100 - d, height * 28 / 100 + d, s * 9 / 100, 250, 60, 50);
    PaintRect(f, width * 40 / 100 + d, height * 55 / 100, width * 58 / 100 + d, height * 80 / 100,
              60, 220, 90);
    PaintRect(f, width * 8 / 100, height * 65 / 100 - d, width * 20 / 100, height * 90 / 100 - d,
              230, 200, 40);
    PaintDisc(f, width * 82 / 100, height * 72 / 100 - d, s * 7 / 100, 70, 120, 250);
    PaintRect(f, width * 66 / 100, height * 52 / 100, width * 72 / 100, height * 58 / 100, 255, 255,
              255);
    return f;
}

}  // namespace vantrel::test
