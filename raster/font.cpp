// Bitmap font drawing: character lookup, glyph blending, text runs and the
// choice of face and factor for a Font Scale. The glyph tables themselves are
// generated data in font_tables.cpp.
//
// Sections:
//   Character lookup
//   Glyph blending
//   Text runs
//   Halo
//   Face and factor choice
#include "raster/font.h"

#include <cmath>
#include <cstddef>

#include "raster/blend.h"

namespace vantrel {
namespace {

// Pens are kept in 64 bits and limited to this magnitude, far outside any
// frame, so that rounding, advancing and block positions never overflow.
constexpr float kPenLimit = 1099511627776.0f;  // 2^40

// ---------------------------------------------------------------- Character lookup

int LookupGlyph(char c) {
    for (int i = 0; i < kGlyphCount; ++i) {
        if (GlyphCharset[i] == c) return i;
    }
    return -1;
}

// ---------------------------------------------------------------- Glyph blending

// Blend factor of a glyph pixel: coverage x opacity x alpha, at most 1. False
// when nothing is to be blended (zero, negative or NaN).
bool GlyphFactor(std::uint8_t coverage, float opacity, float alpha, float& k) {
    k = static_cast<float>(coverage) / 255.0f * opacity * alpha;
    if (k < 0.0f) return false;
    if (k > 1.0f) k = 1.0f;
    return k > 0.0f;  // false for zero or NaN
}

// DrawGlyph on 64-bit cell positions (text pens may run far off the frame).
void DrawGlyphAt(FrameBuffer& frame, std::int64_t x, std::int64_t y, const std::uint8_t* glyph,
                 std::int32_t cellWidth, std::int32_t cellHeight, std::int32_t scale,
                 const ColorRGBA& color, float opacity) {
    if (glyph == nullptr || !HasPixels(frame) || cellWidth <= 0 || cellHeight <= 0 || scale <= 0)
        return;
    const std::int64_t s = scale;
    const std::int64_t width = frame.width;
    const std::int64_t height = frame.height;
    // Whole glyph outside the frame: nothing to scan.
    if (x >= width || y >= height || x + s * cellWidth <= 0 || y + s * cellHeight <= 0) return;

    const ScaledColor cb = Scale(color.r, color.g, color.b);
    for (std::int32_t r = 0; r < cellHeight; ++r) {
        const std::int64_t top = y + s * r;
        const std::int64_t y0 = top < 0 ? 0 : top;
        const std::int64_t y1 = top + s > height ? height : top + s;
        if (y0 >= y1) continue;
        const std::uint8_t* row =
            glyph + static_cast<std::size_t>(r) * static_cast<std::size_t>(cellWidth);
        for (std::int32_t c = 0; c < cellWidth; ++c) {
            if (row[c] == 0) continue;
            float k = 0.0f;
            if (!GlyphFactor(row[c], opacity, color.a, k)) continue;
            const std::int64_t left = x + s * c;
            const std::int64_t x0 = left < 0 ? 0 : left;
            const std::int64_t x1 = left + s > width ? width : left + s;
            for (std::int64_t py = y0; py < y1; ++py) {
                std::uint8_t* line = frame.data + py * static_cast<std::int64_t>(frame.rowBytes);
                for (std::int64_t px = x0; px < x1; ++px) BlendBytesInRange(line + 4 * px, cb, k);
            }
        }
    }
}

// ---------------------------------------------------------------- Text runs

// One face at one factor, as a run of text is drawn with it.
struct RunFace {
    const std::uint8_t* table;  // coverage of the face, glyphs in GlyphCharset order
    std::int32_t cellWidth;     // glyph pixels
    std::int32_t cellHeight;    // glyph pixels
    std::int32_t scale;         // frame pixels per glyph pixel
    std::int64_t advance;       // pen distance per glyph, frame pixels
};

RunFace SmallFaceAtFactorOne() {
    return RunFace{SmallGlyphTable, kSmallCellWidth, kSmallCellHeight, 1, kSmallCellWidth};
}

RunFace FaceOf(const FontMetrics& metrics) {
    const bool large = metrics.largeFont != 0;
    return RunFace{large ? LargeGlyphTable : SmallGlyphTable,
                   large ? kLargeCellWidth : kSmallCellWidth,
                   large ? kLargeCellHeight : kSmallCellHeight, metrics.scale, metrics.advance};
}

const std::uint8_t* GlyphOf(const RunFace& face, int index) {
    const std::size_t glyphBytes =
        static_cast<std::size_t>(face.cellWidth) * static_cast<std::size_t>(face.cellHeight);
    return face.table + glyphBytes * static_cast<std::size_t>(index);
}

// The glyph walk every pass over a text shares: calls visit(index, pen, rest)
// for each character of text that has a glyph, in order, with its glyph
// index, the pen of its cell (pen, then pen + advance per glyph) and the text
// after it; stops early when visit returns false. Returns the number of
// glyphs visited.
template <typename Visit>
std::int64_t WalkGlyphs(const char* text, std::int64_t pen, std::int64_t advance, Visit&& visit) {
    std::int64_t n = 0;
    if (text == nullptr) return 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const int index = LookupGlyph(*p);
        if (index < 0) continue;
        ++n;
        if (!visit(index, pen, p + 1)) break;
        pen += advance;
    }
    return n;
}

// Rounds a text origin to the nearest pixel, halves away from zero. False
// for a non-finite coordinate.
bool RoundPen(float v, std::int64_t& out) {
    if (!std::isfinite(v)) return false;
    float r = std::round(v);
    if (r > kPenLimit) r = kPenLimit;
    if (r < -kPenLimit) r = -kPenLimit;
    out = static_cast<std::int64_t>(r);
    return true;
}

// Number of characters of text that have a glyph.
std::int64_t CountGlyphs(const char* text) {
    return WalkGlyphs(text, 0, 0, [](int, std::int64_t, const char*) { return true; });
}

// Draws text with one face; returns the number of glyphs drawn (or that
// would be drawn when the origin is not finite).
std::int64_t DrawRun(FrameBuffer& frame, float x, float y, const char* text, const RunFace& face,
                     const ColorRGBA& color, float opacity) {
    if (text == nullptr) return 0;
    std::int64_t pen = 0;
    std::int64_t row = 0;
    if (!RoundPen(x, pen) || !RoundPen(y, row)) return CountGlyphs(text);
    return WalkGlyphs(text, pen, face.advance, [&](int index, std::int64_t at, const char*) {
        DrawGlyphAt(frame, at, row, GlyphOf(face, index), face.cellWidth, face.cellHeight,
                    face.scale, color, opacity);
        return true;
    });
}

// ---------------------------------------------------------------- Halo

// Every glyph's coverage dilated by one glyph pixel: the largest coverage of
// the 3 x 3 glyph pixels around each pixel of the cell grown by one pixel on
// every side ((width + 2) x (height + 2) per glyph, glyph by glyph). Worked
// out once from the glyph tables on first use; constant afterwards.
struct DilatedFace {
    std::int32_t width = 0;   // cell width + 2
    std::int32_t height = 0;  // cell height + 2
    const std::uint8_t* table = nullptr;

    void Fill(std::uint8_t* out, const std::uint8_t* glyphs, std::int32_t cw, std::int32_t ch) {
        width = cw + 2;
        height = ch + 2;
        table = out;
        for (int g = 0; g < kGlyphCount; ++g) {
            const std::uint8_t* glyph = glyphs + static_cast<std::size_t>(g) * cw * ch;
            std::uint8_t* d = out + static_cast<std::size_t>(g) * width * height;
            for (std::int32_t y = 0; y < height; ++y) {
                for (std::int32_t x = 0; x < width; ++x) {
                    std::uint8_t best = 0;
                    // Glyph pixels x - 2 .. x and y - 2 .. y (the grown cell starts one pixel out).
                    for (std::int32_t r = y - 2; r <= y; ++r) {
                        for (std::int32_t c = x - 2; c <= x; ++c) {
                            if (r < 0 || r >= ch || c < 0 || c >= cw) continue;
                            const std::uint8_t v = glyph[r * cw + c];
                            best = v > best ? v : best;
                        }
                    }
                    d[y * width + x] = best;
                }
            }
        }
    }
};

struct DilatedTables {
    std::uint8_t small[kGlyphCount * (kSmallCellWidth + 2) * (kSmallCellHeight + 2)];
    std::uint8_t large[kGlyphCount * (kLargeCellWidth + 2) * (kLargeCellHeight + 2)];
    DilatedFace smallFace;
    DilatedFace largeFace;

    DilatedTables() {
        smallFace.Fill(small, SmallGlyphTable, kSmallCellWidth, kSmallCellHeight);
        largeFace.Fill(large, LargeGlyphTable, kLargeCellWidth, kLargeCellHeight);
    }
};

const DilatedFace& DilatedOf(const RunFace& face) {
    static const DilatedTables tables;  // thread-safe one-time initialisation
    return face.table == LargeGlyphTable ? tables.largeFace : tables.smallFace;
}

// Glyph rows of the grown cell, the most a halo pass gathers at once.
constexpr std::int32_t kHaloRows = kLargeCellHeight + 2;
// Frame columns gathered per pass of the halo maximum.
constexpr std::int64_t kHaloChunk = 128;

// Floor of a / b for b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// A glyph's dilated cell spans frame columns [pen - scale, pen + reach) and
// the rows of the grown cell; every glyph of a run shares the rows. The halo
// of a frame column is the largest dilated coverage of all glyphs whose
// dilated cells hold it. The cells are one interval slid by a constant
// advance, so those glyphs are consecutive in the text: the column is blended
// once, by the first of them (the one whose predecessor's cell does not hold
// it), which gathers the maximum over itself and the glyphs after it.
struct HaloPass {
    FrameBuffer& frame;
    const RunFace& face;
    const DilatedFace& dilated;
    std::int64_t row;    // top of the cells, frame pixels
    std::int64_t reach;  // scale x (cell width + 1)
    ScaledColor color;   // halo colour, prepared
    float opacity;       // halo opacity
    float alpha;         // halo colour alpha

    // Largest dilated coverage of glyph index at pen `at` over the columns
    // [c0, c1), every glyph row, into best (kHaloRows rows of kHaloChunk).
    // False when its dilated cell misses the columns.
    bool Gather(std::uint8_t* best, std::int64_t c0, std::int64_t c1, int index,
                std::int64_t at) const {
        const std::int64_t s = face.scale;
        const std::int64_t lo = at - s > c0 ? at - s : c0;
        const std::int64_t hi = at + reach < c1 ? at + reach : c1;
        if (lo >= hi) return false;
        const std::uint8_t* glyph =
            dilated.table + static_cast<std::size_t>(index) * dilated.width * dilated.height;
        for (std::int64_t px = lo; px < hi; ++px) {
            const std::uint8_t* column = glyph + (FloorDiv(px - at, s) + 1);
            std::uint8_t* out = best + (px - c0);
            for (std::int32_t r = 0; r < dilated.height; ++r) {
                const std::uint8_t v = column[r * dilated.width];
                if (v > out[r * kHaloChunk]) out[r * kHaloChunk] = v;
            }
        }
        return true;
    }

    // Blends the halo of the frame columns [x0, x1) owned by the glyph index
    // at pen `at`, rest being the text after it.
    void Columns(std::int64_t x0, std::int64_t x1, int index, std::int64_t at,
                 const char* rest) const {
        const std::int64_t s = face.scale;
        const std::int64_t height = frame.height;
        if (x0 < 0) x0 = 0;
        if (x1 > frame.width) x1 = frame.width;
        std::uint8_t best[kHaloRows * kHaloChunk];
        for (std::int64_t c0 = x0; c0 < x1; c0 += kHaloChunk) {
            const std::int64_t c1 = c0 + kHaloChunk < x1 ? c0 + kHaloChunk : x1;
            for (std::int32_t r = 0; r < dilated.height; ++r) {
                for (std::int64_t i = 0; i < c1 - c0; ++i) best[r * kHaloChunk + i] = 0;
            }
            Gather(best, c0, c1, index, at);
            WalkGlyphs(rest, at + face.advance, face.advance,
                       [&](int next, std::int64_t nextAt, const char*) {
                           return Gather(best, c0, c1, next, nextAt);
                       });
            for (std::int32_t r = 0; r < dilated.height; ++r) {
                const std::int64_t top = row + s * (r - 1);
                const std::int64_t y0 = top < 0 ? 0 : top;
                const std::int64_t y1 = top + s > height ? height : top + s;
                if (y0 >= y1) continue;
                for (std::int64_t px = c0; px < c1; ++px) {
                    float k = 0.0f;
                    const std::uint8_t d = best[r * kHaloChunk + (px - c0)];
                    if (d == 0 || !GlyphFactor(d, opacity, alpha, k)) continue;
                    for (std::int64_t py = y0; py < y1; ++py) {
                        BlendBytesInRange(
                            frame.data + py * static_cast<std::int64_t>(frame.rowBytes) + 4 * px,
                            color, k);
                    }
                }
            }
        }
    }
};

// Blends the halo of a text run.
void HaloRun(FrameBuffer& frame, float x, float y, const char* text, const RunFace& face,
             const ColorRGBA& color, float opacity) {
    if (text == nullptr || !HasPixels(frame) || face.scale <= 0) return;
    std::int64_t pen = 0;
    std::int64_t row = 0;
    if (!RoundPen(x, pen) || !RoundPen(y, row)) return;
    const std::int64_t s = face.scale;
    // The run's rows outside the frame: nothing to blend.
    if (row - s >= frame.height || row + s * (face.cellHeight + 1) <= 0) return;
    const HaloPass pass{frame,
                        face,
                        DilatedOf(face),
                        row,
                        s * (face.cellWidth + 1),
                        Scale(color.r, color.g, color.b),
                        opacity,
                        color.a};
    bool first = true;
    std::int64_t previous = 0;
    WalkGlyphs(text, pen, face.advance, [&](int index, std::int64_t at, const char* rest) {
        // The glyph's dilated cell less its predecessor's, whose columns the
        // predecessor (or one before it) blended.
        std::int64_t x0 = at - s;
        std::int64_t x1 = at + pass.reach;
        if (!first) {
            if (previous < at) {
                x0 = previous + pass.reach > x0 ? previous + pass.reach : x0;
            } else if (previous > at) {
                x1 = previous - s < x1 ? previous - s : x1;
            } else {
                x1 = x0;
            }
        }
        first = false;
        previous = at;
        pass.Columns(x0, x1, index, at, rest);
        return true;
    });
}

}  // namespace

int GlyphIndex(char c) {
    return LookupGlyph(c);
}

void DrawGlyph(FrameBuffer& frame, std::int32_t x, std::int32_t y, const std::uint8_t* glyph,
               std::int32_t cellWidth, std::int32_t cellHeight, std::int32_t scale,
               const ColorRGBA& color, float opacity) {
    DrawGlyphAt(frame, x, y, glyph, cellWidth, cellHeight, scale, color, opacity);
}

void DrawText(FrameBuffer& frame, float x, float y, const char* text, const ColorRGBA& color,
              float opacity) {
    DrawRun(frame, x, y, text, SmallFaceAtFactorOne(), color, opacity);
}

float TextWidth(const char* text) {
    return static_cast<float>(CountGlyphs(text) * kSmallCellWidth);
}

float DrawTextScaled(FrameBuffer& frame, float x, float y, const char* text,
                     const FontMetrics& metrics, const ColorRGBA& color, float opacity) {
    const std::int64_t drawn = DrawRun(frame, x, y, text, FaceOf(metrics), color, opacity);
    return static_cast<float>(static_cast<std::int64_t>(metrics.advance) * drawn);
}

void DrawTextHalo(FrameBuffer& frame, float x, float y, const char* text,
                  const FontMetrics& metrics, const ColorRGBA& color, float opacity) {
    HaloRun(frame, x, y, text, FaceOf(metrics), color, opacity);
}

float DrawTextOutlined(FrameBuffer& frame, float x, float y, const char* text,
                       const FontMetrics& metrics, const ColorRGBA& color, float opacity) {
    DrawTextHalo(frame, x, y, text, metrics, kTextHaloColor, opacity);
    return DrawTextScaled(frame, x, y, text, metrics, color, opacity);
}

// ---------------------------------------------------------------- Face and factor choice

FontMetrics ChooseFontMetrics(float fontScale) {
    float target = fontScale / 100.0f * 12.0f;
    if (!(target >= 1.0f)) target = 1.0f;          // also NaN
    if (target > 1000000.0f) target = 1000000.0f;  // keeps every distance below the start distance
    FontMetrics best{0, 1, kSmallCellWidth, kSmallCellHeight};
    float bestDistance = 1e9f;
    for (std::int32_t face = 0; face < 2; ++face) {
        const std::int32_t cellWidth = face != 0 ? kLargeCellWidth : kSmallCellWidth;
        const std::int32_t cellHeight = face != 0 ? kLargeCellHeight : kSmallCellHeight;
        for (std::int32_t factor = 1; factor <= 8; ++factor) {
            const float distance = std::fabs(static_cast<float>(factor * cellHeight) - target);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = FontMetrics{face, factor, factor * cellWidth, factor * cellHeight};
            }
        }
    }
    return best;
}

}  // namespace vantrel
