// contact_sheet: lays every PNG below a folder (normally tests/reference) out
// as one captioned grid image, so that all reference renders can be seen at
// a glance.
//
// Usage: contact_sheet [--zoom N] REFERENCE_DIR OUTPUT.png
//
// Images are grouped by their folder below REFERENCE_DIR, folders and names
// in byte order of their relative paths. Each folder starts a new block with
// its name as a heading; its images follow in rows of up to kColumns cells,
// each captioned with its file name. Cells are as large as the largest image
// (at most kMaxCell pixels a side; larger images are shrunk by box
// averaging); smaller images are enlarged by the largest whole factor that
// fits the cell (nearest neighbour, so single pixels stay visible), and
// --zoom N enlarges the whole sheet N times (default 1). Transparent pixels are shown over a grey
// checkerboard. Captions use the effect's own bitmap font, which has upper-case letters, digits and
// a few signs only: names are upper-cased, '_' and '/' become
// '-' and ':', other characters become blanks.
//
// Memory: all images are held at once (the reference set is small).
// The output is byte-for-byte repeatable for the same input images.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/frame_types.h"
#include "raster/font.h"
#include "raster/primitives.h"

namespace {

namespace fs = std::filesystem;
using vantrel::ColorRGBA;
using vantrel::FrameBuffer;

constexpr int kColumns = 6;         // cells per row
constexpr int kMaxCell = 320;       // largest cell side, pixels
constexpr int kMargin = 12;         // outer margin and gap between cells, pixels
constexpr int kCaptionHeight = 16;  // caption line below each cell
constexpr int kHeadingHeight = 30;  // folder heading line
constexpr int kChecker = 8;         // checkerboard square size, pixels

struct Image {
    std::string folder;              // folder below the reference root ("" for the root)
    std::string name;                // file name without ".png"
    int width = 0;                   // pixels
    int height = 0;                  // pixels
    std::vector<std::uint8_t> rgba;  // packed rows, 4 bytes per pixel, straight alpha
};

bool ReadRgba(const fs::path& path, Image& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.string().c_str()) == 0) return false;
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    const bool ok = png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok && image.width > 0 && image.height > 0;
}

bool WriteArgb(const std::string& path, const FrameBuffer& frame) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(frame.width) * frame.height * 4);
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* src = frame.data + static_cast<std::size_t>(y) * frame.rowBytes;
        std::uint8_t* dst = rgba.data() + static_cast<std::size_t>(y) * frame.width * 4;
        for (int x = 0; x < frame.width; ++x) {
            dst[4 * x + 0] = src[4 * x + vantrel::kRed];
            dst[4 * x + 1] = src[4 * x + vantrel::kGreen];
            dst[4 * x + 2] = src[4 * x + vantrel::kBlue];
            dst[4 * x + 3] = src[4 * x + vantrel::kAlpha];
        }
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(frame.width);
    png.height = static_cast<png_uint_32>(frame.height);
    png.format = PNG_FORMAT_RGBA;
    const int ok = png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), 0, nullptr);
    png_image_free(&png);
    return ok != 0;
}

// Text the bitmap font can draw: upper case, '_' -> '-', '/' -> ':'.
std::string CaptionText(const std::string& text, int maxChars) {
    std::string out;
    for (char c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '_') c = '-';
        if (c == '/') c = ':';
        if (vantrel::GlyphIndex(c) < 0) c = ' ';
        out.push_back(c);
    }
    if (maxChars >= 0 && static_cast<int>(out.size()) > maxChars)
        out.resize(static_cast<std::size_t>(maxChars));
    return out;
}

// Copies img into the sheet at (x0, y0), shrunk by `shrink` (box average),
// enlarged by `zoom` (blocks), composited over a checkerboard.
void Blit(FrameBuffer& sheet, const Image& img, int x0, int y0, int shrink, int zoom) {
    const int w = img.width / shrink * zoom, h = img.height / shrink * zoom;
    for (int oy = 0; oy < h; ++oy) {
        for (int ox = 0; ox < w; ++ox) {
            const int x = ox / zoom, y = oy / zoom;
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < shrink; ++sy) {
                for (int sx = 0; sx < shrink; ++sx) {
                    const std::uint8_t* p =
                        img.rgba.data() +
                        (static_cast<std::size_t>(y * shrink + sy) * img.width + x * shrink + sx) *
                            4;
                    for (int k = 0; k < 4; ++k) sum[k] += p[k];
                }
            }
            const unsigned n = static_cast<unsigned>(shrink * shrink);
            const unsigned back = ((ox / kChecker + oy / kChecker) % 2) ? 150 : 100;
            const unsigned a = (sum[3] + n / 2) / n;
            std::uint8_t* q =
                sheet.data + static_cast<std::size_t>(y0 + oy) * sheet.rowBytes + 4 * (x0 + ox);
            q[vantrel::kAlpha] = 255;
            const int channel[3] = {vantrel::kRed, vantrel::kGreen, vantrel::kBlue};
            for (int k = 0; k < 3; ++k) {
                const unsigned c = (sum[k] + n / 2) / n;
                q[channel[k]] = static_cast<std::uint8_t>((c * a + back * (255 - a) + 127) / 255);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    int zoom = 1;
    int arg = 1;
    if (argc == 5 && std::strcmp(argv[1], "--zoom") == 0) {
        zoom = std::atoi(argv[2]);
        arg = 3;
    }
    if (argc - arg != 2 || zoom < 1 || zoom > 8) {
        std::fprintf(stderr, "usage: %s [--zoom N (1..8)] REFERENCE_DIR OUTPUT.png\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[arg];
    const fs::path output = argv[arg + 1];
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        std::fprintf(stderr, "contact_sheet: %s is not a folder\n", root.string().c_str());
        return 1;
    }

    // Every PNG below the root (mismatch outputs *.actual.png excluded).
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root, ec)) {
        if (!e.is_regular_file()) continue;
        const std::string name = e.path().filename().string();
        if (e.path().extension() != ".png" || name.ends_with(".actual.png")) continue;
        if (fs::weakly_canonical(e.path(), ec) == fs::weakly_canonical(output, ec)) continue;
        files.push_back(e.path());
    }
    std::vector<Image> images;
    for (const fs::path& path : files) {
        Image img;
        if (!ReadRgba(path, img)) {
            std::fprintf(stderr, "contact_sheet: cannot read %s\n", path.string().c_str());
            return 1;
        }
        const fs::path rel = fs::relative(path, root);
        img.folder = rel.parent_path().generic_string();
        img.name = rel.stem().string();
        images.push_back(std::move(img));
    }
    std::sort(images.begin(), images.end(), [](const Image& a, const Image& b) {
        return a.folder != b.folder ? a.folder < b.folder : a.name < b.name;
    });
    if (images.empty()) {
        std::fprintf(stderr, "contact_sheet: no PNG files below %s\n", root.string().c_str());
        return 1;
    }

    // Cell size and per-image shrink factors.
    // Smaller images are enlarged by the largest whole factor that fits the cell.
    int cellW = 0, cellH = 0;
    std::vector<int> shrink(images.size(), 1);
    std::vector<int> enlarge(images.size(), 1);
    for (std::size_t i = 0; i < images.size(); ++i) {
        while (images[i].width / shrink[i] > kMaxCell || images[i].height / shrink[i] > kMaxCell)
            ++shrink[i];
        cellW = std::max(cellW, std::max(images[i].width / shrink[i], 1));
        cellH = std::max(cellH, std::max(images[i].height / shrink[i], 1));
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int w = std::max(images[i].width / shrink[i], 1),
                  h = std::max(images[i].height / shrink[i], 1);
        enlarge[i] = std::max(1, std::min(cellW / w, cellH / h)) * zoom;
    }
    cellW = std::max(cellW * zoom, 6 * 12);
    cellH *= zoom;

    // Layout: a title, then per folder a heading and its rows.
    struct Placement {
        std::size_t image;
        int x, y;
    };
    std::vector<Placement> cells;
    struct Heading {
        std::string text;
        int y;
    };
    std::vector<Heading> headings;
    int y = kMargin + kHeadingHeight;
    const int columns = std::min<int>(kColumns, static_cast<int>(images.size()));
    for (std::size_t i = 0; i < images.size();) {
        const std::string folder = images[i].folder;
        headings.push_back({folder.empty() ? std::string("(ROOT)") : folder, y});
        y += kHeadingHeight;
        int column = 0;
        for (; i < images.size() && images[i].folder == folder; ++i) {
            cells.push_back({i, kMargin + column * (cellW + kMargin), y});
            if (++column == columns) {
                column = 0;
                y += cellH + kCaptionHeight + kMargin;
            }
        }
        if (column != 0) y += cellH + kCaptionHeight + kMargin;
    }
    const int sheetW = kMargin + columns * (cellW + kMargin);
    const int sheetH = y;

    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(sheetW) * sheetH * 4);
    for (std::size_t p = 0; p < pixels.size(); p += 4) {
        pixels[p + vantrel::kAlpha] = 255;
        pixels[p + vantrel::kRed] = 28;
        pixels[p + vantrel::kGreen] = 30;
        pixels[p + vantrel::kBlue] = 34;
    }
    FrameBuffer sheet;
    sheet.data = pixels.data();
    sheet.width = sheetW;
    sheet.height = sheetH;
    sheet.rowBytes = sheetW * 4;

    const ColorRGBA titleColor{1.0f, 1.0f, 1.0f, 1.0f};
    const ColorRGBA headingColor{0.55f, 0.85f, 1.0f, 1.0f};
    const ColorRGBA captionColor{0.85f, 0.85f, 0.85f, 1.0f};
    vantrel::FontMetrics large;
    large.largeFont = 1;
    large.scale = 1;
    large.advance = vantrel::kLargeCellWidth;
    large.lineHeight = vantrel::kLargeCellHeight;
    const std::string title = "VANTREL REFERENCE IMAGES (" + std::to_string(images.size()) + ")";
    vantrel::DrawTextScaled(sheet, kMargin, kMargin, CaptionText(title, -1).c_str(), large,
                            titleColor, 1.0f);
    for (const Heading& h : headings) {
        vantrel::DrawTextScaled(sheet, kMargin, static_cast<float>(h.y + 4),
                                CaptionText(h.text, -1).c_str(), large, headingColor, 1.0f);
        vantrel::FillRect(sheet, kMargin, static_cast<float>(h.y + kHeadingHeight - 3),
                          static_cast<float>(sheetW - kMargin),
                          static_cast<float>(h.y + kHeadingHeight - 2), headingColor, 0.6f);
    }
    for (const Placement& c : cells) {
        const Image& img = images[c.image];
        Blit(sheet, img, c.x, c.y, shrink[c.image], enlarge[c.image]);
        const std::string caption = CaptionText(img.name, cellW / 6);
        vantrel::DrawText(sheet, static_cast<float>(c.x), static_cast<float>(c.y + cellH + 2),
                          caption.c_str(), captionColor, 1.0f);
    }

    fs::create_directories(output.parent_path(), ec);
    if (!WriteArgb(output.string(), sheet)) {
        std::fprintf(stderr, "contact_sheet: cannot write %s\n", output.string().c_str());
        return 1;
    }
    std::printf("contact_sheet: %zu images -> %s (%d x %d)\n", images.size(),
                output.string().c_str(), sheetW, sheetH);
    return 0;
}
