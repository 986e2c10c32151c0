// Built-in bitmap font: 47 characters in two drawn faces, blended into the
// 8-bit working frame.
//
// Faces: the small face has 6 x 12 pixel cells, the large face 12 x 23; both
// are the same monospaced sans-serif design with 8-bit antialiasing coverage
// (0 = no ink, 255 = full ink), stored row by row from the top, glyphs in
// GlyphCharset order. Each face is enlarged by whole-number factors with
// nearest-neighbour blocks; there is no filtering between glyph pixels.
//
// Algorithm: each byte of a string is looked up in GlyphCharset (exact,
// case-sensitive); bytes without a glyph are skipped and do not move the pen.
// Every glyph pixel with coverage above 0 blends its scale x scale block of
// frame pixels with the blend rule of raster/blend.h (the BlendPixel rule) at
// amount coverage x opacity, so text and shapes composite identically. Clipping is per pixel.
//
// Halo (DrawTextHalo, DrawTextOutlined): a dark rim for contrast without a
// backing box. Every frame pixel within one glyph pixel (8-neighbourhood) of
// ink gets the halo colour blended once, at amount d x opacity x colour
// alpha, where d is the text's coverage dilated by one glyph pixel (the
// largest coverage of the 3 x 3 glyph pixels around it, over every glyph of
// the run, so neighbouring cells do not darken twice). The dilation is in
// glyph pixels and then enlarged like the glyphs, so at factor s the halo is
// s frame pixels wide and keeps the blocky look of the enlarged face. The
// pixels under the ink are darkened too, so antialiased edges sit on the halo.
//
// Memory: the glyph tables are constant data (3384 + 12972 bytes, generated
// by tools/fontgen; see raster/font_tables.cpp); the halo reads their
// dilation (5264 + 16450 bytes of static storage, worked out once on first
// use and constant afterwards). Drawing allocates nothing and keeps no
// state; any number of threads may draw into different frames.
//
// Cost: one comparison per zero-coverage glyph pixel, one blend per covered
// frame pixel; the block of a glyph pixel is clipped to the frame before it
// is scanned, so huge factors or positions cost nothing outside the frame.
// The halo costs one table lookup per glyph row for each frame column of each
// dilated cell (twice where neighbouring cells overlap) and one blend per
// frame pixel it darkens; it is clipped to the frame the same way.
// Measured (bench/font_bench.cpp, AMD EPYC, shared): about 0.33 us per small
// glyph and 1 us per large glyph at factor 1, growing with the factor
// squared (6.6 us per large glyph at factor 4). Outlined text takes about
// 2.3 to 3.3 times as long: a 24-character line 18 us against 7.6 us plain
// (small face, factor 1), 60 against 22 us (large face, factor 1), 431
// against 133 us (large face, factor 4).
#pragma once

#include <cstdint>

#include "core/frame_types.h"

namespace vantrel {

// The characters that have a glyph; a character's glyph index is its
// position here (blank = 0, "0" = 1, "A" = 11, "x" = 39, ")" = 45,
// "," = 46; new glyphs are appended so that existing indices stay).
inline constexpr char GlyphCharset[] = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ.:x%#+-(),";

inline constexpr int kGlyphCount = 47;       // glyphs in each face
inline constexpr int kSmallCellWidth = 6;    // small face cell, pixels
inline constexpr int kSmallCellHeight = 12;  // small face cell, pixels
inline constexpr int kLargeCellWidth = 12;   // large face cell, pixels
inline constexpr int kLargeCellHeight = 23;  // large face cell, pixels
inline constexpr int kSmallGlyphBytes =
    kSmallCellWidth * kSmallCellHeight;  // 72 bytes per small glyph
inline constexpr int kLargeGlyphBytes =
    kLargeCellWidth * kLargeCellHeight;  // 276 bytes per large glyph

static_assert(sizeof(GlyphCharset) == kGlyphCount + 1, "one glyph per charset character");

// Coverage of the small face: glyph i starts at byte kSmallGlyphBytes * i.
extern const std::uint8_t SmallGlyphTable[kGlyphCount * kSmallGlyphBytes];
// Coverage of the large face: glyph i starts at byte kLargeGlyphBytes * i.
extern const std::uint8_t LargeGlyphTable[kGlyphCount * kLargeGlyphBytes];

// Face and enlargement chosen for a Font Scale (see ChooseFontMetrics).
struct FontMetrics {
    std::int32_t largeFont = 0;    // 0 = small face (6 x 12), 1 = large face (12 x 23)
    std::int32_t scale = 1;        // whole-number enlargement factor, 1..8
    std::int32_t advance = 6;      // pen advance per drawn character, pixels (scale x cell width)
    std::int32_t lineHeight = 12;  // height of one text line, pixels (scale x cell height)
};

// Glyph index of character c, or -1 when c has no glyph.
int GlyphIndex(char c);

// Blends one glyph: glyph points at cellWidth x cellHeight coverage bytes,
// (x, y) is the frame pixel of the cell's top-left corner, each glyph pixel
// becomes a scale x scale block. Nothing is drawn for a null glyph, a frame
// without pixels, or a cell size or scale not above 0.
void DrawGlyph(FrameBuffer& frame, std::int32_t x, std::int32_t y, const std::uint8_t* glyph,
               std::int32_t cellWidth, std::int32_t cellHeight, std::int32_t scale,
               const ColorRGBA& color, float opacity);

// Small face at factor 1, advance 6; (x, y) is the top-left of the first
// cell, each rounded to the nearest pixel (halves away from zero). A null
// text draws nothing; non-finite x or y draws nothing.
void DrawText(FrameBuffer& frame, float x, float y, const char* text, const ColorRGBA& color,
              float opacity);

// Width in pixels that DrawText covers: 6 per character with a glyph
// (0 for an empty or null text).
float TextWidth(const char* text);

// Draws with the face and factor of metrics (large face when largeFont is
// not 0) and returns the pen distance moved: advance x characters drawn.
float DrawTextScaled(FrameBuffer& frame, float x, float y, const char* text,
                     const FontMetrics& metrics, const ColorRGBA& color, float opacity);

// Colour DrawTextOutlined blends the halo in: opaque black.
inline constexpr ColorRGBA kTextHaloColor{0.0f, 0.0f, 0.0f, 1.0f};

// Blends only the halo of text drawn as DrawTextScaled draws it (same
// origin rounding, face, factor and advance) in color at opacity; draws no
// glyphs. Nothing for a null text, a non-finite origin or a frame without
// pixels.
void DrawTextHalo(FrameBuffer& frame, float x, float y, const char* text,
                  const FontMetrics& metrics, const ColorRGBA& color, float opacity);

// Outlined text: the halo in kTextHaloColor at opacity, then the text as
// DrawTextScaled draws it on top. Returns the pen distance moved.
float DrawTextOutlined(FrameBuffer& frame, float x, float y, const char* text,
                       const FontMetrics& metrics, const ColorRGBA& color, float opacity);

// Face and factor whose line height is nearest fontScale / 100 x 12 pixels
// (at least 1); ties go to the small face and to the lower factor.
FontMetrics ChooseFontMetrics(float fontScale);

}  // namespace vantrel
