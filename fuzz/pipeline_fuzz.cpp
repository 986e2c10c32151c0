// Fuzz target: the frame pipeline with any RenderSettings (NaN, infinities,
// huge and negative numbers, out-of-range popups) on small frames, with
// optional previous and time-shift frames of their own sizes, and optional
// track states of earlier frames.
#include <cstdint>
#include <vector>

#include "pipeline/frame_pipeline.h"
#include "fuzz/fuzz_settings.h"

namespace {

struct Frame {
    std::vector<std::uint8_t> pixels;
    vantrel::FrameBuffer view;
};

// Sizes 0..40 (0 and 1 included), pixels from a small seeded pattern.
Frame MakeFrame(vantrel::fuzz::FuzzInput& in) {
    Frame f;
    const int w = in.Byte() % 41;
    const int h = in.Byte() % 41;
    const std::uint32_t seed = in.U32();
    const std::uint8_t shapes = in.Byte();
    f.pixels.resize(static_cast<std::size_t>(w) * h * 4);
    std::uint32_t state = seed | 1u;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            std::uint8_t* p = &f.pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            // Blocky bright shapes over noise so that detection finds regions.
            const bool inShape = ((x / 6 + y / 5 + shapes) % 3) == 0;
            p[0] = static_cast<std::uint8_t>(state >> 24);
            p[1] = inShape ? 250 : static_cast<std::uint8_t>(state);
            p[2] = inShape ? static_cast<std::uint8_t>(shapes * 7)
                           : static_cast<std::uint8_t>(state >> 8);
            p[3] = static_cast<std::uint8_t>(state >> 16);
        }
    }
    f.view.data = f.pixels.empty() ? nullptr : f.pixels.data();
    f.view.width = w;
    f.view.height = h;
    f.view.rowBytes = w * 4;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vantrel::fuzz::FuzzInput in{data, size};
    vantrel::RenderSettings settings;
    const std::uint8_t frames = in.Byte();
    Frame current = MakeFrame(in);
    Frame previous = MakeFrame(in);
    Frame shifted = MakeFrame(in);
    vantrel::fuzz::FuzzRenderSettings(in, settings);
    // Up to three earlier frames (the previous frame's pixels, shifted by
    // nothing) stepped first, so that trails, fades and label memory read
    // a window of states.
    std::vector<vantrel::TrackFrame> states;
    const int earlier = (frames >> 2) & 3;
    for (int k = 0; k < earlier; ++k) {
        std::vector<const vantrel::TrackFrame*> window;
        for (const vantrel::TrackFrame& s : states) window.push_back(&s);
        Frame copy = previous;
        copy.view.data = copy.pixels.empty() ? nullptr : copy.pixels.data();
        vantrel::TrackFrame state;
        vantrel::RunFramePipeline(copy.view, nullptr, nullptr, settings,
                                  vantrel::TrackHistory{window}, &state);
        states.push_back(std::move(state));
    }
    std::vector<const vantrel::TrackFrame*> window;
    for (const vantrel::TrackFrame& s : states) window.push_back(&s);
    vantrel::RunFramePipeline(current.view, (frames & 1) ? &previous.view : nullptr,
                              (frames & 2) ? &shifted.view : nullptr, settings,
                              vantrel::TrackHistory{window});
    return 0;
}
