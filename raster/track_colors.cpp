#include "raster/track_colors.h"

#include <iterator>

#include "core/hashing.h"
#include "core/numeric.h"

namespace vantrel {

namespace {

struct Rgb8 {
    std::uint8_t r, g, b;
};

// Bright, well-separated colours that read over dark and mid-tone footage.
constexpr Rgb8 kVivid[] = {
    {255, 77, 77},  {255, 176, 0},  {61, 220, 132}, {0, 194, 255},  {179, 107, 255},
    {255, 111, 216}, {245, 242, 74}, {77, 124, 255}, {255, 138, 61}, {46, 230, 200},
};
constexpr Rgb8 kNeon[] = {
    {57, 255, 20},  {255, 7, 58},  {0, 240, 255},   {255, 0, 255},
    {255, 240, 31}, {255, 110, 199}, {125, 249, 255}, {204, 255, 0},
};
constexpr Rgb8 kPastel[] = {
    {255, 179, 186}, {255, 223, 186}, {255, 255, 186}, {186, 255, 201},
    {186, 225, 255}, {215, 186, 255}, {255, 186, 242}, {201, 242, 232},
};
// A hot ramp from violet to pale yellow, in steps that stay apart.
constexpr Rgb8 kThermal[] = {
    {122, 48, 200}, {170, 40, 170}, {208, 36, 124}, {240, 74, 60},
    {255, 127, 17}, {255, 176, 0},  {255, 225, 77}, {255, 255, 176},
};
constexpr Rgb8 kMonoCyan[] = {
    {0, 255, 255}, {0, 200, 224}, {127, 255, 255}, {0, 160, 192}, {176, 255, 255}, {64, 224, 208},
};

struct Palette {
    const Rgb8* colors;
    std::int32_t size;
};

template <std::size_t N>
constexpr Palette PaletteOf(const Rgb8 (&colors)[N]) {
    return Palette{colors, static_cast<std::int32_t>(N)};
}

// Indexed by TrackPalette.
constexpr Palette kPalettes[] = {PaletteOf(kVivid), PaletteOf(kNeon), PaletteOf(kPastel),
                                 PaletteOf(kThermal), PaletteOf(kMonoCyan)};

const Palette& PaletteAt(std::int32_t palette) {
    const std::int32_t last = static_cast<std::int32_t>(std::size(kPalettes)) - 1;
    return kPalettes[palette < 0 ? 0 : (palette > last ? last : palette)];
}

ColorRGBA FromBytes(const Rgb8& c) {
    return ColorRGBA{static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f,
                     static_cast<float>(c.b) / 255.0f, 1.0f};
}

// Hue in [0, 6) sextants, saturation s, value 1.
ColorRGBA FromHue(float sextant, float s) {
    const std::int32_t i = FloatToInt32(sextant);
    const float f = sextant - static_cast<float>(i);
    const float p = 1.0f - s;
    const float q = 1.0f - s * f;
    const float t = 1.0f - s * (1.0f - f);
    switch (i) {
        case 0: return ColorRGBA{1.0f, t, p, 1.0f};
        case 1: return ColorRGBA{q, 1.0f, p, 1.0f};
        case 2: return ColorRGBA{p, 1.0f, t, 1.0f};
        case 3: return ColorRGBA{p, q, 1.0f, 1.0f};
        case 4: return ColorRGBA{t, p, 1.0f, 1.0f};
        default: return ColorRGBA{1.0f, p, q, 1.0f};
    }
}

constexpr float kHashSaturation = 0.8f;
constexpr std::uint32_t kHueSteps = 3600;

}  // namespace

std::int32_t TrackPaletteSize(std::int32_t palette) {
    return PaletteAt(palette).size;
}

ColorRGBA TrackColor(std::int32_t id, const RenderSettings& settings) {
    if (settings.colorByTrack == kColorByTrackHash) {
        std::uint32_t h = static_cast<std::uint32_t>(id) * kXxPrime32_2 ^
                          static_cast<std::uint32_t>(settings.randomSeed) * kXxPrime32_3;
        h = XxHash32Avalanche(h);
        const float sextant =
            static_cast<float>(h % kHueSteps) / static_cast<float>(kHueSteps) * 6.0f;
        return FromHue(sextant, kHashSaturation);
    }
    const Palette& p = PaletteAt(settings.trackPalette);
    std::int32_t i = id % p.size;
    if (i < 0) i += p.size;
    return FromBytes(p.colors[i]);
}

}  // namespace vantrel
