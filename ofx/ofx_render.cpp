// Sections:
//   Images ........ ImageView, ViewOfImage, Import, Export
//   Clip state .... StateKey, StepClip, StateBefore
//   Actions ....... RenderAction, FramesNeededAction

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <new>
#include <string>

#include "clip/frame_hash.h"
#include "clip/frame_needs.h"
#include "clip/plate_model.h"
#include "clip/state_cache.h"
#include "detect/background_model.h"
#include "hostapi/pixel_format.h"
#include "ofx/ofx_host.h"
#include "ofx/ofx_instance.h"
#include "ofxapi/ofx_names.h"
#include "ofxapi/ofx_status.h"
#include "params/settings_key.h"
#include "pipeline/frame_pipeline.h"
#include "plugin/clean_plate.h"
#include "plugin/deep_color.h"
#include "plugin/deep_render.h"

namespace vantrel::ofx {

namespace {

// White in the 16-bit deep format: 65535 from the host maps to 32768 here and back again.
constexpr std::uint32_t kDeepWhite = 32768;

// The host's 16-bit range to the other host's deep range and back, both
// rounding to nearest (the renderer's file conversion).
std::uint16_t WideToDeep(std::uint32_t v) {
    // Values above the range are clamped first. Adding half the divisor before dividing rounds to
    // nearest: 32768 becomes 16384, and both 1 and 2 become 1. Two host values can thus share one
    // deep value, which is why Import keeps the originals for Export.
    const std::uint64_t w = v > 65535u ? 65535u : v;
    return static_cast<std::uint16_t>((2u * w * kDeepWhite + 65535u) / (2u * 65535u));
}
std::uint16_t DeepToWide(std::uint32_t v) {
    // The reverse step: 16384 gives 32768, and 1 gives 2. A host value of 1 would therefore return
    // as 2 after a round trip.
    const std::uint64_t a = v > kDeepWhite ? kDeepWhite : v;
    return static_cast<std::uint16_t>((2u * a * 65535u + kDeepWhite) / (2u * kDeepWhite));
}

// ---------------------------------------------------------------- images

struct ImageView {
    // Address of the pixel at (bounds.x1, bounds.y1), the bottom left one. The host owns the
    // memory, so a view is valid only until its image is released.
    std::uint8_t* data = nullptr;
    // Bytes from one row to the row above it; may be negative.
    std::int32_t rowBytes = 0;
    OfxRectI bounds{0, 0, 0, 0};
    // Stands for the sample depth only. The samples of a view lie in the order red, green, blue,
    // alpha, and Import and Export do the reordering.
    PF_PixelFormat format = PF_PixelFormat_INVALID;
    std::int32_t channels = 0;  // 4 RGBA, 3 RGB
};

// Bytes of one sample: 1, 2 or 4. An invalid format would also give 4, so ViewOfImage rejects that
// case before asking.
std::int32_t ChannelBytes(PF_PixelFormat format) {
    return format == PF_PixelFormat_ARGB32 ? 1 : format == PF_PixelFormat_ARGB64 ? 2 : 4;
}

// An image's pixels; false for a depth or components the effect does not take.
bool ViewOfImage(OfxPropertySetHandle image, ImageView& v) {
    // The fields are filled even when the result is false, so a caller must not use the view
    // without checking the result.
    v.data = static_cast<std::uint8_t*>(GetPointer(image, kOfxImagePropData, 0));
    v.rowBytes = GetInt(image, kOfxImagePropRowBytes, 0, 0);
    v.bounds.x1 = GetInt(image, kOfxImagePropBounds, 0, 0);
    v.bounds.y1 = GetInt(image, kOfxImagePropBounds, 1, 0);
    v.bounds.x2 = GetInt(image, kOfxImagePropBounds, 2, 0);
    v.bounds.y2 = GetInt(image, kOfxImagePropBounds, 3, 0);
    const std::string depth = GetString(image, kOfxImageEffectPropPixelDepth, 0, "");
    const std::string components = GetString(image, kOfxImageEffectPropComponents, 0, "");
    v.format = depth == kOfxBitDepthByte    ? PF_PixelFormat_ARGB32
               : depth == kOfxBitDepthShort ? PF_PixelFormat_ARGB64
               : depth == kOfxBitDepthFloat ? PF_PixelFormat_ARGB128
                                            : PF_PixelFormat_INVALID;
    v.channels = components == kOfxImageComponentRGBA  ? 4
                 : components == kOfxImageComponentRGB ? 3
                                                       : 0;
    if (v.data == nullptr || v.format == PF_PixelFormat_INVALID || v.channels == 0) return false;
    const std::int64_t width = std::int64_t{v.bounds.x2} - v.bounds.x1;
    if (width <= 0 || v.bounds.y2 <= v.bounds.y1) return false;
    const std::int64_t row = width * v.channels * ChannelBytes(v.format);
    // A row must hold at least its own pixels, or PixelOf would run into the next one. The
    // absolute value admits rows stored downwards in memory. For example, 1920 RGBA float pixels
    // need 1920 * 4 * 4 = 30720 bytes.
    return std::llabs(v.rowBytes) >= row;
}

// The address of pixel (x, y) of a view inside its bounds: rows bottom up
// from bounds.y1, the row offset a signed 64-bit product.
std::uint8_t* PixelOf(const ImageView& v, std::int32_t x, std::int32_t y) {
    // The first factor is widened to 64 bits so that the product cannot overflow 32 bits on large
    // images. Nothing is checked here: callers clip x and y to the bounds beforehand.
    const std::int64_t row = (std::int64_t{y} - v.bounds.y1) * v.rowBytes;
    const std::int64_t column =
        (std::int64_t{x} - v.bounds.x1) * v.channels * ChannelBytes(v.format);
    return v.data + row + column;
}

// Makes f an all-zero frame with its world pointing at its own pixels. Rows are packed without
// padding, and Import and Export rely on that when they compute a pixel's position as row * width
// + column. Width and height must be positive.
void SetUpWorld(HostFrame& f, PF_PixelFormat format, std::int32_t width, std::int32_t height) {
    const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(format));
    f.format = format;
    f.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bpp, 0);
    // Room for the host's own 16-bit samples, four per pixel like the deep ones, so that Export
    // can return unchanged samples exactly.
    if (format == PF_PixelFormat_ARGB64) f.wide.assign(f.pixels.size() / 2, 0);
    f.world = PF_EffectWorld{};
    // The world points into the pixel vector, so a copy of the frame needs this pointer set again,
    // as RenderAction does for its result.
    f.world.data = f.pixels.data();
    f.world.width = width;
    f.world.height = height;
    f.world.rowbytes = width * static_cast<std::int32_t>(bpp);
    f.world.world_flags = format == PF_PixelFormat_ARGB64 ? PF_WorldFlag_DEEP : 0;
    f.world.pix_aspect_ratio = PF_RationalScale{1, 1};
}

// The view's pixels over `area` (pixel coordinates) as a frame of the other
// host: row 0 is the top row, pixels outside the view transparent black.
void Import(const ImageView& v, const OfxRectI& area, HostFrame& f) {
    const std::int32_t w = area.x2 - area.x1;
    const std::int32_t h = area.y2 - area.y1;
    SetUpWorld(f, v.format, w, h);
    f.present = true;
    const std::int32_t x1 = std::max(area.x1, v.bounds.x1);
    const std::int32_t x2 = std::min(area.x2, v.bounds.x2);
    for (std::int32_t r = 0; r < h; ++r) {
        // Rows are flipped: with area.y2 = 1080, row 0 reads y = 1079 and row 1079 reads y = 0.
        // Rows and columns the view does not cover are skipped and keep the zeros from SetUpWorld.
        const std::int32_t y = area.y2 - 1 - r;
        if (y < v.bounds.y1 || y >= v.bounds.y2) continue;
        for (std::int32_t x = x1; x < x2; ++x) {
            const std::uint8_t* src = PixelOf(v, x, y);
            const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(w) +
                                   static_cast<std::size_t>(x - area.x1);
            if (v.format == PF_PixelFormat_ARGB32) {
                std::uint8_t* dst = f.pixels.data() + at * 4;
                // An image without alpha counts as opaque where it has pixels; the area outside
                // the view still has alpha 0.
                dst[kAlpha] = v.channels == 4 ? src[3] : 255;
                dst[kRed] = src[0];
                dst[kGreen] = src[1];
                dst[kBlue] = src[2];
            } else if (v.format == PF_PixelFormat_ARGB64) {
                std::uint16_t s[4];
                // Samples are copied through memcpy, so neither the host's buffer nor the byte
                // vector needs any particular alignment.
                std::memcpy(s, src, static_cast<std::size_t>(v.channels) * 2);
                if (v.channels == 3) s[3] = 65535;
                const std::uint16_t argb[4] = {s[3], s[0], s[1], s[2]};
                std::uint16_t deep[4];
                for (int c = 0; c < 4; ++c) deep[c] = WideToDeep(argb[c]);
                std::memcpy(f.pixels.data() + at * 8, deep, 8);
                // The unconverted samples at the same position and in the same channel order as
                // the deep ones, which the comparison in Export depends on.
                std::memcpy(f.wide.data() + at * 4, argb, 8);
            } else {
                float s[4];
                std::memcpy(s, src, static_cast<std::size_t>(v.channels) * 4);
                if (v.channels == 3) s[3] = 1.0f;
                const float argb[4] = {s[3], s[0], s[1], s[2]};
                std::memcpy(f.pixels.data() + at * 16, argb, 16);
            }
        }
    }
}

// Writes the frame (laid over `area`) into the view inside `window`. A
// 16-bit sample the effect left as it came in keeps the host's own value.
void Export(const HostFrame& f, const HostFrame& input, const OfxRectI& area, const ImageView& v,
            const OfxRectI& window) {
    // Only pixels inside the area, the image and the render window are written, so nothing outside
    // the requested window is touched.
    const std::int32_t w = area.x2 - area.x1;
    const std::int32_t x1 = std::max({area.x1, v.bounds.x1, window.x1});
    const std::int32_t x2 = std::min({area.x2, v.bounds.x2, window.x2});
    const std::int32_t y1 = std::max({area.y1, v.bounds.y1, window.y1});
    const std::int32_t y2 = std::min({area.y2, v.bounds.y2, window.y2});
    for (std::int32_t y = y1; y < y2; ++y) {
        const std::int32_t r = area.y2 - 1 - y;
        for (std::int32_t x = x1; x < x2; ++x) {
            std::uint8_t* dst = PixelOf(v, x, y);
            const std::size_t at = static_cast<std::size_t>(r) * static_cast<std::size_t>(w) +
                                   static_cast<std::size_t>(x - area.x1);
            if (f.format == PF_PixelFormat_ARGB32) {
                const std::uint8_t* s = f.pixels.data() + at * 4;
                const std::uint8_t rgba[4] = {s[kRed], s[kGreen], s[kBlue], s[kAlpha]};
                // Alpha is last in this order, so copying three samples for an RGB image simply
                // drops it.
                std::memcpy(dst, rgba, static_cast<std::size_t>(v.channels));
            } else if (f.format == PF_PixelFormat_ARGB64) {
                std::uint16_t deep[4];
                std::memcpy(deep, f.pixels.data() + at * 8, 8);
                const std::uint16_t* wide = input.wide.data() + at * 4;
                std::uint16_t out[4];
                for (int c = 0; c < 4; ++c) {
                    // If the deep value equals the converted input, the original goes out
                    // unchanged. An input of 1 becomes deep 1; left alone it returns as 1, where
                    // DeepToWide would have made it 2. A changed sample is converted back
                    // normally.
                    out[c] = deep[c] == WideToDeep(wide[c]) ? wide[c] : DeepToWide(deep[c]);
                }
                const std::uint16_t rgba[4] = {out[1], out[2], out[3], out[0]};
                std::memcpy(dst, rgba, static_cast<std::size_t>(v.channels) * 2);
            } else {
                float argb[4];
                std::memcpy(argb, f.pixels.data() + at * 16, 16);
                const float rgba[4] = {argb[1], argb[2], argb[3], argb[0]};
                std::memcpy(dst, rgba, static_cast<std::size_t>(v.channels) * 4);
            }
        }
    }
}

// A clip's image at `time` over `area`, converted; not present when the
// host has none (a frame it cannot give is an empty frame) or it is of
// another depth than the render's.
// Gives an image back to the host on every way out of the scope holding it.
struct ImageRelease {
    OfxPropertySetHandle image;
    ~ImageRelease() { Suites().effects->clipReleaseImage(image); }
};

// The result owns its pixels, so the host's image is already released on return. Callers test
// `present` to tell a missing frame from a black one.
HostFrame FetchFrame(OfxImageClipHandle clip, double time, const OfxRectI& area,
                     PF_PixelFormat format) {
    HostFrame f;
    const HostSuites& s = Suites();
    if (clip == nullptr) return f;
    OfxPropertySetHandle image = nullptr;
    const OfxStatus fetched = s.effects->clipGetImage(clip, time, nullptr, &image);
    // The host out of memory is this render out of memory, not a missing frame.
    if (fetched == kOfxStatErrMemory) throw std::bad_alloc();
    if (fetched != kOfxStatOK || image == nullptr) return f;
    // Constructed after the null check, so only an image that was really handed out is given back,
    // also when the import throws.
    const ImageRelease release{image};
    ImageView v;
    if (ViewOfImage(image, v) && v.format == format) Import(v, area, f);
    return f;
}

// The 8-bit working view of a frame (8-bit frames are viewed in place).
FrameBuffer WorkingView(const HostFrame& f, std::vector<std::uint8_t>& storage) {
    FrameBuffer view;
    if (!f.present) return view;
    if (f.format == PF_PixelFormat_ARGB32) {
        return FrameBuffer{const_cast<std::uint8_t*>(f.pixels.data()), f.world.width,
                           f.world.height, f.world.rowbytes};
    }
    ConvertToWorking8(&f.world, f.format, f.world.width, f.world.height, storage, view);
    return view;
}

// ---------------------------------------------------------------- clip state

struct RenderContext {
    OfxInstance& instance;
    OfxImageClipHandle source = nullptr;
    // The output image's bounds in pixels; every fetched frame is laid over it, so positions agree
    // between frames.
    OfxRectI area{};
    PF_PixelFormat format = PF_PixelFormat_ARGB32;
    std::int32_t rateDen = 1;
    // Whether the host gives frames at other times; it decides between the caches and the
    // instance's memo and kept inputs.
    bool temporal = false;
};

// One key for everything the memo depends on besides size and frame number: tracking settings,
// background settings and the plate's content. Only the path without temporal access compares it.
std::uint64_t StateKey(const RenderSettings& settings, PlateModel* plate) {
    std::uint64_t key = MixPlateHash(TrackingSettingsKey(settings), BackgroundModelKey(settings));
    if (plate != nullptr) key = MixPlateHash(key, PlateHash(*plate));
    return key;
}

// The cache keys and frame hashes of a clip's states, as the plug-in keys
// them: tracks by the tracking settings, models by the model's settings
// (and the tracking settings when the model reads the tracks), both by the
// frame size; a track state's frame hash carries the plate's hash.
struct HistoryKeys {
    StateCacheKey tracks;
    StateCacheKey models;
    // Tells a plate whose hash is 0 from no plate at all.
    bool plated = false;
    std::uint64_t plateHash = 0;

    // The plate is mixed into the frame's hash and not into the cache key, so after a change of
    // plate the old track states are still found by key but fail the hash comparison in
    // ResumeFrom.
    std::uint64_t TrackHash(std::uint64_t pixels) const {
        return plated ? MixPlateHash(pixels, plateHash) : pixels;
    }
};

HistoryKeys KeysOf(const RenderSettings& settings, const FrameNeeds& needs, std::int32_t w,
                   std::int32_t h, PlateModel* plate) {
    HistoryKeys k;
    k.tracks = StateCacheKey{TrackingSettingsKey(settings), w, h};
    std::uint64_t model = BackgroundModelKey(settings);
    // Tracking settings enter the model's key only if the model depends on the tracks; otherwise a
    // change of tracking settings would discard models that are still good.
    if (needs.persistent && needs.learnsBackground && ModelReadsTracks(settings)) {
        model = MixPlateHash(model, TrackingSettingsKey(settings));
    }
    k.models = StateCacheKey{model, w, h};
    k.plated = plate != nullptr;
    if (plate != nullptr) k.plateHash = PlateHash(*plate);
    return k;
}

// The caches index by 32 bits; frames outside 0..2147483647 are clamped to the nearest end.
std::int32_t FrameIndex32(std::int64_t frame) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(frame, 0, 2147483647));
}

// Steps `clip` through frames first..last, each detected against the frame
// previousBack before it, fetched from the Source clip; each frame's states
// go into the instance's caches.
void StepClip(RenderContext& c, ClipState& clip, std::int64_t first, std::int64_t last,
              const RenderSettings& settings, const FrameNeeds& needs, const BackgroundModel* plate,
              const HistoryKeys& keys) {
    // At least 1, so that the queue below holds a frame before the current one even when the needs
    // name none.
    const std::int64_t back = std::max<std::int32_t>(1, needs.previousBack);
    const std::size_t keep = StatesKept(needs);
    struct Held {
        std::int64_t index;
        HostFrame frame;
        std::vector<std::uint8_t> storage;
        FrameBuffer view;
    };
    // Each view points into its own entry's buffers. Moving an entry hands those buffers on, so
    // the views stay valid, whereas copying an entry would leave its view on the old pixels.
    std::deque<Held> held;  // the last back + 1 frames, oldest first
    // Starts up to `back` frames early to have the comparison frame ready. With first = 5 and back
    // = 2, frames 3 and 4 are only fetched, and 5 is then detected against 3. Near the start of
    // the clip there may be no earlier frame to fetch.
    for (std::int64_t j = std::max<std::int64_t>(0, first - back); j <= last; ++j) {
        Held h{j, FetchFrame(c.source, static_cast<double>(j), c.area, c.format), {}, {}};
        h.view = WorkingView(h.frame, h.storage);
        held.push_back(std::move(h));
        while (static_cast<std::int64_t>(held.size()) > back + 1) held.pop_front();
        if (j < first) continue;
        const Held& now = held.back();
        const FrameBuffer* previous = nullptr;
        // The front is the right frame only once the queue reaches back far enough. At the start
        // of the clip, or when that frame could not be fetched, detection runs without a previous
        // frame.
        if (held.front().index == j - back && HasPixels(held.front().view)) {
            previous = &held.front().view;
        }
        const std::uint64_t pixels = HashFramePixels(now.view);
        // Taken before this frame is learnt, so detection sees the background as it was before the
        // frame, just as RenderAction does with the state from StateBefore.
        const BackgroundModel* before = DetectionBackground(clip, needs, plate);
        if (needs.persistent) {
            StepTracksThrough(clip, now.view, previous, settings, before, keep);
            c.instance.caches->tracks.Store(keys.tracks, FrameIndex32(j), keys.TrackHash(pixels),
                                            clip.window.back());
        }
        if (needs.learnsBackground) {
            // Must follow the track step: the model may read this frame's tracks, which the step
            // has just put at the back of the window.
            LearnThrough(clip, now.view, settings,
                         needs.persistent && !clip.window.empty() ? &clip.window.back() : nullptr);
            c.instance.caches->models.Store(keys.models, FrameIndex32(j), pixels, clip.learnt);
        }
    }
}

// The latest frame before `frame` whose states (the track window and the
// model, as the frame needs them) the caches hold and whose pixels still
// hash as they did; the state through it goes into `clip`. -1, with `clip`
// empty, when there is none.
std::int64_t ResumeFrom(RenderContext& c, std::int64_t frame, const HistoryKeys& keys,
                        const FrameNeeds& needs, ClipState& clip) {
    OfxInstance& in = c.instance;
    std::int32_t bound = FrameIndex32(frame - 1);
    std::int32_t r = -1;
    // Searches both caches for a common frame. If tracks reach 9 and models 7, the bound drops to
    // 7 and both are asked again. A history that is not needed answers with the bound itself. When
    // the two differ, the smaller lies below the old bound, so the loop ends.
    while (bound >= 0) {
        const std::int32_t t =
            needs.persistent ? in.caches->tracks.LatestAtOrBefore(keys.tracks, bound) : bound;
        const std::int32_t m =
            needs.learnsBackground ? in.caches->models.LatestAtOrBefore(keys.models, bound) : bound;
        if (t < 0 || m < 0) break;
        if (t == m) {
            r = t;
            break;
        }
        bound = std::min(t, m);
    }
    if (r < 0) return -1;
    std::vector<std::uint8_t> storage;
    // The stored state counts only if the clip still shows the same pixels there, so the frame is
    // fetched and hashed again. Frames before it in the window are not fetched for a check.
    const HostFrame resumed = FetchFrame(c.source, static_cast<double>(r), c.area, c.format);
    const std::uint64_t pixels = HashFramePixels(WorkingView(resumed, storage));
    if (needs.persistent) {
        TrackFrame state;
        const std::int32_t keep = static_cast<std::int32_t>(StatesKept(needs));
        // The window is rebuilt oldest first: with r = 10 and four states kept, 7 to 9 are copied
        // and 10 is appended. A hash that differs or a range that cannot be copied leads to an
        // empty state and a fresh start.
        if (!in.caches->tracks.Find(keys.tracks, r, keys.TrackHash(pixels), state) ||
            !in.caches->tracks.CopyRange(keys.tracks, std::max(0, r - keep + 1), r - 1,
                                         clip.window)) {
            clip = ClipState{};
            return -1;
        }
        clip.window.push_back(std::move(state));
    }
    if (needs.learnsBackground) {
        std::uint64_t hash = 0;
        // The model must come from frame r itself and not from an earlier one, or it would lack
        // the frames between.
        if (in.caches->models.LatestAtOrBefore(keys.models, r, &clip.learnt, &hash) != r ||
            hash != pixels) {
            in.caches->models.Forget(keys.models);  // the clip changed under these settings
            clip = ClipState{};
            return -1;
        }
    }
    return r;
}

// The clip state through the frame before `frame`: with temporal access
// resumed from the caches and stepped on through the frames between;
// without, the state the instance kept when the frames came one apart.
ClipState StateBefore(RenderContext& c, std::int64_t frame, std::uint64_t key,
                      const RenderSettings& settings, const FrameNeeds& needs,
                      const BackgroundModel* plate, const HistoryKeys& keys) {
    OfxInstance& in = c.instance;
    if (!c.temporal) {
        const bool same = in.memoValid && in.memoKey == key &&
                          in.memoWidth == c.area.x2 - c.area.x1 &&
                          in.memoHeight == c.area.y2 - c.area.y1;
        // The memo holds the state through the last rendered frame, so it serves the next frame.
        // Rendering the same frame again needs the state from before it, or the frame would be
        // counted twice. Any other distance, or another key or size, starts empty.
        if (same && in.memoFrame == frame - 1) return in.memo;
        if (same && in.memoFrame == frame) return in.memoBefore;
        return ClipState{};
    }
    ClipState clip;
    if (frame <= 0) return clip;
    // With states cached through 97, frame 100 steps 98 and 99. With nothing to resume from the
    // result is -1, so stepping starts at frame 0 and the first render deep in a clip walks all of
    // it.
    const std::int64_t resumed = ResumeFrom(c, frame, keys, needs, clip);
    StepClip(c, clip, resumed + 1, frame - 1, settings, needs, plate, keys);
    return clip;
}

// Without temporal access: the kept input `back` frames before, if any.
const HostFrame* KeptBack(const OfxInstance& in, std::int64_t back) {
    // The list is newest first, so entry 0 is one frame back. A distance below 1, such as a shift
    // to a later frame, has no kept input.
    if (back < 1 || static_cast<std::size_t>(back) > in.kept.size()) return nullptr;
    return &in.kept[static_cast<std::size_t>(back - 1)];
}

}  // namespace

// ---------------------------------------------------------------- actions

OfxStatus RenderAction(OfxInstance& instance, OfxPropertySetHandle inArgs) {
    const HostSuites& s = Suites();
    // Held for the whole render, since the memo, the caches, the kept inputs and the last frame
    // number are read at the start and written at the end.
    std::lock_guard<std::mutex> guard(instance.lock);
    const double time = GetDouble(inArgs, kOfxPropTime, 0, 0.0);
    const OfxRectI renderWindow{GetInt(inArgs, kOfxImageEffectPropRenderWindow, 0, 0),
                                GetInt(inArgs, kOfxImageEffectPropRenderWindow, 1, 0),
                                GetInt(inArgs, kOfxImageEffectPropRenderWindow, 2, 0),
                                GetInt(inArgs, kOfxImageEffectPropRenderWindow, 3, 0)};

    OfxImageClipHandle source = nullptr;
    OfxImageClipHandle output = nullptr;
    if (s.effects->clipGetHandle(instance.effect, kOfxImageEffectSimpleSourceClipName, &source,
                                 nullptr) != kOfxStatOK ||
        s.effects->clipGetHandle(instance.effect, kOfxImageEffectOutputClipName, &output,
                                 nullptr) != kOfxStatOK) {
        return kOfxStatErrBadHandle;
    }
    OfxPropertySetHandle outImage = nullptr;
    const OfxStatus fetched = s.effects->clipGetImage(output, time, nullptr, &outImage);
    if (fetched == kOfxStatErrMemory) return kOfxStatErrMemory;
    if (fetched != kOfxStatOK || outImage == nullptr) return kOfxStatFailed;
    // From here on the output image goes back to the host on every return and exception.
    const ImageRelease releaseOutput{outImage};
    ImageView out;
    if (!ViewOfImage(outImage, out)) return kOfxStatErrImageFormat;
    // The full output image and not the render window: detection needs the whole frame, and the
    // window only limits what Export writes.
    const OfxRectI area = out.bounds;

    RenderContext c{instance, source, area, out.format, 1, HostHasTemporalAccess()};
    HostFrame input = FetchFrame(source, time, area, out.format);
    if (!input.present) return kOfxStatFailed;

    OfxPropertySetHandle sourceProps = nullptr;
    s.effects->clipGetPropertySet(source, &sourceProps);
    RenderPlace place;
    place.time = time;
    RateOf(GetDouble(sourceProps, kOfxImageEffectPropFrameRate, 0, 24.0), place.rateNum,
           place.rateDen);
    c.rateDen = place.rateDen;
    place.scaleX = GetDouble(inArgs, kOfxImageEffectPropRenderScale, 0, 1.0);
    place.scaleY = GetDouble(inArgs, kOfxImageEffectPropRenderScale, 1, 1.0);
    const double height = area.y2 - area.y1;
    // A proxy's height is scaled back up: 540 rows at a scale of 0.5 mean a full height of 1080. A
    // scale of 1 or more, or one that is not positive, leaves the height as it is, which also
    // avoids a division by zero.
    place.fullHeight = static_cast<std::int32_t>(
        std::lround(place.scaleY > 0.0 && place.scaleY < 1.0 ? height / place.scaleY : height));
    RenderSettings settings;
    ReadSettingsAt(instance.params, place, settings);

    // Nearest whole frame, halves upwards: 10.4 is frame 10 and 10.5 is frame 11.
    const std::int64_t frame = static_cast<std::int64_t>(std::floor(time + 0.5));
    const std::int32_t w = area.x2 - area.x1;
    const std::int32_t h = area.y2 - area.y1;

    // The general context's Clean Plate, in Background mode. An 8-bit plate's
    // model views the fetched pixels themselves, so they live as long as it.
    HostFrame plateFrame;
    CleanPlate cleanPlate;
    bool plated = false;
    if (instance.general && UsesBackground(settings)) {
        OfxImageClipHandle plateClip = nullptr;
        if (s.effects->clipGetHandle(instance.effect, "CleanPlate", &plateClip, nullptr) ==
            kOfxStatOK) {
            OfxPropertySetHandle props = nullptr;
            s.effects->clipGetPropertySet(plateClip, &props);
            // The clip is optional and exists even with nothing attached, so its connection is
            // checked before an image is asked for.
            if (GetInt(props, kOfxImageClipPropConnected, 0, 0) != 0) {
                plateFrame = FetchFrame(plateClip, time, area, out.format);
                // If the plate has no image at this time, has another depth or is not accepted,
                // `plated` stays false and the render goes on without it.
                plated = plateFrame.present && TakeCleanPlate(&plateFrame.world, plateFrame.format,
                                                              w, h, settings, cleanPlate);
            }
        }
    }
    const std::int32_t step = place.rateDen;
    // Clip time counts in steps of the rate's denominator: at 30000/1001, frame 10 is 10010 with a
    // step of 1001. Dividing by the step gives frame numbers again, as done for the previous and
    // shifted times below. The product is clamped to fit 32 bits.
    const ClipTime clipTime{
        static_cast<std::int32_t>(std::clamp<std::int64_t>(frame * step, 0, 2147483647)), step};
    const FrameNeeds needs = NeedsOfFrame(settings, clipTime, plated);

    // Shown once per instance, and only when the settings actually call for other frames.
    if (!c.temporal && (needs.previous || needs.timeShift || needs.StepsHistory()) &&
        !instance.toldNoTemporal) {
        instance.toldNoTemporal = true;
        SayToHost(instance.effect, kOfxMessageWarning,
                  "Vantrel: this host gives no frames at other times; motion, time shift, "
                  "tracking and the learnt background use the frames rendered one after another, "
                  "and start afresh after a jump.");
    }
    // Without temporal access the kept inputs count only one frame apart.
    if (!c.temporal) {
        // When the last frame is rendered again, entry 0 is that frame's own input and is dropped,
        // so that entry 0 is one frame back once more. The following frame keeps the list, and any
        // other jump clears it.
        if (frame == instance.lastFrame) {
            if (!instance.kept.empty()) instance.kept.erase(instance.kept.begin());
        } else if (frame != instance.lastFrame + 1) {
            instance.kept.clear();
        }
    }

    HostFrame previousFrame;
    HostFrame shiftedFrame;
    const HostFrame* previous = nullptr;
    const HostFrame* shifted = nullptr;
    if (needs.previous) {
        if (c.temporal) {
            previousFrame = FetchFrame(source, needs.previousTime / static_cast<double>(step), area,
                                       out.format);
            previous = previousFrame.present ? &previousFrame : nullptr;
        } else {
            previous = KeptBack(instance, needs.previousBack);
        }
    }
    if (needs.timeShift) {
        const std::int64_t at = needs.timeShiftTime / step;
        if (at == frame) {
            // A shift that lands on this very frame reuses the input instead of fetching it twice.
            shifted = &input;
        } else if (c.temporal) {
            shiftedFrame = FetchFrame(source, static_cast<double>(at), area, out.format);
            shifted = shiftedFrame.present ? &shiftedFrame : nullptr;
        } else {
            shifted = KeptBack(instance, frame - at);
        }
    }

    PlateModel* plateModel = plated ? &cleanPlate.plate : nullptr;
    const BackgroundModel* plateBackground = plated ? &cleanPlate.plate.model : nullptr;
    const std::uint64_t key = needs.StepsHistory() ? StateKey(settings, plateModel) : 0;
    const HistoryKeys keys =
        needs.StepsHistory() ? KeysOf(settings, needs, w, h, plateModel) : HistoryKeys{};
    // Stays in place until the end of the render, because the window handed to the pipeline
    // consists of pointers to its track frames. For that reason it is copied into the memo later
    // and not moved.
    const ClipState before =
        needs.StepsHistory() ? StateBefore(c, frame, key, settings, needs, plateBackground, keys)
                             : ClipState{};
    const std::vector<const TrackFrame*> window = PipelineWindow(before, needs);
    const BackgroundModel* background = DetectionBackground(before, needs, plateBackground);

    HostFrame result = input;
    // The copied world still points at the input's pixels. Without this line the render would
    // write over the input, which Export, the frame hash and the state update read afterwards.
    result.world.data = result.pixels.data();
    TrackFrame state;
    BackgroundModel learned;
    std::vector<std::uint8_t> inputStorage;
    const FrameBuffer inputView = WorkingView(input, inputStorage);
    // The 8-bit pipeline works in place on the copy, while the deep one reads the input world and
    // writes the result world. Only the deep one fills `learned`.
    if (out.format == PF_PixelFormat_ARGB32) {
        FrameBuffer working{result.pixels.data(), w, h, result.world.rowbytes};
        FrameBuffer prev8;
        FrameBuffer shift8;
        // These views refer to the frames without copying; the const_cast is there because
        // FrameBuffer holds a non-const pointer.
        if (previous != nullptr)
            prev8 = FrameBuffer{const_cast<std::uint8_t*>(previous->pixels.data()),
                                previous->world.width, previous->world.height,
                                previous->world.rowbytes};
        if (shifted != nullptr)
            shift8 =
                FrameBuffer{const_cast<std::uint8_t*>(shifted->pixels.data()), shifted->world.width,
                            shifted->world.height, shifted->world.rowbytes};
        RunFramePipeline(working, HasPixels(prev8) ? &prev8 : nullptr,
                         HasPixels(shift8) ? &shift8 : nullptr, settings, TrackHistory{window},
                         &state, background);
    } else {
        RenderDeepFrame(input.world, result.world, previous != nullptr ? &previous->world : nullptr,
                        shifted != nullptr ? &shifted->world : nullptr, out.format, settings,
                        TrackHistory{window}, &state, nullptr, background,
                        needs.learnsBackground ? &learned : nullptr);
    }
    Export(result, input, area, out, renderWindow);

    if (needs.StepsHistory()) {
        // Carries the earlier state through this frame, from the input's pixels and not from the
        // rendered ones. The learnt model is passed along only where the deep render produced it.
        ClipState through = ClipStateThrough(
            before, std::move(state), inputView, settings, needs,
            out.format != PF_PixelFormat_ARGB32 && needs.learnsBackground ? &learned : nullptr);
        const std::uint64_t pixels = HashFramePixels(inputView);
        // The caches are used with temporal access alone, under the same keys and hashes as in
        // StepClip, so a later render can resume from this frame. The memo below is written in
        // both cases.
        if (c.temporal && needs.persistent && !through.window.empty()) {
            instance.caches->tracks.Store(keys.tracks, FrameIndex32(frame), keys.TrackHash(pixels),
                                          through.window.back());
        }
        if (c.temporal && needs.learnsBackground) {
            instance.caches->models.Store(keys.models, FrameIndex32(frame), pixels, through.learnt);
        }
        // Both states are kept: the one before the frame for rendering it again, and the one
        // through it for the next frame.
        instance.memoBefore = before;
        instance.memo = std::move(through);
        instance.memoValid = true;
        instance.memoKey = key;
        instance.memoWidth = w;
        instance.memoHeight = h;
        instance.memoFrame = frame;
    }
    if (!c.temporal) {
        // At least one input is kept, or as many as the settings read back.
        const std::size_t keep =
            static_cast<std::size_t>(std::max<std::int32_t>(1, FramesBackRead(settings)));
        // The input is moved and not copied, so nothing may read it, or an 8-bit view of it, after
        // this line.
        instance.kept.insert(instance.kept.begin(), std::move(input));
        if (instance.kept.size() > keep) instance.kept.resize(keep);
        instance.lastFrame = frame;
    }
    return kOfxStatOK;
}

// Tells the host which Source frames RenderAction will ask for. It goes through the same rate,
// settings and frame rounding as the render, and the two must stay in step or the host may not
// have the frames ready. It reads the parameters but none of the instance's render state.
OfxStatus FramesNeededAction(OfxInstance& instance, OfxPropertySetHandle inArgs,
                             OfxPropertySetHandle outArgs) {
    const HostSuites& s = Suites();
    const double time = GetDouble(inArgs, kOfxPropTime, 0, 0.0);
    OfxImageClipHandle source = nullptr;
    s.effects->clipGetHandle(instance.effect, kOfxImageEffectSimpleSourceClipName, &source,
                             nullptr);
    OfxPropertySetHandle sourceProps = nullptr;
    if (source != nullptr) s.effects->clipGetPropertySet(source, &sourceProps);
    RenderPlace place;
    place.time = time;
    RateOf(GetDouble(sourceProps, kOfxImageEffectPropFrameRate, 0, 24.0), place.rateNum,
           place.rateDen);
    RenderSettings settings;
    ReadSettingsAt(instance.params, place, settings);
    const std::int64_t frame = static_cast<std::int64_t>(std::floor(time + 0.5));
    const std::int32_t step = place.rateDen;
    // Asked as for a render without a plate, since no plate is fetched here.
    const FrameNeeds needs = NeedsOfFrame(
        settings,
        ClipTime{static_cast<std::int32_t>(std::clamp<std::int64_t>(frame * step, 0, 2147483647)),
                 step},
        false);
    // One range from the earliest frame read to this one: every frame
    // before it when the clip state steps through them.
    double first = time;
    // Stepping may have to begin at frame 0 whenever the caches cannot help, so the whole stretch
    // is requested. At time 50 the range is 0 to 50; with only a previous frame one back it is 49
    // to 50.
    if (needs.StepsHistory()) first = 0.0;
    if (needs.previous) first = std::min(first, needs.previousTime / static_cast<double>(step));
    if (needs.timeShift) first = std::min(first, needs.timeShiftTime / static_cast<double>(step));
    const double range[2] = {first, time};
    s.props->propSetDoubleN(outArgs, kOfxImageClipPropFrameRange_ "Source", 2, range);
    return kOfxStatOK;
}

}  // namespace vantrel::ofx
