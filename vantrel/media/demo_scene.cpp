// The demo scene: background texture and animated shapes.
//
// Sections:
//   Shape table
//   Background
//   Shapes

#include "vantrel/media/demo_scene.h"

#include <algorithm>
#include <cmath>

namespace vantrel::cli {

namespace {

// ---------------------------------------------------------------- Shape table

enum class ShapeKind { kDisc, kRoundedSquare, kDiamond, kTriangle, kRing };

struct DemoShape {
    ShapeKind kind;
    float r, g, b;           // colour, 0..1
    float size;              // radius-like half extent, in 1280x720 pixels
    float centerX, centerY;  // path centre, fraction of width / height
    float ampX, ampY;        // path amplitude, fraction of width / height
    float freqX, freqY;      // path speed, radians per second
    float phaseX, phaseY;    // path phase, radians
    float spin;              // rotation, radians per second
    float born, gone;        // seconds when it starts growing in and finishes shrinking away
};

constexpr float kAlways = 1e9f;

// Colours: amber, cyan, magenta, lime, sun yellow, ice white, coral, violet.
constexpr DemoShape kShapes[] = {
    {ShapeKind::kDisc, 1.00f, 0.56f, 0.16f, 46, 0.22f, 0.34f, 0.12f, 0.14f, 0.9f, 1.3f, 0.0f, 1.2f,
     0.0f, -kAlways, kAlways},
    {ShapeKind::kRoundedSquare, 0.21f, 0.88f, 1.00f, 40, 0.70f, 0.30f, 0.16f, 0.12f, 0.7f, 1.1f,
     1.5f, 0.3f, 0.6f, -kAlways, kAlways},
    {ShapeKind::kDiamond, 1.00f, 0.25f, 0.66f, 38, 0.50f, 0.66f, 0.28f, 0.12f, 0.55f, 0.9f, 2.4f,
     2.0f, -0.8f, -kAlways, kAlways},
    {ShapeKind::kDisc, 0.61f, 1.00f, 0.29f, 30, 0.84f, 0.72f, 0.08f, 0.15f, 1.4f, 0.8f, 0.7f, 0.0f,
     0.0f, 0.6f, 4.4f},
    {ShapeKind::kTriangle, 1.00f, 0.88f, 0.29f, 44, 0.30f, 0.74f, 0.14f, 0.10f, 0.8f, 1.5f, 3.1f,
     0.9f, 0.9f, 1.3f, kAlways},
    {ShapeKind::kRing, 0.94f, 0.96f, 1.00f, 52, 0.55f, 0.30f, 0.10f, 0.10f, 1.1f, 0.6f, 0.2f, 1.7f,
     0.0f, 2.2f, kAlways},
    {ShapeKind::kRoundedSquare, 1.00f, 0.45f, 0.38f, 26, 0.12f, 0.70f, 0.06f, 0.14f, 1.2f, 1.0f,
     1.0f, 0.4f, -1.2f, -kAlways, 3.1f},
    {ShapeKind::kDisc, 0.70f, 0.52f, 1.00f, 24, 0.90f, 0.22f, 0.06f, 0.08f, 1.6f, 1.9f, 0.5f, 2.2f,
     0.0f, 3.4f, kAlways},
    {ShapeKind::kDiamond, 0.21f, 0.88f, 1.00f, 22, 0.40f, 0.16f, 0.20f, 0.05f, 0.9f, 2.1f, 0.3f,
     0.8f, 1.6f, -kAlways, 2.0f},
    {ShapeKind::kDisc, 1.00f, 0.56f, 0.16f, 18, 0.62f, 0.86f, 0.22f, 0.04f, 1.3f, 1.7f, 1.9f, 0.1f,
     0.0f, 4.0f, kAlways},
};

constexpr float kGrowSeconds = 0.45f;  // time to grow in and to shrink away

// ---------------------------------------------------------------- Background

std::uint32_t Hash2(std::int32_t x, std::int32_t y) {
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

float Lattice(std::int32_t x, std::int32_t y) {
    return static_cast<float>(Hash2(x, y) & 0xFFFFu) / 65535.0f;
}

// Smooth value noise with cells of `cell` pixels.
float ValueNoise(float x, float y, float cell) {
    const float fx = x / cell, fy = y / cell;
    const float ix = std::floor(fx), iy = std::floor(fy);
    const float tx = fx - ix, ty = fy - iy;
    const float sx = tx * tx * (3.0f - 2.0f * tx), sy = ty * ty * (3.0f - 2.0f * ty);
    const auto x0 = static_cast<std::int32_t>(ix), y0 = static_cast<std::int32_t>(iy);
    const float a = Lattice(x0, y0), b = Lattice(x0 + 1, y0);
    const float c = Lattice(x0, y0 + 1), d = Lattice(x0 + 1, y0 + 1);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

void PaintBackground(float* rgb, int width, int height) {
    const float scale = static_cast<float>(width) / kDemoWidth;
    for (int y = 0; y < height; ++y) {
        const float v = static_cast<float>(y) / static_cast<float>(height);
        for (int x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(width);
            const float px = static_cast<float>(x), py = static_cast<float>(y);
            const float n = 0.65f * ValueNoise(px, py, 90.0f * scale) +
                            0.35f * ValueNoise(px, py, 17.0f * scale);
            const float grain = (static_cast<float>(Hash2(x, y) & 255u) / 255.0f - 0.5f) * 0.025f;
            // Faint grid every 40 pixels.
            const float cell = 40.0f * scale;
            const float gx = std::fabs(std::fmod(px, cell) - cell * 0.5f);
            const float gy = std::fabs(std::fmod(py, cell) - cell * 0.5f);
            const float grid = (gx > cell * 0.5f - 1.0f || gy > cell * 0.5f - 1.0f) ? 0.035f : 0.0f;
            const float dx = u - 0.5f, dy = v - 0.5f;
            const float vignette = 1.0f - 0.9f * (dx * dx + dy * dy);
            const float base = (0.05f + 0.13f * n) * vignette + grain + grid;
            float* p = rgb + (static_cast<std::size_t>(y) * width + x) * 3;
            p[0] = base * (0.55f + 0.25f * u);
            p[1] = base * (0.80f + 0.15f * v);
            p[2] = base * 1.25f;
        }
    }
}

// ---------------------------------------------------------------- Shapes

// Signed distance (negative inside) to a shape of half extent s at the origin.
float ShapeDistance(ShapeKind kind, float x, float y, float s) {
    switch (kind) {
        case ShapeKind::kDisc:
            return std::sqrt(x * x + y * y) - s;
        case ShapeKind::kRing: {
            const float r = std::sqrt(x * x + y * y);
            return std::fabs(r - s * 0.72f) - s * 0.28f;
        }
        case ShapeKind::kRoundedSquare: {
            const float corner = s * 0.3f;
            const float qx = std::fabs(x) - (s - corner), qy = std::fabs(y) - (s - corner);
            const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
            return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - corner;
        }
        case ShapeKind::kDiamond:
            return (std::fabs(x) + std::fabs(y) - s) * 0.70710678f;
        case ShapeKind::kTriangle: {
            // Equilateral triangle pointing up (y grows downward), half side r.
            const float k = 1.7320508f;
            const float r = s * 0.8660254f;
            float px = std::fabs(x) - r;
            float py = -y + r / k;
            if (px + k * py > 0.0f) {
                const float nx = (px - k * py) * 0.5f, ny = (-k * px - py) * 0.5f;
                px = nx;
                py = ny;
            }
            px -= std::clamp(px, -2.0f * r, 0.0f);
            const float length = std::sqrt(px * px + py * py);
            return py < 0.0f ? length : -length;
        }
    }
    return 1e9f;
}

// Size factor 0..1 for a shape's growth in and out (smoothstep).
float Presence(const DemoShape& shape, float seconds) {
    const float grow = std::clamp((seconds - shape.born) / kGrowSeconds, 0.0f, 1.0f);
    const float shrink = std::clamp((shape.gone - seconds) / kGrowSeconds, 0.0f, 1.0f);
    const float t = std::min(grow, shrink);
    return t * t * (3.0f - 2.0f * t);
}

void PaintShape(float* rgb, int width, int height, const DemoShape& shape, float seconds) {
    const float presence = Presence(shape, seconds);
    if (presence <= 0.0f) return;
    const float scale = static_cast<float>(width) / kDemoWidth;
    const float cx =
        (shape.centerX + shape.ampX * std::sin(shape.freqX * seconds + shape.phaseX)) * width;
    const float cy = (shape.centerY + shape.ampY * std::sin(shape.freqY * seconds + shape.phaseY)) *
                     static_cast<float>(height);
    const float s = shape.size * scale * presence;
    const float angle = shape.spin * seconds;
    const float ca = std::cos(angle), sa = std::sin(angle);
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - s * 1.5f - 2.0f)));
    const int x1 = std::min(width, static_cast<int>(std::ceil(cx + s * 1.5f + 2.0f)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - s * 1.5f - 2.0f)));
    const int y1 = std::min(height, static_cast<int>(std::ceil(cy + s * 1.5f + 2.0f)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx,
                        dy = static_cast<float>(y) + 0.5f - cy;
            const float lx = dx * ca + dy * sa, ly = -dx * sa + dy * ca;
            const float d = ShapeDistance(shape.kind, lx, ly, s);
            const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (coverage <= 0.0f) continue;
            // A soft highlight toward the upper left, darker toward the rim.
            const float rim = std::clamp(-d / std::max(s, 1.0f), 0.0f, 1.0f);
            const float light = 0.78f + 0.22f * rim - 0.10f * (dx + dy) / std::max(s, 1.0f) * 0.5f;
            float* p = rgb + (static_cast<std::size_t>(y) * width + x) * 3;
            p[0] += (std::min(1.0f, shape.r * light) - p[0]) * coverage;
            p[1] += (std::min(1.0f, shape.g * light) - p[1]) * coverage;
            p[2] += (std::min(1.0f, shape.b * light) - p[2]) * coverage;
        }
    }
}

}  // namespace

DemoBackground MakeDemoBackground(int width, int height) {
    DemoBackground background;
    background.width = width;
    background.height = height;
    background.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    PaintBackground(background.rgb.data(), width, height);
    return background;
}

Frame MakeDemoFrame(std::int64_t index, const DemoBackground& background) {
    const int width = background.width, height = background.height;
    const float seconds = static_cast<float>(index) / kDemoFrameRate;
    // The background breathes: +-12 percent over four seconds.
    const float breath = 1.0f + 0.12f * std::sin(seconds * 1.5707963f);
    std::vector<float> rgb(background.rgb.size());
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = background.rgb[i] * breath;
    for (const DemoShape& shape : kShapes) PaintShape(rgb.data(), width, height, shape, seconds);

    Frame frame = MakeFrame(width, height, Depth::k8);
    std::uint8_t* out = frame.pixels.data();
    for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
        out[4 * i] = 255;
        for (int c = 0; c < 3; ++c) {
            const float v = std::clamp(rgb[3 * i + c], 0.0f, 1.0f);
            out[4 * i + 1 + c] = static_cast<std::uint8_t>(v * 255.0f + 0.5f);
        }
    }
    return frame;
}

}  // namespace vantrel::cli
