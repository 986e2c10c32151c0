/*
 * Renders a fixed list of scenes through a plug-in binary and keeps the output bytes, so that two
 * builds can be compared exactly. RenderOfxScenes gives each entry of Scenes() its own RawHost,
 * sets the listed parameters by table row and joins the scene's output buffers into one byte
 * vector. The plug-in pulls its source frames through a callback, which makes them with ImageOf
 * from the frame number and the depth. WriteRenders and ReadRenders carry those vectors through a
 * file and have to agree on its layout.
 */
#include "tests/ofx/ofx_scene_renders.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/choices.h"
#include "ofx/ofx_params.h"
#include "params/param_index.h"
#include "tests/ofx/raw_host.h"
#include "tests/support/test_scene.h"

namespace vantrel::test::ofxhost {

namespace {

// With four channels a frame takes 96 * 64 * 4 = 24576 bytes at byte depth and four times that at
// float depth.
constexpr int kWidth = 96;
constexpr int kHeight = 64;

struct Scene {
    const char* depth;
    std::vector<std::pair<int, double>> values;  // table row, value (choices from 0)
    std::vector<int> order;                      // frames rendered, in order
};

// The two rectangles move in opposite directions so that frames differ: at frame 3 the x arguments
// are 19 and 31 for the first and 58 and 68 for the second.
OwnedFrame FrameOf(int i) {
    OwnedFrame f = MakeTestScene(kWidth, kHeight, i);
    PaintRect(f, 4 + 5 * i, 8, 16 + 5 * i, 20, 250, 250, 240);
    PaintRect(f, 70 - 4 * i, 40, 80 - 4 * i, 52, 255, 255, 255);
    return f;
}

// The frame as an RGBA image, rows bottom up (16-bit v * 257 plus a little
// noise, float v / 255 with some samples above 1).
std::shared_ptr<HostImage> ImageOf(int i, const std::string& depth) {
    const OwnedFrame f = FrameOf(i);
    auto image = std::make_shared<HostImage>();
    image->depth = depth;
    image->width = kWidth;
    image->height = kHeight;
    // BytesPerChannel reads depth, so depth has to be set before this line.
    const int bpc = image->BytesPerChannel();
    image->memory.assign(static_cast<std::size_t>(kWidth * kHeight * 4 * bpc), 0);
    for (int y = 0; y < kHeight; ++y) {
        // Flips the rows, since the source view starts at the top: y = 0 reads source row 63.
        const std::uint8_t* src =
            f.view.data + static_cast<std::size_t>(kHeight - 1 - y) * f.view.rowBytes;
        std::uint8_t* row = image->Data() + static_cast<std::ptrdiff_t>(y) * image->RowBytes();
        for (int x = 0; x < kWidth; ++x) {
            // The source stores alpha first, so byte 0 of each pixel moves to the end.
            const std::uint8_t rgba[4] = {src[4 * x + 1], src[4 * x + 2], src[4 * x + 3],
                                          src[4 * x]};
            for (int c = 0; c < 4; ++c) {
                std::uint8_t* dst = row + (4 * x + c) * bpc;
                if (bpc == 1) {
                    *dst = rgba[c];
                } else if (bpc == 2) {
                    std::uint32_t v =
                        rgba[c] * 257u + (c == 3 ? 0u : static_cast<std::uint32_t>((x + y) % 3));
                    // The noise can pass the 16-bit range: 255 * 257 + 2 = 65537 is held at 65535
                    // instead of wrapping to 1.
                    const std::uint16_t s = static_cast<std::uint16_t>(v > 65535u ? 65535u : v);
                    std::memcpy(dst, &s, 2);
                } else {
                    float v = static_cast<float>(rgba[c]) / 255.0f;
                    // Columns 0, 7, 14 and so on are scaled, so a white sample there becomes 1.25;
                    // alpha is left alone.
                    if (c < 3 && x % 7 == 0) v *= 1.25f;
                    std::memcpy(dst, &v, 4);
                }
            }
        }
    }
    return image;
}

// A scene's position here is its index in the renders and in the file, so both sides of a
// comparison need the same list.
std::vector<Scene> Scenes() {
    const std::vector<std::pair<int, double>> overlay = {{kParamEnableLabels, 1},
                                                         {kParamBorderThickness, 3},
                                                         {kParamEnableMarkers, 1},
                                                         {kParamDataPanel, 1}};
    std::vector<std::pair<int, double>> tracking = overlay;
    tracking.insert(tracking.end(), {{kParamTrackIds, 1},
                                     {kParamTrackMode, kTrackPersistent},
                                     {kParamEnableTrails, 1},
                                     {kParamTrailLength, 4},
                                     {kParamFadeIn, 4}});
    // The tracking scenes ask for frames out of order, with jumps forward and back. The output
    // bytes are stored in this order, not by time.
    return {{kOfxBitDepthByte, overlay, {0}},
            {kOfxBitDepthByte, tracking, {3, 0, 5, 4, 1, 2}},
            {kOfxBitDepthShort, overlay, {0}},
            {kOfxBitDepthFloat, tracking, {2, 0, 1}}};
}

}  // namespace

std::string RenderOfxScenes(const std::string& binaryPath,
                            std::vector<std::vector<std::uint8_t>>& renders) {
    renders.clear();
    for (const Scene& scene : Scenes()) {
        // A new host for each scene reloads the plug-in, so no instance is carried from one scene
        // into the next.
        RawHost host;
        if (std::string e = host.Load(binaryPath); !e.empty()) return e;
        if (host.LoadAndDescribe() != kOfxStatOK) return "load or describe failed";
        if (host.DescribeInContext(kOfxImageEffectContextFilter) != kOfxStatOK) {
            return "describe in context failed";
        }
        const std::string depth = scene.depth;
        Effect* e = host.CreateInstance(
            kOfxImageEffectContextFilter,
            [depth](double t) -> std::shared_ptr<HostImage> {
                // The cast drops the fraction, so 2.9 gives frame 2. Times outside frames 0 to 7
                // give null, which ClipGetImage reports as kOfxStatFailed.
                const int i = static_cast<int>(t);
                return i >= 0 && i < 8 ? ImageOf(i, depth) : nullptr;
            },
            depth, kWidth, kHeight, 4, false);
        if (e == nullptr) return "create instance failed";
        for (const auto& [row, value] : scene.values) {
            const char* name = ofx::kScriptNames[static_cast<std::size_t>(row)].text;
            auto it = e->params.find(name);
            if (it == e->params.end()) return std::string("no parameter ") + name;
            it->second.values = {value};
        }
        std::vector<std::uint8_t> bytes;
        for (int t : scene.order) {
            if (host.Render(e, t) != kOfxStatOK) return "render failed";
            const HostImage& out = *e->clips[kOfxImageEffectOutputClipName].output;
            // The bytes are copied now because the next render of this instance writes to the same
            // output buffer.
            bytes.insert(bytes.end(), out.memory.begin(), out.memory.end());
        }
        host.DestroyInstance(e);
        renders.push_back(std::move(bytes));
    }
    return "";
}

bool WriteRenders(const std::string& path, const std::vector<std::vector<std::uint8_t>>& renders) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = true;
    const std::uint64_t count = renders.size();
    ok = ok && std::fwrite(&count, sizeof count, 1, f) == 1;
    for (const auto& r : renders) {
        const std::uint64_t size = r.size();
        ok = ok && std::fwrite(&size, sizeof size, 1, f) == 1;
        ok = ok && std::fwrite(r.data(), 1, r.size(), f) == r.size();
    }
    // fclose comes first so that the file is closed even after a failed write, and because it can
    // itself report a failed flush.
    return std::fclose(f) == 0 && ok;
}

bool ReadRenders(const std::string& path, std::vector<std::vector<std::uint8_t>>& renders) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::uint64_t count = 0;
    // The limits on count and size keep a damaged header from causing a huge allocation or a very
    // long loop.
    bool ok = std::fread(&count, sizeof count, 1, f) == 1 && count < 64;
    for (std::uint64_t i = 0; ok && i < count; ++i) {
        std::uint64_t size = 0;
        ok = std::fread(&size, sizeof size, 1, f) == 1 && size < (std::uint64_t{1} << 30);
        // After a failed size read the vector stays empty, so an unread size is not used for the
        // allocation.
        std::vector<std::uint8_t> r(ok ? size : 0);
        ok = ok && std::fread(r.data(), 1, r.size(), f) == r.size();
        renders.push_back(std::move(r));
    }
    std::fclose(f);
    return ok;
}

}  // namespace vantrel::test::ofxhost
