#include "frei0r/plate_image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include "core/picture_limits.h"
#include "frei0r/input_file.h"

namespace vantrel::frei0r {

namespace {

void FailRead(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp /*png*/, png_const_charp /*message*/) {}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// What survives a jump out of libpng: kept by the caller.
struct Decoded {
    std::vector<std::uint8_t> samples;  // every row: 4 samples of 1 or 2 bytes a pixel
    std::vector<png_bytep> rows;        // into samples
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int sampleBytes = 1;
};

// The host's 16-bit range from a file's 0..65535, then 8 bits, each to
// nearest (the renderer's Wide16ToDeep and its 16-to-8 conversion).
std::uint8_t SixteenToByte(std::uint32_t v) {
    const std::uint64_t deep =
        (2u * static_cast<std::uint64_t>(v) * 32768u + 65535u) / (2u * 65535u);
    return static_cast<std::uint8_t>((deep * 255u * 2u + 32768u) / (2u * 32768u));
}

// Reads the header, sets the expansions and decodes the whole picture into
// d.samples (interlaced files included). No object with a destructor lives
// in this frame across the jump.
bool Decode(png_structp png, png_infop info, Decoded& d) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    d.width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    if (d.width == 0 || d.height == 0 ||
        static_cast<std::uint64_t>(d.width) * d.height >
            static_cast<std::uint64_t>(kMaxPicturePixels)) {
        return false;
    }
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_set_add_alpha(png, bitDepth == 16 ? 0xffff : 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    d.sampleBytes = png_get_bit_depth(png, info) == 16 ? 2 : 1;
    if (png_get_channels(png, info) != 4) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(d.width) * 4u * d.sampleBytes;
    if (png_get_rowbytes(png, info) != rowBytes) return false;
    d.samples.resize(rowBytes * d.height);
    d.rows.resize(d.height);
    for (std::uint32_t y = 0; y < d.height; ++y) d.rows[y] = d.samples.data() + rowBytes * y;
    png_read_image(png, d.rows.data());
    png_read_end(png, nullptr);
    return true;
}

// Red, green, blue, alpha samples to alpha, red, green, blue bytes.
void ToArgb(const Decoded& d, std::vector<std::uint8_t>& argb) {
    const std::size_t pixels = static_cast<std::size_t>(d.width) * d.height;
    argb.resize(pixels * 4u);
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t rgba[4];
        for (std::size_t c = 0; c < 4; ++c) {
            if (d.sampleBytes == 1) {
                rgba[c] = d.samples[4 * i + c];
            } else {
                const std::size_t at = 2 * (4 * i + c);
                rgba[c] = SixteenToByte((static_cast<std::uint32_t>(d.samples[at]) << 8) |
                                        d.samples[at + 1]);
            }
        }
        argb[4 * i] = rgba[3];
        argb[4 * i + 1] = rgba[0];
        argb[4 * i + 2] = rgba[1];
        argb[4 * i + 3] = rgba[2];
    }
}

}  // namespace

bool ReadPlatePng(const std::string& path, std::vector<std::uint8_t>& argb, std::int32_t& width,
                  std::int32_t& height) {
    argb.clear();
    width = 0;
    height = 0;
    // Only a regular file, within its size limit (frei0r/input_file.h).
    std::unique_ptr<std::FILE, FileCloser> file(OpenRegularFile(path, kPlateFileBytes));
    if (!file) return false;
    png_byte signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        return false;
    }
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, FailRead, IgnoreWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    png_init_io(png, file.get());
    png_set_sig_bytes(png, 8);
    Decoded decoded;
    bool ok = false;
    try {
        ok = Decode(png, info, decoded);
    } catch (...) {  // std::bad_alloc from our own buffers, never from inside libpng
        png_destroy_read_struct(&png, &info, nullptr);
        throw;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return false;
    ToArgb(decoded, argb);
    width = static_cast<std::int32_t>(decoded.width);
    height = static_cast<std::int32_t>(decoded.height);
    return true;
}

}  // namespace vantrel::frei0r
