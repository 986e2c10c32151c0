// Detection masks.
//
// Sections:
//   Small conversions (scale, luma, radius, cut)
//   Downsampling to cells
//   Per-cell detection values
//   Box blur
//   The whole chain
//   Threshold, hysteresis and ROI
#include "detect/detection_maps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "core/numeric.h"
#include "detect/background_model.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define VANTREL_DETECT_SSE2 1
#else
#define VANTREL_DETECT_SSE2 0
#endif

namespace vantrel {

namespace {

std::size_t CellCount(std::int32_t mapWidth, std::int32_t mapHeight) {
    if (mapWidth < 1 || mapHeight < 1) return 0;
    return static_cast<std::size_t>(mapWidth) * static_cast<std::size_t>(mapHeight);
}

}  // namespace

// ---------------------------------------------------------------- Small conversions

std::int32_t MapScaleForQuality(std::int32_t detectionQuality) {
    static constexpr std::int32_t kScaleByQuality[6] = {1, 2, 3, 4, 6, 8};
    const std::int32_t q = std::clamp<std::int32_t>(detectionQuality, 0, 5);
    return kScaleByQuality[q];
}

std::int32_t SoftnessRadius(float softness) {
    // Clamping before rounding gives the same radius as rounding first and
    // keeps lroundf away from NaN and values beyond long.
    return RoundToInt32(ClampNanToLow(softness / 10.0f, 0.0f, 10.0f));
}

std::uint8_t ThresholdCut(float threshold, std::int32_t mode) {
    const float t = mode == kModeColorKey ? 100.0f - threshold : threshold;
    return TruncateToByte(t * 2.55f);
}

// ---------------------------------------------------------------- Downsampling to cells

namespace {

// Sums one band of cell rows: for every cell of the band, the sum of each
// of its four bytes over its pixels, then that sum divided by the pixel
// count. kScale is the cell edge when it is known at compile time (the six
// Detection Quality scales), 0 to use `scale`; Acc must hold
// scale * scale * 255.
template <typename Acc, int kScale>
void DownsampleBands(const FrameBuffer& frame, std::int32_t scale, std::int32_t columns,
                     std::int32_t firstRow, std::int32_t rows, std::size_t outRowBytes,
                     std::uint8_t* colors) {
    const std::int64_t s = kScale != 0 ? kScale : scale;
    const std::int64_t width = frame.width;
    const std::int64_t height = frame.height;
    const std::size_t rowBytes = static_cast<std::size_t>(frame.rowBytes);
    // Cells of the full width s, and the pixel count of a narrower last cell.
    const std::int32_t fullCells =
        static_cast<std::int32_t>(std::min<std::int64_t>(columns, width / s));
    const std::int64_t tail = fullCells < columns ? width - fullCells * s : 0;

    std::vector<Acc> sums(static_cast<std::size_t>(columns) * 4);
    for (std::int32_t r = firstRow; r < rows; ++r) {
        const std::int64_t y0 = r * s;
        const std::int64_t bandHeight = std::min(y0 + s, height) - y0;
        std::fill(sums.begin(), sums.end(), Acc{0});
        for (std::int64_t y = y0; y < y0 + bandHeight; ++y) {
            const std::uint8_t* p = frame.data + static_cast<std::size_t>(y) * rowBytes;
            Acc* acc = sums.data();
            for (std::int32_t c = 0; c < fullCells; ++c, acc += 4) {
                Acc a0 = 0, a1 = 0, a2 = 0, a3 = 0;
                for (std::int64_t k = 0; k < s; ++k, p += 4) {
                    a0 += p[0];
                    a1 += p[1];
                    a2 += p[2];
                    a3 += p[3];
                }
                acc[0] += a0;
                acc[1] += a1;
                acc[2] += a2;
                acc[3] += a3;
            }
            for (std::int64_t k = 0; k < tail; ++k, p += 4) {
                acc[0] += p[0];
                acc[1] += p[1];
                acc[2] += p[2];
                acc[3] += p[3];
            }
        }
        std::uint8_t* out = colors + static_cast<std::size_t>(r) * outRowBytes;
        const Acc* acc = sums.data();
        if (kScale != 0 && bandHeight == s) {
            // Full band of a known scale: a constant divisor.
            constexpr Acc kCount = static_cast<Acc>(kScale * kScale);
            for (std::int32_t c = 0; c < fullCells; ++c, acc += 4, out += 4) {
                for (int k = 0; k < 4; ++k)
                    out[k] = static_cast<std::uint8_t>(acc[k] / (kCount != 0 ? kCount : 1));
            }
        } else {
            const Acc count = static_cast<Acc>(s * bandHeight);
            for (std::int32_t c = 0; c < fullCells; ++c, acc += 4, out += 4) {
                for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(acc[k] / count);
            }
        }
        if (tail > 0) {
            const Acc count = static_cast<Acc>(tail * bandHeight);
            for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>(acc[k] / count);
        }
    }
}

}  // namespace

namespace {

#if VANTREL_DETECT_SSE2

// The full-height bands 0 .. fullBands - 1 of a known scale S, each in two
// SIMD passes: the S rows are added into one row of 16-bit column sums (at
// most 8 x 255), then each cell adds its S column sums (at most 64 x 255,
// still 16 bits) and divides by S * S exactly: a shift for 4, 16 and 64, a
// multiply-high by 7282 for 9 (floor(v * 7282 / 65536) = floor(v / 9) for
// every sum of 9 bytes), and for 36 a shift by 2 followed by that
// (floor(floor(v / 4) / 9) = floor(v / 36)). The same integer sums as the
// plain version, divided with the same truncation, so the same bytes. A
// narrower last cell of each band is summed from the column sums in scalar.
// The two divisions by multiply-high, checked over every sum they can meet.
constexpr bool MultiplyHighDividesExactly() {
    for (std::uint32_t v = 0; v <= 9u * 255u; ++v) {
        if (((v * 7282u) >> 16) != v / 9u) return false;
    }
    for (std::uint32_t v = 0; v <= 36u * 255u; ++v) {
        if ((((v >> 2) * 7282u) >> 16) != v / 36u) return false;
    }
    return true;
}
static_assert(MultiplyHighDividesExactly(),
              "division by 9 or 36 through multiply-high is not exact");

template <int S>
void DownsampleFullBandsSse2(const FrameBuffer& frame, std::int32_t fullCells,
                             std::int32_t tailPixels, std::int32_t fullBands,
                             std::size_t outRowBytes, std::uint8_t* colors) {
    static_assert(S == 2 || S == 3 || S == 4 || S == 6 || S == 8,
                  "no exact division for this scale");
    const std::size_t rowBytes = static_cast<std::size_t>(frame.rowBytes);
    const std::size_t usedBytes =
        (static_cast<std::size_t>(fullCells) * S + static_cast<std::size_t>(tailPixels)) * 4;
    std::vector<std::uint16_t> columnSums(usedBytes + 8);
    const __m128i zero = _mm_setzero_si128();
    const __m128i nine = _mm_set1_epi16(7282);
    for (std::int32_t r = 0; r < fullBands; ++r) {
        const std::uint8_t* top = frame.data + static_cast<std::size_t>(r) * S * rowBytes;
        std::uint16_t* sums = columnSums.data();
        std::size_t i = 0;
        for (; i + 16 <= usedBytes; i += 16) {
            __m128i lo = zero;
            __m128i hi = zero;
            for (int k = 0; k < S; ++k) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                    top + static_cast<std::size_t>(k) * rowBytes + i));
                lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
                hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i + 8), hi);
        }
        for (; i < usedBytes; ++i) {
            std::uint16_t v = 0;
            for (int k = 0; k < S; ++k)
                v = static_cast<std::uint16_t>(v + top[static_cast<std::size_t>(k) * rowBytes + i]);
            sums[i] = v;
        }

        std::uint8_t* out = colors + static_cast<std::size_t>(r) * outRowBytes;
        const std::uint16_t* cell = sums;
        for (std::int32_t c = 0; c < fullCells; ++c, cell += 4 * S, out += 4) {
            __m128i acc = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cell));
            for (int k = 1; k < S; ++k) {
                acc = _mm_add_epi16(
                    acc, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cell + 4 * k)));
            }
            if constexpr (S == 2) acc = _mm_srli_epi16(acc, 2);
            if constexpr (S == 4) acc = _mm_srli_epi16(acc, 4);
            if constexpr (S == 8) acc = _mm_srli_epi16(acc, 6);
            if constexpr (S == 3) acc = _mm_mulhi_epu16(acc, nine);
            if constexpr (S == 6) acc = _mm_mulhi_epu16(_mm_srli_epi16(acc, 2), nine);
            const std::int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(acc, zero));
            std::memcpy(out, &packed, 4);
        }
        if (tailPixels > 0) {
            const std::uint32_t count = static_cast<std::uint32_t>(tailPixels) * S;
            for (int k = 0; k < 4; ++k) {
                std::uint32_t v = 0;
                for (std::int32_t p = 0; p < tailPixels; ++p) v += cell[4 * p + k];
                out[k] = static_cast<std::uint8_t>(v / count);
            }
        }
    }
}

// Scale 3, the default quality, in one pass: four cells (twelve pixels,
// 48 bytes of each of the band's three rows) at a time, the rows added as
// 16-bit lanes and the three pixels of each cell gathered by 64-bit
// unpacks: lanes [p0 p1] [p2 p3] [p4 p5] give [p0 + p1 + p2, p3 + p4 + p5]
// as unpacklo64(a, c) + unpackhi64(a, c) + b. The remaining cells of each
// band are summed in scalar; the division is the exact multiply-high by 7282.
void DownsampleFullBandsScale3(const FrameBuffer& frame, std::int32_t fullCells,
                               std::int32_t tailPixels, std::int32_t fullBands,
                               std::size_t outRowBytes, std::uint8_t* colors) {
    const std::size_t rowBytes = static_cast<std::size_t>(frame.rowBytes);
    const __m128i zero = _mm_setzero_si128();
    const __m128i nine = _mm_set1_epi16(7282);
    for (std::int32_t r = 0; r < fullBands; ++r) {
        const std::uint8_t* row0 = frame.data + static_cast<std::size_t>(r) * 3 * rowBytes;
        const std::uint8_t* row1 = row0 + rowBytes;
        const std::uint8_t* row2 = row1 + rowBytes;
        std::uint8_t* out = colors + static_cast<std::size_t>(r) * outRowBytes;
        std::int32_t c = 0;
        for (; c + 4 <= fullCells; c += 4) {
            const std::size_t at = static_cast<std::size_t>(c) * 12;
            __m128i acc[6];
            for (int k = 0; k < 3; ++k) {
                const __m128i v0 =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + at + 16 * k));
                const __m128i v1 =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + at + 16 * k));
                const __m128i v2 =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(row2 + at + 16 * k));
                acc[2 * k] = _mm_add_epi16(
                    _mm_add_epi16(_mm_unpacklo_epi8(v0, zero), _mm_unpacklo_epi8(v1, zero)),
                    _mm_unpacklo_epi8(v2, zero));
                acc[2 * k + 1] = _mm_add_epi16(
                    _mm_add_epi16(_mm_unpackhi_epi8(v0, zero), _mm_unpackhi_epi8(v1, zero)),
                    _mm_unpackhi_epi8(v2, zero));
            }
            const __m128i cells01 = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi64(acc[0], acc[2]),
                                                                _mm_unpackhi_epi64(acc[0], acc[2])),
                                                  acc[1]);
            const __m128i cells23 = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi64(acc[3], acc[5]),
                                                                _mm_unpackhi_epi64(acc[3], acc[5])),
                                                  acc[4]);
            const __m128i bytes =
                _mm_packus_epi16(_mm_mulhi_epu16(cells01, nine), _mm_mulhi_epu16(cells23, nine));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * static_cast<std::size_t>(c)),
                             bytes);
        }
        const std::int32_t cellsLeft = fullCells - c + (tailPixels > 0 ? 1 : 0);
        for (std::int32_t k = 0; k < cellsLeft; ++k, ++c) {
            const std::int32_t pixels = c < fullCells ? 3 : tailPixels;
            const std::size_t at = static_cast<std::size_t>(c) * 12;
            for (int ch = 0; ch < 4; ++ch) {
                std::uint32_t v = 0;
                for (std::int32_t p = 0; p < pixels; ++p) {
                    v += row0[at + 4 * p + ch];
                    v += row1[at + 4 * p + ch];
                    v += row2[at + 4 * p + ch];
                }
                out[4 * static_cast<std::size_t>(c) + ch] =
                    static_cast<std::uint8_t>(v / (3u * static_cast<std::uint32_t>(pixels)));
            }
        }
    }
}

// Fast bands first, then the plain sums for a shorter last band.
template <int S>
void DownsampleFast(const FrameBuffer& frame, std::int32_t columns, std::int32_t rows,
                    std::size_t outRowBytes, std::uint8_t* colors) {
    const std::int32_t fullCells = std::min<std::int32_t>(columns, frame.width / S);
    const std::int32_t tailPixels = fullCells < columns ? frame.width - fullCells * S : 0;
    const std::int32_t fullBands = std::min<std::int32_t>(rows, frame.height / S);
    if constexpr (S == 3) {
        DownsampleFullBandsScale3(frame, fullCells, tailPixels, fullBands, outRowBytes, colors);
    } else {
        DownsampleFullBandsSse2<S>(frame, fullCells, tailPixels, fullBands, outRowBytes, colors);
    }
    if (fullBands < rows) {
        DownsampleBands<std::uint32_t, S>(frame, S, columns, fullBands, rows, outRowBytes, colors);
    }
}

#endif  // VANTREL_DETECT_SSE2

// Shared set-up of both versions: zeroed cells and the map columns and rows
// that hold frame pixels. False when there is nothing to sum.
bool PrepareCells(const FrameBuffer& frame, std::int32_t mapScale, std::int32_t mapWidth,
                  std::int32_t mapHeight, std::vector<std::uint8_t>& colors, std::int32_t& columns,
                  std::int32_t& rows) {
    const std::size_t cells = CellCount(mapWidth, mapHeight);
    colors.assign(cells * 4, 0);
    if (cells == 0 || !HasPixels(frame) || mapScale < 1) return false;
    const std::int64_t s = mapScale;
    columns =
        static_cast<std::int32_t>(std::min<std::int64_t>(mapWidth, (frame.width + s - 1) / s));
    rows = static_cast<std::int32_t>(std::min<std::int64_t>(mapHeight, (frame.height + s - 1) / s));
    return true;
}

void CopyCellsScaleOne(const FrameBuffer& frame, std::int32_t columns, std::int32_t rows,
                       std::size_t outRowBytes, std::uint8_t* out) {
    // One pixel per cell: the mean is the pixel itself.
    for (std::int32_t r = 0; r < rows; ++r) {
        std::memcpy(
            out + static_cast<std::size_t>(r) * outRowBytes,
            frame.data + static_cast<std::size_t>(r) * static_cast<std::size_t>(frame.rowBytes),
            static_cast<std::size_t>(columns) * 4);
    }
}

}  // namespace

std::vector<std::uint8_t> DownsampleToCellsPlain(const FrameBuffer& frame, std::int32_t mapScale,
                                                 std::int32_t mapWidth, std::int32_t mapHeight) {
    std::vector<std::uint8_t> colors;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    if (!PrepareCells(frame, mapScale, mapWidth, mapHeight, colors, columns, rows)) return colors;
    const std::size_t outRowBytes = static_cast<std::size_t>(mapWidth) * 4;
    std::uint8_t* out = colors.data();
    switch (mapScale) {
        case 1:
            CopyCellsScaleOne(frame, columns, rows, outRowBytes, out);
            break;
        case 2:
            DownsampleBands<std::uint32_t, 2>(frame, mapScale, columns, 0, rows, outRowBytes, out);
            break;
        case 3:
            DownsampleBands<std::uint32_t, 3>(frame, mapScale, columns, 0, rows, outRowBytes, out);
            break;
        case 4:
            DownsampleBands<std::uint32_t, 4>(frame, mapScale, columns, 0, rows, outRowBytes, out);
            break;
        case 6:
            DownsampleBands<std::uint32_t, 6>(frame, mapScale, columns, 0, rows, outRowBytes, out);
            break;
        case 8:
            DownsampleBands<std::uint32_t, 8>(frame, mapScale, columns, 0, rows, outRowBytes, out);
            break;
        default:
            // Any other scale: 64-bit sums, whatever the cell size.
            DownsampleBands<std::uint64_t, 0>(frame, mapScale, columns, 0, rows, outRowBytes, out);
            break;
    }
    return colors;
}

std::vector<std::uint8_t> DownsampleToCells(const FrameBuffer& frame, std::int32_t mapScale,
                                            std::int32_t mapWidth, std::int32_t mapHeight) {
#if VANTREL_DETECT_SSE2
    std::vector<std::uint8_t> colors;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    if (!PrepareCells(frame, mapScale, mapWidth, mapHeight, colors, columns, rows)) return colors;
    const std::size_t outRowBytes = static_cast<std::size_t>(mapWidth) * 4;
    std::uint8_t* out = colors.data();
    switch (mapScale) {
        case 1:
            CopyCellsScaleOne(frame, columns, rows, outRowBytes, out);
            return colors;
        case 2:
            DownsampleFast<2>(frame, columns, rows, outRowBytes, out);
            return colors;
        case 3:
            DownsampleFast<3>(frame, columns, rows, outRowBytes, out);
            return colors;
        case 4:
            DownsampleFast<4>(frame, columns, rows, outRowBytes, out);
            return colors;
        case 6:
            DownsampleFast<6>(frame, columns, rows, outRowBytes, out);
            return colors;
        case 8:
            DownsampleFast<8>(frame, columns, rows, outRowBytes, out);
            return colors;
        default:
            break;
    }
#endif
    return DownsampleToCellsPlain(frame, mapScale, mapWidth, mapHeight);
}

// ---------------------------------------------------------------- Per-cell detection values

namespace {

struct HueSaturation {
    float hue = 0.0f;         // degrees 0..360
    float saturation = 0.0f;  // 0..1
};

HueSaturation HueAndSaturation(std::uint8_t r8, std::uint8_t g8, std::uint8_t b8) {
    const float r = static_cast<float>(r8) / 255.0f;
    const float g = static_cast<float>(g8) / 255.0f;
    const float b = static_cast<float>(b8) / 255.0f;
    const float maxC = std::max(r, std::max(g, b));
    const float minC = std::min(r, std::min(g, b));
    const float chroma = maxC - minC;
    HueSaturation hs;
    hs.saturation = maxC > 0.0f ? chroma / maxC : 0.0f;
    if (chroma <= 1e-6f) return hs;
    float h;
    if (maxC == r) {
        h = std::fmod((g - b) / chroma, 6.0f);
    } else if (maxC == g) {
        h = (b - r) / chroma + 2.0f;
    } else {
        h = (r - g) / chroma + 4.0f;
    }
    h *= 60.0f;
    if (h < 0.0f) h += 360.0f;
    hs.hue = h;
    return hs;
}

std::uint8_t SaturationByte(float saturation) {
    const float v = saturation * 255.0f + 0.5f;
    return static_cast<std::uint8_t>(v < 255.0f ? v : 255.0f);
}

std::uint8_t InverseSaturationByte(float saturation) {
    const float v = (1.0f - saturation) * 255.0f + 0.5f;
    return static_cast<std::uint8_t>(v < 255.0f ? v : 255.0f);
}

// Luma bytes of n cells (4 bytes each) in a row; Luma Dark stores 255 - luma.
// The SIMD version runs the very float operations of LumaByte (products,
// then the two sums in the same order, plus 0.5, limited to 255, truncated),
// four cells at a time, so the bytes are the same.
void LumaRow(const std::uint8_t* cells, std::size_t n, bool dark, std::uint8_t* out) {
    std::size_t i = 0;
#if VANTREL_DETECT_SSE2
    const __m128 wr = _mm_set1_ps(0.2126f);
    const __m128 wg = _mm_set1_ps(0.7152f);
    const __m128 wb = _mm_set1_ps(0.0722f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 top = _mm_set1_ps(255.0f);
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128i all = _mm_set1_epi8(static_cast<char>(0xFF));
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 4 * i));
        const __m128 r = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(v, 8 * kRed), byteMask));
        const __m128 g = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(v, 8 * kGreen), byteMask));
        const __m128 b = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(v, 8 * kBlue), byteMask));
        const __m128 luma =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(wg, g), _mm_mul_ps(wr, r)), _mm_mul_ps(wb, b));
        const __m128i bytes32 = _mm_cvttps_epi32(_mm_min_ps(_mm_add_ps(luma, half), top));
        __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(bytes32, bytes32), bytes32);
        if (dark) bytes = _mm_xor_si128(bytes, all);  // 255 - v for a byte
        const std::int32_t packed = _mm_cvtsi128_si32(bytes);
        std::memcpy(out + i, &packed, 4);
    }
#endif
    for (; i < n; ++i) {
        const std::uint8_t* p = cells + 4 * i;
        const std::uint8_t luma = LumaByte(p[kRed], p[kGreen], p[kBlue]);
        out[i] = dark ? static_cast<std::uint8_t>(255 - luma) : luma;
    }
}

// The Sobel magnitude of the luma grid (mapWidth x mapHeight, packed).
void SobelEdges(const std::uint8_t* luma, std::int32_t mapWidth, std::int32_t mapHeight,
                std::uint8_t* values) {
    const std::size_t w = static_cast<std::size_t>(mapWidth);
    for (std::int32_t r = 0; r < mapHeight; ++r) {
        const std::uint8_t* up = luma + static_cast<std::size_t>(std::max(r - 1, 0)) * w;
        const std::uint8_t* mid = luma + static_cast<std::size_t>(r) * w;
        const std::uint8_t* down =
            luma + static_cast<std::size_t>(std::min(r + 1, mapHeight - 1)) * w;
        std::uint8_t* out = values + static_cast<std::size_t>(r) * w;
        for (std::int32_t c = 0; c < mapWidth; ++c) {
            const std::int32_t cl = std::max(c - 1, 0);
            const std::int32_t cr = std::min(c + 1, mapWidth - 1);
            const std::int32_t gx =
                up[cr] + 2 * mid[cr] + down[cr] - up[cl] - 2 * mid[cl] - down[cl];
            const std::int32_t gy = down[cl] + 2 * down[c] + down[cr] - up[cl] - 2 * up[c] - up[cr];
            const double magnitude =
                std::sqrt(static_cast<double>(gx) * gx + static_cast<double>(gy) * gy);
            const double rounded = std::round(magnitude);  // half away from zero
            out[c] = static_cast<std::uint8_t>(rounded < 255.0 ? rounded : 255.0);
        }
    }
}

// One value per cell of a colour grid whose rows lie `stride` bytes apart
// (the packed cell grid, or the frame itself at scale 1). previous, when
// given, is a packed grid of the same size.
void CellValuesFromRows(const std::uint8_t* colors, std::size_t stride, std::int32_t mapWidth,
                        std::int32_t mapHeight, const std::uint8_t* previous, std::int32_t mode,
                        const RenderSettings& settings, std::uint8_t* values) {
    const std::size_t w = static_cast<std::size_t>(mapWidth);
    const std::size_t h = static_cast<std::size_t>(mapHeight);
    switch (mode) {
        case kModeLumaBright:
        case kModeLumaDark:
            for (std::size_t r = 0; r < h; ++r)
                LumaRow(colors + r * stride, w, mode == kModeLumaDark, values + r * w);
            break;
        case kModeColorKey: {
            const float kr = ColorChannelToByte(settings.keyColor.r);
            const float kg = ColorChannelToByte(settings.keyColor.g);
            const float kb = ColorChannelToByte(settings.keyColor.b);
            for (std::size_t r = 0; r < h; ++r) {
                const std::uint8_t* row = colors + r * stride;
                std::uint8_t* out = values + r * w;
                for (std::size_t i = 0; i < w; ++i) {
                    const std::uint8_t* p = row + 4 * i;
                    const float dr = static_cast<float>(p[kRed]) - kr;
                    const float dg = static_cast<float>(p[kGreen]) - kg;
                    const float db = static_cast<float>(p[kBlue]) - kb;
                    const float d = std::sqrt(dr * dr + dg * dg + db * db);
                    out[i] = TruncateToByte(255.0f - d / 441.67294f * 255.0f + 0.5f);
                }
            }
            break;
        }
        case kModeAlpha:
        case kModeRed:
        case kModeGreen:
        case kModeBlue: {
            const int channel = mode == kModeAlpha   ? kAlpha
                                : mode == kModeRed   ? kRed
                                : mode == kModeGreen ? kGreen
                                                     : kBlue;
            for (std::size_t r = 0; r < h; ++r) {
                const std::uint8_t* row = colors + r * stride;
                std::uint8_t* out = values + r * w;
                for (std::size_t i = 0; i < w; ++i) out[i] = row[4 * i + channel];
            }
            break;
        }
        case kModeMotion: {
            if (previous == nullptr) break;  // no previous grid: every value stays 0
            if (settings.motionColour) {
                // Motion Colour: the largest change of red, green or blue.
                for (std::size_t r = 0; r < h; ++r) {
                    const std::uint8_t* now = colors + r * stride;
                    const std::uint8_t* then = previous + r * w * 4;
                    std::uint8_t* out = values + r * w;
                    for (std::size_t i = 0; i < w; ++i) {
                        int largest = 0;
                        for (const int c : {kRed, kGreen, kBlue}) {
                            const int a = now[4 * i + c];
                            const int b = then[4 * i + c];
                            largest = std::max(largest, a > b ? a - b : b - a);
                        }
                        out[i] = static_cast<std::uint8_t>(largest);
                    }
                }
                break;
            }
            std::vector<std::uint8_t> before(w);
            for (std::size_t r = 0; r < h; ++r) {
                std::uint8_t* out = values + r * w;
                LumaRow(colors + r * stride, w, false, out);
                LumaRow(previous + r * w * 4, w, false, before.data());
                for (std::size_t i = 0; i < w; ++i) {
                    const int a = out[i];
                    const int b = before[i];
                    out[i] = static_cast<std::uint8_t>(a > b ? a - b : b - a);
                }
            }
            break;
        }
        case kModeSaturationHigh:
        case kModeSaturationLow: {
            const bool low = mode == kModeSaturationLow;
            for (std::size_t r = 0; r < h; ++r) {
                const std::uint8_t* row = colors + r * stride;
                std::uint8_t* out = values + r * w;
                for (std::size_t i = 0; i < w; ++i) {
                    const std::uint8_t* p = row + 4 * i;
                    const float sat = HueAndSaturation(p[kRed], p[kGreen], p[kBlue]).saturation;
                    out[i] = low ? InverseSaturationByte(sat) : SaturationByte(sat);
                }
            }
            break;
        }
        case kModeHueRange: {
            const float center = settings.hueCenter;
            const float halfWidth = settings.hueWidth * 0.5f;
            for (std::size_t r = 0; r < h; ++r) {
                const std::uint8_t* row = colors + r * stride;
                std::uint8_t* out = values + r * w;
                for (std::size_t i = 0; i < w; ++i) {
                    const std::uint8_t* p = row + 4 * i;
                    const HueSaturation hs = HueAndSaturation(p[kRed], p[kGreen], p[kBlue]);
                    float d = std::fabs(hs.hue - center);
                    if (d > 180.0f) d = 360.0f - d;
                    out[i] = halfWidth >= d ? SaturationByte(hs.saturation) : 0;
                }
            }
            break;
        }
        case kModeBackground:
            break;  // against a background model: BackgroundCellValues
        case kModeEdges:
        default: {
            std::vector<std::uint8_t> luma(w * h);
            for (std::size_t r = 0; r < h; ++r)
                LumaRow(colors + r * stride, w, false, luma.data() + r * w);
            SobelEdges(luma.data(), mapWidth, mapHeight, values);
            break;
        }
    }
}

}  // namespace

std::vector<std::uint8_t> ComputeCellValues(const std::vector<std::uint8_t>& cellColors,
                                            std::int32_t mapWidth, std::int32_t mapHeight,
                                            const std::vector<std::uint8_t>* previousCellColors,
                                            std::int32_t mode, const RenderSettings& settings) {
    const std::size_t cells = CellCount(mapWidth, mapHeight);
    std::vector<std::uint8_t> values(cells, 0);
    if (cells == 0 || cellColors.size() < cells * 4) return values;
    mode = std::clamp<std::int32_t>(mode, 0, kDetectionModeCount - 1);
    const bool previousFits =
        previousCellColors != nullptr && previousCellColors->size() == cellColors.size();
    CellValuesFromRows(cellColors.data(), static_cast<std::size_t>(mapWidth) * 4, mapWidth,
                       mapHeight, previousFits ? previousCellColors->data() : nullptr, mode,
                       settings, values.data());
    return values;
}

// ---------------------------------------------------------------- Box blur

namespace {

// Sum of v[clamp(k, 0, n - 1)] for k = -radius .. radius, without walking
// the clamped taps one by one.
std::int64_t ClampedWindowSum(const std::uint8_t* v, std::ptrdiff_t stride, std::int32_t n,
                              std::int64_t radius) {
    std::int64_t sum = (radius + 1) * v[0];
    const std::int64_t inside = std::min<std::int64_t>(radius, n - 1);
    for (std::int64_t k = 1; k <= inside; ++k) sum += v[k * stride];
    sum += (radius - inside) * v[static_cast<std::ptrdiff_t>(n - 1) * stride];
    return sum;
}

std::int64_t ClampIndex(std::int64_t i, std::int32_t n) {
    return i < 0 ? 0 : (i < n ? i : n - 1);
}

}  // namespace

namespace {

// Both passes of the running-sum blur. With kTable each window sum (at most
// taps * 255) takes its truncated quotient by taps from a table made once
// per call; without it (radii beyond 64) it is divided.
template <bool kTable>
void BlurPasses(std::vector<std::uint8_t>& values, std::int32_t mapWidth, std::int32_t mapHeight,
                std::int32_t radius) {
    const std::size_t cells = CellCount(mapWidth, mapHeight);
    const std::int64_t taps = 2 * static_cast<std::int64_t>(radius) + 1;
    const std::size_t w = static_cast<std::size_t>(mapWidth);
    std::vector<std::uint8_t> quotient;
    if constexpr (kTable) {
        quotient.resize(static_cast<std::size_t>(taps) * 255 + 1);
        for (std::size_t v = 0; v < quotient.size(); ++v) {
            quotient[v] = static_cast<std::uint8_t>(static_cast<std::int64_t>(v) / taps);
        }
    }
    auto divide = [&](std::int64_t sum) {
        if constexpr (kTable) {
            return quotient[static_cast<std::size_t>(sum)];
        } else {
            return static_cast<std::uint8_t>(sum / taps);
        }
    };

    // Horizontal pass: a running window sum along each row.
    std::vector<std::uint8_t> scratch(cells);
    for (std::int32_t r = 0; r < mapHeight; ++r) {
        const std::uint8_t* in = values.data() + static_cast<std::size_t>(r) * w;
        std::uint8_t* out = scratch.data() + static_cast<std::size_t>(r) * w;
        std::int64_t sum = ClampedWindowSum(in, 1, mapWidth, radius);
        // Where neither end of the window is clamped the indices are plain;
        // before and after that stretch they are clamped to the row.
        const std::int64_t interiorEnd = static_cast<std::int64_t>(mapWidth) - radius - 1;
        std::int64_t c = 0;
        for (; c < mapWidth && (c < radius || c >= interiorEnd); ++c) {
            out[c] = divide(sum);
            sum += in[ClampIndex(c + radius + 1, mapWidth)];
            sum -= in[ClampIndex(c - radius, mapWidth)];
        }
        for (; c < interiorEnd; ++c) {
            out[c] = divide(sum);
            sum += static_cast<std::int64_t>(in[c + radius + 1]) - in[c - radius];
        }
        for (; c < mapWidth; ++c) {
            out[c] = divide(sum);
            sum += in[ClampIndex(c + radius + 1, mapWidth)];
            sum -= in[ClampIndex(c - radius, mapWidth)];
        }
    }

    // Vertical pass: one running sum per column, advanced a row at a time so
    // that memory is read row by row.
    std::vector<std::int64_t> columnSums(w);
    for (std::size_t c = 0; c < w; ++c) {
        columnSums[c] =
            ClampedWindowSum(scratch.data() + c, static_cast<std::ptrdiff_t>(w), mapHeight, radius);
    }
    for (std::int32_t r = 0; r < mapHeight; ++r) {
        std::uint8_t* out = values.data() + static_cast<std::size_t>(r) * w;
        const std::uint8_t* add =
            scratch.data() + static_cast<std::size_t>(
                                 ClampIndex(static_cast<std::int64_t>(r) + radius + 1, mapHeight)) *
                                 w;
        const std::uint8_t* sub =
            scratch.data() +
            static_cast<std::size_t>(ClampIndex(static_cast<std::int64_t>(r) - radius, mapHeight)) *
                w;
        std::int64_t* sums = columnSums.data();
        for (std::size_t c = 0; c < w; ++c) {
            out[c] = divide(sums[c]);
            sums[c] += static_cast<std::int64_t>(add[c]) - sub[c];
        }
    }
}

}  // namespace

void BoxBlurCells(std::vector<std::uint8_t>& values, std::int32_t mapWidth, std::int32_t mapHeight,
                  std::int32_t radius) {
    const std::size_t cells = CellCount(mapWidth, mapHeight);
    if (radius <= 0 || cells == 0 || values.size() < cells) return;
    if (radius <= 64) {
        BlurPasses<true>(values, mapWidth, mapHeight, radius);
    } else {
        BlurPasses<false>(values, mapWidth, mapHeight, radius);
    }
}

void BoxBlurCellsPlain(std::vector<std::uint8_t>& values, std::int32_t mapWidth,
                       std::int32_t mapHeight, std::int32_t radius) {
    const std::size_t cells = CellCount(mapWidth, mapHeight);
    if (radius <= 0 || cells == 0 || values.size() < cells) return;
    const std::int64_t taps = 2 * static_cast<std::int64_t>(radius) + 1;
    const std::size_t w = static_cast<std::size_t>(mapWidth);
    // Every tap of every cell, indices clamped to the map, each pass divided.
    std::vector<std::uint8_t> scratch(cells);
    for (std::int32_t r = 0; r < mapHeight; ++r) {
        for (std::int32_t c = 0; c < mapWidth; ++c) {
            std::int64_t sum = 0;
            for (std::int64_t k = -radius; k <= radius; ++k) {
                sum += values[static_cast<std::size_t>(r) * w +
                              static_cast<std::size_t>(ClampIndex(c + k, mapWidth))];
            }
            scratch[static_cast<std::size_t>(r) * w + static_cast<std::size_t>(c)] =
                static_cast<std::uint8_t>(sum / taps);
        }
    }
    for (std::int32_t r = 0; r < mapHeight; ++r) {
        for (std::int32_t c = 0; c < mapWidth; ++c) {
            std::int64_t sum = 0;
            for (std::int64_t k = -radius; k <= radius; ++k) {
                sum += scratch[static_cast<std::size_t>(ClampIndex(r + k, mapHeight)) * w +
                               static_cast<std::size_t>(c)];
            }
            values[static_cast<std::size_t>(r) * w + static_cast<std::size_t>(c)] =
                static_cast<std::uint8_t>(sum / taps);
        }
    }
}

// ---------------------------------------------------------------- The whole chain

namespace {

// The values of a frame whose map it covers exactly, through a colour grid
// that is not cleared first: at the six quality scales the fast downsample
// writes every cell. False (nothing done) where that path does not apply.
bool CellValuesFromFastCells(const FrameBuffer& frame, DetectionMaps& maps,
                             const std::uint8_t* previous, std::int32_t mode,
                             const RenderSettings& settings) {
#if VANTREL_DETECT_SSE2
    const std::size_t cells = CellCount(maps.mapWidth, maps.mapHeight);
    if (cells == 0 || !HasPixels(frame) || maps.cellValues.size() != cells) return false;
    const std::size_t outRowBytes = static_cast<std::size_t>(maps.mapWidth) * 4;
    std::unique_ptr<std::uint8_t[]> colors(new std::uint8_t[cells * 4]);
    switch (maps.mapScale) {
        case 2:
            DownsampleFast<2>(frame, maps.mapWidth, maps.mapHeight, outRowBytes, colors.get());
            break;
        case 3:
            DownsampleFast<3>(frame, maps.mapWidth, maps.mapHeight, outRowBytes, colors.get());
            break;
        case 4:
            DownsampleFast<4>(frame, maps.mapWidth, maps.mapHeight, outRowBytes, colors.get());
            break;
        case 6:
            DownsampleFast<6>(frame, maps.mapWidth, maps.mapHeight, outRowBytes, colors.get());
            break;
        case 8:
            DownsampleFast<8>(frame, maps.mapWidth, maps.mapHeight, outRowBytes, colors.get());
            break;
        default:
            return false;
    }
    CellValuesFromRows(colors.get(), outRowBytes, maps.mapWidth, maps.mapHeight, previous, mode,
                       settings, maps.cellValues.data());
    return true;
#else
    (void)frame;
    (void)maps;
    (void)previous;
    (void)mode;
    (void)settings;
    return false;
#endif
}

}  // namespace

std::vector<std::uint8_t> CellLuma(const FrameBuffer& frame, std::int32_t mapScale,
                                   std::int32_t mapWidth, std::int32_t mapHeight) {
    const std::size_t cells = CellCount(mapWidth, mapHeight);
    std::vector<std::uint8_t> luma(cells, 0);
    if (cells == 0) return luma;
    if (mapScale == 1 && HasPixels(frame) && frame.width == mapWidth &&
        frame.height == mapHeight && frame.rowBytes >= frame.width * 4) {
        // One pixel per cell: the luma straight from the frame's rows.
        const std::size_t w = static_cast<std::size_t>(mapWidth);
        for (std::int32_t r = 0; r < mapHeight; ++r) {
            LumaRow(frame.data + static_cast<std::size_t>(r) * static_cast<std::size_t>(frame.rowBytes),
                    w, false, luma.data() + static_cast<std::size_t>(r) * w);
        }
        return luma;
    }
    const std::vector<std::uint8_t> colors = DownsampleToCells(frame, mapScale, mapWidth, mapHeight);
    if (colors.size() < cells * 4) return luma;
    LumaRow(colors.data(), cells, false, luma.data());
    return luma;
}

void BackgroundCellValues(const FrameBuffer& frame, std::int32_t mapScale, std::int32_t mapWidth,
                          std::int32_t mapHeight, const BackgroundModel* background,
                          std::uint8_t* values) {
    const std::size_t cells = CellCount(mapWidth, mapHeight);
    if (cells == 0) return;
    std::fill(values, values + cells, std::uint8_t{0});
    if (background == nullptr || background->mapScale != mapScale ||
        background->mapWidth != mapWidth || background->mapHeight != mapHeight ||
        background->luma.size() != cells) {
        return;
    }
    const std::vector<std::uint8_t> luma = CellLuma(frame, mapScale, mapWidth, mapHeight);
    const float* model = background->luma.data();
    for (std::size_t i = 0; i < cells; ++i) {
        const float d = std::fabs(static_cast<float>(luma[i]) - model[i]) + 0.5f;
        values[i] = static_cast<std::uint8_t>(d < 255.0f ? d : 255.0f);
    }
}

DetectionMaps BuildDetectionMaps(const FrameBuffer& frame, const FrameBuffer* previousFrame,
                                 const RenderSettings& settings,
                                 const BackgroundModel* background, BackgroundSample* sample) {
    DetectionMaps maps;
    maps.mapScale = MapScaleForQuality(settings.detectionQuality);
    const std::int64_t s = maps.mapScale;
    maps.mapWidth = static_cast<std::int32_t>((std::max<std::int64_t>(frame.width, 0) + s - 1) / s);
    maps.mapHeight =
        static_cast<std::int32_t>((std::max<std::int64_t>(frame.height, 0) + s - 1) / s);

    const std::int32_t mode =
        std::clamp<std::int32_t>(settings.detectionMode, 0, kDetectionModeCount - 1);
    std::vector<std::uint8_t> previousColors;
    const bool havePrevious =
        mode == kModeMotion && previousFrame != nullptr && HasPixels(*previousFrame);
    if (havePrevious) {
        previousColors =
            DownsampleToCells(*previousFrame, maps.mapScale, maps.mapWidth, maps.mapHeight);
    }

    maps.cellValues.assign(CellCount(maps.mapWidth, maps.mapHeight), 0);
    const std::uint8_t* previous = havePrevious ? previousColors.data() : nullptr;
    if (mode == kModeBackground) {
        if (HasPixels(frame) && PlainLumaBackground(settings)) {
            BackgroundCellValues(frame, maps.mapScale, maps.mapWidth, maps.mapHeight, background,
                                 maps.cellValues.data());
        } else if (HasPixels(frame) && background != nullptr) {
            BackgroundSample own;
            if (sample == nullptr || sample->Empty()) own = SampleBackground(frame, settings);
            const BackgroundSample& cut = sample == nullptr || sample->Empty() ? own : *sample;
            BackgroundDistances(cut, *background, settings, maps.cellValues.data());
            if (sample != nullptr && !sample->Empty()) {
                sample->distances = maps.cellValues;
                sample->distancesAgainst = background;
            }
        }
    } else if (maps.mapScale == 1 && HasPixels(frame) && frame.rowBytes >= frame.width * 4) {
        // One pixel per cell: each cell's mean colour is its pixel, so the
        // values are read from the frame's rows without a colour grid.
        CellValuesFromRows(frame.data, static_cast<std::size_t>(frame.rowBytes), maps.mapWidth,
                           maps.mapHeight, previous, mode, settings, maps.cellValues.data());
    } else if (!CellValuesFromFastCells(frame, maps, previous, mode, settings)) {
        const std::vector<std::uint8_t> colors =
            DownsampleToCells(frame, maps.mapScale, maps.mapWidth, maps.mapHeight);
        if (!maps.cellValues.empty()) {
            CellValuesFromRows(colors.data(), static_cast<std::size_t>(maps.mapWidth) * 4,
                               maps.mapWidth, maps.mapHeight, previous, mode, settings,
                               maps.cellValues.data());
        }
    }
    BoxBlurCells(maps.cellValues, maps.mapWidth, maps.mapHeight, SoftnessRadius(settings.softness));

    const std::uint8_t cut = ThresholdCut(settings.threshold, mode);
    if (settings.hysteresis > 0.0f) {
        // The lenient cut labels; the main cut marks the cells a region needs.
        ThresholdCells(maps.cellValues, cut, settings.invertMask, maps.strongMask);
        const std::uint8_t lenient =
            LenientCut(settings.threshold, settings.hysteresis, mode, settings.invertMask);
        ThresholdCells(maps.cellValues, lenient, settings.invertMask, maps.cellMask);
    } else {
        ThresholdCells(maps.cellValues, cut, settings.invertMask, maps.cellMask);
    }
    ClearCellsOutsideRoi(maps, frame.width, frame.height, settings);
    return maps;
}

// ---------------------------------------------------------------- Threshold, hysteresis and ROI

void ThresholdCells(const std::vector<std::uint8_t>& values, std::uint8_t cut, bool invert,
                    std::vector<std::uint8_t>& mask) {
    const std::uint8_t on = invert ? 0 : 1;
    const std::uint8_t off = static_cast<std::uint8_t>(1 - on);
    const std::size_t cells = values.size();
    mask.resize(cells);
    const std::uint8_t* v = values.data();
    std::uint8_t* m = mask.data();
    for (std::size_t i = 0; i < cells; ++i) m[i] = v[i] >= cut ? on : off;
}

std::uint8_t LenientCut(float threshold, float hysteresis, std::int32_t mode, bool invert) {
    // The cut falls (rises under Invert Mask) with Threshold in every mode
    // but Color Key, where Threshold counts the other way.
    const bool raise = (mode == kModeColorKey) != invert;
    const float h = hysteresis > 0.0f ? hysteresis : 0.0f;
    return ThresholdCut(raise ? threshold + h : threshold - h, mode);
}

void ClearCellsOutsideRoi(DetectionMaps& maps, std::int32_t frameWidth, std::int32_t frameHeight,
                          const RenderSettings& settings) {
    // The full frame (and anything wider, or NaN) leaves the masks alone.
    const bool full = !(settings.roiLeft > 0.0f) && !(settings.roiTop > 0.0f) &&
                      !(settings.roiRight < 100.0f) && !(settings.roiBottom < 100.0f);
    const std::size_t cells = CellCount(maps.mapWidth, maps.mapHeight);
    if (full || cells == 0 || maps.cellMask.size() != cells) return;
    const double w = frameWidth;
    const double h = frameHeight;
    // An edge beyond the frame (or NaN) counts as the frame's own edge.
    const double left = (settings.roiLeft > 0.0f ? settings.roiLeft : 0.0f) * w / 100.0;
    const double right = (settings.roiRight < 100.0f ? settings.roiRight : 100.0f) * w / 100.0;
    const double top = (settings.roiTop > 0.0f ? settings.roiTop : 0.0f) * h / 100.0;
    const double bottom = (settings.roiBottom < 100.0f ? settings.roiBottom : 100.0f) * h / 100.0;
    const std::int64_t s = maps.mapScale;
    // A cell's centre is the middle of its pixels inside the frame.
    auto centre = [s](std::int64_t i, double limit) {
        const double a = static_cast<double>(i * s);
        return 0.5 * (a + std::min(limit, a + static_cast<double>(s)));
    };
    std::vector<std::uint8_t> columnInside(static_cast<std::size_t>(maps.mapWidth));
    for (std::int32_t c = 0; c < maps.mapWidth; ++c) {
        const double x = centre(c, w);
        columnInside[static_cast<std::size_t>(c)] = x >= left && x <= right ? 1 : 0;
    }
    const std::size_t mw = static_cast<std::size_t>(maps.mapWidth);
    for (std::vector<std::uint8_t>* mask : {&maps.cellMask, &maps.strongMask}) {
        if (mask->size() != cells) continue;
        for (std::int32_t r = 0; r < maps.mapHeight; ++r) {
            const double y = centre(r, h);
            std::uint8_t* row = mask->data() + static_cast<std::size_t>(r) * mw;
            if (!(y >= top && y <= bottom)) {
                std::fill(row, row + mw, 0);
                continue;
            }
            for (std::size_t c = 0; c < mw; ++c) row[c] &= columnInside[c];
        }
    }
}

}  // namespace vantrel
