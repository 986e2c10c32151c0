#include "tools/track_eval/track_scenes.h"

#include <cmath>
#include <cstddef>

namespace vantrel::track_eval {

namespace {

constexpr std::int32_t kWidth = 320;
constexpr std::int32_t kHeight = 240;

SceneFrame BlankFrame(std::int32_t width = kWidth, std::int32_t height = kHeight) {
    SceneFrame f;
    f.width = width;
    f.height = height;
    f.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    for (std::size_t i = 0; i < f.pixels.size(); i += 4) f.pixels[i] = 255;
    return f;
}

// A white disc of radius r centred at (cx, cy): every pixel whose centre
// lies within r.
void Disc(SceneFrame& f, float cx, float cy, float r) {
    const int x0 = static_cast<int>(std::floor(cx - r));
    const int x1 = static_cast<int>(std::ceil(cx + r));
    const int y0 = static_cast<int>(std::floor(cy - r));
    const int y1 = static_cast<int>(std::ceil(cy + r));
    for (int y = y0; y <= y1; ++y) {
        if (y < 0 || y >= f.height) continue;
        for (int x = x0; x <= x1; ++x) {
            if (x < 0 || x >= f.width) continue;
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float dy = static_cast<float>(y) + 0.5f - cy;
            if (dx * dx + dy * dy > r * r) continue;
            std::uint8_t* p = f.pixels.data() + (static_cast<std::size_t>(y) * f.width + x) * 4;
            p[1] = p[2] = p[3] = 255;
        }
    }
}

void Object(SceneFrame& f, std::int32_t id, float cx, float cy, float r) {
    Disc(f, cx, cy, r);
    f.truth.push_back(TruthObject{id, cx, cy});
}

// Reflects a coordinate moving freely into [lo, hi].
float Bounce(float v, float lo, float hi) {
    const float span = hi - lo;
    float t = std::fmod(v - lo, 2.0f * span);
    if (t < 0.0f) t += 2.0f * span;
    return t <= span ? lo + t : lo + 2.0f * span - t;
}

// A small deterministic generator (xorshift) for the noise and the sixty.
struct Noise {
    std::uint32_t state = 0x9E3779B9u;
    float Next() {  // 0..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state % 100000u) / 100000.0f;
    }
};

Scene SizeSwap() {
    Scene s;
    s.name = "size swap";
    for (int n = 0; n < 60; ++n) {
        SceneFrame f = BlankFrame();
        const float t = static_cast<float>(n) / 59.0f;
        Object(f, 0, 100.0f, 120.0f, 10.0f + 14.0f * t);
        Object(f, 1, 220.0f, 120.0f, 24.0f - 14.0f * t);
        s.frames.push_back(std::move(f));
    }
    return s;
}

Scene Occlusion() {
    Scene s;
    s.name = "occlusion";
    for (int n = 0; n < 60; ++n) {
        SceneFrame f = BlankFrame();
        const float x = 40.0f + 3.0f * static_cast<float>(n);
        Object(f, 0, x, 50.0f, 9.0f);
        if (n < 25 || n >= 29) Object(f, 1, x + 20.0f, 120.0f, 9.0f);
        Object(f, 2, 280.0f - 3.0f * static_cast<float>(n), 190.0f, 9.0f);
        s.frames.push_back(std::move(f));
    }
    return s;
}

Scene Crossing() {
    Scene s;
    s.name = "crossing";
    for (int n = 0; n < 60; ++n) {
        SceneFrame f = BlankFrame();
        const float step = 4.0f * static_cast<float>(n);
        Object(f, 0, 40.0f + step, 120.0f, 10.0f);
        Object(f, 1, 280.0f - step, 122.0f, 10.0f);
        s.frames.push_back(std::move(f));
    }
    return s;
}

Scene Fast() {
    Scene s;
    s.name = "fast";
    // Three discs cross the frame at 5 %, 3.5 % and 2 % of its diagonal a frame.
    const float diagonal = std::sqrt(static_cast<float>(kWidth * kWidth + kHeight * kHeight));
    const float speeds[3] = {0.05f * diagonal, 0.035f * diagonal, 0.02f * diagonal};
    for (int n = 0; n < 14; ++n) {
        SceneFrame f = BlankFrame();
        for (int k = 0; k < 3; ++k) {
            const float x = 15.0f + speeds[k] * static_cast<float>(n);
            Object(f, k, x, 50.0f + 70.0f * static_cast<float>(k), 8.0f);
        }
        s.frames.push_back(std::move(f));
    }
    return s;
}

Scene Sixty() {
    Scene s;
    s.name = "sixty";
    s.width = 640;
    s.height = 360;
    s.matchRadius = 4.0f;
    struct Mover {
        float x, y, vx, vy;
    };
    // A 10 x 6 grid, each disc with its own direction and a speed of up to
    // 2 pixels a frame, bouncing off the frame edges.
    Noise noise;
    Mover movers[60];
    for (int k = 0; k < 60; ++k) {
        movers[k].x = 32.0f + 64.0f * static_cast<float>(k % 10);
        movers[k].y = 30.0f + 60.0f * static_cast<float>(k / 10);
        const float angle = 6.2831853f * noise.Next();
        const float speed = 0.5f + 1.5f * noise.Next();
        movers[k].vx = speed * std::cos(angle);
        movers[k].vy = speed * std::sin(angle);
    }
    for (int n = 0; n < 60; ++n) {
        SceneFrame f = BlankFrame(s.width, s.height);
        for (int k = 0; k < 60; ++k) {
            const float t = static_cast<float>(n);
            Object(f, k, Bounce(movers[k].x + movers[k].vx * t, 6.0f, 634.0f),
                   Bounce(movers[k].y + movers[k].vy * t, 6.0f, 354.0f), 4.0f);
        }
        s.frames.push_back(std::move(f));
    }
    return s;
}

Scene Flicker() {
    Scene s;
    s.name = "flicker";
    s.confirmFrames = 2;  // hides the one-frame specks
    Noise noise;
    for (int n = 0; n < 60; ++n) {
        SceneFrame f = BlankFrame();
        for (int k = 0; k < 4; ++k) {
            const float x = 40.0f + 60.0f * static_cast<float>(k) + 1.5f * static_cast<float>(n);
            Object(f, k, x, 60.0f + 40.0f * static_cast<float>(k), 8.0f);
        }
        // Specks that last one frame each: noise, not objects.
        for (int k = 0; k < 3; ++k) {
            Disc(f, 10.0f + 300.0f * noise.Next(), 10.0f + 220.0f * noise.Next(), 3.0f);
        }
        s.frames.push_back(std::move(f));
    }
    return s;
}

}  // namespace

FrameBuffer View(SceneFrame& frame, std::int32_t width, std::int32_t height) {
    FrameBuffer v;
    v.data = frame.pixels.data();
    v.width = width;
    v.height = height;
    v.rowBytes = width * 4;
    return v;
}

std::vector<Scene> MakeTrackScenes() {
    std::vector<Scene> scenes;
    scenes.push_back(SizeSwap());
    scenes.push_back(Occlusion());
    scenes.push_back(Crossing());
    scenes.push_back(Fast());
    scenes.push_back(Sixty());
    scenes.push_back(Flicker());
    return scenes;
}

}  // namespace vantrel::track_eval
