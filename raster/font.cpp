// Bitmap font drawing: character lookup, glyph blending, text runs and the
// choice of face and factor for a Font Scale. The glyph tables themselves are
// generated data in font_tables.cpp.
//
// Sections:
//   Character lookup
//   Glyph blending
//   Text runs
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
            const float coverage = static_cast<float>(row[c]) / 255.0f;
            float k = coverage * opacity * color.a;
            if (k < 0.0f) continue;
            if (k > 1.0f) k = 1.0f;
            if (!(k > 0.0f)) continue;  // zero or NaN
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
    std::int64_t n = 0;
    if (text == nullptr) return 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (LookupGlyph(*p) >= 0) ++n;
    }
    return n;
}

// Draws text with one face; returns the number of glyphs drawn (or that
// would be drawn when the origin is not finite).
std::int64_t DrawRun(FrameBuffer& frame, float x, float y, const char* text,
                     const std::uint8_t* table, std::int32_t cellWidth, std::int32_t cellHeight,
                     std::int32_t scale, std::int64_t advance, const ColorRGBA& color,
                     float opacity) {
    if (text == nullptr) return 0;
    std::int64_t pen = 0;
    std::int64_t row = 0;
    if (!RoundPen(x, pen) || !RoundPen(y, row)) return CountGlyphs(text);
    const std::size_t glyphBytes =
        static_cast<std::size_t>(cellWidth) * static_cast<std::size_t>(cellHeight);
    std::int64_t drawn = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        const int index = LookupGlyph(*p);
        if (index < 0) continue;
        DrawGlyphAt(frame, pen, row, table + glyphBytes * static_cast<std::size_t>(index),
                    cellWidth, cellHeight, scale, color, opacity);
        pen += advance;
        ++drawn;
    }
    return drawn;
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
    DrawRun(frame, x, y, text, SmallGlyphTable, kSmallCellWidth, kSmallCellHeight, 1,
            kSmallCellWidth, color, opacity);
}

float TextWidth(const char* text) {
    return static_cast<float>(CountGlyphs(text) * kSmallCellWidth);
}

float DrawTextScaled(FrameBuffer& frame, float x, float y, const char* text,
                     const FontMetrics& metrics, const ColorRGBA& color, float opacity) {
    const bool large = metrics.largeFont != 0;
    const std::int64_t advance = metrics.advance;
    const std::int64_t drawn = DrawRun(frame, x, y, text, large ? LargeGlyphTable : SmallGlyphTable,
                                       large ? kLargeCellWidth : kSmallCellWidth,
                                       large ? kLargeCellHeight : kSmallCellHeight, metrics.scale,
                                       advance, color, opacity);
    return static_cast<float>(advance * drawn);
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
