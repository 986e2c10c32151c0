#include "plugin/deep_color.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VANTREL_DEEP_SSE2 1
#else
#define VANTREL_DEEP_SSE2 0
#endif

#include "core/numeric.h"
#include "plugin/work_buffers.h"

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

// ByteToFloat and ByteToDeep16 of every byte, made once by those very
// functions, so a lookup gives their exact results.
struct ByteTables {
    float toFloat[256];
    std::uint16_t toDeep16[256];
    ByteTables() {
        for (int b = 0; b < 256; ++b) {
            toFloat[b] = ByteToFloat(static_cast<std::uint8_t>(b));
            toDeep16[b] = ByteToDeep16(static_cast<std::uint8_t>(b));
        }
    }
};

const ByteTables& Tables() {
    static const ByteTables tables;
    return tables;
}

// Converts the working pixel p into the deep pixel at dst.
inline void WritePixel(const std::uint8_t* p, std::uint8_t* dst, bool isFloat,
                       const ByteTables& t) {
    if (isFloat) {
        const float px[4] = {t.toFloat[p[0]], t.toFloat[p[1]], t.toFloat[p[2]], t.toFloat[p[3]]};
        std::memcpy(dst, px, sizeof px);
    } else {
        const std::uint16_t px[4] = {t.toDeep16[p[0]], t.toDeep16[p[1]], t.toDeep16[p[2]],
                                     t.toDeep16[p[3]]};
        std::memcpy(dst, px, sizeof px);
    }
}

// True when a working frame of width x height can be described (positive
// size, 32-bit row bytes) and source can be read in format's depth (every
// format other than float is read as 16-bit).
bool CanConvert(const PF_EffectWorld* source, PF_PixelFormat format, std::int32_t width,
                std::int32_t height) {
    const std::int32_t sourceBpp = format == PF_PixelFormat_ARGB128 ? 16 : 8;
    return IsUsableWorld(source, sourceBpp) && width > 0 && height > 0 &&
           width <= std::numeric_limits<std::int32_t>::max() / 4;
}

std::size_t WorkingBytes(std::int32_t width, std::int32_t height) {
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4u;
    if (bytes > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
    return static_cast<std::size_t>(bytes);
}

// Pixels converted at a time by the streaming row pass: the chunk and the
// source bytes it came from stay in L1 while they are stored.
constexpr std::int32_t kChunkPixels = 512;

// Passes that write at least this many bytes store with non-temporal
// stores: such frames do not stay in cache anyway, and those stores skip
// reading each destination line before writing it (which a plain store of
// a fresh line costs). Smaller frames are stored normally and stay cached
// for the pipeline.
constexpr std::uint64_t kStreamingBytes = std::uint64_t{24} << 20;

// Copies n bytes from src to dst; with stream, the 16-byte aligned middle
// of dst is written with non-temporal stores (the bytes are the same).
void CopyBytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, bool stream) {
#if VANTREL_DEEP_SSE2
    if (stream) {
        std::size_t head = (16u - (reinterpret_cast<std::uintptr_t>(dst) & 15u)) & 15u;
        if (head > n) head = n;
        std::memcpy(dst, src, head);
        std::size_t i = head;
        for (; i + 64 <= n; i += 64) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 32));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 48));
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), a);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 16), b);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 32), c);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 48), d);
        }
        for (; i + 16 <= n; i += 16) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        }
        std::memcpy(dst + i, src + i, n - i);
        return;
    }
#else
    (void)stream;
#endif
    std::memcpy(dst, src, n);
}

// Orders the non-temporal stores of a pass before whatever follows.
void EndStreaming(bool stream) {
#if VANTREL_DEEP_SSE2
    if (stream) _mm_sfence();
#else
    (void)stream;
#endif
}

// The working rows of source at width x height into dst (rows packed): rows
// and columns beyond the source repeat its last row and column. When
// copyInto is given, each source row is also copied into the same row of
// copyInto (the overlap of the two, as CopyWorldPixels) while it is still in
// cache, and snapshot, when given, gets the same bytes as dst. Every channel
// is converted by itself, so converting a row in chunks gives the bytes of
// converting it whole. The caller has checked CanConvert and, for copyInto,
// that both worlds are usable and share no memory or are the same world.
void ConvertRowsInto(const PF_EffectWorld& source, PF_PixelFormat format, std::int32_t width,
                     std::int32_t height, std::uint8_t* dst, std::uint8_t* snapshot,
                     PF_EffectWorld* copyInto) {
    const bool isFloat = format == PF_PixelFormat_ARGB128;
    const std::size_t sourceBpp = isFloat ? 16 : 8;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const std::int32_t lastRow = source.height - 1;
    const std::int32_t copied = std::min(width, source.width);  // columns read in place
    const bool copies = copyInto != nullptr && copyInto->data != source.data;
    const std::int32_t copyRows = copies ? std::min(source.height, copyInto->height) : 0;
    const std::size_t copyBytes =
        copies ? static_cast<std::size_t>(std::min(source.width, copyInto->width)) *
                     static_cast<std::size_t>(BytesPerPixel(format))
               : 0;
    // The copy goes chunk by chunk with the conversion when it covers
    // exactly the converted columns, else row by row after it.
    const bool copyInChunks = copyBytes == static_cast<std::size_t>(copied) * sourceBpp;
    const std::uint64_t written =
        static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(height) *
            (snapshot != nullptr ? 2u : 1u) +
        static_cast<std::uint64_t>(copyBytes) * static_cast<std::uint64_t>(copyRows);
    const bool stream = written >= kStreamingBytes;
    alignas(16) std::uint8_t chunk[4 * kChunkPixels];
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = dst + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* snapRow =
            snapshot != nullptr ? snapshot + static_cast<std::size_t>(y) * rowBytes : nullptr;
        const bool copiesRow = y < copyRows;
        if (y > lastRow) {
            // Rows beyond the source repeat its last row: the row above.
            CopyBytes(row, row - rowBytes, rowBytes, stream);
            if (snapRow != nullptr) CopyBytes(snapRow, row - rowBytes, rowBytes, stream);
            continue;
        }
        const std::uint8_t* src = RowOf(source, y);
        if (copied == width) {
            for (std::int32_t x = 0; x < width; x += kChunkPixels) {
                const std::int32_t n = std::min(kChunkPixels, width - x);
                const std::uint8_t* from = src + static_cast<std::size_t>(x) * sourceBpp;
                if (isFloat) {
                    ConvertRow<true>(from, chunk, n);
                } else {
                    ConvertRow<false>(from, chunk, n);
                }
                const std::size_t offset = static_cast<std::size_t>(x) * 4;
                const std::size_t bytes = static_cast<std::size_t>(n) * 4;
                CopyBytes(row + offset, chunk, bytes, stream);
                if (snapRow != nullptr) CopyBytes(snapRow + offset, chunk, bytes, stream);
                if (copiesRow && copyInChunks) {
                    const std::size_t sourceOffset = static_cast<std::size_t>(x) * sourceBpp;
                    CopyBytes(MutableRowOf(*copyInto, y) + sourceOffset, from,
                              static_cast<std::size_t>(n) * sourceBpp, stream);
                }
            }
        } else {
            if (isFloat) {
                ConvertRow<true>(src, row, copied);
            } else {
                ConvertRow<false>(src, row, copied);
            }
            // Columns beyond the source repeat its last column.
            for (std::int32_t x = copied; x < width; ++x) {
                std::memcpy(row + 4 * static_cast<std::size_t>(x),
                            row + 4 * static_cast<std::size_t>(copied - 1), 4);
            }
            if (snapRow != nullptr) CopyBytes(snapRow, row, rowBytes, stream);
        }
        if (copiesRow && !(copyInChunks && copied == width)) {
            CopyBytes(MutableRowOf(*copyInto, y), src, copyBytes, stream);
        }
    }
    // Source rows beyond the working height still belong to the copy.
    for (std::int32_t y = height; y < copyRows; ++y) {
        CopyBytes(MutableRowOf(*copyInto, y), RowOf(source, y), copyBytes, stream);
    }
    EndStreaming(stream);
}

// True when the bytes the rows of a and b span meet.
bool WorldsOverlap(const PF_EffectWorld& a, const PF_EffectWorld& b, std::int32_t bpp) {
    auto span = [bpp](const PF_EffectWorld& w, const std::uint8_t*& lo, const std::uint8_t*& hi) {
        lo = static_cast<const std::uint8_t*>(w.data);
        hi = lo + static_cast<std::size_t>(w.height - 1) * static_cast<std::size_t>(w.rowbytes) +
             static_cast<std::size_t>(w.width) * static_cast<std::size_t>(bpp);
    };
    const std::uint8_t *aLo, *aHi, *bLo, *bHi;
    span(a, aLo, aHi);
    span(b, bLo, bHi);
    return std::less<const std::uint8_t*>()(aLo, bHi) && std::less<const std::uint8_t*>()(bLo, aHi);
}

// WriteBackChanged over a snapshot the caller has sized.
void WriteBackRows(const FrameBuffer& working, const std::uint8_t* snapshot,
                   PF_EffectWorld* destination, PF_PixelFormat format) {
    const bool isFloat = format == PF_PixelFormat_ARGB128;
    const std::size_t bpp = isFloat ? 16 : 8;
    const ByteTables& t = Tables();
    const std::int32_t rows = std::min(working.height, destination->height);
    const std::int32_t columns = std::min(working.width, destination->width);
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::size_t rowStart =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(working.rowBytes);
        const std::uint8_t* now = working.data + rowStart;
        const std::uint8_t* before = snapshot + rowStart;
        std::uint8_t* dst = MutableRowOf(*destination, y);
        std::int32_t x = 0;
#if VANTREL_DEEP_SSE2
        // Sixteen unchanged pixels are passed over with one test; a block
        // with a change is done pixel by pixel.
        for (; x + 16 <= columns; x += 16) {
            const std::uint8_t* a = now + 4 * static_cast<std::size_t>(x);
            const std::uint8_t* b = before + 4 * static_cast<std::size_t>(x);
            auto same = [&](int k) {
                return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k)));
            };
            const __m128i all = _mm_and_si128(_mm_and_si128(same(0), same(16)),
                                              _mm_and_si128(same(32), same(48)));
            if (_mm_movemask_epi8(all) == 0xFFFF) continue;
            for (std::int32_t i = x; i < x + 16; ++i) {
                const std::uint8_t* p = now + 4 * static_cast<std::size_t>(i);
                if (std::memcmp(p, before + 4 * static_cast<std::size_t>(i), 4) == 0) continue;
                WritePixel(p, dst + static_cast<std::size_t>(i) * bpp, isFloat, t);
            }
        }
#endif
        for (; x < columns; ++x) {
            const std::uint8_t* p = now + 4 * static_cast<std::size_t>(x);
            if (std::memcmp(p, before + 4 * static_cast<std::size_t>(x), 4) == 0) continue;
            WritePixel(p, dst + static_cast<std::size_t>(x) * bpp, isFloat, t);
        }
    }
}

// True when WriteBackChanged may run: a packed working view, a snapshot of
// exactly its bytes and a destination usable in format.
bool CanWriteBack(const FrameBuffer& working, std::size_t snapshotBytes,
                  const PF_EffectWorld* destination, PF_PixelFormat format) {
    if (!HasPixels(working) || working.rowBytes != working.width * 4) return false;
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(working.width) * static_cast<std::uint64_t>(working.height) * 4u;
    if (snapshotBytes != bytes) return false;
    return IsUsableWorld(destination, format == PF_PixelFormat_ARGB128 ? 16 : 8);
}

FrameBuffer PackedView(std::uint8_t* data, std::int32_t width, std::int32_t height) {
    FrameBuffer view;
    view.data = data;
    view.width = width;
    view.height = height;
    view.rowBytes = width * 4;
    return view;
}

}  // namespace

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
    if (!CanConvert(source, format, width, height)) return;
    const std::size_t bytes = WorkingBytes(width, height);
    if (bytes > storage.max_size()) throw std::bad_alloc();
    storage.resize(bytes);  // every byte is written below
    view = PackedView(storage.data(), width, height);
    ConvertRowsInto(*source, format, width, height, view.data, nullptr, nullptr);
}

void WriteBackChanged(const FrameBuffer& working, const std::vector<std::uint8_t>& snapshot,
                      PF_EffectWorld* destination, PF_PixelFormat format) {
    if (!CanWriteBack(working, snapshot.size(), destination, format)) return;
    WriteBackRows(working, snapshot.data(), destination, format);
}

void WriteBackChangedPlain(const FrameBuffer& working, const std::vector<std::uint8_t>& snapshot,
                           PF_EffectWorld* destination, PF_PixelFormat format) {
    if (!CanWriteBack(working, snapshot.size(), destination, format)) return;
    const bool isFloat = format == PF_PixelFormat_ARGB128;
    const std::int32_t rows = std::min(working.height, destination->height);
    const std::int32_t columns = std::min(working.width, destination->width);
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::size_t rowStart =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(working.rowBytes);
        std::uint8_t* dst = MutableRowOf(*destination, y);
        for (std::int32_t x = 0; x < columns; ++x) {
            const std::uint8_t* p = working.data + rowStart + 4 * static_cast<std::size_t>(x);
            if (std::memcmp(p, snapshot.data() + rowStart + 4 * static_cast<std::size_t>(x), 4) ==
                0) {
                continue;
            }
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

DeepWorkingFrame::DeepWorkingFrame() = default;
DeepWorkingFrame::DeepWorkingFrame(DeepWorkingFrame&&) noexcept = default;
DeepWorkingFrame& DeepWorkingFrame::operator=(DeepWorkingFrame&&) noexcept = default;
DeepWorkingFrame::~DeepWorkingFrame() = default;

namespace {

// The working frame of input at the output's size and its snapshot, in
// leased blocks; copies input into output on the way when copyInto is given.
DeepWorkingFrame MakeWorkingFrame(const PF_EffectWorld& input, PF_EffectWorld& output,
                                  PF_PixelFormat format, WorkBufferPool* pool,
                                  PF_EffectWorld* copyInto) {
    DeepWorkingFrame frame;
    const std::size_t bytes = WorkingBytes(output.width, output.height);
    frame.working = WorkBuffer::Lease(pool, bytes);
    frame.snapshot = WorkBuffer::Lease(pool, bytes);
    frame.view = PackedView(frame.working.data(), output.width, output.height);
    ConvertRowsInto(input, format, output.width, output.height, frame.view.data,
                    frame.snapshot.data(), copyInto);
    return frame;
}

// A previous or time-shift world at its own size, or an empty view.
FrameBuffer ExtraFrame(const PF_EffectWorld* world, PF_PixelFormat format, WorkBufferPool* pool,
                       WorkBuffer& storage) {
    if (world == nullptr || world->data == nullptr ||
        !CanConvert(world, format, world->width, world->height)) {
        return FrameBuffer{};
    }
    storage = WorkBuffer::Lease(pool, WorkingBytes(world->width, world->height));
    const FrameBuffer view = PackedView(storage.data(), world->width, world->height);
    ConvertRowsInto(*world, format, world->width, world->height, view.data, nullptr, nullptr);
    return view;
}

}  // namespace

DeepWorkingFrame StartDeepFrame(const PF_EffectWorld& input, PF_EffectWorld& output,
                                PF_PixelFormat format, WorkBufferPool* pool) {
    const std::int32_t bpp = BytesPerPixel(format);
    if (!CanConvert(&input, format, output.width, output.height)) {
        CopyWorldPixels(&input, &output, bpp);
        return DeepWorkingFrame{};
    }
    const bool bothUsable = IsUsableWorld(&input, bpp) && IsUsableWorld(&output, bpp);
    const bool sameWorld = input.data == output.data && input.rowbytes == output.rowbytes;
    // One pass when the copy cannot change what the conversion reads.
    if (bothUsable && (sameWorld || !WorldsOverlap(input, output, bpp))) {
        try {
            return MakeWorkingFrame(input, output, format, pool, &output);
        } catch (const std::bad_alloc&) {
            CopyWorldPixels(&input, &output, bpp);  // the output holds the copy, as it would
            throw;
        }
    }
    CopyWorldPixels(&input, &output, bpp);
    return MakeWorkingFrame(input, output, format, pool, nullptr);
}

DeepWorkingFrame WorkingFrameOf(const PF_EffectWorld& input, PF_EffectWorld& output,
                                PF_PixelFormat format) {
    if (!CanConvert(&input, format, output.width, output.height)) return DeepWorkingFrame{};
    return MakeWorkingFrame(input, output, format, nullptr, nullptr);
}

FrameBuffer ConvertExtraFrame(const PF_EffectWorld* world, PF_PixelFormat format,
                              WorkBufferPool* pool, WorkBuffer& storage) {
    return ExtraFrame(world, format, pool, storage);
}

void WriteBackDeepFrame(const DeepWorkingFrame& frame, PF_EffectWorld& output,
                        PF_PixelFormat format) {
    if (CanWriteBack(frame.view, frame.snapshot.size(), &output, format)) {
        WriteBackRows(frame.view, frame.snapshot.data(), &output, format);
    }
}

}  // namespace vantrel
