#include "hostside/owned_world.h"

#include <algorithm>
#include <cstring>

#include "hostapi/pixel_format.h"

namespace vantrel::hostside {

OwnedWorld& OwnedWorld::operator=(const OwnedWorld& other) {
    if (this == &other) return *this;
    storage = other.storage;
    world = other.world;
    format = other.format;
    if (other.world.data != nullptr && !storage.empty()) {
        world.data = storage.data() +
                     (static_cast<const std::uint8_t*>(other.world.data) - other.storage.data());
    }
    return *this;
}

OwnedWorld& OwnedWorld::operator=(OwnedWorld&& other) noexcept {
    if (this == &other) return *this;
    storage = std::move(other.storage);  // the buffer moves, so data stays valid
    world = other.world;
    format = other.format;
    other.world = PF_EffectWorld{};
    return *this;
}

PF_EffectWorld WorldOver(void* data, std::int32_t width, std::int32_t height, std::int32_t rowBytes,
                         std::int32_t worldFlags) {
    PF_EffectWorld world{};
    world.world_flags = worldFlags;
    world.data = data;
    world.rowbytes = rowBytes;
    world.width = width;
    world.height = height;
    return world;
}

std::int16_t FormatBitDepth(PF_PixelFormat format) {
    switch (format) {
        case PF_PixelFormat_ARGB128:
            return 32;
        case PF_PixelFormat_ARGB64:
            return 16;
        default:
            return 8;
    }
}

OwnedWorld MakeWorld(std::int32_t width, std::int32_t height, PF_PixelFormat format,
                     std::int32_t extraRowBytes) {
    OwnedWorld w;
    w.format = format;
    const std::int32_t bpp = BytesPerPixel(format);
    const std::int32_t rowBytes = std::max(width, 0) * bpp + std::max(extraRowBytes, 0);
    w.storage.assign(
        static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(std::max(height, 0)), 0);
    w.world.width = width;
    w.world.height = height;
    w.world.rowbytes = rowBytes;
    w.world.world_flags = format == PF_PixelFormat_ARGB64 ? PF_WorldFlag_DEEP : 0;
    w.world.data = w.storage.empty() ? nullptr : w.storage.data();
    return w;
}

namespace {

std::uint8_t* At(OwnedWorld& w, std::int32_t x, std::int32_t y) {
    return static_cast<std::uint8_t*>(w.world.data) +
           static_cast<std::size_t>(y) * static_cast<std::size_t>(w.world.rowbytes) +
           static_cast<std::size_t>(x) * static_cast<std::size_t>(BytesPerPixel(w.format));
}

const std::uint8_t* At(const OwnedWorld& w, std::int32_t x, std::int32_t y) {
    return At(const_cast<OwnedWorld&>(w), x, y);
}

}  // namespace

float ChannelAt(const OwnedWorld& w, std::int32_t x, std::int32_t y, int c) {
    const std::uint8_t* p = At(w, x, y);
    switch (w.format) {
        case PF_PixelFormat_ARGB128: {
            float v;
            std::memcpy(&v, p + 4 * c, sizeof v);
            return v;
        }
        case PF_PixelFormat_ARGB64: {
            std::uint16_t v;
            std::memcpy(&v, p + 2 * c, sizeof v);
            return static_cast<float>(v);
        }
        default:
            return static_cast<float>(p[c]);
    }
}

void SetChannel(OwnedWorld& w, std::int32_t x, std::int32_t y, int c, float value) {
    std::uint8_t* p = At(w, x, y);
    switch (w.format) {
        case PF_PixelFormat_ARGB128:
            std::memcpy(p + 4 * c, &value, sizeof value);
            break;
        case PF_PixelFormat_ARGB64: {
            const auto v = static_cast<std::uint16_t>(value);
            std::memcpy(p + 2 * c, &v, sizeof v);
            break;
        }
        default:
            p[c] = static_cast<std::uint8_t>(value);
            break;
    }
}

OwnedWorld WorldFromFrame(const FrameBuffer& frame, PF_PixelFormat format,
                          std::int32_t extraRowBytes) {
    OwnedWorld w = MakeWorld(frame.width, frame.height, format, extraRowBytes);
    if (frame.data == nullptr) return w;
    for (std::int32_t y = 0; y < frame.height; ++y) {
        const std::uint8_t* src =
            frame.data + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.rowBytes);
        for (std::int32_t x = 0; x < frame.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                const std::uint8_t b = src[4 * x + c];
                float v = b;
                if (format == PF_PixelFormat_ARGB128) v = static_cast<float>(b) / 255.0f;
                if (format == PF_PixelFormat_ARGB64) {
                    v = static_cast<float>((static_cast<std::uint32_t>(b) * 32768u + 127u) / 255u);
                }
                SetChannel(w, x, y, c, v);
            }
        }
    }
    return w;
}

std::vector<std::uint8_t> PackedBytes(const OwnedWorld& w) {
    std::vector<std::uint8_t> out;
    if (w.world.data == nullptr || w.world.width <= 0 || w.world.height <= 0) return out;
    const std::size_t row = static_cast<std::size_t>(w.world.width) *
                            static_cast<std::size_t>(BytesPerPixel(w.format));
    out.resize(row * static_cast<std::size_t>(w.world.height));
    for (std::int32_t y = 0; y < w.world.height; ++y) {
        std::memcpy(out.data() + row * static_cast<std::size_t>(y), At(w, 0, y), row);
    }
    return out;
}

}  // namespace vantrel::hostside
