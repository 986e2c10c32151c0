// The nine region operations and their shared helpers.
//
// Sections:
//   Pixel access, byte conversion and the exact-mask row walk
//   Region rectangle, exact-mask test, region hash
//   Invert, Hue Rotate, Posterize
//   Blur
//   Mosaic, Block Shuffle
//   Diagonal Hatch, Time Shift, Glitch
#include "regionfx/region_ops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/box_rect.h"
#include "core/hashing.h"
#include "core/numeric.h"
#include "detect/label_lookup.h"

namespace vantrel {
namespace {

// --------------------------------------- Pixel access, byte conversion and the exact-mask row walk

inline std::uint8_t* PixelAt(const FrameBuffer& frame, std::int32_t x, std::int32_t y) {
    return frame.data + static_cast<std::ptrdiff_t>(y) * frame.rowBytes +
           4 * static_cast<std::ptrdiff_t>(x);
}

inline float Channel(const std::uint8_t* p, int channel) {
    return static_cast<float>(p[channel]);
}

inline void StoreRgb(std::uint8_t* p, float r, float g, float b) {
    p[kRed] = TruncateToByte(r);
    p[kGreen] = TruncateToByte(g);
    p[kBlue] = TruncateToByte(b);
}

inline void CopyRgb(std::uint8_t* to, const std::uint8_t* from) {
    to[kRed] = from[kRed];
    to[kGreen] = from[kGreen];
    to[kBlue] = from[kBlue];
}

// Calls writeRun(xa, xb) for the runs [xa, xb) of row y within [xBegin, xEnd)
// whose pixels may be written: the whole span when exactMask is off, else
// the runs of cells that belong to the blob (none when the map is unusable).
template <typename WriteRun>
inline void ForWritableRuns(const DetectionResult& result, const Blob& blob, bool exactMask,
                            std::int32_t y, std::int32_t xBegin, std::int32_t xEnd,
                            WriteRun&& writeRun) {
    if (xBegin >= xEnd) return;
    if (!exactMask) {
        writeRun(xBegin, xEnd);
        return;
    }
    const std::int32_t* entries = LabelRowEntries(result, y);
    if (entries == nullptr) return;
    const std::int64_t wanted = LabelOf(blob);
    std::int32_t x = xBegin;
    while (x < xEnd) {
        const std::int32_t runEnd = std::min(LabelColumnEndX(result, x), xEnd);
        if (static_cast<std::int64_t>(entries[LabelCellColumn(result, x)]) == wanted)
            writeRun(x, runEnd);
        x = runEnd;
    }
}

// The rectangle limited to the destination, and false when there is nothing
// to do: a frame without pixels, a source of another size, or an empty
// rectangle.
bool UsableRect(const FrameBuffer& destination, const FrameBuffer& source, const RegionRect& rect,
                RegionRect& out) {
    if (!HasPixels(destination) || !HasPixels(source)) return false;
    if (source.width != destination.width || source.height != destination.height) return false;
    out.x0 = std::max(rect.x0, 0);
    out.y0 = std::max(rect.y0, 0);
    out.x1 = std::min(rect.x1, destination.width);
    out.y1 = std::min(rect.y1, destination.height);
    return out.x0 < out.x1 && out.y0 < out.y1;
}

// Calls recolour(s, d) for every writable pixel of the rectangle r (already
// limited to the frames), with s the source pixel and d the destination
// pixel at the same position: the walk of the per-pixel colour maps.
template <typename Recolour>
inline void ForWritablePixels(FrameBuffer& destination, const FrameBuffer& source,
                              const DetectionResult& result, const Blob& blob, bool exactMask,
                              const RegionRect& r, Recolour&& recolour) {
    for (std::int32_t y = r.y0; y < r.y1; ++y) {
        ForWritableRuns(result, blob, exactMask, y, r.x0, r.x1,
                        [&](std::int32_t xa, std::int32_t xb) {
                            const std::uint8_t* s = PixelAt(source, xa, y);
                            std::uint8_t* d = PixelAt(destination, xa, y);
                            for (std::int32_t x = xa; x < xb; ++x, s += 4, d += 4) recolour(s, d);
                        });
    }
}

}  // namespace

// -------------------------------------------------- Region rectangle, exact-mask test, region hash

RegionRect ComputeRegionRect(const Blob& blob, const RenderSettings& settings, std::int32_t width,
                             std::int32_t height) {
    const BoxRect box = ComputeBoxRect(blob, settings, false);
    RegionRect rect;
    rect.x0 = TruncateToIndex(std::floor(box.left), width);
    rect.y0 = TruncateToIndex(std::floor(box.top), height);
    rect.x1 = TruncateToIndex(std::ceil(box.right), width);
    rect.y1 = TruncateToIndex(std::ceil(box.bottom), height);
    return rect;
}

bool PixelInBlob(const DetectionResult& result, const Blob& blob, std::int32_t x, std::int32_t y) {
    return LabelMapOwnsPixel(result, blob, x, y);
}

std::uint32_t RegionHash(std::uint32_t seed, std::uint32_t id, std::uint32_t index,
                         std::uint32_t stream) {
    std::uint32_t h = (seed * kXxPrime32_1) ^ (id * kXxPrime32_2);
    h = h + index * kXxPrime32_3;
    h = h ^ (stream * kXxPrime32_4);
    return Murmur3FinalMix(h);
}

// ---------------------------------------------------------------- Invert, Hue Rotate, Posterize

void RegionInvert(FrameBuffer& destination, const FrameBuffer& source,
                  const DetectionResult& result, const Blob& blob, bool exactMask,
                  const RegionRect& rect, float amount) {
    RegionRect r;
    if (!UsableRect(destination, source, rect, r)) return;
    const float k = amount / 100.0f;
    ForWritablePixels(destination, source, result, blob, exactMask, r,
                      [&](const std::uint8_t* s, std::uint8_t* d) {
                          const float vr = Channel(s, kRed), vg = Channel(s, kGreen),
                                      vb = Channel(s, kBlue);
                          StoreRgb(d, vr + (255.0f - 2.0f * vr) * k, vg + (255.0f - 2.0f * vg) * k,
                                   vb + (255.0f - 2.0f * vb) * k);
                      });
}

void RegionHueRotate(FrameBuffer& destination, const FrameBuffer& source,
                     const DetectionResult& result, const Blob& blob, bool exactMask,
                     const RegionRect& rect, float amount) {
    RegionRect r;
    if (!UsableRect(destination, source, rect, r)) return;
    const float theta = amount * 3.6f * 0.017453292f;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    // The W3C feColorMatrix hueRotate matrix, row by row.
    const float m00 = 0.213f + 0.787f * c - 0.213f * s;
    const float m01 = 0.715f - 0.715f * c - 0.715f * s;
    const float m02 = 0.072f - 0.072f * c + 0.928f * s;
    const float m10 = 0.213f - 0.213f * c + 0.143f * s;
    const float m11 = 0.715f + 0.285f * c + 0.140f * s;
    const float m12 = 0.072f - 0.072f * c - 0.283f * s;
    const float m20 = 0.213f - 0.213f * c - 0.787f * s;
    const float m21 = 0.715f - 0.715f * c + 0.715f * s;
    const float m22 = 0.072f + 0.928f * c + 0.072f * s;
    ForWritablePixels(destination, source, result, blob, exactMask, r,
                      [&](const std::uint8_t* sp, std::uint8_t* d) {
                          const float vr = Channel(sp, kRed), vg = Channel(sp, kGreen),
                                      vb = Channel(sp, kBlue);
                          StoreRgb(d, m00 * vr + m01 * vg + m02 * vb,
                                   m10 * vr + m11 * vg + m12 * vb, m20 * vr + m21 * vg + m22 * vb);
                      });
}

void RegionPosterize(FrameBuffer& destination, const FrameBuffer& source,
                     const DetectionResult& result, const Blob& blob, bool exactMask,
                     const RegionRect& rect, float amount) {
    RegionRect r;
    if (!UsableRect(destination, source, rect, r)) return;
    // The bounds are whole numbers, so limiting before rounding is the same
    // as after.
    const std::int32_t levels =
        RoundToInt32(ClampNanToLow(16.0f - amount / 100.0f * 14.0f, 2.0f, 16.0f));
    const float q = 255.0f / static_cast<float>(levels - 1);
    ForWritablePixels(destination, source, result, blob, exactMask, r,
                      [&](const std::uint8_t* s, std::uint8_t* d) {
                          StoreRgb(d, std::round(Channel(s, kRed) / q) * q,
                                   std::round(Channel(s, kGreen) / q) * q,
                                   std::round(Channel(s, kBlue) / q) * q);
                      });
}

// ---------------------------------------------------------------- Blur

void RegionBlur(FrameBuffer& destination, const FrameBuffer& source, const DetectionResult& result,
                const Blob& blob, bool exactMask, const RegionRect& rect, float amount) {
    RegionRect r;
    if (!UsableRect(destination, source, rect, r)) return;
    const std::int32_t w = r.x1 - r.x0;
    const std::int32_t h = r.y1 - r.y0;
    const float shorter = static_cast<float>(std::min(w, h));
    // At most an eighth of the shorter side for Amount 0..100; limited so
    // that the conversion stays in range for any amount.
    const float radiusF = ClampNanToLow(shorter * amount / 100.0f * 0.125f, 0.0f, shorter);
    const std::int32_t radius = RoundToInt32(radiusF);
    if (radius < 1) return;
    const std::int32_t taps = 2 * radius + 1;
    const float divisor = static_cast<float>(taps);

    // Horizontal means for every rectangle pixel, then one row of
    // accumulators for the vertical pass.
    const std::size_t rowFloats = static_cast<std::size_t>(w) * 3;
    std::vector<float> scratch(rowFloats * static_cast<std::size_t>(h) + rowFloats);
    float* accumulator = scratch.data() + rowFloats * static_cast<std::size_t>(h);

    // Byte sums are whole numbers; while they stay below 2^24 a float sum in
    // any order is exact, so a sliding window gives the same bits as adding
    // the 2r + 1 taps one by one.
    const bool exactWindow = static_cast<std::int64_t>(taps) * 255 < (std::int64_t{1} << 24);
    auto column = [&](std::int32_t x) { return std::clamp(x, r.x0, r.x1 - 1); };
    for (std::int32_t y = r.y0; y < r.y1; ++y) {
        float* out = scratch.data() + rowFloats * static_cast<std::size_t>(y - r.y0);
        if (exactWindow) {
            std::int32_t sum[3] = {0, 0, 0};
            for (std::int32_t t = -radius; t <= radius; ++t) {
                const std::uint8_t* p = PixelAt(source, column(r.x0 + t), y);
                sum[0] += p[kRed];
                sum[1] += p[kGreen];
                sum[2] += p[kBlue];
            }
            for (std::int32_t x = r.x0; x < r.x1; ++x, out += 3) {
                out[0] = static_cast<float>(sum[0]) / divisor;
                out[1] = static_cast<float>(sum[1]) / divisor;
                out[2] = static_cast<float>(sum[2]) / divisor;
                const std::uint8_t* leaving = PixelAt(source, column(x - radius), y);
                const std::uint8_t* entering = PixelAt(source, column(x + radius + 1), y);
                sum[0] += entering[kRed] - leaving[kRed];
                sum[1] += entering[kGreen] - leaving[kGreen];
                sum[2] += entering[kBlue] - leaving[kBlue];
            }
        } else {
            for (std::int32_t x = r.x0; x < r.x1; ++x, out += 3) {
                float sum[3] = {0.0f, 0.0f, 0.0f};
                for (std::int32_t t = -radius; t <= radius; ++t) {
                    const std::uint8_t* p = PixelAt(source, column(x + t), y);
                    sum[0] += Channel(p, kRed);
                    sum[1] += Channel(p, kGreen);
                    sum[2] += Channel(p, kBlue);
                }
                out[0] = sum[0] / divisor;
                out[1] = sum[1] / divisor;
                out[2] = sum[2] / divisor;
            }
        }
    }

    // Vertical pass: the taps of each pixel are added in row order, a whole
    // row at a time.
    for (std::int32_t y = r.y0; y < r.y1; ++y) {
        std::fill(accumulator, accumulator + rowFloats, 0.0f);
        for (std::int32_t t = -radius; t <= radius; ++t) {
            const std::int32_t row = std::clamp(y + t, r.y0, r.y1 - 1);
            const float* in = scratch.data() + rowFloats * static_cast<std::size_t>(row - r.y0);
            for (std::size_t i = 0; i < rowFloats; ++i) accumulator[i] += in[i];
        }
        ForWritableRuns(result, blob, exactMask, y, r.x0, r.x1,
                        [&](std::int32_t xa, std::int32_t xb) {
                            std::uint8_t* d = PixelAt(destination, xa, y);
                            const float* a = accumulator + static_cast<std::size_t>(xa - r.x0) * 3;
                            for (std::int32_t x = xa; x < xb; ++x, d += 4, a += 3) {
                                StoreRgb(d, a[0] / divisor, a[1] / divisor, a[2] / divisor);
                            }
                        });
    }
}

// ---------------------------------------------------------------- Mosaic, Block Shuffle

void RegionMosaic(FrameBuffer& destination, const FrameBuffer& source,
                  const DetectionResult& result, const Blob& blob, bool exactMask,
                  const RegionRect& rect, float amount) {
    RegionRect r;
    if (!UsableRect(destination, source, rect, r)) return;
    // 2..32 for Amount 0..100, at least 1.
    const std::int32_t tile =
        RoundToInt32(ClampNanToLow(amount / 100.0f * 30.0f + 2.0f, 1.0f, 32.0f));
    for (std::int32_t ty = r.y0; ty < r.y1; ty += tile) {
        const std::int32_t tyEnd = std::min(ty + tile, r.y1);
        for (std::int32_t tx = r.x0; tx < r.x1; tx += tile) {
            const std::int32_t txEnd = std::min(tx + tile, r.x1);
            std::int64_t sum[3] = {0, 0, 0};
            for (std::int32_t y = ty; y < tyEnd; ++y) {
                const std::uint8_t* s = PixelAt(source, tx, y);
                for (std::int32_t x = tx; x < txEnd; ++x, s += 4) {
                    sum[0] += s[kRed];
                    sum[1] += s[kGreen];
                    sum[2] += s[kBlue];
                }
            }
            const std::int64_t count = static_cast<std::int64_t>(txEnd - tx) * (tyEnd - ty);
            const std::uint8_t mean[3] = {static_cast<std::uint8_t>(sum[0] / count),
                                          static_cast<std::uint8_t>(sum[1] / count),
                                          static_cast<std::uint8_t>(sum[2] / count)};
            for (std::int32_t y = ty; y < tyEnd; ++y) {
                ForWritableRuns(result, blob, exactMask, y, tx, txEnd,
                                [&](std::int32_t xa, std::int32_t xb) {
                                    std::uint8_t* d = PixelAt(destination, xa, y);
                                    for (std::int32_t x = xa; x < xb; ++x, d += 4) {
                                        d[kRed] = mean[0];
                                        d[kGreen] = mean[1];
                                        d[kBlue] = mean[2];
                                    }
                                });
            }
        }
    }
}

void RegionBlockShuffle(FrameBuffer& destination, const FrameBuffer& source,
                        const DetectionResult& result, const Blob& blob, bool exactMask,
                        const RegionRect& rect, float amount, std::int32_t seed) {
    RegionRect r;
    if (!UsableRect(destination, source, rect, r)) return;
    const std::int32_t w = r.x1 - r.x0;
    const std::int32_t h = r.y1 - r.y0;
    if (w < 6 || h < 6) return;
    const std::int32_t pairs =
        RoundToInt32(ClampNanToLow(amount / 100.0f * 36.0f, 0.0f, 36.0f)) / 2;
    if (pairs < 1) return;

    constexpr int kCells = 36;
    const std::int32_t cw = w / 6;
    const std::int32_t ch = h / 6;
    std::array<std::uint32_t, kCells> sortValue{};
    std::array<int, kCells> order{};
    for (int n = 0; n < kCells; ++n) {
        sortValue[static_cast<std::size_t>(n)] =
            RegionHash(static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(blob.id),
                       static_cast<std::uint32_t>(n), 81u);
        order[static_cast<std::size_t>(n)] = n;
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const std::uint32_t va = sortValue[static_cast<std::size_t>(a)];
        const std::uint32_t vb = sortValue[static_cast<std::size_t>(b)];
        return va != vb ? va < vb : a < b;
    });

    // Writes the source contents of cell `from` into the writable pixels of
    // cell `to`.
    auto moveCell = [&](int to, int from) {
        const std::int32_t toX = r.x0 + (to % 6) * cw, toY = r.y0 + (to / 6) * ch;
        const std::int32_t fromX = r.x0 + (from % 6) * cw, fromY = r.y0 + (from / 6) * ch;
        for (std::int32_t dy = 0; dy < ch; ++dy) {
            ForWritableRuns(result, blob, exactMask, toY + dy, toX, toX + cw,
                            [&](std::int32_t xa, std::int32_t xb) {
                                std::uint8_t* d = PixelAt(destination, xa, toY + dy);
                                const std::uint8_t* s =
                                    PixelAt(source, fromX + (xa - toX), fromY + dy);
                                for (std::int32_t x = xa; x < xb; ++x, d += 4, s += 4)
                                    CopyRgb(d, s);
                            });
        }
    };
    for (long p = 0; p < pairs; ++p) {
        const int a = order[static_cast<std::size_t>(2 * p)];
        const int b = order[static_cast<std::size_t>(2 * p + 1)];
        moveCell(a, b);
        moveCell(b, a);
    }
}

// -------------------------------------------------------------- Diagonal Hatch, Time Shift, Glitch

void RegionDiagonalHatch(FrameBuffer& destination, const FrameBuffer& source,
                         const DetectionResult& result, const Blob& blob, bool exactMask,
                         const RegionRect& rect, float amount) {
    RegionRect r;
    if (!UsableRect(destination, source, rect, r)) return;
    const float f = 1.0f - Clamp01(amount / 100.0f);
    for (std::int32_t y = r.y0; y < r.y1; ++y) {
        ForWritableRuns(result, blob, exactMask, y, r.x0, r.x1,
                        [&](std::int32_t xa, std::int32_t xb) {
                            // First column of the run on a diagonal where (x + y) mod 4 = 0.
                            const std::int32_t first = xa + (4 - (xa + y) % 4) % 4;
                            for (std::int32_t x = first; x < xb; x += 4) {
                                const std::uint8_t* s = PixelAt(source, x, y);
                                StoreRgb(PixelAt(destination, x, y), Channel(s, kRed) * f,
                                         Channel(s, kGreen) * f, Channel(s, kBlue) * f);
                            }
                        });
    }
}

void RegionTimeShift(FrameBuffer& destination, const FrameBuffer& source,
                     const DetectionResult& result, const Blob& blob, bool exactMask,
                     const RegionRect& rect, float amount, const FrameBuffer* timeShiftFrame) {
    if (timeShiftFrame == nullptr || !HasPixels(*timeShiftFrame)) return;
    if (timeShiftFrame->width != destination.width || timeShiftFrame->height != destination.height)
        return;
    RegionRect r;
    if (!UsableRect(destination, source, rect, r)) return;
    const float k = Clamp01(amount / 100.0f);
    for (std::int32_t y = r.y0; y < r.y1; ++y) {
        ForWritableRuns(
            result, blob, exactMask, y, r.x0, r.x1, [&](std::int32_t xa, std::int32_t xb) {
                const std::uint8_t* s = PixelAt(source, xa, y);
                const std::uint8_t* t = PixelAt(*timeShiftFrame, xa, y);
                std::uint8_t* d = PixelAt(destination, xa, y);
                for (std::int32_t x = xa; x < xb; ++x, s += 4, t += 4, d += 4) {
                    const float sr = Channel(s, kRed), sg = Channel(s, kGreen),
                                sb = Channel(s, kBlue);
                    StoreRgb(d, (Channel(t, kRed) - sr) * k + sr,
                             (Channel(t, kGreen) - sg) * k + sg, (Channel(t, kBlue) - sb) * k + sb);
                }
            });
    }
}

void RegionGlitch(FrameBuffer& destination, const FrameBuffer& source,
                  const DetectionResult& result, const Blob& blob, bool exactMask,
                  const RegionRect& rect, float amount, std::int32_t seed) {
    RegionRect r;
    if (!UsableRect(destination, source, rect, r)) return;
    const std::int32_t w = r.x1 - r.x0;
    const std::uint32_t hashSeed = static_cast<std::uint32_t>(seed);
    const std::uint32_t id = static_cast<std::uint32_t>(blob.id);
    constexpr float kTwoToMinus24 = 1.0f / 16777216.0f;
    auto column = [&](std::int32_t x) { return std::clamp(x, r.x0, r.x1 - 1); };
    std::uint32_t band = 0;
    for (std::int32_t top = r.y0; top < r.y1; ++band) {
        const std::uint32_t u = RegionHash(hashSeed, id, band, 146u) & 0xFFFFFFu;
        const float shiftF = amount / 100.0f * static_cast<float>(w) * 0.25f *
                             (static_cast<float>(u) * kTwoToMinus24 * 2.0f - 1.0f);
        // |shiftF| <= w / 4 for Amount 0..100. Any shift beyond w + 4 reads
        // the same clamped columns, so limiting it keeps the result and the
        // conversion in range; NaN counts as no shift.
        const float reach = static_cast<float>(w) + 4.0f;
        const std::int32_t shift =
            !std::isnan(shiftF) ? RoundToInt32(ClampNanToLow(shiftF, -reach, reach)) : 0;
        const std::int32_t rows =
            static_cast<std::int32_t>(RegionHash(hashSeed, id, band, 145u) % 5u) + 2;
        const std::int32_t bottom = std::min(r.y1 - top, rows) + top;
        for (std::int32_t y = top; y < bottom; ++y) {
            ForWritableRuns(result, blob, exactMask, y, r.x0, r.x1,
                            [&](std::int32_t xa, std::int32_t xb) {
                                std::uint8_t* d = PixelAt(destination, xa, y);
                                for (std::int32_t x = xa; x < xb; ++x, d += 4) {
                                    if (shift == 0) {
                                        CopyRgb(d, PixelAt(source, x, y));
                                        continue;
                                    }
                                    const std::int32_t g = x - shift;
                                    d[kRed] = PixelAt(source, column(g + 2), y)[kRed];
                                    d[kGreen] = PixelAt(source, column(g), y)[kGreen];
                                    d[kBlue] = PixelAt(source, column(g - 2), y)[kBlue];
                                }
                            });
        }
        top = bottom;
    }
}

}  // namespace vantrel
