// Frame allocation and the conversions between file layouts and the host's.
//
// Sections:
//   Allocation
//   Import
//   Export
//   Depth conversion

#include "vantrel/media/frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "vantrel/common/cli_error.h"

namespace vantrel::cli {

// ---------------------------------------------------------------- Allocation

int BytesPerChannel(Depth depth) {
    switch (depth) {
        case Depth::k8:
            return 1;
        case Depth::k16:
            return 2;
        case Depth::k32:
            return 4;
    }
    return 1;
}

const char* DepthName(Depth depth) {
    switch (depth) {
        case Depth::k8:
            return "8-bit";
        case Depth::k16:
            return "16-bit";
        case Depth::k32:
            return "float";
    }
    return "8-bit";
}

std::size_t Frame::ByteSize() const {
    return static_cast<std::size_t>(RowBytes()) * static_cast<std::size_t>(height);
}

Frame MakeFrame(std::int32_t width, std::int32_t height, Depth depth) {
    if (width <= 0 || height <= 0) {
        throw InputError("image size " + std::to_string(width) + "x" + std::to_string(height) +
                         " has no pixels");
    }
    const std::int64_t rowBytes = static_cast<std::int64_t>(width) * 4 * BytesPerChannel(depth);
    if (rowBytes > std::numeric_limits<std::int32_t>::max() ||
        rowBytes * height > (std::int64_t{1} << 40)) {
        throw InputError("image size " + std::to_string(width) + "x" + std::to_string(height) +
                         " is too large");
    }
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.depth = depth;
    frame.pixels.assign(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height), 0);
    return frame;
}

// ---------------------------------------------------------------- Import

namespace {

// Reads channel c of one interleaved pixel as the frame's channel value.
template <typename T>
struct SampleReader;

template <>
struct SampleReader<std::uint8_t> {
    static std::uint8_t Convert(std::uint8_t v) { return v; }
    static std::uint8_t Opaque() { return 255; }
};
template <>
struct SampleReader<std::uint16_t> {
    static std::uint16_t Convert(std::uint16_t v) { return Wide16ToDeep(v); }
    static std::uint16_t Opaque() { return static_cast<std::uint16_t>(kDeepWhite); }
};
// 16-bit samples as the file has them (0..65535).
struct FileValueReader {
    static std::uint16_t Convert(std::uint16_t v) { return v; }
    static std::uint16_t Opaque() { return 65535; }
};
template <>
struct SampleReader<float> {
    static float Convert(float v) { return v; }
    static float Opaque() { return 1.0f; }
};

// rescale false: 16-bit samples are kept at the file's 0..65535.
template <typename T, bool rescale = true>
void ImportRows(const std::uint8_t* src, const InterleavedLayout& layout, Frame& frame) {
    using Reader = std::conditional_t<rescale || !std::is_same_v<T, std::uint16_t>, SampleReader<T>,
                                      FileValueReader>;
    const int n = layout.channels;
    // Which source channel feeds red, green, blue: grey images feed all three.
    const bool grey = n < 3;
    const int alpha =
        layout.alphaChannel >= 0 && layout.alphaChannel < n ? layout.alphaChannel : -1;
    for (std::int32_t y = 0; y < frame.height; ++y) {
        const T* in =
            reinterpret_cast<const T*>(src + static_cast<std::size_t>(y) * layout.rowStride);
        T* out = reinterpret_cast<T*>(frame.pixels.data() +
                                      static_cast<std::size_t>(y) * frame.RowBytes());
        for (std::int32_t x = 0; x < frame.width; ++x) {
            const T* p = in + static_cast<std::size_t>(x) * n;
            T* q = out + static_cast<std::size_t>(x) * 4;
            q[0] = alpha >= 0 ? Reader::Convert(p[alpha]) : Reader::Opaque();
            q[1] = Reader::Convert(p[0]);
            q[2] = Reader::Convert(grey ? p[0] : p[1]);
            q[3] = Reader::Convert(grey ? p[0] : p[2]);
        }
    }
}

}  // namespace

Frame ImportPixels(const void* data, std::int32_t width, std::int32_t height,
                   const InterleavedLayout& layout) {
    const Depth depth = layout.type == SampleType::kU8    ? Depth::k8
                        : layout.type == SampleType::kU16 ? Depth::k16
                                                          : Depth::k32;
    Frame frame = MakeFrame(width, height, depth);
    frame.hasAlpha = layout.alphaChannel >= 0 && layout.alphaChannel < layout.channels;
    const auto* src = static_cast<const std::uint8_t*>(data);
    switch (layout.type) {
        case SampleType::kU8:
            ImportRows<std::uint8_t>(src, layout, frame);
            break;
        case SampleType::kU16: {
            ImportRows<std::uint16_t>(src, layout, frame);
            // The file's own values in the frame's layout, read by the same
            // rows with no rescaling.
            Frame wide = MakeFrame(width, height, depth);
            ImportRows<std::uint16_t, false>(src, layout, wide);
            frame.fileValues16 =
                std::make_shared<const std::vector<std::uint8_t>>(std::move(wide.pixels));
            break;
        }
        case SampleType::kF32:
            ImportRows<float>(src, layout, frame);
            break;
    }
    return frame;
}

// ---------------------------------------------------------------- Export

namespace {

template <typename T>
struct SampleWriter;

template <>
struct SampleWriter<std::uint8_t> {
    static std::uint8_t Convert(std::uint8_t v) { return v; }
};
template <>
struct SampleWriter<std::uint16_t> {
    static std::uint16_t Convert(std::uint16_t v) { return DeepToWide16(v); }
};
template <>
struct SampleWriter<float> {
    static float Convert(float v) { return v; }
};

// 16-bit samples left as they came in go back as the file's values.
void ExportRowsKeepingFileValues(const Frame& frame, int channels, std::uint8_t* dst,
                                 std::size_t stride) {
    const auto* file = reinterpret_cast<const std::uint16_t*>(frame.fileValues16->data());
    for (std::int32_t y = 0; y < frame.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * frame.width * 4;
        const auto* in = reinterpret_cast<const std::uint16_t*>(
            frame.pixels.data() + static_cast<std::size_t>(y) * frame.RowBytes());
        auto* out = reinterpret_cast<std::uint16_t*>(dst + static_cast<std::size_t>(y) * stride);
        for (std::int32_t x = 0; x < frame.width; ++x) {
            const std::uint16_t* p = in + static_cast<std::size_t>(x) * 4;
            const std::uint16_t* f = file + row + static_cast<std::size_t>(x) * 4;
            std::uint16_t* q = out + static_cast<std::size_t>(x) * channels;
            const auto put = [&](int c) {
                return Wide16ToDeep(f[c]) == p[c] ? f[c] : DeepToWide16(p[c]);
            };
            q[0] = put(1);
            q[1] = put(2);
            q[2] = put(3);
            if (channels == 4) q[3] = put(0);
        }
    }
}

template <typename T>
void ExportRows(const Frame& frame, int channels, std::uint8_t* dst, std::size_t stride) {
    for (std::int32_t y = 0; y < frame.height; ++y) {
        const T* in = reinterpret_cast<const T*>(frame.pixels.data() +
                                                 static_cast<std::size_t>(y) * frame.RowBytes());
        T* out = reinterpret_cast<T*>(dst + static_cast<std::size_t>(y) * stride);
        for (std::int32_t x = 0; x < frame.width; ++x) {
            const T* p = in + static_cast<std::size_t>(x) * 4;
            T* q = out + static_cast<std::size_t>(x) * channels;
            q[0] = SampleWriter<T>::Convert(p[1]);
            q[1] = SampleWriter<T>::Convert(p[2]);
            q[2] = SampleWriter<T>::Convert(p[3]);
            if (channels == 4) q[3] = SampleWriter<T>::Convert(p[0]);
        }
    }
}

}  // namespace

std::size_t ExportPixels(const Frame& frame, int channels, std::vector<std::uint8_t>& out) {
    channels = channels == 3 ? 3 : 4;
    const std::size_t stride = static_cast<std::size_t>(frame.width) * channels *
                               static_cast<std::size_t>(BytesPerChannel(frame.depth));
    out.resize(stride * static_cast<std::size_t>(frame.height));
    switch (frame.depth) {
        case Depth::k8:
            ExportRows<std::uint8_t>(frame, channels, out.data(), stride);
            break;
        case Depth::k16:
            if (frame.fileValues16 && frame.fileValues16->size() == frame.pixels.size()) {
                ExportRowsKeepingFileValues(frame, channels, out.data(), stride);
            } else {
                ExportRows<std::uint16_t>(frame, channels, out.data(), stride);
            }
            break;
        case Depth::k32:
            ExportRows<float>(frame, channels, out.data(), stride);
            break;
    }
    return stride;
}

// ---------------------------------------------------------------- Depth conversion

namespace {

// Clamps a float to 0..1 (NaN becomes 0) and scales it to 0..scale, rounded.
std::uint32_t FloatToUnit(float v, std::uint32_t scale) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return scale;
    return static_cast<std::uint32_t>(v * static_cast<float>(scale) + 0.5f);
}

double ChannelToUnit(const std::uint8_t* pixels, std::size_t i, Depth depth) {
    switch (depth) {
        case Depth::k8:
            return pixels[i] / 255.0;
        case Depth::k16: {
            std::uint16_t v;
            std::memcpy(&v, pixels + 2 * i, 2);
            return v / static_cast<double>(kDeepWhite);
        }
        case Depth::k32: {
            float v;
            std::memcpy(&v, pixels + 4 * i, 4);
            return v;
        }
    }
    return 0.0;
}

}  // namespace

Frame ConvertDepth(const Frame& frame, Depth depth) {
    if (frame.depth == depth) return frame;
    Frame out = MakeFrame(frame.width, frame.height, depth);
    out.hasAlpha = frame.hasAlpha;
    const std::size_t count = static_cast<std::size_t>(frame.width) * frame.height * 4;
    const std::uint8_t* in = frame.pixels.data();
    std::uint8_t* dst = out.pixels.data();
    for (std::size_t i = 0; i < count; ++i) {
        switch (depth) {
            case Depth::k8: {
                std::uint32_t b;
                if (frame.depth == Depth::k16) {
                    std::uint16_t v;
                    std::memcpy(&v, in + 2 * i, 2);
                    const std::uint32_t a = std::min<std::uint32_t>(v, kDeepWhite);
                    b = (a * 255u * 2u + kDeepWhite) / (2u * kDeepWhite);
                } else {
                    float v;
                    std::memcpy(&v, in + 4 * i, 4);
                    b = FloatToUnit(v, 255);
                }
                dst[i] = static_cast<std::uint8_t>(b);
                break;
            }
            case Depth::k16: {
                std::uint32_t a;
                if (frame.depth == Depth::k8) {
                    a = (in[i] * kDeepWhite * 2u + 255u) / (2u * 255u);
                } else {
                    float v;
                    std::memcpy(&v, in + 4 * i, 4);
                    a = FloatToUnit(v, kDeepWhite);
                }
                const auto s = static_cast<std::uint16_t>(a);
                std::memcpy(dst + 2 * i, &s, 2);
                break;
            }
            case Depth::k32: {
                const float f = static_cast<float>(ChannelToUnit(in, i, frame.depth));
                std::memcpy(dst + 4 * i, &f, 4);
                break;
            }
        }
    }
    return out;
}

}  // namespace vantrel::cli
