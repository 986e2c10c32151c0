// fontgen: generates the glyph tables of the bitmap font and its proof sheet.
//
//   fontgen --tables FILE   write the C++ source of both glyph tables
//   fontgen --check FILE    exit 1 unless FILE is exactly what --tables writes
//   fontgen --proof FILE    write the proof sheet PNG (both faces, factors 1-3,
//                           light on dark and dark on light)
//   fontgen --zoom FILE     write an enlarged inspection sheet PNG (of the glyphs
//                           named by a preceding --only CHARS, or all)
//   fontgen --report        print how the small face fits its bands
//
// Each glyph is described once (glyph_designs.h) and rasterised with
// analytic coverage in both faces (glyph_raster.h). The large face is the
// design at its own size; the small face is the same design mapped into the
// 6 x 12 cell and then fitted into the coverage bands of the reference
// drawing (glyph_reference.h): each pixel is limited to its band, and the
// four glyphs whose bytes are fixed take those bytes.
//
// Sections:
//   Faces and glyph rasterisation
//   Table source
//   Proof sheets
//   Report
//   Main
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "raster/font.h"
#include "tools/fontgen/glyph_designs.h"
#include "tools/fontgen/glyph_raster.h"
#include "tools/fontgen/glyph_reference.h"

namespace vantrel::fontgen {
namespace {

// ---------------------------------------------------------------- Faces and glyph rasterisation

constexpr double kLargeStrokeWidth = 2.0;  // weight-1 stroke, large-face pixels
constexpr double kSmallStrokeWidth = 1.0;  // weight-1 stroke, small-face pixels

struct FaceTables {
    std::vector<std::uint8_t> small;          // kGlyphCount x 72 bytes, final
    std::vector<std::uint8_t> large;          // kGlyphCount x 276 bytes, final
    std::vector<std::uint8_t> smallUnfitted;  // small face before band fitting
};

const InkRows* FindInkRows(char c) {
    for (const InkRows& rows : kInkRows) {
        if (rows.character == c) return &rows;
    }
    return nullptr;
}

const GlyphDesign* FindDesign(char c) {
    for (const GlyphDesign& d : kGlyphDesigns) {
        if (d.character == c) return &d;
    }
    return nullptr;
}

const ExactSmallGlyph* FindExact(char c) {
    for (const ExactSmallGlyph& g : kExactSmallGlyphs) {
        if (g.character == c) return &g;
    }
    return nullptr;
}

std::uint8_t ToCoverageByte(double coverage) {
    const double v = std::floor(coverage * 255.0 + 0.5);
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<std::uint8_t>(v);
}

// The design is in large-face pixels; the small face halves x and maps the
// glyph's large ink rows onto its small ink rows.
FaceMap SmallMap(const InkRows& rows) {
    FaceMap m;
    m.scaleX = 0.5;
    m.offsetX = 0.0;
    const double largeTop = rows.largeTop;
    const double largeSpan = rows.largeBottom + 1 - rows.largeTop;
    const double smallSpan = rows.smallBottom + 1 - rows.smallTop;
    m.scaleY = smallSpan / largeSpan;
    m.offsetY = rows.smallTop - largeTop * m.scaleY;
    m.strokeWidth = kSmallStrokeWidth;
    return m;
}

FaceMap LargeMap() {
    FaceMap m;
    m.strokeWidth = kLargeStrokeWidth;
    return m;
}

bool BuildTables(FaceTables& out, std::string& error) {
    out.small.assign(kGlyphCount * kSmallGlyphBytes, 0);
    out.smallUnfitted.assign(kGlyphCount * kSmallGlyphBytes, 0);
    out.large.assign(kGlyphCount * kLargeGlyphBytes, 0);
    for (int g = 0; g < kGlyphCount; ++g) {
        const char c = GlyphCharset[g];
        if (c == ' ') continue;  // the blank has no ink
        const GlyphDesign* design = FindDesign(c);
        const InkRows* rows = FindInkRows(c);
        char bands[72];
        if (design == nullptr || rows == nullptr || !SmallBands(c, bands)) {
            error = std::string("no design, ink rows or band drawing for '") + c + "'";
            return false;
        }
        Shape large;
        Shape small;
        std::string why;
        if (!ParseGlyphProgram(design->program, LargeMap(), large, why) ||
            !ParseGlyphProgram(design->program, SmallMap(*rows), small, why)) {
            error = std::string("glyph '") + c + "': " + why;
            return false;
        }
        const std::vector<double> lc = RasterizeShape(large, kLargeCellWidth, kLargeCellHeight,
                                                      rows->largeTop, rows->largeBottom);
        const std::vector<double> sc = RasterizeShape(small, kSmallCellWidth, kSmallCellHeight,
                                                      rows->smallTop, rows->smallBottom);
        std::uint8_t* lOut = out.large.data() + static_cast<std::size_t>(g) * kLargeGlyphBytes;
        for (int i = 0; i < kLargeGlyphBytes; ++i)
            lOut[i] = ToCoverageByte(lc[static_cast<std::size_t>(i)]);

        std::uint8_t* sOut = out.small.data() + static_cast<std::size_t>(g) * kSmallGlyphBytes;
        std::uint8_t* sRaw =
            out.smallUnfitted.data() + static_cast<std::size_t>(g) * kSmallGlyphBytes;
        const ExactSmallGlyph* exact = FindExact(c);
        for (int i = 0; i < kSmallGlyphBytes; ++i) {
            int low = 0;
            int high = 0;
            if (!BandRange(bands[i], low, high)) {
                error = std::string("bad band character in the drawing of '") + c + "'";
                return false;
            }
            const std::uint8_t raw = ToCoverageByte(sc[static_cast<std::size_t>(i)]);
            sRaw[i] = raw;
            int v = raw < low ? low : (raw > high ? high : raw);
            if (exact != nullptr) v = exact->coverage[i];
            sOut[i] = static_cast<std::uint8_t>(v);
        }
    }
    return true;
}

// ---------------------------------------------------------------- Table source

void WriteFace(std::ostringstream& s, const char* name, const char* bytesName,
               const std::vector<std::uint8_t>& t, int width, int height) {
    s << "const std::uint8_t " << name << "[kGlyphCount * " << bytesName << "] = {\n";
    for (int g = 0; g < kGlyphCount; ++g) {
        s << "    // " << g << " '" << GlyphCharset[g] << "'\n";
        for (int r = 0; r < height; ++r) {
            s << "   ";
            for (int c = 0; c < width; ++c) {
                char buf[8];
                std::snprintf(buf, sizeof buf, " %3d,",
                              t[static_cast<std::size_t>(g * width * height + r * width + c)]);
                s << buf;
            }
            s << "\n";
        }
    }
    s << "};\n";
}

std::string TableSource(const FaceTables& t) {
    std::ostringstream s;
    s << "// Glyph coverage of the bitmap font: both faces, " << kGlyphCount
      << " glyphs each in\n"
         "// GlyphCharset order, rows from the top, 0 = no ink, 255 = full ink.\n"
         "//\n"
         "// Generated by tools/fontgen from the glyph designs there; do not edit by\n"
         "// hand. After changing a design, regenerate with\n"
         "//   build/release/tools/fontgen/fontgen --tables raster/font_tables.cpp\n"
         "// (the build checks that this file matches the generator).\n"
         "#include \"raster/font.h\"\n"
         "\n"
         "namespace vantrel {\n"
         "\n"
         "// Small face, 6 x 12 per glyph.\n";
    WriteFace(s, "SmallGlyphTable", "kSmallGlyphBytes", t.small, kSmallCellWidth, kSmallCellHeight);
    s << "\n// Large face, 12 x 23 per glyph.\n";
    WriteFace(s, "LargeGlyphTable", "kLargeGlyphBytes", t.large, kLargeCellWidth, kLargeCellHeight);
    s << "\n}  // namespace vantrel\n";
    return s.str();
}

// ---------------------------------------------------------------- Proof sheets

// An owned 8-bit alpha-red-green-blue canvas.
struct Canvas {
    std::vector<std::uint8_t> pixels;  // width x height x 4
    FrameBuffer frame;                 // view of pixels

    Canvas(int w, int h)
        : pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0) {
        frame.data = pixels.data();
        frame.width = w;
        frame.height = h;
        frame.rowBytes = w * 4;
    }
    void Fill(int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        for (int y = std::max(0, y0); y < std::min(frame.height, y1); ++y) {
            for (int x = std::max(0, x0); x < std::min(frame.width, x1); ++x) {
                std::uint8_t* p =
                    pixels.data() + (static_cast<std::size_t>(y) * frame.width + x) * 4;
                p[kAlpha] = 255;
                p[kRed] = r;
                p[kGreen] = g;
                p[kBlue] = b;
            }
        }
    }
};

bool WritePng(const std::string& path, const Canvas& canvas) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    const int w = canvas.frame.width;
    const int h = canvas.frame.height;
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = canvas.pixels.data() + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            row[static_cast<std::size_t>(x) * 3 + 0] = src[x * 4 + kRed];
            row[static_cast<std::size_t>(x) * 3 + 1] = src[x * 4 + kGreen];
            row[static_cast<std::size_t>(x) * 3 + 2] = src[x * 4 + kBlue];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

struct Palette {
    std::uint8_t bg[3];    // panel background
    std::uint8_t cell[3];  // glyph cell backdrop
    ColorRGBA ink;         // text colour
};

constexpr Palette kDark{{22, 24, 29}, {36, 39, 46}, {0.93f, 0.95f, 0.90f, 1.0f}};
constexpr Palette kLight{{242, 241, 236}, {226, 225, 218}, {0.07f, 0.08f, 0.10f, 1.0f}};

const char* const kSampleLines[] = {
    "ID 12  X 640, Y 360  W 84 H 120",
    "AREA 10080 (4.9%)  #07  VEL +3.5 -1.2",
    "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG",
    "0123456789 0x1F 12:45:07 100%",
};

// Draws every glyph of one face at one factor in a row of cells separated by
// gap pixels; returns the row height.
int DrawGlyphRow(Canvas& cv, int x, int y, const std::uint8_t* table, int cw, int ch, int factor,
                 int gap, const Palette& pal) {
    for (int g = 0; g < kGlyphCount; ++g) {
        const int cx = x + g * (cw * factor + gap);
        cv.Fill(cx, y, cx + cw * factor, y + ch * factor, pal.cell[0], pal.cell[1], pal.cell[2]);
        DrawGlyph(cv.frame, cx, y, table + static_cast<std::size_t>(g) * cw * ch, cw, ch, factor,
                  pal.ink, 1.0f);
    }
    return ch * factor;
}

// Lays out (and with a canvas draws) one proof panel starting at row top:
// per face a title, the glyph rows at factors 1 to 3 and sample lines at
// factors 1 to 3, each labelled on the left. Returns the panel height.
int ProofPanel(Canvas* cv, int top, int width, int height, const FaceTables& t,
               const Palette& pal) {
    const int margin = 16;
    const int left = margin + 30;  // glyphs and samples start right of the labels
    if (cv != nullptr) cv->Fill(0, top, width, top + height, pal.bg[0], pal.bg[1], pal.bg[2]);
    auto label = [&](int y, const char* text) {
        if (cv != nullptr)
            DrawText(cv->frame, static_cast<float>(margin), static_cast<float>(y), text, pal.ink,
                     0.55f);
    };
    const char* const factorNames[] = {"x1", "x2", "x3"};
    int y = top + margin;
    for (int face = 0; face < 2; ++face) {
        const std::uint8_t* table = face != 0 ? t.large.data() : t.small.data();
        const int cw = face != 0 ? kLargeCellWidth : kSmallCellWidth;
        const int ch = face != 0 ? kLargeCellHeight : kSmallCellHeight;
        label(y, face != 0 ? "LARGE FACE 12x23" : "SMALL FACE 6x12");
        y += kSmallCellHeight + 8;
        for (int factor = 1; factor <= 3; ++factor) {
            label(y + (ch * factor - kSmallCellHeight) / 2, factorNames[factor - 1]);
            if (cv != nullptr)
                DrawGlyphRow(*cv, left, y, table, cw, ch, factor, 2 * factor + 2, pal);
            y += ch * factor + 8;
        }
        y += 6;
        for (int factor = 1; factor <= 3; ++factor) {
            const FontMetrics m{face, factor, cw * factor, ch * factor};
            for (int line = 0; line < 2; ++line) {
                if (line == 0)
                    label(y + (m.lineHeight - kSmallCellHeight) / 2, factorNames[factor - 1]);
                const char* text = kSampleLines[(factor + line + face) % 4];
                if (cv != nullptr) {
                    DrawTextScaled(cv->frame, static_cast<float>(left), static_cast<float>(y), text,
                                   m, pal.ink, 1.0f);
                }
                y += m.lineHeight + factor * 2;
            }
            y += 6;
        }
        y += 14;
    }
    return y - 14 + margin - top;
}

int ProofWidth() {
    return 16 * 2 + 30 + kGlyphCount * (kLargeCellWidth * 3 + 8) - 8;
}

bool WriteProof(const std::string& path, const FaceTables& t) {
    const int width = ProofWidth();
    const int height = ProofPanel(nullptr, 0, width, 0, t, kDark);
    Canvas cv(width, 2 * height);
    ProofPanel(&cv, 0, width, height, t, kDark);
    ProofPanel(&cv, height, width, height, t, kLight);
    return WritePng(path, cv);
}

// Inspection sheet: the chosen glyphs (all when chars is empty) of both
// faces enlarged, small x12 beside large x6, light on dark, with a line of
// text under them at factor 2 in both faces.
bool WriteZoom(const std::string& path, const FaceTables& t, const std::string& chars) {
    std::vector<int> glyphs;
    for (int g = 0; g < kGlyphCount; ++g) {
        if (chars.empty() || chars.find(GlyphCharset[g]) != std::string::npos) glyphs.push_back(g);
    }
    const int perRow = 8;
    const int sw = kSmallCellWidth * 12;
    const int lw = kLargeCellWidth * 6;
    const int cellW = sw + 6 + lw + 16;
    const int cellH = kLargeCellHeight * 6 + 12;
    const int rows = (static_cast<int>(glyphs.size()) + perRow - 1) / perRow;
    const std::string sample = chars.empty() ? std::string(GlyphCharset) : chars + " " + chars;
    const int textH = 2 * (kSmallCellHeight * 2 + kLargeCellHeight * 2 + 12);
    const int width =
        std::max(perRow * cellW + 16, 32 + static_cast<int>(sample.size()) * kLargeCellWidth * 2);
    Canvas cv(width, rows * cellH + 16 + textH);
    cv.Fill(0, 0, cv.frame.width, cv.frame.height, kDark.bg[0], kDark.bg[1], kDark.bg[2]);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const int g = glyphs[i];
        const int x = 8 + static_cast<int>(i % perRow) * cellW;
        const int y = 8 + static_cast<int>(i / perRow) * cellH;
        cv.Fill(x, y, x + sw, y + kSmallCellHeight * 12, kDark.cell[0], kDark.cell[1],
                kDark.cell[2]);
        DrawGlyph(cv.frame, x, y, t.small.data() + static_cast<std::size_t>(g) * kSmallGlyphBytes,
                  kSmallCellWidth, kSmallCellHeight, 12, kDark.ink, 1.0f);
        const int lx = x + sw + 6;
        cv.Fill(lx, y, lx + lw, y + kLargeCellHeight * 6, kDark.cell[0], kDark.cell[1],
                kDark.cell[2]);
        DrawGlyph(cv.frame, lx, y, t.large.data() + static_cast<std::size_t>(g) * kLargeGlyphBytes,
                  kLargeCellWidth, kLargeCellHeight, 6, kDark.ink, 1.0f);
    }
    int y = rows * cellH + 16;
    for (int face = 0; face < 2; ++face) {
        for (int factor = 1; factor <= 2; ++factor) {
            const int cw = face != 0 ? kLargeCellWidth : kSmallCellWidth;
            const int ch = face != 0 ? kLargeCellHeight : kSmallCellHeight;
            const FontMetrics m{face, factor, cw * factor, ch * factor};
            DrawTextScaled(cv.frame, 16.0f, static_cast<float>(y), sample.c_str(), m, kDark.ink,
                           1.0f);
            y += m.lineHeight + 6;
        }
    }
    return WritePng(path, cv);
}

// ---------------------------------------------------------------- Report

char BandOf(int v) {
    if (v == 0) return ' ';
    if (v < 64) return '.';
    if (v < 128) return ':';
    if (v < 192) return '+';
    return '*';
}

int BandIndex(char band) {
    switch (band) {
        case '.':
            return 1;
        case ':':
            return 2;
        case '+':
            return 3;
        case '*':
            return 4;
        default:
            return 0;
    }
}

void Report(const FaceTables& t) {
    int totalClamped = 0;
    int totalOff = 0;
    int totalFar = 0;
    for (int g = 1; g < kGlyphCount; ++g) {
        const char c = GlyphCharset[g];
        char bands[72];
        SmallBands(c, bands);
        int clamped = 0;
        int worst = 0;
        int offBand = 0;
        int farOff = 0;
        const std::uint8_t* raw =
            t.smallUnfitted.data() + static_cast<std::size_t>(g) * kSmallGlyphBytes;
        const std::uint8_t* fit = t.small.data() + static_cast<std::size_t>(g) * kSmallGlyphBytes;
        for (int i = 0; i < 72; ++i) {
            const int d = std::abs(static_cast<int>(raw[i]) - static_cast<int>(fit[i]));
            if (d > 0) ++clamped;
            worst = std::max(worst, d);
            const int step = std::abs(BandIndex(BandOf(raw[i])) - BandIndex(bands[i]));
            if (step > 0) ++offBand;
            if (step > 1) ++farOff;
        }
        if (FindExact(c) == nullptr) {
            totalClamped += clamped;
            totalOff += offBand;
            totalFar += farOff;
        }
        std::printf(
            "'%c' %s moved %2d pixels, worst by %3d; %2d outside their band, %2d by two bands or "
            "more\n",
            c, FindExact(c) != nullptr ? "(exact)" : "       ", clamped, worst, offBand, farOff);
        std::printf("   drawing  design   large\n");
        const std::uint8_t* large = t.large.data() + static_cast<std::size_t>(g) * kLargeGlyphBytes;
        for (int r = 0; r < kLargeCellHeight; ++r) {
            std::string line = "   ";
            if (r < kSmallCellHeight) {
                line += "|";
                for (int x = 0; x < 6; ++x) line += bands[r * 6 + x];
                line += "| |";
                for (int x = 0; x < 6; ++x) line += BandOf(raw[r * 6 + x]);
                line += "|";
            } else {
                line += "                ";
            }
            line += " |";
            for (int x = 0; x < kLargeCellWidth; ++x)
                line += BandOf(large[r * kLargeCellWidth + x]);
            line += "|";
            std::printf("%s\n", line.c_str());
        }
    }
    std::printf(
        "designed glyphs: %d pixels moved into their bands, %d outside their band, %d by two or "
        "more\n",
        totalClamped, totalOff, totalFar);
}

}  // namespace
}  // namespace vantrel::fontgen

// ---------------------------------------------------------------- Main

int main(int argc, char** argv) {
    using namespace vantrel::fontgen;
    FaceTables tables;
    std::string error;
    if (!BuildTables(tables, error)) {
        std::fprintf(stderr, "fontgen: %s\n", error.c_str());
        return 1;
    }
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: fontgen --tables FILE | --check FILE | --proof FILE | --zoom FILE | "
                     "--report\n");
        return 2;
    }
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        const bool hasArg = i + 1 < argc;
        if (opt == "--report") {
            Report(tables);
        } else if (opt == "--tables" && hasArg) {
            std::ofstream out(argv[++i], std::ios::binary);
            out << TableSource(tables);
            if (!out) {
                std::fprintf(stderr, "fontgen: cannot write %s\n", argv[i]);
                return 1;
            }
        } else if (opt == "--check" && hasArg) {
            std::ifstream in(argv[++i], std::ios::binary);
            std::ostringstream have;
            have << in.rdbuf();
            if (!in || have.str() != TableSource(tables)) {
                std::fprintf(stderr,
                             "fontgen: %s does not match the glyph designs; regenerate it with "
                             "fontgen --tables\n",
                             argv[i]);
                return 1;
            }
        } else if (opt == "--proof" && hasArg) {
            if (!WriteProof(argv[++i], tables)) {
                std::fprintf(stderr, "fontgen: cannot write %s\n", argv[i]);
                return 1;
            }
        } else if (opt == "--only" && hasArg) {
            only = argv[++i];
        } else if (opt == "--zoom" && hasArg) {
            if (!WriteZoom(argv[++i], tables, only)) {
                std::fprintf(stderr, "fontgen: cannot write %s\n", argv[i]);
                return 1;
            }
        } else {
            std::fprintf(stderr, "fontgen: unknown or incomplete option %s\n", opt.c_str());
            return 2;
        }
    }
    return 0;
}
