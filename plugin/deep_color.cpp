#include "plugin/deep_color.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VANTREL_DEEP_SSE2 1
#else
#define VANTREL_DEEP_SSE2 0
#endif

#include "core/numeric.h"
#include "pipeline/frame_pipeline.h"
#include "plugin/track_cache.h"

namespace vantrel {

namespace {

const std::uint8_t* RowOf(const PF_EffectWorld& world, std::int32_t y) {
    return static_cast<const std::uint8_t*>(world.data) +
           static_cast<std::size_t>(y) * static_cast<std::size_t>(world.rowbytes);
}

std::uint8_t* MutableRowOf(PF_EffectWorld& world, std::int32_t y) {
    return static_cast<std::uint8_t*>(world.data) +
           static_cast<std::size_t>(y) * static_cast<std::size_t>(world.rowbytes);
}

// 16-bit channel (0..32768) to byte: v / 128 rounded, halves up, at most 255.
std::uint8_t Deep16ToByte(std::uint16_t v) {
    const std::uint32_t b = (static_cast<std::uint32_t>(v) + 64u) >> 7;
    return static_cast<std::uint8_t>(b > 255u ? 255u : b);
}

// One row of count source pixels to bytes: the channels of a row are
// converted as one flat run (alpha, red, green, blue order is kept).
// With SIMD, 16 channels at a time by the same operations: for floats
// max with 0 (NaN gives 0, as the scalar clamp), min with 1, times 255, plus
// 0.5, truncation; for 16-bit values a saturating add of 64 (a sum past
// 65535 would give 255 either way), the shift by 7 and a saturating pack
// (the limit to 255).
template <bool kFloatSource>
void ConvertRow(const std::uint8_t* src, std::uint8_t* dst, std::int32_t count) {
    const std::size_t channels = 4 * static_cast<std::size_t>(count);
    std::size_t i = 0;
#if VANTREL_DEEP_SSE2
    if constexpr (kFloatSource) {
        const __m128 zero = _mm_setzero_ps();
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 scale = _mm_set1_ps(255.0f);
        const __m128 half = _mm_set1_ps(0.5f);
        auto convert = [&](const std::uint8_t* p) {
            const __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(p));
            const __m128 c = _mm_min_ps(_mm_max_ps(v, zero), one);
            return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, scale), half));
        };
        for (; i + 16 <= channels; i += 16) {
            const std::uint8_t* p = src + 4 * i;
            const __m128i lo = _mm_packs_epi32(convert(p), convert(p + 16));
            const __m128i hi = _mm_packs_epi32(convert(p + 32), convert(p + 48));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
        }
    } else {
        const __m128i bias = _mm_set1_epi16(64);
        for (; i + 16 <= channels; i += 16) {
            const std::uint8_t* p = src + 2 * i;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            const __m128i ra = _mm_srli_epi16(_mm_adds_epu16(a, bias), 7);
            const __m128i rb = _mm_srli_epi16(_mm_adds_epu16(b, bias), 7);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(ra, rb));
        }
    }
#endif
    for (; i < channels; ++i) {
        if constexpr (kFloatSource) {
            float v;
            std::memcpy(&v, src + 4 * i, sizeof v);
            dst[i] = ColorChannelToByte(v);
        } else {
            std::uint16_t v;
            std::memcpy(&v, src + 2 * i, sizeof v);
            dst[i] = Deep16ToByte(v);
        }
    }
}

float ByteToFloat(std::uint8_t b) {
    return static_cast<float>(b) / 255.0f;
}

std::uint16_t ByteToDeep16(std::uint8_t b) {
    return static_cast<std::uint16_t>((static_cast<std::uint32_t>(b) * 32768u + 127u) / 255u);
}

}  // namespace

std::int32_t BytesPerPixel(PF_PixelFormat format) {
    switch (format) {
        case PF_PixelFormat_ARGB128:
            return 16;
        case PF_PixelFormat_ARGB64:
            return 8;
        default:
            return 4;
    }
}

bool IsKnownPixelFormat(PF_PixelFormat format) {
    return format == PF_PixelFormat_ARGB32 || format == PF_PixelFormat_ARGB64 ||
           format == PF_PixelFormat_ARGB128;
}

bool IsUsableWorld(const PF_EffectWorld* world, std::int32_t bytesPerPixel) {
    if (world == nullptr || world->data == nullptr || world->width <= 0 || world->height <= 0) {
        return false;
    }
    const std::int64_t rowNeeded =
        static_cast<std::int64_t>(world->width) * static_cast<std::int64_t>(bytesPerPixel);
    return static_cast<std::int64_t>(world->rowbytes) >= rowNeeded;
}

bool IsBrokenWorld(const PF_EffectWorld* world, std::int32_t bytesPerPixel) {
    return world != nullptr && world->data != nullptr && world->width > 0 && world->height > 0 &&
           !IsUsableWorld(world, bytesPerPixel);
}

void CopyWorldPixels(const PF_EffectWorld* source, PF_EffectWorld* destination,
                     std::int32_t bytesPerPixel) {
    if (!IsUsableWorld(source, bytesPerPixel) || !IsUsableWorld(destination, bytesPerPixel)) {
        return;
    }
    const std::int32_t rows = std::min(source->height, destination->height);
    const std::size_t rowBytes =
        static_cast<std::size_t>(std::min(source->width, destination->width)) *
        static_cast<std::size_t>(bytesPerPixel);
    for (std::int32_t y = 0; y < rows; ++y) {
        // memmove: a host may hand the same buffer as input and output.
        std::memmove(MutableRowOf(*destination, y), RowOf(*source, y), rowBytes);
    }
}

void ConvertToWorking8(const PF_EffectWorld* source, PF_PixelFormat format, std::int32_t width,
                       std::int32_t height, std::vector<std::uint8_t>& storage, FrameBuffer& view) {
    view = FrameBuffer{};
    const bool isFloat = format == PF_PixelFormat_ARGB128;
    // Every format other than float is read as 16-bit.
    const std::int32_t sourceBpp = isFloat ? 16 : 8;
    // A working row must be describable in 32-bit row bytes.
    if (!IsUsableWorld(source, sourceBpp) || width <= 0 || height <= 0 ||
        width > std::numeric_limits<std::int32_t>::max() / 4) {
        return;
    }

    const std::uint64_t bytes =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4u;
    if (bytes > storage.max_size()) throw std::bad_alloc();
    storage.assign(static_cast<std::size_t>(bytes), 0);
    view.data = storage.data();
    view.width = width;
    view.height = height;
    view.rowBytes = width * 4;

    const std::int32_t lastRow = source->height - 1;
    const std::int32_t copied = std::min(width, source->width);  // columns read in place
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* src = RowOf(*source, std::min(y, lastRow));
        std::uint8_t* dst =
            view.data + static_cast<std::size_t>(y) * static_cast<std::size_t>(view.rowBytes);
        if (isFloat) {
            ConvertRow<true>(src, dst, copied);
        } else {
            ConvertRow<false>(src, dst, copied);
        }
        // Columns beyond the source repeat its last column.
        for (std::int32_t x = copied; x < width; ++x) {
            std::memcpy(dst + 4 * static_cast<std::size_t>(x),
                        dst + 4 * static_cast<std::size_t>(copied - 1), 4);
        }
    }
}

void WriteBackChanged(const FrameBuffer& working, const std::vector<std::uint8_t>& snapshot,
                      PF_EffectWorld* destination, PF_PixelFormat format) {
    if (!HasPixels(working) || working.rowBytes != working.width * 4) return;
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(working.width) * static_cast<std::uint64_t>(working.height) * 4u;
    if (snapshot.size() != bytes) return;
    const bool isFloat = format == PF_PixelFormat_ARGB128;
    const std::int32_t bpp = isFloat ? 16 : 8;
    if (!IsUsableWorld(destination, bpp)) return;

    const std::int32_t rows = std::min(working.height, destination->height);
    const std::int32_t columns = std::min(working.width, destination->width);
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::size_t rowStart =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(working.rowBytes);
        const std::uint8_t* now = working.data + rowStart;
        const std::uint8_t* before = snapshot.data() + rowStart;
        std::uint8_t* dst = MutableRowOf(*destination, y);
        for (std::int32_t x = 0; x < columns; ++x) {
#if VANTREL_DEEP_SSE2
            // Four unchanged pixels are passed over with one comparison.
            if ((x & 3) == 0 && x + 4 <= columns) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(now + 4 * x));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(before + 4 * x));
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) == 0xFFFF) {
                    x += 3;
                    continue;
                }
            }
#endif
            const std::uint8_t* p = now + 4 * x;
            if (std::memcmp(p, before + 4 * x, 4) == 0) continue;
            if (isFloat) {
                const float px[4] = {ByteToFloat(p[0]), ByteToFloat(p[1]), ByteToFloat(p[2]),
                                     ByteToFloat(p[3])};
                std::memcpy(dst + static_cast<std::size_t>(x) * 16, px, sizeof px);
            } else {
                const std::uint16_t px[4] = {ByteToDeep16(p[0]), ByteToDeep16(p[1]),
                                             ByteToDeep16(p[2]), ByteToDeep16(p[3])};
                std::memcpy(dst + static_cast<std::size_t>(x) * 8, px, sizeof px);
            }
        }
    }
}

void RenderDeepFrame(const PF_EffectWorld& input, PF_EffectWorld& output,
                     const PF_EffectWorld* previous, const PF_EffectWorld* timeShift,
                     PF_PixelFormat format, const RenderSettings& settings,
                     TrackHistory history, TrackFrame* trackStateOut,
                     std::uint64_t* frameHash, const BackgroundModel* background,
                     BackgroundModel* learnedOut) {
    std::vector<std::uint8_t> working;
    FrameBuffer frame;
    ConvertToWorking8(&input, format, output.width, output.height, working, frame);
    if (!HasPixels(frame)) return;  // empty input: the output keeps the plain copy
    const std::vector<std::uint8_t> snapshot(working);

    // The extra frames at their own sizes; never snapshotted or written back.
    std::vector<std::uint8_t> previousStorage;
    FrameBuffer previousFrame;
    if (previous != nullptr && previous->data != nullptr) {
        ConvertToWorking8(previous, format, previous->width, previous->height, previousStorage,
                          previousFrame);
    }
    std::vector<std::uint8_t> timeShiftStorage;
    FrameBuffer timeShiftFrame;
    if (timeShift != nullptr && timeShift->data != nullptr) {
        ConvertToWorking8(timeShift, format, timeShift->width, timeShift->height, timeShiftStorage,
                          timeShiftFrame);
    }

    if (frameHash != nullptr) *frameHash = HashFramePixels(frame);
    if (learnedOut != nullptr) {
        *learnedOut = LearnBackground(background != nullptr ? *background : BackgroundModel{},
                                      frame, settings);
    }
    RunFramePipeline(frame, HasPixels(previousFrame) ? &previousFrame : nullptr,
                     HasPixels(timeShiftFrame) ? &timeShiftFrame : nullptr, settings,
                     history, trackStateOut, background);
    WriteBackChanged(frame, snapshot, &output, format);
}

}  // namespace vantrel
